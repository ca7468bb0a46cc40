/*
 * Gathers the running game's state into one JSON object and tells which screen and windows are
 * open and whether the board is at rest. DumpGameState reads the managers through their global
 * instances and adds a section only when its manager is present, so a reader has to test for a key
 * before using it. The match section also needs loaded stage data and the ThreeMatch screen.
 * Buttons and labels come from the screen queries, the editor section from DumpEditorState.
 */
#include "game/app/StateDump.h"

#include <algorithm>

#include "engine/app/Time.h"
#include "game/app/PlayScriptEditor.h"
#include "game/app/ScreenQuery.h"
#include "game/board/Board.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/match/BoardText.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/RewardBox.h"
#include "game/presentation/TutorialManager.h"
#include "engine/render/Camera.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/ui/WindowManager.h"

namespace crumbfall {

namespace {
// What the in-play screen shows: its labels as drawn, the goal slots, the star marks and the
// booster arming.
nlohmann::json DumpPlayScreen(const UI_ThreeMatch& ui) {
    nlohmann::json h;
    // The text on the label comes first, since that is what the player sees; the counter stands in
    // when there is no label. Both are written as strings.
    h["moves"] = ui.m_moveLabel ? ui.m_moveLabel->text() : std::to_string(ui.m_moveCount);
    h["moves_warning"] = ui.m_lowMoves;
    h["move_warnings"] = ui.m_moveWarnings;
    h["score"] = ui.ScoreLabelText();
    h["gauge"] = ui.m_scoreGauge ? ui.m_scoreGauge->fillAmount() : 0.0f;
    int stars = 0;
    // Each test adds 0 or 1, and a missing star object adds 0.
    for (engine::GameObject* s : {ui.m_star1, ui.m_star2, ui.m_star3}) stars += s && s->activeSelf();
    h["stars"] = stars;
    nlohmann::json goals = nlohmann::json::array();
    // Empty and hidden slots are skipped, so an entry's place in the array need not be its slot
    // number.
    for (GoalItem* g : ui.m_listGoalItem)
        if (g && g->gameObject()->activeSelf())
            goals.push_back({{"kind", std::string(EnumName(g->m_Info.kind))},
                             {"icon", GoalItem::GetMissionSpriteName(g->m_Info.kind)},
                             {"label", g->LabelText()},
                             {"met", g->m_Check && g->m_Check->gameObject()->activeSelf()}});
    h["goals"] = std::move(goals);
    static const char* const kBoosters[] = {"hammer", "bomb", "lightning"};
    const int armed = int(ui.armedCashItem());
    // A value outside 0 to 2 means nothing is armed and gives an empty string; 1 gives "bomb".
    h["armed"] = armed >= 0 && armed < 3 ? kBoosters[armed] : "";
    h["block"] = ui.m_Block && ui.m_Block->activeSelf();
    h["combo_banner"] = ui.m_lastComboBanner;
    h["use_counts"] = {ui.m_cashUseCnt[0], ui.m_cashUseCnt[1], ui.m_cashUseCnt[2]};
    h["banner_checks"] = ui.m_bannerChecks;
    h["banners_shown"] = ui.m_bannersShown;
    return h;
}

const char* StepName(StepType t) {
    // The names must stand in the order of StepType. Too many for kStepTypeCount would not
    // compile, but too few would leave null pointers at the end.
    static const char* kNames[kStepTypeCount] = {
        "Wait",       "Shuffling", "Matching",  "TimeBomb", "IceCream", "ConveyerBelt", "Chameleon",
        "MagicColor", "BearJump",  "BearSpawn", "Mission",  "Clear",    "Fail"};
    const int i = int(t);
    return i >= 0 && i < kStepTypeCount ? kNames[i] : "?";
}

const char* MatchStateName(MatchState s) {
    // Also bound to its enum's order. The range is taken from the list itself, so a state added
    // without a name comes out as "?".
    static const char* kNames[] = {"PrepareGame", "Playing",   "Shuffling",
                                   "BonusTime",   "GameClear", "GameFail"};
    const int i = int(s);
    return i >= 0 && i < int(std::size(kNames)) ? kNames[i] : "?";
}

nlohmann::json RectJson(const engine::Rect& r) {
    // Adding a half before the cut rounds values from 0 up to the nearest pixel: 10.6 becomes 11
    // and 10.4 becomes 10.
    return {{"x", int(r.x + 0.5f)}, {"y", int(r.y + 0.5f)}, {"w", int(r.w + 0.5f)}, {"h", int(r.h + 0.5f)}};
}

// The screen rectangle (window pixels) of a world rectangle seen by a camera.
engine::Rect ScreenRectOf(const engine::Camera& cam, engine::Vec3 lo, engine::Vec3 hi) {
    // World y may run up while window y runs down, so the low corner can land below the high one.
    // The minimum and the absolute difference give a top-left corner and positive sizes either
    // way.
    const engine::Vec3 a = cam.WorldToScreenPoint(lo), b = cam.WorldToScreenPoint(hi);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Keeps the fractions, so that windows and cells can be compared without rounding errors of up to
// a pixel.
nlohmann::json ExactRect(const engine::Rect& r) {
    return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

// The shown page: its windows and the cells it names, both as window pixels, so that a test
// can hold one against the other.
nlohmann::json DumpTutorialPage(const TutorialManager& tm) {
    nlohmann::json o;
    if (tm.CurrentInfo) {
        o["stage"] = tm.CurrentInfo->m_Stage;
        o["page"] = tm.CurrentInfo->m_Page;
        o["text"] = tm.CurrentInfo->m_TextTableIndex;
    }
    o["touch_count"] = tm.TouchedCount;
    o["seeds"] = tm.seedsQueued();
    GameManager* gm = GameManager::Instance;
    nlohmann::json windows = nlohmann::json::array(), cells = nlohmann::json::array();
    // Windows need the UI camera and the tutorial's root. Without them the array stays empty but
    // is still written.
    if (gm && gm->m_uICamera && tm.Root) {
        for (const engine::Rect& r : tm.MaskRects()) {
            // The mask rectangles are in the root's local space, so two opposite corners are taken
            // to the world before the camera projects them.
            engine::Transform* layer = tm.Root->transform();
            windows.push_back(ExactRect(ScreenRectOf(*gm->m_uICamera, layer->TransformPoint({r.x, r.y, 0}),
                                                     layer->TransformPoint({r.x + r.w, r.y + r.h, 0}))));
        }
    }
    MatchManager* mm = MatchManager::Instance;
    // Cells lie on the board and are projected by the match camera, not the UI camera; only in
    // window pixels do they share a space with the windows.
    if (gm && gm->m_matchCamera && mm && mm->m_gameField && tm.CurrentInfo) {
        engine::Transform* field = mm->m_gameField->transform();
        const float p = MatchDefine::BoardWidth, h = p / 2;
        for (const BoardInfo& b : tm.CurrentInfo->List_MaskBoard) {
            // This is the cell's centre in the field's space, with rows going down. With p as the
            // cell size, column 2, row 1 is centred at (2p, -p) and spans 1.5p to 2.5p across and
            // -1.5p to -0.5p in height.
            const float x = p * float(int(b.coordinate.x)), y = -p * float(int(b.coordinate.y));
            nlohmann::json c = ExactRect(ScreenRectOf(*gm->m_matchCamera, field->TransformPoint({x - h, y - h, 0}),
                                                      field->TransformPoint({x + h, y + h, 0})));
            c["col"] = int(b.coordinate.x);
            c["row"] = int(b.coordinate.y);
            c["touch"] = b.touch;
            cells.push_back(std::move(c));
        }
    }
    o["windows"] = std::move(windows);
    o["cells"] = std::move(cells);
    return o;
}

}  // namespace

std::string ScreenName() {
    // Empty before the game manager exists, which matches no screen name.
    if (!GameManager::Instance) return "";
    switch (GameManager::Instance->GetGameState()) {
        case GAMESTATE::Main:
            return "Main";
        case GAMESTATE::WorldMap:
            return "WorldMap";
        case GAMESTATE::ThreeMatch:
            return "ThreeMatch";
    }
    return "";
}

std::vector<std::string> OpenWindowNames() {
    return WindowManager::instance ? WindowManager::instance->OpenWindowNames() : std::vector<std::string>{};
}

bool BoardIdle() {
    MatchManager* mm = MatchManager::Instance;
    // An empty board is refused here, because the loop over its cells would find nothing busy and
    // report it idle.
    if (!mm || !mm->m_CSD || mm->m_ListBoard.empty()) return false;
    if (GameManager::Instance && !GameManager::Instance->IsTouch) return false;
    // TouchState::Switching is the state required for a board at rest, while the separate flag
    // isSwitching has to be false.
    if (mm->m_MatchState != MatchState::Playing || mm->m_StepType != StepType::Wait || mm->isSwitching ||
        mm->m_TouchState != TouchState::Switching)
        return false;
    // The match step alone does not settle it: one cell still bursting or playing its drop
    // animation keeps the board busy.
    for (const Board* b : mm->m_ListBoard)
        if (b->IsItemBrusting || b->IsPanelBrusting || b->PanelBrustingCount > 0 || b->IsDropAnim)
            return false;
    return true;
}

nlohmann::json DumpGameState() {
    nlohmann::json j;
    j["frame"] = engine::Time::frameCount();
    if (GameManager::Instance) {
        j["screen"] = ScreenName();
        j["input_locked"] = !GameManager::Instance->IsTouch;
    }
    if (WindowManager::instance) j["windows"] = OpenWindowNames();
    // Outside the editor the result is null, and the key is left out instead of being written as
    // null.
    if (nlohmann::json editor = DumpEditorState(); !editor.is_null()) j["editor"] = std::move(editor);

    nlohmann::json buttons = nlohmann::json::array();
    for (const ScreenButton& b : VisibleButtons()) {
        nlohmann::json o = RectJson(b.rect);
        o["name"] = b.name;
        // Only the first shown text is written, though a search by text looks at all of them.
        o["text"] = b.texts.empty() ? "" : b.texts.front();
        o["enabled"] = b.enabled;
        // Covered by something drawn above it (a window, the Play button over a stage): a tap at
        // its centre would not reach it.
        o["reachable"] = TapReaches(b);
        buttons.push_back(std::move(o));
    }
    j["buttons"] = std::move(buttons);
    nlohmann::json labels = nlohmann::json::array();
    for (const ScreenLabel& l : VisibleLabels()) {
        nlohmann::json o = RectJson(l.rect);
        o["text"] = l.text;
        labels.push_back(std::move(o));
    }
    j["labels"] = std::move(labels);

    MatchManager* mm = MatchManager::Instance;
    // The manager alone is not enough: without stage data limit_Move and the star scores could not
    // be read, and on other screens these keys are left out.
    if (mm && mm->m_CSD && GameManager::Instance &&
        GameManager::Instance->GetGameState() == GAMESTATE::ThreeMatch) {
        j["stage"] = mm->m_StageIndex;
        j["moves_left"] = mm->m_CSD->limit_Move;
        j["score"] = mm->GameScore;
        // Below the first threshold the result is 0 without asking StarsForScore: with scoreStar1
        // at 1000, a score of 999 gives 0.
        j["stars"] = mm->GameScore >= mm->m_CSD->scoreStar1 ? mm->StarsForScore(mm->GameScore) : 0;
        j["match_state"] = MatchStateName(mm->m_MatchState);
        j["step"] = StepName(mm->m_StepType);
        j["board"] = BoardTextRows(*mm);
        if (MissionManager* ms = MissionManager::Instance) {
            nlohmann::json goals = nlohmann::json::array();
            // A goal's count can pass below zero, so "left" is held at 0: a count of -2 is written
            // as 0.
            for (const MissionInfo& m : ms->List_MsInfo_PC)
                goals.push_back({{"type", std::string(EnumName(m.type))},
                                 {"kind", std::string(EnumName(m.kind))},
                                 {"left", std::max(0, m.count)}});
            j["goals"] = std::move(goals);
        }
        if (UI_ThreeMatch* ui = UI_ThreeMatch::Instance) j["hud"] = DumpPlayScreen(*ui);
    }
    if (PlayerAssetManager* pa = PlayerAssetManager::Instance) {
        j["coins"] = pa->GetCoin();
        j["stars_wallet"] = pa->GetStar();
        nlohmann::json boosters = nlohmann::json::array();
        // An entry's place in the array is its item index, so items with none left are written as
        // 0 and not skipped.
        for (int i = 0; i < PlayerAssetManager::kItemCount; ++i)
            boosters.push_back(std::max(0, pa->GetItemCount(i)));
        j["boosters"] = std::move(boosters);
    }
    if (TutorialManager::Instance) {
        j["tutorial"] = TutorialManager::Instance->isTutorial;
        // The page is added only while a tutorial runs; the flag before it is written either way.
        if (TutorialManager::Instance->isTutorial) j["tutorial_page"] = DumpTutorialPage(*TutorialManager::Instance);
    }
    // Stands outside the match section, so it is written on other screens too while the manager
    // still has its reward box.
    if (mm && mm->RewardBox) j["reward_box"] = mm->RewardBox->flying();
    return j;
}

}  // namespace crumbfall
