// The play harness: a seeded headless level from a small JSON text or a level file, swaps by
// cells (directly or through the touch path), frames until the step is Wait with a frame cap
// and a watchdog, scripted boards as letter grids, and the answers to the level's windows.
//
//   Play(json)            the whole level start; the goal window is dismissed; runs to Wait
//   SetBoard(rows)        recolours the plain pieces from nine rows of letters (RYGBPO, '.' keeps)
//   Swap(x1,y1,x2,y2)     MatchManager::Switching of the two cells' pieces
//   RunUntilWait(cap)     frames until the level waits for the player again (or ends)
//   Queued()              the special pieces the current wave queued, by cell index
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "game/board/items/NormalItem.h"
#include "game/board/items/SpecialItems.h"
#include "game/match/steps/MatchingStep.h"
#include "game/presentation/TutorialManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/GameResultWindow.h"
#include "game/ui/MissionWindow.h"
#include "game/ui/WindowTemplates.h"
#include "game/ui/WindowManager.h"
#include "support/BoardFixture.h"

namespace testsupport {

class MatchHarness : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        if (HasFatalFailure()) return;
        using engine::GameObject;
        GameObject* ui = GameObject::Create("UI");
        windows = ui->AddComponent<WindowManager>();
        windows->m_windowRoot = ui;
        GameObject* screen = GameObject::Create("UI_ThreeMatch", ui->transform());
        screen3 = screen->AddComponent<UI_ThreeMatch>();
        tutorial = GameObject::Create("Tutorial", ui->transform())->AddComponent<TutorialManager>();
        RegisterWindowTemplates();
        savedGoalSeconds = MissionWindow::AutoDismissSeconds;
        MissionWindow::AutoDismissSeconds = 0;
        Frames(1);
    }
    void TearDown() override {
        MissionWindow::AutoDismissSeconds = savedGoalSeconds;
        BoardFixture::TearDown();
    }

    float savedGoalSeconds = 0;

    // Seconds a cell may stay busy, or SpecialEffect set, before the watchdog fails the test.
    float watchdogSeconds = 20.0f;

    bool Waiting() const {
        return match->m_MatchState == MatchState::Playing && match->m_StepType == StepType::Wait &&
               !match->isSwitching;
    }
    bool Ended() const {
        return match->m_MatchState == MatchState::GameFail || match->m_MatchState == MatchState::GameClear;
    }

    // Frames until the level waits for a swap (true), ends, or the cap is reached (false).
    bool RunUntilWait(int cap = 3000) {
        std::vector<int> busy(81, 0);
        int special = 0;
        const int limit = int(watchdogSeconds * 60);
        for (int i = 0; i < cap; ++i) {
            Frames(1);
            if (Waiting()) return true;
            if (Ended()) return false;
            for (Board* b : match->m_ListBoard) {
                int& n = busy[size_t(b->Index())];
                n = (b->IsItemBrusting || b->PanelBrustingCount > 0 || b->IsDropAnim) ? n + 1 : 0;
                if (n > limit) {
                    ADD_FAILURE() << "a cell busy longer than " << watchdogSeconds << " s at " << b->X << ","
                                  << b->Y;
                    return false;
                }
            }
            special = match->SpecialEffect ? special + 1 : 0;
            if (special > limit) {
                ADD_FAILURE() << "SpecialEffect held longer than " << watchdogSeconds << " s";
                return false;
            }
        }
        ADD_FAILURE() << "the level did not come back to Wait within " << cap << " frames (step "
                      << int(match->m_StepType) << ", state " << int(match->m_MatchState) << ")";
        return false;
    }

    // Frames until a state is reached (or the cap).
    bool RunUntil(const std::function<bool()>& done, int cap = 3000) {
        for (int i = 0; i < cap; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    // The level start, the goal window dismissed, and frames until the first Wait.
    bool Play(const std::string& json, uint64_t seed = 7) {
        engine::Random::SeedAll(seed);
        StartLevel(json);
        return RunUntilWait();
    }

    // A level text whose goals and moves are given.
    static std::string LevelJson(int colors, int moves, const std::string& goals,
                                 const std::string& more = "") {
        StageText t;
        t.colors = colors;
        t.extra = ",\"isOrderNMission\":true,\"missionInfo\":[" + goals +
                  "],\"scoreStar1\":100,\"scoreStar2\":2000,\"scoreStar3\":4000" + more;
        std::string s = t.Json();
        const std::string key = "\"limit_Move\":20";
        s.replace(s.find(key), key.size(), "\"limit_Move\":" + std::to_string(moves));
        return s;
    }

    static ColorType Letter(char c) {
        switch (c) {
            case 'R':
                return ColorType::RED;
            case 'Y':
                return ColorType::YELLOW;
            case 'G':
                return ColorType::GREEN;
            case 'B':
                return ColorType::BLUE;
            case 'P':
                return ColorType::PURPLE;
            case 'O':
                return ColorType::ORANGE;
            default:
                return ColorType::None;
        }
    }

    // Recolours the plain pieces: nine rows of nine letters; '.' leaves a cell as it is.
    void SetBoard(const std::vector<std::string>& rows) {
        for (int y = 0; y < 9 && y < int(rows.size()); ++y)
            for (int x = 0; x < 9 && x < int(rows[size_t(y)].size()); ++x) {
                ColorType c = Letter(rows[size_t(y)][size_t(x)]);
                Board* b = At(x, y);
                if (c != ColorType::None && b->m_item) b->m_item->SetColor(c);
            }
    }

    // A background of the colours Y G B P O without any line or square, then the rows on top.
    void ScriptBoard(const std::vector<std::string>& rows) {
        static const ColorType kBack[5] = {ColorType::YELLOW, ColorType::GREEN, ColorType::BLUE,
                                           ColorType::PURPLE, ColorType::ORANGE};
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                if (Board* b = At(x, y); b->m_item) b->m_item->SetColor(kBack[size_t((x + 2 * y) % 5)]);
        SetBoard(rows);
    }

    // A plain piece of another kind in a cell.
    Item* Put(int x, int y, ItemType type, ColorType color) {
        return At(x, y)->GenItem(type, color, false, false);
    }

    void Swap(int x1, int y1, int x2, int y2) { match->Switching(At(x1, y1)->m_item, At(x2, y2)->m_item); }

    // Runs frames until the first wave of the move is flagged and returns the pieces it queued
    // (cell index -> type), or an empty map when nothing matched within the cap.
    // `waveBurst` tells the two empty cases apart: a wave without special piece, or no wave.
    std::map<int, ItemType> Queued(int cap = 120) {
        std::map<int, ItemType> out;
        waveBurst = false;
        for (int i = 0; i < cap; ++i) {
            Frames(1);
            bool any = false;
            for (Board* b : match->m_ListBoard) any = any || b->IsItemBrusting;
            if (!any) continue;
            waveBurst = true;
            for (Board* b : match->m_ListBoard)
                if (b->m_NextItemType != ItemType::None) out[b->Index()] = b->m_NextItemType;
            return out;
        }
        return out;
    }

    // No pooled piece is listed twice by its pool.
    void CheckPools() const {
        int pools = 0;
        for (ItemType t : ItemManager::PieceTypes()) {
            std::string name = ItemManager::TemplateName(t);
            if (!pool->HasPool(name)) continue;
            ++pools;
            std::vector<engine::GameObject*> all = pool->Instances(name);
            std::sort(all.begin(), all.end());
            EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << "pool " << name;
        }
        EXPECT_GT(pools, 0) << "no piece pool to check";
    }

    int Count(ItemType type) const {
        int n = 0;
        for (Board* b : match->m_ListBoard) n += b->m_item && b->m_item->m_ItemType == type;
        return n;
    }

    // --- windows ----------------------------------------------------------------------------
    template <class W>
    W* OpenWindow(WindowIds id) const {
        W* w = windows->GetWindow<W>(id);
        return w && w->gameObject()->activeSelf() ? w : nullptr;
    }
    GameContinueWindow* ContinueWindow() const {
        return OpenWindow<GameContinueWindow>(WindowIds::game_continue_window);
    }
    GameOverWindow* OverWindow() const { return OpenWindow<GameOverWindow>(WindowIds::game_over_window); }
    GameResultWindow* ResultWindow() const {
        return OpenWindow<GameResultWindow>(WindowIds::game_result_window);
    }
    int OpenTerminalWindows() const { return (OverWindow() ? 1 : 0) + (ResultWindow() ? 1 : 0); }
    bool AcceptContinue() {
        GameContinueWindow* w = ContinueWindow();
        if (!w) return false;
        w->Click_Continue();
        return true;
    }
    bool DeclineContinue() {
        GameContinueWindow* w = ContinueWindow();
        if (!w) return false;
        w->Click_EndGame();
        return true;
    }
    // The player taps the skip overlay of bonus time.
    void SkipBonus() {
        match->MatchPause = true;
        if (screen3->m_MatchPause) screen3->m_MatchPause->SetActive(false);
    }

    bool waveBurst = false;  // set by Queued()
    WindowManager* windows = nullptr;
    UI_ThreeMatch* screen3 = nullptr;
    TutorialManager* tutorial = nullptr;
};

}  // namespace testsupport
