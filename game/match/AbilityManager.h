// The board effects that are more than one burst: the special pieces going off, two special
// pieces swapped together, the boosters and the ZivavUva's landing. Each effect is a stepwise
// routine on this manager that hits cells in a fixed pattern, order and timing, and shows its
// looks through the effect catalogue.
//
// Conventions every effect keeps:
// - A hit is Board::Brust; the four forms are AreaHit (range burst), PlainHit (boosters),
//   ScoringHit (combo score) and the ghost's delayed hit.
// - The cell of the piece that started an effect stays busy until the effect calls its
//   completion; cells an effect will act on later are reserved through their busy flags.
// - Effects that must keep the board still take a hold on MatchManager::SpecialEffect and give
//   it back as their last step; the board moves again when the last holder has let go.
// - Jam on the effect's own cell spreads to the cells it hits (sweeps carry a flag from cell to
//   cell, rings lay jam on each hit cell).
//
// The sources: AbilityManager.cpp (shared operations, single special pieces, ghost),
// _Combine.cpp (the ten swap combinations), _Rainbow.cpp, _Butterfly.cpp (flight and target
// choice), _Booster.cpp (hammer, cross bomb, colour thunder, cake, ZivavUva landing).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/core/GameTypes.h"

class Board;
class Item;
class MatchManager;
class EffectManager;
class CakePanel;

class AbilityManager : public engine::Component {
public:
    using Action = std::function<void()>;

    static inline AbilityManager* Instance = nullptr;

    static constexpr float SerialBrustDelay = 0.06f;  // between two cells of a straight sweep
    static constexpr float RoundBrustDelay = 0.1f;    // between two rings of a bomb
    static constexpr float DiagonalBrustDelay = 0.0848528f;  // SerialBrustDelay * sqrt(2)

    MatchManager* m_MatchMgr = nullptr;
    EffectManager* m_EffectMgr = nullptr;

    AbilityManager();
    ~AbilityManager() override;
    void Start() override;
    // A new level: effects still running from the last one stop.
    void LevelStart();

    // --- hit forms ---------------------------------------------------------------------------
    static void AreaHit(Board* bd);
    static void PlainHit(Board* bd);
    static void ScoringHit(Board* bd);

    // --- shared operations -------------------------------------------------------------------
    void Shake(float power);
    engine::Routine Shot_Dir(Board* start, SQR_DIR dir, float delay, bool jam);
    engine::Routine BigShot_Dir(Board* start, SQR_DIR dir, float delay, bool jam, bool noWaitOne);
    void CombineEffect(Item* itemA, Item* itemB);
    void StartCombineEffect(Item* itemA, Item* itemB, float size, float dist, int effectCount);
    void EndCombineEffect(Item* itemA, Item* itemB);

    // --- single special pieces ---------------------------------------------------------------
    void Ability_LineX(Board* bd, ColorType color);
    void Ability_LineY(Board* bd, ColorType color);
    void Ability_Cross(Board* bd, ColorType color);
    void Ability_Bomb(Board* bd, Item* item, int range, bool effect, Action complete);
    engine::Routine Co_Ability_Bomb(Board* bd, Item* item, int range, bool effect, Action complete);
    void Ability_BonusCross(Board* bd, Action complete);
    void Ability_BonusBomb(Board* bd, int range, Action complete);
    void Ability_Ghost(Board* bd, Action complete, bool iscombine);
    Board* GetGhostTargetBoard();

    // --- swap combinations (AbilityManager_Combine.cpp) ---------------------------------------
    void Ability_ButterflyButterfly(ColorType color, Action complete);
    void Ability_LineXButterfly(Action complete);
    void Ability_LineYButterfly(Action complete);
    void Ability_CrossButterfly(Action complete);
    void Ability_LineLine(ColorType color, Action complete);
    void Ability_CrossLine(ColorType color, Action complete);
    void Ability_BombButterfly(Action complete);
    void Ability_BombLine(ColorType color, Action complete);
    void Ability_BombCross(ColorType color, Action complete);
    void Ability_BombBomb(Board* bd, int range, Action complete);

    // --- rainbow (AbilityManager_Rainbow.cpp) --------------------------------------------------
    void Ability_Rainbow(Board* bd, Action complete);
    void Ability_RainbowNormal(Board* bd, Action complete);
    void Ability_RainbowButterfly(Board* bd, Action complete);
    void Ability_RainbowLine(Board* bd, Action complete);
    void Ability_RainbowCross(Board* bd, Action complete);
    void Ability_RainbowBomb(Board* bd, Action complete);
    void Ability_RainbowRainbow(Board* bd, Action complete);
    engine::Routine Co_Ability_RainBowColorBrust(Board* bd, ColorType color, bool jam, Action complete);
    engine::Routine Co_Ability_RainBowChangeItem(Board* bd, ItemType type, float delay, Action complete);
    engine::Routine Co_Ability_RainbowRainbow(Board* bd, Action complete);
    void StartRainBowEffect(Item* item);
    void EndRainBowEffect(Item* item);
    engine::Routine RainBowColorBrustEffect(std::vector<Item*> targets, Board* start, float delay);
    engine::Routine RainbowChangeEffectVisit(std::vector<Board*> targets, Board* start, ItemType type,
                                             int* running);
    void RainbowChangeEffectArrived(Board* target, ItemType type);
    template <class T>
    static void ShuffleList(std::vector<T>& list);

    // --- butterfly (AbilityManager_Butterfly.cpp) ----------------------------------------------
    void Ability_Butterfly(Board* bd, ColorType color, ItemType combine);
    engine::Routine Co_Ability_Butterfly(Board* bd, ColorType color, ItemType combine);
    Board* GetFlyTargetBoard(bool isJam);
    void GetMissionTargetBoards(MissionKind kind, std::vector<Board*>& list);
    void GetRemainCakeBoard(CakePanel* cake, std::vector<Board*>& list);
    bool IsMissionTargetBoard(Board* bd);

    // --- boosters, cake, ZivavUva (AbilityManager_Booster.cpp) ---------------------------------
    engine::Routine Hammer(Board* bd, Action complete);
    engine::Routine CrossBomb(Board* bd, Action complete);
    engine::Routine ColorThunder(Board* bd, Action complete);
    void Ability_CakePanel(Board* bd, Action complete);
    void Ability_ZivavUva(Board* bd, int range, Action complete);

private:
    engine::Routine Co_Shake(float power);
    engine::Routine Co_Ability_BonusBomb(Board* bd, Action complete);
    engine::Routine Co_Ability_Ghost(Board* bd, Action complete, bool iscombine);
    engine::Routine Co_LineButterfly(ItemType carried, Action complete);
    engine::Routine Co_ButterflyButterfly(Action complete);
    engine::Routine Co_LineLine(ColorType color, Action complete);
    engine::Routine Co_CrossLine(ColorType color, Action complete);
    engine::Routine Co_BombLine(bool cross, Action complete);
    engine::Routine Co_BombBomb(int range, Action complete);
    engine::Routine Co_CakePanel(Board* bd, Action complete);
    engine::Routine Co_ZivavUva(Board* bd, int range, Action complete);
    void HoldBoard();
    void ReleaseBoard();
    MatchManager* Match();
    EffectManager* Effects();
    void Sound(const char* clip);
    engine::Color DisplayColor(ColorType color);
};

#include "engine/core/Random.h"

template <class T>
void AbilityManager::ShuffleList(std::vector<T>& list) {
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        const int a = engine::Random::Logic().Range(0, n);
        const int b = engine::Random::Logic().Range(0, n);
        std::swap(list[size_t(a)], list[size_t(b)]);
    }
}
