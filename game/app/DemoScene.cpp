/*
 * Builds a small self-contained scene, with its own camera, floor tiles and three candies that
 * move on endless tweens, and makes the candies clickable. A click goes from the input system
 * through the raycaster, which uses the camera to turn the screen point into a world point, to the
 * handler on the candy hit. The returned object owns the raycaster and unregisters it when
 * destroyed, but leaves the scene objects under its root alone.
 */
#include "game/app/DemoScene.h"

#include <string>

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

namespace {

// Pulses its candy when clicked.
class Pulse : public engine::Component, public engine::PointerHandler {
public:
    void OnPointerClick(const engine::PointerEventData&) override {
        engine::Transform* t = transform();
        engine::Tweens::Kill(static_cast<const void*>(t));
        // A click during a pulse would otherwise start from an in-between size.
        t->SetLocalScale({1, 1, 1});
        // The steps run one after the other: up to 1.35 in 0.12 s, then back to 1 in 0.25 s, 0.37
        // s in all.
        engine::Tweens::NewSequence()
            .Append(engine::Tweens::Scale(t, 1.35f, 0.12f).SetEase(engine::Ease::OutQuad))
            .Append(engine::Tweens::Scale(t, 1.0f, 0.25f).SetEase(engine::Ease::OutBounce));
        ++clicks;
    }
    int clicks = 0;
};

}  // namespace

DemoScene::~DemoScene() {
    // Input was given a plain pointer, so it must let go before the member is freed, which happens
    // right after this body.
    if (raycaster) engine::Input::Get().RemoveRaycaster(raycaster.get());
}

std::unique_ptr<DemoScene> BuildDemoScene() {
    using namespace engine;
    auto demo = std::make_unique<DemoScene>();
    demo->root = GameObject::Create("Demo");

    GameObject* camObj = GameObject::Create("DemoCamera", demo->root->transform());
    camObj->transform()->SetLocalPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->SetOrthographicSize(5.9f);
    cam->backgroundColor = Color::FromHex(0xFCE7F0);

    // A 5 x 5 checkerboard of floor tiles.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            GameObject* tile = GameObject::Create("tile", demo->root->transform());
            // Subtracting 2 centres the grid: columns 0 to 4 land at x = -1.44 to 1.44. At z = 1
            // the tiles lie behind the candies, seen from the camera at z = -10.
            tile->transform()->SetLocalPosition({(x - 2) * 0.72f, (y - 2) * 0.72f, 1});
            auto* sr = tile->AddComponent<SpriteRenderer>("cell_floor");
            sr->SetSortingOrder(0);
            if ((x + y) % 2) sr->SetColor(Color(0.92f, 0.88f, 0.95f, 1));
        }

    const char* sprites[] = {"piece_red", "piece_blue", "piece_yellow"};
    for (int i = 0; i < 3; ++i) {
        GameObject* candy = GameObject::Create(sprites[i], demo->root->transform());
        // Gives -1.44, 0 and 1.44, the centres of tile columns 0, 2 and 4.
        float x = (i - 1) * 1.44f;
        candy->transform()->SetLocalPosition({x, -1.0f, 0});
        auto* sr = candy->AddComponent<SpriteRenderer>(sprites[i]);
        sr->SetSortingOrder(10);
        candy->AddComponent<BoxCollider2D>()->SetSize({0.7f, 0.7f});
        candy->AddComponent<Pulse>();
        // Runs between y = -1 and 1 forever; the durations of 1.2, 1.4 and 1.6 s make the candies
        // drift out of step.
        Tweens::MoveLocalY(candy->transform(), 1.0f, 1.2f + 0.2f * float(i))
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
        Tweens::RotateZ(candy->transform(), i % 2 ? 15.0f : -15.0f, 0.9f)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
    }

    demo->raycaster = std::make_unique<ColliderRaycaster>();
    // The camera is captured as a plain pointer, so it has to live as long as clicks are still
    // being tested.
    demo->raycaster->SetScreenToWorld([cam](Vec2 s) { return cam->ScreenToWorldPoint({s.x, s.y, 0}); });
    Input::Get().AddRaycaster(demo->raycaster.get());
    return demo;
}
