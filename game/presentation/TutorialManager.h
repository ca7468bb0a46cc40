// The tutorial pages of a stage, shown over the play screen.
//
// A page dims the screen except for highlight windows cut over chosen board cells and HUD
// objects, and shows a talk box with a character and a localised text, a finger that plays
// the swap to make, an arrow at a HUD object, and the Next and Skip buttons. While a page
// shows (`isTutorial`) the player's swaps go ahead only between the page's touch cells, no
// hint shows, the pause button is refused, the reward box holds its count-down, returning to
// the app opens no pause window and the back key skips the tutorial.
//
// The pages are data (assets/tutorial/pages.json, read by LoadPages): which stages have a
// tutorial, what each page shows, which stage unlocks which booster.
//
// Two ways out, kept apart on purpose:
//   - finishing (the last page done, Next, Skip, the back key, a move that clears the stage):
//     the tutorial counts as seen and does not show again for this player;
//   - aborting (Tutorial_Abort: the stage ends under it, the next stage starts, a jelly monster
//     is armed): everything the page put up goes at once (windows, gate, seeds it queued, the
//     dim layer) and nothing is recorded.
//
// Placement: a cell's window is the cell's own rectangle taken through the board camera to the
// screen and back into the layer through the HUD camera, so it stays on the cell at any window
// size and at the field's edges. A HUD window is `bound` UI units centred on its object.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/core/GameTypes.h"

namespace engine {
class UILabel;
class UISprite;
}  // namespace engine
class Item;
class Board;
class MatchManager;

enum class TutorialCharacterPosition : int { None = 0, Left = 1, Right = 2 };
enum class UIType : int { WorldMap = 0, ThreeMatch = 1, Popup = 2 };

// One board cell of a page.
struct BoardInfo {
    bool touch = false;         // the player must swap this cell
    engine::Vec2 coordinate{};  // x = column, y = row (truncated to integers)
    engine::Vec2 addPos{};      // UI units: x moves the window right, y moves it down
    engine::Vec2 addSize{};     // UI units added to the window's size
    bool focus = false;         // the piece on this cell pulses
};

// One HUD object of a page.
struct TargetInfo {
    bool touch = false;  // can be tapped through the layer; gets a finger point
    bool arrow = false;  // the arrow points at it
    UIType type = UIType::ThreeMatch;
    int index = 0;          // matches TutorialTarget::Index
    engine::Vec2 bound{};   // the window's size in UI units, centred on the object
    std::string object;     // the HUD object's name under the play screen (data only)
};

// One page.
struct TutorialInfo {
    int m_Stage = 0;
    int m_Page = 0;
    std::vector<BoardInfo> List_MaskBoard;
    std::vector<TargetInfo> List_MaskTarget;
    TutorialCharacterPosition CharacterPosition = TutorialCharacterPosition::Right;
    float m_TalkBox_Hight = 0;
    bool m_ArrowBottom = false;
    bool m_BtnBottom = false;  // carried with the page, not read
    int m_TextTableIndex = 0;  // below 1: no talk box
    std::vector<ColorType> List_Seed;
};

class TutorialManager : public engine::Component {
public:
    static inline TutorialManager* Instance = nullptr;
    // UI units per board cell in the layer's own data (the additions of a page are in them).
    static constexpr float kCellUnits = 69.5f;
    // Preference key of the stages whose tutorial the player has finished ("|1|6|21|").
    static constexpr const char* kSeenKey = "TutorialSeen";

    TutorialManager();
    ~TutorialManager() override;

    MatchManager* MatchMgr = nullptr;
    std::vector<TutorialInfo> List_TutoInfo;  // every page of the game, in data order
    const TutorialInfo* CurrentInfo = nullptr;
    engine::GameObject* Root = nullptr;
    engine::UISprite* Finger = nullptr;
    engine::GameObject* Arrow = nullptr;
    engine::GameObject* TalkBox = nullptr;
    engine::GameObject* Btn_Next = nullptr;
    engine::GameObject* Btn_Skip = nullptr;
    std::string PF_Mask = "presentation/PF_TutorialMask";
    engine::GameObject* Char_Left = nullptr;
    engine::GameObject* Char_Right = nullptr;
    bool isTutorial = false;
    std::vector<const TutorialInfo*> List_CurrentInfo;
    int CurrentInfoIndex = 0;
    std::vector<engine::GameObject*> List_Mask;
    std::vector<int> TutorialItemUnlockStage;  // element i: the stage that unlocks booster i
    bool isDirty = false;
    int TouchedCount = 0;
    // Off: stages show no pages (a developer start; the booster unlocks still happen).
    bool showPages = true;
    engine::Sequence Finger_Seq;

    // --- data ----------------------------------------------------------------------------------
    // Reads the pages and the unlock stages from JSON text; false (and a log line) on a bad file.
    bool LoadPagesText(const std::string& text, std::string* why = nullptr);
    // Reads assets/tutorial/pages.json from the resources.
    bool LoadPages();
    // Builds the dim layer, talk box, characters, finger, arrow and buttons under this object.
    void BuildLayer();
    // Whether this player has finished the tutorial of `stage`.
    static bool IsSeen(int stage);

    // --- flow ------------------------------------------------------------------------------------
    bool Tutorial_Start(int stage, int start_page, int end_page);
    void Tutorial_Set(const std::vector<const TutorialInfo*>& pages);
    // false: the tutorial ends (finished); true: only the shown page's visuals are cleared.
    void Tutorial_Init(bool pageinit);
    // Ends the shown page as Next does (the next page follows once the board waits).
    void Tutorial_End();
    // Ends the tutorial at once without counting it as seen; nothing of it stays behind.
    void Tutorial_Abort();
    void OnClick_Next();
    void OnClick_Skip();
    void OnClickBg() {}
    bool TrySwitchingApply(Item* a, Item* b);
    void SwitchingApply(Item* a, Item* b);
    const TutorialInfo* GetTutorialInfo(int stage, int page) const;
    void SetBtnPostion(engine::GameObject* button, int index);
    void Tutorial_Stage_Init() {}

    // --- what a page shows (tests, the state dump) -------------------------------------------------
    // The windows in the layer's local units: x, y = lower-left corner.
    std::vector<engine::Rect> MaskRects() const;
    // The touch points of the shown page (the finger's stops), layer-local.
    const std::vector<engine::Vec3>& TouchPoints() const { return m_touchPoints; }
    int seedsQueued() const;
    // Booster-cover store saves made by ApplyItemCover (tests).
    int coverSaves() const { return m_coverSaves; }
    // Whether a world point of the HUD lies in one of the shown page's windows.
    bool InWindow(engine::Vec2 uiWorld) const;

protected:
    void Awake() override;

private:
    engine::Routine Co_Tutorial_End();
    engine::Routine Co_Focus(const TutorialInfo* page);
    void ApplyItemCover(int stage, bool data, bool effect);
    void ClearPage();
    void EndTutorial(bool finished);
    void MarkSeen(int stage);
    engine::Rect CellRect(int c, int r) const;
    Board* CellAt(const BoardInfo& b) const;
    void RegisterTargets();

    engine::RoutineRef m_endRoutine;
    engine::RoutineRef m_focusRoutine;
    std::vector<engine::Vec3> m_touchPoints;
    std::vector<bool> m_maskPass;  // per window: presses go through it
    std::vector<engine::TweenRef> m_arrowTweens;
    engine::UILabel* m_talkLabel = nullptr;
    engine::UILabel* m_nextLabel = nullptr;
    engine::UILabel* m_skipLabel = nullptr;
    int m_coverSaves = 0;
    int m_coverStage = -1;  // the stage whose booster covers were last taken off
    bool m_seedsQueued = false;  // the shown tutorial queued seed colours
    std::vector<engine::TweenRef> m_talkTweens;
};
