// The passive panel kinds: the floor, the hole, the fixed block, the spawn point, the creators,
// the ice-cream creator, magic colour, the warp entrance and exit, the food exit; and the
// one-shot sprite animation that the food exit plays. All of them answer a hit at once as not
// counted, except the warps (counted; never offered one).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/board/Panel.h"

class UIMask;

// A sprite-frame animation with a callback run once when a non-looping run has shown its last
// frame.
class UI2DSpriteAnimationEx : public engine::Component {
public:
    using AniCallback = std::function<void()>;

    std::vector<std::string> frames;
    int framerate = 20;  // frames per second; negative plays backwards
    bool loop = true;
    bool ignoreTimeScale = true;
    int frameIndex = 0;
    AniCallback mCallback;

    void Play(AniCallback Callback = nullptr);
    void Stop();
    void ResetSprite();
    bool isPlaying() const { return enabled(); }
    void Update() override;

private:
    void ShowFrame();
    engine::SpriteRenderer* m_target = nullptr;
    double m_nextFrameTime = 0;
};

// Default_Full: the floor of a playable cell. Defence picks the sprite; below 0 a checkerboard.
class DefaultPanel : public Panel {
public:
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void SetSprite(int def) override;
};

// Places a mask quad so that its lower-left corner sits on the cell's lower-left corner.
void PlaceCellMask(UIMask* mask, const engine::Transform* panel);

// Default_Empty: a hole.
class EmptyPanel : public Panel {
public:
    UIMask* m_Mask = nullptr;
    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
};

// Creator_Empty: a cell that spawns as if it lay above the field.
class CreatorEmptyPanel : public Panel {
public:
    UIMask* m_Mask = nullptr;
    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
};

// Fixed_Block: a cell that never plays.
class FixedPanel : public Panel {
public:
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
};

// The nine creators of food, spirals, time bombs and keys; the handle turns on each spawn.
class CreatorPanel : public Panel {
public:
    UIMask* ui_mask = nullptr;
    engine::SpriteRenderer* sr_handle = nullptr;
    engine::Vec3 rotation{0, 0, -360};
    int m_turns = 0;  // handle turns started (tests)

    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void AddAction() override;
};

// FoodArrive: where food leaves the field.
class FoodArvPanel : public Panel {
public:
    UI2DSpriteAnimationEx* m_SpriteAnim = nullptr;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void PlaySpriteAni() override;
};

// JellyBearStart: where jelly bears come in (only Init and the arrival pulse are used).
class JellyBearStartPanel : public Panel {
public:
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
};

// IceCream_Creator: spins, and counts the active creators.
class IceCreamCreatorPanel : public Panel {
public:
    static inline int m_Count = 0;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_counted = false;
};

// MagicColor: a layer that recolours its piece every move.
class MagicColorPanel : public Panel {
public:
    engine::GameObject* Shine = nullptr;  // particle decoration (optional)
    int m_effectPlays = 0;                // shine plays so far (tests)
    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void PlayEffect() override;
};

class WarpInPanel : public Panel {
public:
    engine::GameObject* Particle = nullptr;  // optional
    UIMask* m_mask = nullptr;
    int m_effectPlays = 0;
    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void PlayEffect() override;
};

class WarpOutPanel : public Panel {
public:
    engine::GameObject* Particle = nullptr;  // optional
    UIMask* m_mask = nullptr;
    int m_effectPlays = 0;
    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void PlayEffect() override;
};
