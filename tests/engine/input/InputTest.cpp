#include "engine/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/Time.h"
#include "engine/render/Camera.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

std::vector<std::string>* g_log = nullptr;

// Logs "<object>:<event>" for every pointer event it receives.
class Probe : public Component, public PointerHandler {
public:
    void OnPointerDown(const PointerEventData& d) override { Log("down", d); }
    void OnPointerUp(const PointerEventData& d) override { Log("up", d); }
    void OnPointerEnter(const PointerEventData& d) override { Log("enter", d); }
    void OnPointerExit(const PointerEventData& d) override { Log("exit", d); }
    void OnPointerClick(const PointerEventData& d) override {
        Log("click" + std::to_string(d.clickCount), d);
    }
    PointerEventData last;
    std::function<void(const std::string&)> onEvent;

private:
    void Log(const std::string& what, const PointerEventData& d) {
        last = d;
        if (g_log) g_log->push_back(gameObject()->name() + ":" + what);
        if (onEvent) onEvent(what);
    }
};

// Has the pointer kind, as a UI root has, without taking pointer events.
class PointerKindOnly : public Component {
public:
    PointerKindOnly() { AddKind(kKindPointer); }
};

// A stand-in for the UI kit: hits its objects wherever their screen rectangle contains the point.
class RectRaycaster : public PointerRaycaster {
public:
    explicit RectRaycaster(int prio) : PointerRaycaster(prio) {}
    struct Entry {
        GameObject* obj;
        float x0, y0, x1, y1;
    };
    std::vector<Entry> entries;
    bool active = true;
    void Raycast(Vec2 s, std::vector<PointerHit>& hits) override {
        for (auto& e : entries)
            if (s.x >= e.x0 && s.x <= e.x1 && s.y >= e.y0 && s.y <= e.y1) hits.push_back({e.obj, Vec3(s.x, s.y, 0), 0});
    }
    bool IsActive() const override { return active; }
};

class InputTest : public testsupport::EngineFixture {
public:  // the case tables' builders reach the helpers through the fixture
    void SetUp() override {
        EngineFixture::SetUp();
        Input::Get().Reset();
        g_log = &log;
        board = std::make_unique<ColliderRaycaster>(PointerRaycaster::kPriorityBoard);
        // 100 pixels per world unit, y up in the world.
        board->SetScreenToWorld([](Vec2 s) { return Vec3(s.x / 100.0f, -s.y / 100.0f, 0); });
    }
    // A fresh scene with a camera that maps the screen as the fixed mapping above does.
    void NewScene() {
        scene.reset();
        scene = std::make_unique<Scene>();
        Input::Get().Reset();
        GameObject* camObj = GameObject::Create("Camera");
        camera = camObj->AddComponent<Camera>();
        const Vec2 screen = Camera::ScreenSize();
        camera->SetOrthographicSize(screen.y / 200.0f);
        camObj->transform()->SetLocalPosition({screen.x / 200.0f, -screen.y / 200.0f, 0});
        board->SetLayerMask(~0u);
        board->SetScreenToWorld([cam = camera](Vec2 s) { return cam->ScreenToWorldPoint({s.x, s.y, 0}); });
    }
    void TearDown() override {
        board.reset();
        g_log = nullptr;
        Input::Get().Reset();
        EngineFixture::TearDown();
    }
    // A 1 x 1 board piece centred at world (x, -y); on screen around (100x, 100y).
    GameObject* Piece(const std::string& name, float x, float y, float z = 0) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetLocalPosition({x, -y, z});
        o->AddComponent<BoxCollider2D>();
        o->AddComponent<Probe>();
        return o;
    }
    static Vec2 At(float x, float y) { return {x * 100.0f, y * 100.0f}; }
    void Down(Vec2 p) { Input::Get().InjectPointerDown(p); Frames(1); }
    void Move(Vec2 p) { Input::Get().InjectPointerMove(p); Frames(1); }
    void Up(Vec2 p) { Input::Get().InjectPointerUp(p); Frames(1); }
    void Tap(Vec2 p) { Down(p); Up(p); }
    std::vector<std::string> Take() { auto v = log; log.clear(); return v; }

    std::vector<std::string> log;
    std::unique_ptr<ColliderRaycaster> board;
    Camera* camera = nullptr;
};

using V = std::vector<std::string>;

TEST_F(InputTest, PressCapturesReleaseWhileEnterExitFollowThePointer) {
    GameObject* a = Piece("A", 1, 1);
    Piece("B", 2, 1);
    Down(At(1, 1));
    Move(At(2, 1));
    Up(At(2, 1));
    // The swap gesture: A is pressed and released (no click), B is entered on the way.
    EXPECT_EQ(Take(), (V{"A:enter", "A:down", "A:exit", "B:enter", "A:up"}));
    EXPECT_EQ(a->GetComponent<Probe>()->last.pressPosition, At(1, 1));
    EXPECT_EQ(a->GetComponent<Probe>()->last.position, At(2, 1));
    Move(At(5, 5));
    EXPECT_EQ(Take(), (V{"B:exit"}));
}

TEST_F(InputTest, APressLooksAgainWhenTheEnterHandlerChangedWhatLiesUnderThePointer) {
    GameObject* top = Piece("Top", 1, 1, -1);
    GameObject* below = Piece("Below", 1, 1, 0);
    // Entering Top hides it: the press that follows must land on what is there now.
    top->GetComponent<Probe>()->onEvent = [top](const std::string& what) {
        if (what == "enter") top->SetActive(false);
    };
    Down(At(1, 1));
    EXPECT_EQ(Input::Get().captured(), below);
    Up(At(1, 1));
    const V got = Take();
    EXPECT_EQ(got.front(), "Top:enter");
    EXPECT_NE(std::find(got.begin(), got.end(), "Below:down"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "Below:click1"), got.end());
}

TEST_F(InputTest, ClickOnlyWhenReleasedOverThePressedTarget) {
    Piece("A", 1, 1);
    Piece("B", 2, 1);
    struct Case {
        const char* name;
        std::vector<Vec2> path;  // after the press on A
        bool click;
    } cases[] = {
        {"release on A", {At(1, 1)}, true},
        {"release on B", {At(2, 1)}, false},
        {"release on nothing", {At(5, 5)}, false},
        {"leave A and come back", {At(2, 1), At(1.2f, 1.1f)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frames(30);  // no double clicks across cases
        Move(At(5, 5));
        Take();
        Down(At(1, 1));
        for (size_t i = 0; i + 1 < c.path.size(); ++i) Move(c.path[i]);
        Up(c.path.back());
        V got = Take();
        bool clicked = std::find(got.begin(), got.end(), "A:click1") != got.end();
        EXPECT_EQ(clicked, c.click);
        EXPECT_EQ(std::count(got.begin(), got.end(), "A:up"), 1);
        EXPECT_EQ(std::count(got.begin(), got.end(), "B:click1"), 0);
    }
    // A press on nothing that is released over A gives A nothing but hover.
    Move(At(5, 5));
    Take();
    Down(At(5, 5));
    Move(At(1, 1));
    Up(At(1, 1));
    EXPECT_EQ(Take(), (V{"A:enter"}));
}

TEST_F(InputTest, ClickCountGrowsForQuickClicksInOnePlace) {
    Piece("A", 1, 1);
    Piece("B", 2, 1);
    Tap(At(1, 1));   // frames 1-2
    Tap(At(1, 1));   // 2 frames later: double click
    Tap(At(1, 1));   // triple
    Frames(20);      // > 0.3 s
    Tap(At(1, 1));
    Tap(At(1.3f, 1));  // same target, 30 px away: not the same place
    Tap(At(1.3f, 1));
    Tap(At(2, 1));     // another target starts over
    V clicks;
    for (auto& s : Take())
        if (s.find("click") != std::string::npos) clicks.push_back(s);
    EXPECT_EQ(clicks, (V{"A:click1", "A:click2", "A:click3", "A:click1", "A:click1", "A:click2", "B:click1"}));
}

TEST_F(InputTest, RaycastersAreAskedByPriorityAndTheTopHitBlocks) {
    Piece("Piece", 1, 1);
    GameObject* button = GameObject::Create("Button");
    button->AddComponent<Probe>();
    GameObject* backdrop = GameObject::Create("Backdrop");  // no handler: swallows the touch
    RectRaycaster ui(PointerRaycaster::kPriorityUI);        // registered after the board
    ui.entries = {{button, 90, 90, 110, 110}, {backdrop, 0, 0, 150, 150}};

    Tap(At(1, 1));
    EXPECT_EQ(Take(), (V{"Button:enter", "Button:down", "Button:up", "Button:click1"}));
    Move(At(1.3f, 1.3f));  // on the backdrop, over the piece
    Tap(At(1.3f, 1.3f));
    EXPECT_EQ(Take(), (V{"Button:exit"}));
    ui.active = false;  // window closed: the board takes touches again
    Tap(At(1.3f, 1.3f));
    EXPECT_EQ(Take(), (V{"Piece:enter", "Piece:down", "Piece:up", "Piece:click1"}));
}

TEST_F(InputTest, ColliderHitsNearestFirstThenLaterCreated) {
    Piece("Far", 1, 1, 5);
    GameObject* nearA = Piece("NearA", 1, 1, -1);
    GameObject* nearB = Piece("NearB", 1, 1, -1);
    std::vector<PointerHit> hits;
    board->Raycast(At(1, 1), hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].object, nearB);
    EXPECT_EQ(hits[1].object, nearA);
    EXPECT_EQ(hits[0].worldPosition.x, 1.0f);
    EXPECT_EQ(hits[0].worldPosition.y, -1.0f);
    nearB->SetActive(false);
    nearA->GetComponent<BoxCollider2D>()->SetEnabled(false);
    hits.clear();
    board->Raycast(At(1, 1), hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object->name(), "Far");
    board->SetLayerMask(~(1u << 0));  // the piece's layer 0 is not looked at
    hits.clear();
    board->Raycast(At(1, 1), hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(InputTest, CollidersFollowTheWorldMatrix) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetLocalPosition({3, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 1});
    GameObject* box = GameObject::Create("Box", parent->transform());
    auto* bc = box->AddComponent<BoxCollider2D>();
    bc->SetSize({1, 0.5f});
    bc->SetOffset({0.5f, 0});
    box->transform()->SetLocalRotationZ(90);  // local x points along world y
    GameObject* ball = GameObject::Create("Ball");
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.5f);

    struct Case {
        Vec2 world;
        bool box, ball;
    } cases[] = {
        {{3, 0.1f}, true, false},      // box spans world x 2.5..3.5, y 0..2
        {{3, 1.9f}, true, false},
        {{3.4f, 1}, true, false},
        {{3, -0.1f}, false, false},
        {{3.6f, 1}, false, false},
        {{0.3f, 0.3f}, false, true},   // inside the circle (0.42 from its centre)
        {{0.4f, 0.4f}, false, false},  // 0.57 away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.world.x << "," << c.world.y);
        EXPECT_EQ(bc->OverlapPoint(c.world), c.box);
        EXPECT_EQ(ball->GetComponent<CircleCollider2D>()->OverlapPoint(c.world), c.ball);
    }
}

TEST_F(InputTest, EventsReachOnlyActiveEnabledHandlersUpTheParentChain) {
    GameObject* cell = GameObject::Create("Cell");
    auto* probe = cell->AddComponent<Probe>();
    GameObject* sprite = GameObject::Create("Sprite", cell->transform());
    sprite->transform()->SetLocalPosition({1, -1, 0});
    sprite->AddComponent<BoxCollider2D>();
    Tap(At(1, 1));
    EXPECT_EQ(Take(), (V{"Cell:enter", "Cell:down", "Cell:up", "Cell:click1"}));
    EXPECT_EQ(probe->last.hitObject, sprite);
    EXPECT_TRUE(probe->last.hasWorldPosition);
    EXPECT_FLOAT_EQ(probe->last.worldPosition.x, 1.0f);

    Move(At(5, 5));
    Take();
    probe->SetEnabled(false);
    Frames(30);
    Tap(At(1, 1));
    EXPECT_TRUE(Take().empty());

    // A component with the pointer kind that takes no events (as a UI root has) does not make
    // its object a target, neither on the first look nor on the later ones.
    probe->SetEnabled(true);
    GameObject* middle = GameObject::Create("Middle", cell->transform());
    middle->AddComponent<PointerKindOnly>();
    sprite->transform()->SetParent(middle->transform());
    Frames(1);
    EXPECT_EQ(Take(), (V{"Cell:enter"}));
    for (int i = 0; i < 2; ++i) {
        Tap(At(1, 1));
        Move(At(5, 5));
        Move(At(1, 1));
        EXPECT_EQ(Take(), (V{"Cell:down", "Cell:up", "Cell:click1", "Cell:exit", "Cell:enter"}));
        Frames(30);
    }
    middle->AddComponent<Probe>();  // now the nearest handler up the chain
    Frames(1);
    EXPECT_EQ(Take(), (V{"Cell:exit", "Middle:enter"}));
}

// Counts how often the pointer's hits are asked for; hits nothing.
class CountingRaycaster : public PointerRaycaster {
public:
    CountingRaycaster() : PointerRaycaster(-1) {}
    void Raycast(Vec2, std::vector<PointerHit>&) override { ++asked; }
    int asked = 0;
};

// The hover test of a resting pointer runs again only when something that decides a hit
// changed. Each change below brings a collider under a pointer that rests at (3, 1) (world
// (3, -1)): the enter must arrive in the next frame's input phase, as it would with the test
// run on every frame.
TEST_F(InputTest, AHoverFollowsEveryChangeThatBringsAColliderUnderARestingPointer) {
    struct Case {
        const char* what;
        std::function<GameObject*(InputTest&)> build;  // the object that will be entered
        std::function<void(InputTest&, GameObject*)> change;
    };
    auto pieceAt = [](float x, float y) { return [x, y](InputTest& t) { return t.Piece("A", x, y); }; };
    // clang-format off
    const Case cases[] = {
        {"a box grown by its setter", pieceAt(1, 1),
         [](InputTest&, GameObject* o) { o->GetComponent<BoxCollider2D>()->SetSize({5, 1}); }},
        {"a box moved by its offset", pieceAt(1, 1),
         [](InputTest&, GameObject* o) { o->GetComponent<BoxCollider2D>()->SetOffset({2, 0}); }},
        {"a circle grown by its setter",
         [](InputTest&) {
             GameObject* o = GameObject::Create("A");
             o->transform()->SetLocalPosition({1, -1, 0});
             o->AddComponent<CircleCollider2D>();
             o->AddComponent<Probe>();
             return o;
         },
         [](InputTest&, GameObject* o) { o->GetComponent<CircleCollider2D>()->SetRadius(2.2f); }},
        {"a parent moved",
         [](InputTest& t) {
             GameObject* o = t.Piece("A", 1, 1);
             o->transform()->SetParent(GameObject::Create("Parent")->transform());
             return o;
         },
         [](InputTest&, GameObject* o) { o->transform()->parent()->SetLocalPosition({2, 0, 0}); }},
        {"a grandparent scaled",
         [](InputTest& t) {
             GameObject* mid = GameObject::Create("Mid", GameObject::Create("Top")->transform());
             GameObject* o = t.Piece("A", 1, 1);
             o->transform()->SetParent(mid->transform());
             return o;
         },
         [](InputTest&, GameObject* o) { o->transform()->parent()->parent()->SetLocalScale({3, 1, 1}); }},
        {"the object switched on",
         [](InputTest& t) {
             GameObject* o = t.Piece("A", 3, 1);
             o->SetActive(false);
             return o;
         },
         [](InputTest&, GameObject* o) { o->SetActive(true); }},
        {"the object moved onto a layer the board looks at",
         [](InputTest& t) {
             t.board->SetLayerMask(1u << 0);
             GameObject* o = t.Piece("A", 3, 1);
             o->SetLayer(4);
             return o;
         },
         [](InputTest&, GameObject* o) { o->SetLayer(0); }},
        {"the board's layer mask widened",
         [](InputTest& t) {
             t.board->SetLayerMask(0);
             return t.Piece("A", 3, 1);
         },
         [](InputTest& t, GameObject*) { t.board->SetLayerMask(~0u); }},
        {"the camera moved", pieceAt(1, 1),
         [](InputTest& t, GameObject*) {
             Transform* tr = t.camera->transform();
             tr->SetLocalPosition(tr->localPosition() - Vec3{2, 0, 0});
         }},
        {"the camera's size changed",
         [](InputTest& t) {
             // Where the pointer will look once the view is twice as high.
             Vec3 c = t.camera->transform()->position();
             Vec2 half = Camera::ScreenSize() * 0.5f;
             Vec2 w{c.x + (300 - half.x) / 50.0f, c.y - (100 - half.y) / 50.0f};
             EXPECT_GT((w - Vec2{3, -1}).Length(), 1.0f);
             return t.Piece("A", w.x, -w.y);
         },
         [](InputTest& t, GameObject*) { t.camera->SetOrthographicSize(t.camera->orthographicSize() * 2); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewScene();
        GameObject* a = c.build(*this);
        Move(At(3, 1));
        Frames(2);
        ASSERT_EQ(Take(), V{}) << "nothing lies under the pointer yet";
        c.change(*this, a);
        Frames(1);
        EXPECT_EQ(Take(), V{"A:enter"});
    }
}

TEST_F(InputTest, ARestingPointerIsNotTestedAgainWhileOnlyObjectsWithoutCollidersChange) {
    CountingRaycaster counter;
    GameObject* piece = Piece("A", 1, 1);
    GameObject* sprite = GameObject::Create("Sparkle", piece->transform());  // no collider here
    GameObject* loose = GameObject::Create("Loose");
    Move(At(5, 5));
    const int afterMove = counter.asked;
    ASSERT_GT(afterMove, 0);
    for (int i = 1; i <= 5; ++i) {
        sprite->transform()->SetLocalScale({1.0f + 0.1f * float(i), 1, 1});
        loose->transform()->SetLocalPosition({float(i), 0, 0});
        loose->SetActive(i % 2 == 0);
        Frames(1);
    }
    EXPECT_EQ(counter.asked, afterMove);
    piece->transform()->SetLocalPosition({1, -2, 0});  // a collider moved, though not under the pointer
    Frames(1);
    EXPECT_EQ(counter.asked, afterMove + 1);
    Frames(3);
    EXPECT_EQ(counter.asked, afterMove + 1);
}

// The board's raycaster walks only the live colliders: that list must follow every way a
// collider goes live or stops being live.
TEST_F(InputTest, TheLiveColliderListFollowsActivationAndDestruction) {
    auto liveSet = [] {
        std::vector<const Collider2D*> v(Collider2D::Live().begin(), Collider2D::Live().end());
        std::sort(v.begin(), v.end());
        return v;
    };
    auto expected = [] {
        std::vector<const Collider2D*> v;
        for (Collider2D* c : Collider2D::All())
            if (c->isActiveAndEnabled()) v.push_back(c);
        std::sort(v.begin(), v.end());
        return v;
    };
    GameObject* parent = GameObject::Create("Parent");
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 6; ++i) {
        pieces.push_back(Piece("P" + std::to_string(i), float(i), 1));
        if (i % 2) pieces.back()->transform()->SetParent(parent->transform());
    }
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // clang-format off
    const Step steps[] = {
        {"a piece switched off", [&] { pieces[0]->SetActive(false); }},
        {"a parent of three switched off", [&] { parent->SetActive(false); }},
        {"a collider disabled", [&] { pieces[2]->GetComponent<BoxCollider2D>()->SetEnabled(false); }},
        {"the parent switched on again", [&] { parent->SetActive(true); }},
        {"a collider removed", [&] { pieces[3]->DestroyComponent(pieces[3]->GetComponent<BoxCollider2D>()); }},
        {"a piece destroyed, before the end of the frame", [&] { GameObject::Destroy(pieces[4]); }},
        {"the frame ended", [&] { Frames(1); }},
        {"a collider added to a new object", [&] { Piece("New", 7, 1); }},
        {"the first piece switched on", [&] { pieces[0]->SetActive(true); }},
        {"the parent destroyed at once", [&] { GameObject::DestroyImmediate(parent); }},
    };
    // clang-format on
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.run();
        EXPECT_EQ(liveSet(), expected());
    }
    EXPECT_EQ(Collider2D::Live().size(), 2u);  // P0 and New (P2 is disabled, the rest are gone)
}

// The board's raycaster turns a collider away by its kept world bounds before the exact test.
// Those bounds must never turn away a point the exact test takes, whatever the matrix (rotated,
// flipped, squeezed, scaled to nothing or to a speck) and after colliders left the live list
// (each keeps its own bounds when the list closes up) or moved.
TEST_F(InputTest, KeptColliderBoundsNeverTurnAwayAPointTheShapeHolds) {
    struct Shape {
        const char* what;
        Vec3 position;
        float rotation;
        Vec3 scale;
        bool circle;
        Vec2 size, offset;
    };
    // clang-format off
    const Shape shapes[] = {
        {"plain box",                {1, -1, 0},  0,   {1, 1, 1},            false, {1, 1},      {0, 0}},
        {"rotated, offset box",      {2, -1, 0},  37,  {1, 1, 1},            false, {1.4f, 0.3f}, {0.4f, 0}},
        {"flipped, scaled box",      {3, -2, 0},  -90, {-2, 0.5f, 1},        false, {0.8f, 1},   {0, 0.2f}},
        {"box squeezed flat",        {1, -3, 0},  10,  {1, 0.001f, 1},       false, {1, 1},      {0, 0}},
        {"box scaled to nothing",    {2, -3, 0},  0,   {0, 0, 1},            false, {1, 1},      {0, 0}},
        {"box scaled to a speck",    {3, -3, 0},  45,  {1e-20f, 1e-20f, 1},  false, {1, 1},      {0, 0}},
        {"circle, scaled unevenly",  {4, -1, 0},  30,  {1.5f, 0.7f, 1},      true,  {0, 0},      {0.1f, 0}},
        {"circle",                   {4, -3, 0},  0,   {1, 1, 1},            true,  {0, 0},      {0, 0.3f}},
        {"box far from the origin",  {3000, -2000, 0}, 5, {1, 1, 1},         false, {1, 1},      {0, 0}},
    };
    // clang-format on
    std::vector<GameObject*> objects;
    for (const Shape& sh : shapes) {
        GameObject* o = GameObject::Create(sh.what);
        o->transform()->SetLocalPosition(sh.position);
        o->transform()->SetLocalRotationZ(sh.rotation);
        o->transform()->SetLocalScale(sh.scale);
        Collider2D* c = nullptr;
        if (sh.circle) {
            auto* cc = o->AddComponent<CircleCollider2D>();
            cc->SetRadius(0.6f);
            c = cc;
        } else {
            auto* bc = o->AddComponent<BoxCollider2D>();
            bc->SetSize(sh.size);
            c = bc;
        }
        c->SetOffset(sh.offset);
        objects.push_back(o);
    }
    // Every point of a grid around the shapes (and at the origin, where a shape without an
    // inverse is tested in its own units), and just inside and outside each box's edges.
    std::vector<Vec2> points;
    for (float x = -0.5f; x <= 5.5f; x += 0.05f)
        for (float y = -4.5f; y <= 0.5f; y += 0.05f) points.push_back({x, y});
    for (float dx = -0.6f; dx <= 0.6f; dx += 0.01f) points.push_back({3000 + dx, -2000 + dx * 0.5f});
    board->SetScreenToWorld([](Vec2 s) { return Vec3(s.x, s.y, 0); });  // the screen is the world here
    auto compare = [&](const char* when, size_t stride = 1) {  // stride: every n-th point only
        SCOPED_TRACE(when);
        int held = 0;
        for (size_t i = 0; i < points.size(); i += stride) {
            const Vec2 w = points[i];
            std::vector<const GameObject*> exact;
            for (Collider2D* c : Collider2D::Live())
                if (c->OverlapPoint(w)) exact.push_back(c->gameObject());
            std::vector<PointerHit> hits;
            board->Raycast(w, hits);
            std::vector<const GameObject*> found;
            for (const PointerHit& h : hits) found.push_back(h.object);
            std::sort(exact.begin(), exact.end());
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, exact) << "at " << w.x << "," << w.y;
            held += int(exact.size());
        }
        EXPECT_GT(held, 200 / int(stride)) << "the grid must reach inside the shapes";
    };
    compare("first test: the bounds are made");
    compare("second test: the kept bounds");
    objects[0]->SetActive(false);  // the last live collider takes the first one's place
    objects[3]->GetComponent<Collider2D>()->SetEnabled(false);
    compare("two colliders left the live list");
    objects[1]->transform()->SetLocalRotationZ(-20);
    objects[2]->transform()->SetLocalScale({1, 1, 1});
    objects[4]->transform()->SetLocalScale({1, 1, 1});
    objects[6]->GetComponent<Collider2D>()->SetOffset({-0.3f, 0.2f});
    objects[0]->SetActive(true);
    compare("turned, grown, offset and back in the list");

    // Changes above a collider: a parent moved, a collider moved under a turned parent.
    GameObject* parent = GameObject::Create("Parent");
    objects[7]->transform()->SetParent(parent->transform());
    compare("a collider under a new parent");
    parent->transform()->SetLocalPosition({-1.5f, 0.5f, 0});
    objects[8]->transform()->SetParent(parent->transform(), false);
    parent->transform()->SetLocalRotationZ(15);
    compare("the parent moved and turned, a far collider brought under it");
    // A world matrix worked out elsewhere between a change and the test, then changed again
    // from above: each change still counts.
    objects[1]->transform()->SetLocalPosition({2.1f, -1.4f, 0});
    (void)objects[1]->transform()->WorldMatrix();
    parent->transform()->SetLocalPosition({-1.0f, 0.8f, 0});
    (void)objects[7]->transform()->position();
    parent->transform()->SetLocalRotationZ(-25);
    compare("changed, worked out elsewhere and changed again");
    // Many changes at once, and a changed object gone before the next test.
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 1100; ++i) {
        crowd.push_back(GameObject::Create("Crowd"));
        crowd.back()->AddComponent<BoxCollider2D>();
        crowd.back()->transform()->SetLocalPosition({100.0f + float(i), 0, 0});
    }
    compare("a crowd far away", 7);
    for (GameObject* o : crowd) o->transform()->SetLocalPosition(o->transform()->localPosition() + Vec3{0, 1, 0});
    objects[1]->transform()->SetLocalPosition({2.3f, -1.2f, 0});
    compare("many moves", 7);
    objects[2]->transform()->SetLocalPosition({2.8f, -2.2f, 0});
    crowd[0]->transform()->SetLocalPosition({0, 0, 0});
    GameObject::DestroyImmediate(crowd[0]);
    compare("a moved object destroyed before the test", 7);
}

TEST_F(InputTest, TargetDestroyedWhileCapturedIsDroppedSafely) {
    struct Case {
        const char* name;
        int how;  // 0 deferred destroy, 1 immediate destroy, 2 destroys itself in OnPointerDown
    } cases[] = {{"deferred", 0}, {"immediate", 1}, {"in its own handler", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* a = Piece("A", 1, 1);
        GameObject* b = Piece("B", 2, 1);
        if (c.how == 2)
            a->GetComponent<Probe>()->onEvent = [a](const std::string& e) {
                if (e == "down") GameObject::Destroy(a);
            };
        Down(At(1, 1));
        EXPECT_EQ(Input::Get().captured(), c.how == 2 ? nullptr : a);
        if (c.how == 0) GameObject::Destroy(a);
        if (c.how == 1) GameObject::DestroyImmediate(a);
        Frames(1);
        Move(At(2, 1));
        Up(At(1, 1));
        V got = Take();
        EXPECT_EQ(std::count(got.begin(), got.end(), "A:up"), 0);
        EXPECT_EQ(std::count(got.begin(), got.end(), "A:exit"), 0);
        EXPECT_EQ(Input::Get().captured(), nullptr);
        Move(At(5, 5));
        GameObject::DestroyImmediate(b);
        Take();
        Frames(30);
    }
}

TEST_F(InputTest, RawPointerStateAndInjectionTakeEffectNextFrame) {
    Input& in = Input::Get();
    in.InjectPointerDown(At(1, 2));
    in.InjectWheel(1);
    in.InjectWheel(2);
    EXPECT_FALSE(in.GetButton());  // not before the next input phase
    Frames(1);
    EXPECT_TRUE(in.GetButton());
    EXPECT_TRUE(in.GetButtonDown());
    EXPECT_EQ(in.pointerPosition(), At(1, 2));
    EXPECT_EQ(in.wheelDelta(), 3.0f);
    Frames(1);
    EXPECT_TRUE(in.GetButton());
    EXPECT_FALSE(in.GetButtonDown());
    EXPECT_EQ(in.wheelDelta(), 0.0f);
    in.InjectPointerUp(At(1, 2));
    in.InjectPointerDown(At(3, 3), PointerButton::Right);
    Frames(1);
    EXPECT_FALSE(in.GetButton());
    EXPECT_TRUE(in.GetButtonUp());
    EXPECT_TRUE(in.GetButtonDown(PointerButton::Right));
    EXPECT_FALSE(in.GetButtonDown(PointerButton::Left));
}

TEST_F(InputTest, KeysAreEdgesOncePerPress) {
    Input& in = Input::Get();
    struct Step {
        std::vector<std::pair<Key, bool>> inject;
        bool back, enter, ctrl;
    } steps[] = {
        {{{Key::Back, true}}, true, false, false},
        {{}, false, false, false},                            // still held: no second edge
        {{{Key::Back, true}}, false, false, false},            // a repeated down while held
        {{{Key::Back, false}, {Key::Back, true}}, true, false, false},
        {{{Key::Back, false}, {Key::LeftCtrl, true}}, false, false, true},
        {{{Key::KeypadEnter, true}, {Key::KeypadEnter, false}}, false, true, true},
        {{{Key::LeftCtrl, false}}, false, false, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        for (auto [k, d] : s.inject) in.InjectKey(k, d);
        Frames(1);
        EXPECT_EQ(in.backPressed(), s.back);
        EXPECT_EQ(in.keypadEnterPressed(), s.enter);
        EXPECT_EQ(in.leftCtrlHeld(), s.ctrl);
    }
    in.InjectBack();
    Frames(1);
    EXPECT_TRUE(in.backPressed());
    EXPECT_FALSE(in.GetKey(Key::Back));
}

// The window build's path: SDL events between BeginFrame and Dispatch.
TEST_F(InputTest, SdlEventsMapToTheSameState) {
    Input& in = Input::Get();
    auto frame = [&](std::vector<SDL_Event> evs) {
        Time::BeginFrame();
        in.BeginFrame();
        for (auto& e : evs) in.HandleEvent(e);
        in.Dispatch();
    };
    auto key = [](Uint32 type, SDL_Keycode sym, int repeat = 0, SDL_Scancode sc = SDL_SCANCODE_UNKNOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        e.key.repeat = Uint8(repeat);
        return e;
    };
    frame({key(SDL_KEYDOWN, SDLK_ESCAPE)});
    EXPECT_TRUE(in.backPressed());
    frame({key(SDL_KEYDOWN, SDLK_ESCAPE, 1), key(SDL_KEYDOWN, SDLK_ESCAPE, 1)});
    EXPECT_FALSE(in.backPressed());
    frame({key(SDL_KEYUP, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_AC_BACK, 0, SDL_SCANCODE_AC_BACK)});
    EXPECT_TRUE(in.backPressed());
    frame({key(SDL_KEYUP, SDLK_AC_BACK), key(SDL_KEYDOWN, SDLK_RETURN)});
    EXPECT_FALSE(in.keypadEnterPressed());  // the main Enter key is not the keypad's
    frame({key(SDL_KEYDOWN, SDLK_KP_ENTER), key(SDL_KEYDOWN, SDLK_LCTRL)});
    EXPECT_TRUE(in.keypadEnterPressed());
    EXPECT_TRUE(in.leftCtrlHeld());
    frame({key(SDL_KEYDOWN, SDLK_RCTRL)});
    EXPECT_TRUE(in.leftCtrlHeld());
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    frame({focus});
    EXPECT_FALSE(in.leftCtrlHeld());

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_RIGHT;
    down.button.x = 40;
    down.button.y = 60;
    frame({wheel, down});
    EXPECT_EQ(in.wheelDelta(), -2.0f);
    EXPECT_TRUE(in.GetButtonDown(PointerButton::Right));
    EXPECT_EQ(in.pointerPosition(), Vec2(40, 60));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    frame({quit});
    EXPECT_TRUE(in.quitRequested());
}

}  // namespace
