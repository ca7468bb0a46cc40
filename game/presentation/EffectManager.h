// The effect catalogue of play: every short-lived board effect (piece and panel bursts, the
// bomb and line blasts, lightning, the ghost flight, the sign flash, smoke) is a pooled object
// taken from its template under the game field, started, and forgotten: each instance gives
// itself back to the pool when its time is over. Effects only show: they decide nothing and
// play no sound (the callers play theirs at the same moment).
//
//   EffectManager::Instance->PieceEffect(bd->GetBoardPos(), ColorType::RED);
//   EffectManager::Instance->GetTwinLineEffect()->LineXEffect(pos, color, 1);
//
// Templates are registered once per run (RegisterTemplates) under "presentation/PF_<name>".
// The default burst pool gets 20 idle instances when the catalogue first runs; every other
// pool is made on first use and grows by one when no idle instance is left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "game/core/GameTypes.h"

namespace engine {
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine

class MatchManager;
class Item;
class TwinLineEffect;
class RainbowConvertEffect;
class GhostEffect;

// Drives the particle systems of one pooled particle template.
class ParticleManager : public engine::Component {
public:
    std::vector<engine::ParticleSystem*> m_ListParticle;  // an empty entry keeps its position
    bool m_One_MatSystem = true;  // the indexed play selects texture-sheet frames
    int m_ImageTotalCnt = 0;      // T: frames in the sheet
    int m_ImageBundleCnt = 0;     // B: frames one index step advances
    bool m_ImageRandom = false;   // each particle takes a frame from a range
    int m_ImageRandomCnt = 0;     // R: the width of that range
    float DestroyItem = 0;        // seconds from play to return (computed at each play)
    float particletime = 0;
    float constant = 0;  // the frame position written last
    std::vector<engine::Color> baseColors;  // start colours before the first recolouring

    // Indexed play: place at pos + (0, 0, z), select frames for tex_index, play, return later.
    void Play(engine::Vec3 pos, int tex_index, float z);
    // Every system recoloured (alpha kept) and scaled by size.
    void Play(engine::Vec3 pos, engine::Color color, float size, float z);
    // The systems recoloured with the listed colours in turn.
    void Play(engine::Vec3 pos, const std::vector<engine::Color>& colors, float z);
    // Only system number index.
    void PlayOne(engine::Vec3 pos, int index, float z);
    void Restore();

private:
    void Stop();
    void PlayAll();
    void Place(engine::Vec3 pos, float z);
    void OneMatSystem(int tex_index);
    void ParticleDestroy();
    void RecordBaseColors();
    uint64_t m_use = 0;  // raised at each play: an older return timer does nothing
};

// A flashing silhouette over a sprite: black to white and back every 0.2 s.
class SignEffect : public engine::Component {
public:
    engine::SpriteRenderer* m_Sr = nullptr;
    Item* m_Item = nullptr;
    engine::ObjectHandle m_ItemHandle;

    void Play(engine::SpriteRenderer* render, float time, float size);
    // The same on a piece's sprite, following the piece's sprite changes.
    void Play(Item* item, float time, float size);
    void ReStore();
    void Update() override;

private:
    uint64_t m_use = 0;
};

enum class ItemEffectType : int { Shine = 1, Ring = 2, Powder = 4, Flash = 8 };
inline ItemEffectType operator|(ItemEffectType a, ItemEffectType b) {
    return static_cast<ItemEffectType>(int(a) | int(b));
}

// The default four-part piece burst.
class ItemEffect : public engine::Component {
public:
    engine::ParticleSystem* Shine = nullptr;
    engine::ParticleSystem* Ring = nullptr;
    engine::ParticleSystem* Powder = nullptr;
    engine::ParticleSystem* Flash = nullptr;

    void Play(engine::Vec3 pos, ItemEffectType effect, ColorType color);
    void Reset(engine::Vec3 pos);
    void Restore();

private:
    uint64_t m_use = 0;
};

class EffectManager : public engine::Component {
public:
    static inline EffectManager* Instance = nullptr;

    // Template names (ObjectPool keys). The default burst's name is the pool's kept one.
    static constexpr const char* PF_DefaultEffect = "presentation/PF_DefaultEffect";
    static constexpr const char* PF_DefaultPiece = "presentation/PF_DefaultPiece";
    static constexpr const char* PF_BombEffect = "presentation/PF_BombEffect";
    static constexpr const char* PF_BombBigEffect = "presentation/PF_BombBigEffect";
    static constexpr const char* PF_SpiralEffect = "presentation/PF_SpiralEffect";
    static constexpr const char* PF_DonutEffect = "presentation/PF_DonutEffect";
    static constexpr const char* PF_TimeBombEffect = "presentation/PF_TimeBombEffect";
    static constexpr const char* PF_RainbowConvertEffect = "presentation/PF_RainbowConvertEffect";
    static constexpr const char* PF_GhostEffect = "presentation/PF_GhostEffect";
    static constexpr const char* PF_SmokeEffect = "presentation/PF_SmokeEffect";
    static constexpr const char* PF_JellyBearEffect = "presentation/PF_JellyBearEffect";
    static constexpr const char* PF_WaferEffect = "presentation/PF_WaferEffect";
    static constexpr const char* PF_BreadEffect = "presentation/PF_BreadEffect";
    static constexpr const char* PF_LollyCageEffect = "presentation/PF_LollyCageEffect";
    static constexpr const char* PF_IceCageEffect = "presentation/PF_IceCageEffect";
    static constexpr const char* PF_IceCreamEffect = "presentation/PF_IceCreamEffect";
    static constexpr const char* PF_CakeEffect = "presentation/PF_CakeEffect";
    static constexpr const char* PF_JamEffect = "presentation/PF_JamEffect";
    static constexpr const char* PF_CrackerEffect = "presentation/PF_CrackerEffect";
    static constexpr const char* PF_BottleEffect = "presentation/PF_BottleEffect";
    static constexpr const char* PF_S_TreeEffect = "presentation/PF_S_TreeEffect";
    static constexpr const char* PF_JewelTreeEffect = "presentation/PF_JewelTreeEffect";
    static constexpr const char* PF_SteleHideEffect = "presentation/PF_SteleHideEffect";
    static constexpr const char* PF_TwinLineEffect = "presentation/PF_TwinLineEffect";
    static constexpr const char* PF_ItemChangeEffect = "presentation/PF_ItemChangeEffect";
    static constexpr const char* PF_BonusItemChangeEffect = "presentation/PF_BonusItemChangeEffect";
    static constexpr const char* PF_SignEffect = "presentation/PF_SignEffect";
    static constexpr const char* PF_BigBrustEffect = "presentation/PF_BigBrustEffect";
    static constexpr const char* PF_RainbowBigBrustEffect = "presentation/PF_RainbowBigBrustEffect";
    static constexpr const char* PF_ItemSpecialEffect = "presentation/PF_ItemSpecialEffect";

    static constexpr int kDefaultEffectCount = 20;

    MatchManager* matchMgr = nullptr;

    EffectManager();
    ~EffectManager() override;
    void Start() override;

    // Registers every effect template (once per run is enough).
    static void RegisterTemplates();

    ItemEffect* GetDefaultEffect();
    void PieceEffect(engine::Vec3 pos, ColorType color);
    void BombEffect(engine::Vec3 pos, engine::Color color, float size);
    void BombBigEffect(engine::Vec3 pos);
    void BombBigEffect(engine::Vec3 pos, const std::vector<engine::Color>& colors);
    void SpiralEffect(engine::Vec3 pos);
    void DonutEffect(engine::Vec3 pos);
    void TimeBombEffect(engine::Vec3 pos, int index);
    RainbowConvertEffect* GetRainbowConvertEffect();
    GhostEffect* GetGhostEffect();
    void SmokeEffect(engine::Vec3 pos);
    void JellyBearEffect(engine::Vec3 pos, int index);
    void WaferEffect(engine::Vec3 pos, int index);
    void BreadEffect(engine::Vec3 pos, int index);
    void LollyCageEffect(engine::Vec3 pos, int index);
    void IceCageEffect(engine::Vec3 pos, int index);
    void IceCreamEffect(engine::Vec3 pos, int index);
    void CakeEffect(engine::Vec3 pos, int index);
    void JamEffect(engine::Vec3 pos);
    void CrackerEffect(engine::Vec3 pos, int index);
    void BottleEffect(engine::Vec3 pos);
    void S_TreeEffect(engine::Vec3 pos, int index);
    void JewelTreeEffect(engine::Vec3 pos);
    void SteleHideEffect(engine::Vec3 pos, int index);
    TwinLineEffect* GetTwinLineEffect();
    void ItemChangeEffect(engine::Vec3 pos);
    void BonusItemChangeEffect(engine::Vec3 pos);
    void SignEffect(engine::SpriteRenderer* spr, float time, float size);
    void SignEffect(Item* item, float time, float size);
    void BigBrustEffect(engine::Vec3 pos);
    void RainbowBigBrustEffect(engine::Vec3 pos);
    void ItemSpecialEffect(engine::Vec3 pos);

    // Effects shown right now (tests, the benchmark).
    static int LiveEffects();

private:
    engine::Transform* Field();
    ParticleManager* Particles(const char* templateName);
    void Indexed(const char* templateName, engine::Vec3 pos, int index, float z = -2);
};
