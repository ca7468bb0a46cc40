/*
 * Places UI parts around the device's safe area, the ad banners and the board, and moves
 * decorations. The placement components work when they are enabled, most of them from a fresh
 * screen reading turned into UI units; the medium banner is polled each frame instead. The
 * decorations run on per-frame updates, fixed steps or routines that start each other.
 */
#include "game/ui/LayoutHelpers.h"

#include <cmath>

#include "engine/app/Loop.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/LegacyAnimation.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/Util.h"
#include "game/match/MatchManager.h"
#include "game/services/AdManager.h"

namespace layout {

ScreenInfo CurrentScreen() {
    ScreenInfo s;
    if (engine::App* app = engine::App::Get()) {
        s.width = app->screenWidth();
        s.height = app->screenHeight();
    }
    const engine::Rect safe = engine::UIRoot::SafeAreaPixels();  // top-left origin
    s.safeHeight = int(std::nearbyint(safe.h));
    // The safe area is measured from the top, so y + h is its lower edge. On a 2000 pixel screen
    // with y 100 and h 1840, safeBottom is 60 and the top inset is 100.
    s.safeBottom = int(std::nearbyint(float(s.height) - (safe.y + safe.h)));
    if (GameManager::Instance && GameManager::Instance->m_uICamera)
        s.uiCameraSize = GameManager::Instance->m_uICamera->orthographicSize();
    return s;
}

int TopInset(const ScreenInfo& s) { return s.height - s.safeHeight - s.safeBottom; }

float TopInsetUnits(const ScreenInfo& s) {
    // Also guards the division below when no app has given a height. An inset of 100 on 2000
    // pixels gives 56.8 units at camera size 1.
    if (s.height <= 0 || s.safeHeight >= s.height) return 0;
    return float(TopInset(s)) * 1136.0f / float(s.height) * s.uiCameraSize;
}

}  // namespace layout

namespace {
// Without game data the player counts as seeing ads, so room is kept for the banner.
bool AdsFree() {
    return GameManager::Instance && GameManager::Instance->m_GameData && GameManager::Instance->m_GameData->IsAdFree();
}
}  // namespace

// --- fit -----------------------------------------------------------------------------------

void FitController::Awake() {
    if (!uiroot) uiroot = GetComponent<engine::UIRoot>();
    layout::ScreenInfo s = layout::CurrentScreen();
    Apply(s.width, s.height);
}

void FitController::Apply(int screenWidth, int screenHeight) {
    if (!uiroot || screenHeight <= 0) return;
    uiroot->fitWidth = true;
    uiroot->fitHeight = false;
    // A 1536 x 2048 screen gives 0.75 and matches a listed 3:4. Entries with a zero y are skipped,
    // and no match leaves the fit on width.
    const double ratio = double(screenWidth) / double(screenHeight);
    for (engine::Vec2 r : m_ListPPI_Ratio) {
        if (r.y != 0 && ratio == double(r.x) / double(r.y)) {
            uiroot->fitWidth = false;
            uiroot->fitHeight = true;
            break;
        }
    }
}

// --- safe area -----------------------------------------------------------------------------

void HightController::Awake() {
    // The anchor is recorded once, before it is moved, so each later enable starts from the
    // original value and offsets don't add up.
    if (m_target && !m_init) {
        m_bottomAnchorAbsolute = int(m_target->bottomAnchor.absolute);
        m_init = true;
    }
}

void HightController::OnEnable() {
    // Covers a target that was assigned after Awake had run.
    if (!m_init) Awake();
    if (!m_target) return;
    layout::ScreenInfo s = layout::CurrentScreen();
    Util::Debug::Log("Q_DEV - HightController safeArea: " + std::to_string(s.safeHeight));
    Util::Debug::Log("Q_DEV - HightController screen: " + std::to_string(s.height));
    if (s.safeHeight >= s.height || s.height <= 0) return;
    const int offset = int(std::nearbyint(double(layout::TopInsetUnits(s))));
    // Works on the magnitude and writes it back negative: an anchor of -40 with an offset of 57
    // becomes -97.
    const int value = std::abs(m_bottomAnchorAbsolute) + offset;
    Util::Debug::Log("Q_DEV - HightController absolute: " + std::to_string(value));
    m_target->bottomAnchor.absolute = float(-value);
    m_target->UpdateAnchors();
}

float AdsHightController::Offset(const layout::ScreenInfo& s, bool adsFree, bool isAds, float bannerHeight) {
    const bool inset = s.safeHeight < s.height;
    const float top = layout::TopInsetUnits(s);
    // With a top inset of 56.8 and a banner of 100, the result is -156.8 with ads and -56.8
    // without; with no inset, the banner alone gives -100.
    if (adsFree) return inset ? -top : 0.0f;
    const float banner = isAds ? bannerHeight : 0.0f;
    return inset ? -(top + banner) : -banner;
}

void AdsHightController::UpdateHight() {
    const float y = Offset(layout::CurrentScreen(), AdsFree(), IsAds, AdManager::Banner_Height());
    transform()->SetLocalPosition({0, y, 0});
}

bool AdsMediumHightController::Apply(float h, bool adsFree) {
    // defult holds the last height applied, so the per-frame poll moves the object only when a new
    // positive height arrives. It starts at -1, which lets the first one through.
    if (h <= 0 || h == defult) return false;
    defult = h;
    // The cap uses 568, half the 1136 reference height. With heightHalf 200, a banner of 300 gives
    // y 120, while one of 700 would give 520 and is held at 368.
    if (adsFree)
        transform()->SetLocalPosition({0, 0, 0});
    else
        transform()->SetLocalPosition({0, std::min(h - heightHalf + 20, 568 - heightHalf), 0});
    return true;
}

void AdsMediumHightController::OnEnable() { StartRoutine(Co_Watch()); }

engine::Routine AdsMediumHightController::Co_Watch() {
    for (;;) {
        Apply(AdManager::Banner_Medium_Height(), AdsFree());
        // Yields once per pass; without it the endless loop would never give control back.
        co_await engine::WaitForNextFrame();
    }
}

// --- board covers ----------------------------------------------------------------------------

void UIBlock::OnEnable() {
    MatchManager* mm = MatchManager::Instance;
    GameManager* gm = GameManager::Instance;
    if (!mm || !mm->m_gameField || !gm || !gm->m_matchCamera || !gm->m_uICamera) return;
    const float fy = mm->m_gameField->transform()->position().y;
    // Board and UI are seen by different cameras, so the edge goes from board world to screen to
    // UI world. The cover is centred on it first, then shifted by half its height in local units,
    // up for the top cover and down for the bottom one.
    auto place = [gm](engine::UISprite* cover, float boardY, float sign) {
        if (!cover) return;
        engine::Vec3 screen = gm->m_matchCamera->WorldToScreenPoint({0, boardY, 0});
        engine::Vec3 world = gm->m_uICamera->ScreenToWorldPoint(screen);
        cover->transform()->SetPosition({0, world.y, cover->transform()->position().z});
        engine::Vec3 p = cover->transform()->localPosition();
        cover->transform()->SetLocalPosition({p.x, p.y + sign * cover->height() * 0.5f, p.z});
    };
    place(Top_spr, UIBlock::TopEdge(fy, mm->TopEmptyCnt), +1);
    place(Bottom_spr, UIBlock::BottomEdge(fy, mm->BottomEmptyCnt), -1);
}

// --- decorations -----------------------------------------------------------------------------

void Follow::Update() {
    if (FollowObj) transform()->SetPosition(FollowObj->transform()->position());
}

void Rocking::Awake() { m_StartPos = transform()->localPosition(); }

void Rocking::Start() {
    // The first enable comes before Start, when Terget may still be null. This flag leaves the
    // first swing to Start and lets later enables begin it themselves.
    m_started = true;
    if (!Terget) Terget = gameObject();
    if (IsLoop) Actor();
}

void Rocking::OnEnable() {
    if (m_started && IsLoop) Actor();
}

void Rocking::OnDisable() {
    const engine::Vec3 p = m_StartPos;
    if (p.x != 0 || p.y != 0 || p.z != 0) transform()->SetLocalPosition(p);
    // Without this reset, Actor would return early after the next enable and the swing would not
    // resume.
    m_IsPlay = false;
}

void Rocking::Actor() {
    // m_IsPlay keeps a second chain of routines from running beside the first.
    if (!gameObject()->activeInHierarchy() || m_IsPlay) return;
    m_IsPlay = true;
    StartRoutine(Co_RockRight());
}

engine::Routine Rocking::Co_RockRight() {
    // Each pass waits DelayTime and then RepeatTime, so with the defaults the first turn starts
    // after 1.1 seconds.
    co_await engine::WaitForSeconds(DelayTime);
    co_await engine::WaitForSeconds(RepeatTime);
    engine::Tweens::RotateZ(Terget->transform(), float(RotateZ_Min), RepeatTime);
    StartRoutine(Co_RockLeft());
}

engine::Routine Rocking::Co_RockLeft() {
    co_await engine::WaitForSeconds(RepeatTime);
    engine::Tweens::RotateZ(Terget->transform(), float(RotateZ_Max), RepeatTime);
    // The loop flag is read only here, so a swing whose loop is switched off still makes its turn
    // to RotateZ_Max.
    if (IsLoop)
        StartRoutine(Co_RockRight());
    else
        m_IsPlay = false;
}

void Rotate::Update() {
    // Scaling by the frame time keeps the speed independent of frame rate: at 90, a frame of 0.02
    // seconds adds 1.8.
    transform()->SetLocalRotationZ(transform()->localRotationZ() + speed * float(engine::Time::deltaTime()));
}

void RandomAnimation::OnEnable() {
    auto* anim = GetComponent<engine::LegacyAnimation>();
    if (!anim || !anim->clip()) return;
    engine::AnimationState* st = anim->State(anim->clip()->name());
    if (!st) return;
    st->time = engine::Random::Looks().Range(0.0f, st->length());
    anim->Play(anim->clip()->name());
}

float Sky::Step(float dt) {
    float offset = newOffest + speed * dt;
    // Only the negative side wraps here: -0.99 with a step of -0.02 passes -1 and restarts at 0.
    // With a positive speed the offset keeps growing.
    if (offset < -1) offset = 0;
    newOffest = offset;
    return offset;
}

void Sky::FixedUpdate() {
    const float offset = Step(float(engine::Time::fixedDeltaTime()));
    // The sky is drawn as two copies side by side under `target`; moving it by the offset
    // times its width is the texture's UV x offset.
    if (target) {
        engine::Vec3 p = target->transform()->localPosition();
        // Subtracting the floor keeps the fraction in 0 to 1 for either sign, so the shift stays
        // within one width: an offset of -0.25 on a width of 1000 puts x at -750.
        target->transform()->SetLocalPosition({-(offset - std::floor(offset)) * target->width(), p.y, p.z});
    }
}
