// The cost of one frame of a UI screen with 200 widgets (sliced, simple and filled sprites,
// buttons) and 50 labels at 540 x 960, headless.
//   Arg 1: the whole frame drawn by the offscreen software renderer (SDL's rasteriser dominates).
//   Arg 2: the frame's logic plus the kit building every triangle of the screen into a draw
//          list, without rasterising it (the kit's own cost).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchApp.h"
#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/res/Resources.h"
#include "engine/routine/Routine.h"
#include "engine/text/Font.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"

namespace {

void BM_UIScreen200WidgetsAnd50Labels(benchmark::State& state) {
    using namespace engine;
    auto app = StartBenchApp(state, 7, state.range(0) == 1);
    if (!app) return;
    Resources::SetRoot(CRUMBFALL_RESOURCES_DIR);
    {
        Scene scene;
        UISprite::RegisterBorder("ui_button", UIBorder::All(24));
        UISprite::RegisterBorder("ui_panel", UIBorder::All(32));
        GameObject* camObj = GameObject::Create("cam");
        camObj->transform()->SetLocalPosition({0, 0, -10});
        auto* cam = camObj->AddComponent<Camera>();
        cam->SetOrthographicSize(1.0f);
        GameObject* rootObj = GameObject::Create("root");
        auto* root = rootObj->AddComponent<UIRoot>();
        root->camera = cam;
        rootObj->AddComponent<UIPanel>();
        // Four windows of 50 widgets each, each window a panel of its own.
        for (int w = 0; w < 4; ++w) {
            GameObject* win = GameObject::Create("window", rootObj->transform());
            win->transform()->SetLocalPosition({float(w % 2) * 300 - 150, float(w / 2) * 560 - 280, 0});
            win->AddComponent<UIPanel>()->SetDepth(w);
            auto* bg = win->AddComponent<UISprite>("ui_panel", UISpriteType::Sliced);
            bg->SetSize({290, 550});
            for (int i = 1; i < 50; ++i) {
                GameObject* o = GameObject::Create("w", win->transform());
                o->transform()->SetLocalPosition({float(i % 4) * 66 - 99, float(i / 4) * 42 - 250, 0});
                auto* s = o->AddComponent<UISprite>(i % 3 == 0 ? "ui_star" : "ui_button",
                                                    i % 3 == 0 ? UISpriteType::Filled : UISpriteType::Sliced);
                s->SetSize({60, 38});
                s->SetDepth(i);
                if (i % 3 == 0) {
                    s->fillDirection = UIFillDirection::Radial360;
                    s->SetFillAmount(float(i % 7) / 7.0f);
                }
                if (i % 5 == 0) o->AddComponent<UIButton>();
            }
            for (int i = 0; i < 13 && w * 13 + i < 50; ++i) {
                GameObject* o = GameObject::Create("label", win->transform());
                o->transform()->SetLocalPosition({0, float(i) * 40 - 240, 0});
                auto* l = o->AddComponent<UILabel>();
                l->SetFont(FontLibrary::Get().Family("ONE Mobile POP"));
                l->SetFontSize(26);
                l->SetSize({260, 36});
                l->SetDepth(100 + i);
                l->SetText("Stage " + std::to_string(w * 13 + i + 1) + " [ff7a00]★ 1200[-]");
            }
        }
        app->RunFrames(3);  // rasterise sprites and glyphs once
        if (state.range(0) == 2) {
            // The kit alone: every panel fills and clips its widgets' triangles into a draw list
            // (what a frame asks of the UI before SDL rasterises it).
            RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight());
            std::vector<Renderer*> visible;
            RenderSystem::Get().CollectVisible(*cam, visible);
            RenderView view;
            view.camera = cam;
            view.ppu = cam->pixelsPerUnit();
            const Rect pr = cam->pixelRect();
            view.centerX = pr.x + pr.w * 0.5f;
            view.centerY = pr.y + pr.h * 0.5f;
            view.clipX1 = pr.w;
            view.clipY1 = pr.h;
            DrawList list;
            int64_t tris = 0;
            for (auto _ : state) {
                app->RunFrame();
                list.Clear();
                for (Renderer* r : visible) r->Emit(list, view);
                tris += list.vertexCount();
            }
            benchmark::DoNotOptimize(tris);
        } else {
            for (auto _ : state) app->RunFrame();
        }
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["draw_calls"] = RenderSystem::Get().Stats().drawCalls;
        state.counters["triangles"] = RenderSystem::Get().Stats().triangles;
        TweenEngine::Instance().Clear();
    }
    RoutineScheduler::Get().Clear();
    DelayedCalls::Get().Clear();
    app.reset();
}
BENCHMARK(BM_UIScreen200WidgetsAnd50Labels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
