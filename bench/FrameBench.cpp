// The cost of one frame with 2,000 tweened sprites, headless, drawn by the offscreen software
// renderer at 540 x 960.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchApp.h"
#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/res/Resources.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace {

void BM_FrameWith2000TweenedSprites(benchmark::State& state) {
    using namespace engine;
    // Argument 1 draws every frame and argument 0 runs the same scene without drawing, so the gap
    // between the two results is the cost of rendering.
    auto app = StartBenchApp(state, 7, state.range(0) != 0);
    if (!app) return;
    Resources::SetRoot(CRUMBFALL_RESOURCES_DIR);
    {
        Scene scene;
        TweenEngine::Instance().SetCapacity(3000, 1000);
        GameObject* camObj = GameObject::Create("cam");
        camObj->transform()->SetLocalPosition({0, 0, -10});
        camObj->AddComponent<Camera>()->SetOrthographicSize(5.9f);
        const char* sprites[] = {"piece_red", "piece_blue", "piece_yellow"};
        for (int i = 0; i < 2000; ++i) {
            GameObject* o = GameObject::Create("s");
            // Forty sprites to a row make 50 rows. Sprite 85 is column 5 of row 2: x = 0.4 - 1.6 =
            // -1.2 and y = 0.4 - 5.0 = -4.6.
            float x = float(i % 40) * 0.08f - 1.6f;
            float y = float(i / 40) * 0.2f - 5.0f;
            o->transform()->SetLocalPosition({x, y, 0});
            o->AddComponent<SpriteRenderer>(sprites[i % 3]);
            // Durations run from 0.5 to 0.599 s and repeat every 100 sprites, so neighbours drift
            // out of step.
            Tweens::MoveLocalY(o->transform(), y + 0.5f, 0.5f + 0.001f * float(i % 100))
                .SetEase(Ease::InOutSine)
                .SetLoops(-1, LoopType::Yoyo);
        }
        app->RunFrames(2);  // rasterise the sprites once
        for (auto _ : state) app->RunFrame();
        // The library divides this by processor time, as UseRealTime is not set.
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        // Cleared while the scene still lives, so no tween outlasts the transform it moves.
        TweenEngine::Instance().Clear();
    }
    RoutineScheduler::Get().Clear();
    app.reset();
}
BENCHMARK(BM_FrameWith2000TweenedSprites)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Defines main, so a program can link only one file with this line.
BENCHMARK_MAIN();
