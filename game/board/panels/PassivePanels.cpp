/*
 * Sets up and draws the cell features that hits leave unchanged, and plays sprite sequences frame
 * by frame. Each panel's Brust only answers its callback: the two warps report the hit as counted,
 * the others as not counted. Movement and effects come from separate calls such as AddAction,
 * PlaySpriteAni and PlayEffect, or from a per-frame Update. The food exit drives the frame player:
 * Init stops it, and PlaySpriteAni restarts it with a callback that stops it at the end.
 */
#include "game/board/panels/PassivePanels.h"

#include <cmath>
#include <cstdlib>

#include "engine/app/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/UIMask.h"

using engine::Vec3;

// ---- UI2DSpriteAnimationEx -------------------------------------------------------------------

void UI2DSpriteAnimationEx::ShowFrame() {
    if (!m_target) m_target = gameObject()->GetComponent<engine::SpriteRenderer>();
    if (!m_target || frames.empty()) return;
    int n = int(frames.size());
    // The double remainder keeps negative indexes in range too: with 4 frames, -1 becomes 3 and 5
    // becomes 1. Looping playback relies on this, since Update lets frameIndex run past either
    // end.
    int i = ((frameIndex % n) + n) % n;
    m_target->SetSprite(frames[size_t(i)]);
}

void UI2DSpriteAnimationEx::Play(AniCallback Callback) {
    if (frames.empty()) return;
    // A one-shot run that has stopped on its last frame starts over: with 4 frames going forward,
    // index 3 returns to 0, and going backward, 0 returns to 3. Stopped anywhere else, it carries
    // on from where it stood.
    if (!enabled() && !loop) {
        int next = frameIndex + (framerate > 0 ? 1 : -1);
        if (next < 0 || next >= int(frames.size())) frameIndex = framerate < 0 ? int(frames.size()) - 1 : 0;
    }
    SetEnabled(true);
    // A call without a callback keeps the one set earlier.
    if (Callback) mCallback = std::move(Callback);
    m_nextFrameTime = engine::Time::time() + (framerate != 0 ? 1.0 / std::abs(framerate) : 0.0);
    ShowFrame();
}

// The callback is dropped without being run, so a run that is stopped early reports nothing.
void UI2DSpriteAnimationEx::Stop() {
    SetEnabled(false);
    mCallback = nullptr;
    ResetSprite();
}

void UI2DSpriteAnimationEx::ResetSprite() {
    if (!m_target) m_target = gameObject()->GetComponent<engine::SpriteRenderer>();
    if (!m_target) {
        SetEnabled(false);
        return;
    }
    m_target->SetSprite("");
}

void UI2DSpriteAnimationEx::Update() {
    if (frames.empty()) {
        SetEnabled(false);
        return;
    }
    if (framerate == 0) return;
    double now = engine::Time::time();  // the game's clock is also its real-time clock here
    if (now < m_nextFrameTime) return;
    int next = frameIndex + (framerate > 0 ? 1 : -1);
    if (loop || (next >= 0 && next < int(frames.size()))) {
        frameIndex = next;
        ShowFrame();
        // Counted from now and not from the missed due time, so after a long frame playback does
        // not rush to catch up: at 10 frames per second, a step taken 0.35 s late is still
        // followed by a full 0.1 s wait.
        m_nextFrameTime = now + 1.0 / std::abs(framerate);
        return;
    }
    SetEnabled(false);
    if (mCallback) {
        // Moved out and cleared before the call, because the callback may itself use this player:
        // the food exit's calls Stop, which resets mCallback, and another could call Play with a
        // new one.
        AniCallback cb = std::move(mCallback);
        mCallback = nullptr;
        cb();
    }
}

// ---- shared ---------------------------------------------------------------------------------------

void PlaceCellMask(UIMask* mask, const engine::Transform* panel) {
    if (!mask || !panel) return;
    // Takes away the panel's own z, so a mask directly under an unscaled panel ends at depth / 2
    // whatever the panel's z: with depth 0.2 and the panel at -1, the local z is 1.1 and the sum
    // 0.1. The panel must be in place before this runs.
    mask->transform()->SetLocalPosition({-0.36f, -0.36f, mask->depth / 2 - panel->localPosition().z});
}

namespace {
void NotCounted(Panel* p, const Panel::BrustComplete& Complete) {
    if (Complete) Complete(false, p);
}
}  // namespace

// ---- floor ----------------------------------------------------------------------------------------

void DefaultPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
}

void DefaultPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

// A negative def gives a checkerboard floor: cell (2, 3) takes sprite 1 and its neighbour (3, 3)
// sprite 0. A def beyond the list keeps the sprite shown before.
void DefaultPanel::SetSprite(int def) {
    if (!m_SpriteRender) return;
    int index;
    if (def < 0)
        index = m_Board ? (m_Board->X + m_Board->Y) % 2 : 0;
    else if (def < int(List_Sprite.size()))
        index = def;
    else
        return;
    if (index < int(List_Sprite.size())) m_SpriteRender->SetSprite(List_Sprite[size_t(index)]);
}

// ---- hole, spawn point, fixed block -------------------------------------------------------------

void EmptyPanel::Awake() {
    Panel::Awake();
    m_Mask = gameObject()->GetComponentInChildren<UIMask>(true);
}

void EmptyPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    PlaceCellMask(m_Mask, transform());
}

void EmptyPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

void CreatorEmptyPanel::Awake() {
    Panel::Awake();
    m_Mask = gameObject()->GetComponentInChildren<UIMask>(true);
}

void CreatorEmptyPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    PlaceCellMask(m_Mask, transform());
}

void CreatorEmptyPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

void FixedPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
}

void FixedPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

// ---- creators -------------------------------------------------------------------------------------

void CreatorPanel::Awake() {
    Panel::Awake();
    ui_mask = gameObject()->GetComponentInChildren<UIMask>(true);
    if (engine::Transform* h = transform()->Find("Handle"))
        sr_handle = h->gameObject()->GetComponent<engine::SpriteRenderer>();
}

void CreatorPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    if (ui_mask) PlaceCellMask(ui_mask, transform());
}

void CreatorPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

void CreatorPanel::AddAction() {
    if (!sr_handle) return;
    // One full turn from wherever the handle stands (an absolute end angle would turn only the
    // first time); whole turns are dropped afterwards so the angle never grows.
    engine::Transform* h = sr_handle->transform();
    // A turn still running is stopped first, or two tweens would turn the same handle.
    engine::Tweens::Kill(h);
    engine::Tweens::RotateZ(h, rotation.z, 0.5f).SetRelative().SetEase(engine::Ease::OutQuart).OnComplete([h] {
        h->SetLocalRotationZ(std::fmod(h->localRotationZ(), 360.0f));
    });
    ++m_turns;
}

// ---- food exit, bear start --------------------------------------------------------------------------

void FoodArvPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    // A panel reused in the middle of its animation would otherwise go on playing and later run
    // the old callback.
    if (m_SpriteAnim) m_SpriteAnim->Stop();
}

void FoodArvPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

void FoodArvPanel::PlaySpriteAni() {
    if (!m_SpriteAnim) {
        Panel::PlaySpriteAni();
        return;
    }
    // Play rewinds only a stopped player, so without this a second call during a run would go on
    // from the current frame.
    m_SpriteAnim->frameIndex = 0;
    UI2DSpriteAnimationEx* anim = m_SpriteAnim;
    anim->Play([anim] { anim->Stop(); });
}

void JellyBearStartPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

// ---- ice-cream creator --------------------------------------------------------------------------------

void IceCreamCreatorPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
}

void IceCreamCreatorPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

void IceCreamCreatorPanel::Update() {
    if (!m_SpriteRender) return;
    engine::Transform* tr = m_SpriteRender->transform();
    // Scaled by the frame time, so the speed is 100 degrees a second, a full turn in 3.6 s, at any
    // frame rate.
    tr->SetLocalRotationZ(tr->localRotationZ() - 100.0f * engine::Time::deltaTime());
}

void IceCreamCreatorPanel::OnEnable() {
    // m_counted keeps the count balanced: a repeated enable adds nothing, and a disable takes back
    // only what this panel added itself.
    if (!m_counted) {
        m_counted = true;
        ++m_Count;
    }
}

void IceCreamCreatorPanel::OnDisable() {
    if (m_counted) {
        m_counted = false;
        --m_Count;
    }
}

// ---- magic colour, warps ------------------------------------------------------------------------------

void MagicColorPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
}

void MagicColorPanel::Brust(Board*, BrustComplete Complete) {
    NotCounted(this, Complete);
}

// Starts the shine afresh on each call, even when it is still playing, whereas the warps below let
// a running effect go on. The call is counted even when there is no shine to play.
void MagicColorPanel::PlayEffect() {
    ++m_effectPlays;
    if (!Shine) return;
    if (auto* ps = Shine->GetComponent<engine::ParticleSystem>()) {
        if (ps->isPlaying()) ps->Stop(true);
        ps->Play();
    }
}

void MagicColorPanel::Awake() {
    Panel::Awake();
    if (engine::Transform* t = transform()->Find("Shine")) Shine = t->gameObject();
}

void WarpInPanel::Awake() {
    Panel::Awake();
    m_mask = gameObject()->GetComponentInChildren<UIMask>(true);
    if (engine::Transform* t = transform()->Find("Particle")) Particle = t->gameObject();
}

void WarpInPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    if (m_mask) {
        Vec3 p = m_mask->transform()->localPosition();
        // Cancels the panel's own z and keeps x and y, so the mask lies at 0.1 at any panel depth:
        // a panel at -0.5 gives a local 0.6.
        m_mask->transform()->SetLocalPosition({p.x, p.y, 0.1f - transform()->localPosition().z});
    }
}

void WarpInPanel::Brust(Board*, BrustComplete Complete) {
    if (Complete) Complete(true, this);
}

void WarpInPanel::PlayEffect() {
    ++m_effectPlays;
    if (auto* ps = Particle ? Particle->GetComponent<engine::ParticleSystem>() : nullptr; ps && !ps->isPlaying())
        ps->Play();
}

void WarpOutPanel::Awake() {
    Panel::Awake();
    m_mask = gameObject()->GetComponentInChildren<UIMask>(true);
    if (engine::Transform* t = transform()->Find("Particle")) Particle = t->gameObject();
}

void WarpOutPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    if (m_mask) {
        Vec3 p = m_mask->transform()->localPosition();
        // Worked out as for WarpInPanel but for a depth of -0.01, so the two masks lie on
        // different sides of z = 0.
        m_mask->transform()->SetLocalPosition({p.x, p.y, -0.01f - transform()->localPosition().z});
    }
}

void WarpOutPanel::Brust(Board*, BrustComplete Complete) {
    if (Complete) Complete(true, this);
}

void WarpOutPanel::PlayEffect() {
    ++m_effectPlays;
    if (auto* ps = Particle ? Particle->GetComponent<engine::ParticleSystem>() : nullptr; ps && !ps->isPlaying())
        ps->Play();
}
