// A headless field: the managers a level needs (object pool, piece and panel factories, goals,
// the match controller), a level from a small JSON text in the stage file form, frames until the
// field settles, the board as a compact text grid, and the invariants that hold after a settle.
//
//   LoadField(json)     the field set-up only (cells, panels, drop graph, first pieces without
//                       matches); gravity then runs each frame through the fixture's driver
//   StartLevel(json)    the whole level start (MatchManager::StartGame), as the game does it
//   Settle(cap)         frames until every cell is idle (false at the cap)
//   Grid()              one line per row, one character per cell (see CellChar)
//
// Stage JSON helpers build the texts: StageJson() with per-cell overrides.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/object/GameObject.h"
#include "engine/platform/Notifications.h"
#include "engine/store/PlayerPrefs.h"
#include "game/app/PlayScene.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/Panel.h"
#include "game/board/PanelManager.h"
#include "game/board/items/GoalItems.h"
#include "game/core/DataManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/Stage.h"
#include "game/match/AbilityManager.h"
#include "game/match/BoardText.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/EffectManager.h"
#include "support/EngineFixture.h"

namespace testsupport {

// Runs one frame of gravity and refill over the drop starts while enabled.
class GravityDriver : public engine::Component {
public:
    bool run = true;
    void Update() override {
        if (run && MatchManager::Instance) MatchManager::Instance->GravityDropFrame();
    }
};

// A stage file text: a 9 x 9 field of floor cells with every column spawning, the colours of
// `colors` in play (1..6), random plain pieces; `cell` may change any cell's JSON entries.
struct StageText {
    int colors = 5;
    bool useGravity = false;
    // Per cell: extra layers after the floor (a JSON array body, e.g. {"paneltype":"Fixed_Block"}).
    std::map<int, std::string> layers;
    // Per cell: replaces the floor layer entirely (e.g. a hole without floor).
    std::map<int, std::string> noFloor;
    std::map<int, std::string> items;   // ItemType names
    std::map<int, std::string> colorsAt;  // ColorType names
    std::map<int, std::string> dropDirs;  // JSON arrays, e.g. ["List","U"]
    std::vector<bool> spawnLine = std::vector<bool>(9, true);
    std::string extra;  // further members, with a leading comma

    static int At(int x, int y) { return x + 9 * y; }

    std::string Json() const {
        std::string s = "{";
        if (useGravity || !dropDirs.empty()) {
            s += "\"DropDirs\":[";
            for (int i = 0; i < 81; ++i) {
                auto it = dropDirs.find(i);
                s += (i ? "," : "") + (it == dropDirs.end() ? std::string("[\"U\"]") : it->second);
            }
            s += "],\"isUseGravity\":true,";
        }
        s += "\"panels\":[";
        for (int i = 0; i < 81; ++i) {
            s += i ? ",{\"listinfo\":[" : "{\"listinfo\":[";
            if (auto nf = noFloor.find(i); nf != noFloor.end()) {
                s += nf->second;
            } else {
                s += "{\"paneltype\":\"Default_Full\",\"defence\":-1,\"value\":0}";
                if (auto it = layers.find(i); it != layers.end()) s += "," + it->second;
            }
            s += "]}";
        }
        s += "],\"items\":[";
        for (int i = 0; i < 81; ++i) {
            auto it = items.find(i);
            s += (i ? ",\"" : "\"") + (it == items.end() ? std::string("Normal") : it->second) + "\"";
        }
        s += "],\"colors\":[";
        for (int i = 0; i < 81; ++i) {
            auto it = colorsAt.find(i);
            s += (i ? ",\"" : "\"") + (it == colorsAt.end() ? std::string("Rnd") : it->second) + "\"";
        }
        s += "],\"defaultSpawnLine\":[";
        for (int i = 0; i < 9; ++i) s += std::string(i ? "," : "") + (spawnLine[size_t(i)] ? "true" : "false");
        s += "],\"appearColor\":[";
        for (int i = 0; i < 6; ++i) s += std::string(i ? "," : "") + (i < colors ? "true" : "false");
        s += "],\"limit_Move\":20" + extra + "}";
        return s;
    }
};

class BoardFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        dataDir = std::filesystem::temp_directory_path() /
                  ("crumbfall-board-" + std::to_string(std::random_device{}()) + "-" +
                   std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dataDir);
        ASSERT_TRUE(PrepareRuntime(CRUMBFALL_RESOURCES_DIR, dataDir));
        BuildManagers();
    }
    void TearDown() override {
        scene.reset();
        engine::PlayerPrefs::Close();
        engine::Notifications::Get().Reset();
        EngineFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // The managers a level needs, each on its own object, then one frame so they start.
    void BuildManagers() {
        using engine::GameObject;
        GameObject* root = GameObject::Create("Threematch");
        GameObject* services = GameObject::Create("Services", root->transform());
        pool = services->AddComponent<ObjectPool>();
        GameObject* factories = GameObject::Create("Factories", root->transform());
        items = factories->AddComponent<ItemManager>();
        panels = factories->AddComponent<PanelManager>();
        missions = factories->AddComponent<MissionManager>();
        GameObject* field = GameObject::Create("GameField", root->transform());
        match = field->AddComponent<MatchManager>();
        effects = field->AddComponent<EffectManager>();
        abilities = field->AddComponent<AbilityManager>();
        driver = GameObject::Create("GravityDriver", root->transform())->AddComponent<GravityDriver>();
        driver->run = false;
        Frames(1);
        ASSERT_EQ(match->m_ListBoard.size(), 81u);
    }

    static Stage ParseStage(const std::string& json) {
        std::string why;
        std::optional<Stage> s = DataManager::FromText<Stage>(json, &why);
        EXPECT_TRUE(s.has_value()) << why;
        return s ? *s : Stage{};
    }

    // The field set-up of a level start, without goals, windows and steps; the first pieces
    // are made and re-rolled out of matches. Gravity then runs every frame.
    void LoadField(const std::string& json, bool fill = true) {
        match->m_CSD = ParseStage(json);
        Stage& st = *match->m_CSD;
        if (!st.isUseGravity) st.CreateGravity();
        items->Init();
        match->StageSetting();
        match->BoardSetting();
        match->PanelSetting();
        match->BoardPosionSetting();
        if (fill) {
            match->GenerateNewItems(st, false);
            for (int pass = 0; pass < 100 && match->MatchsCheckAndChange(st); ++pass) {
            }
        }
        driver->run = true;
    }

    // The level start as the game runs it (goal window, steps and all).
    void StartLevel(const std::string& json) {
        driver->run = false;
        match->StartGame(ParseStage(json));
    }

    Board* At(int x, int y) const { return match->GetBoard(x, y); }

    bool AllIdle() const {
        for (Board* b : match->m_ListBoard)
            if (b->IsItemBrusting || b->IsPanelBrusting || b->PanelBrustingCount > 0 || b->IsDropAnim) return false;
        return true;
    }

    // Frames until every cell is idle for two frames running; false at the cap.
    bool Settle(int maxFrames = 1200) {
        int quiet = 0;
        for (int i = 0; i < maxFrames; ++i) {
            Frames(1);
            quiet = AllIdle() ? quiet + 1 : 0;
            if (quiet >= 2) {
                CheckInvariants();
                return true;
            }
        }
        return false;
    }

    // The field as letters (see BoardText.h), one line per row.
    static char CellChar(const Board* b) { return BoardCellChar(b); }
    std::string Grid() const {
        std::string s;
        for (const std::string& row : BoardTextRows(*match)) s += row + '\n';
        return s;
    }

    // Every active piece object of the scene under the game field.
    std::vector<Item*> ActivePieces() const {
        std::vector<Item*> out;
        if (match->m_gameField)
            for (Item* it : match->m_gameField->GetComponentsInChildren<Item>(false)) out.push_back(it);
        return out;
    }

    template <class T>
    int ActiveOf() const {
        int n = 0;
        for (Item* it : ActivePieces()) n += dynamic_cast<T*>(it) != nullptr;
        return n;
    }

    // Every cell idle; each active piece stands in exactly one cell and knows it; each counted
    // class's live count equals its active objects.
    void CheckInvariants() const {
        std::map<const Item*, int> owners;
        for (Board* b : match->m_ListBoard) {
            EXPECT_FALSE(b->IsItemBrusting || b->IsPanelBrusting || b->PanelBrustingCount != 0 || b->IsDropAnim)
                << "cell " << b->X << "," << b->Y << " is busy (bursting " << b->IsItemBrusting << ", panel "
                << b->IsPanelBrusting << ", panel count " << b->PanelBrustingCount << ", dropping " << b->IsDropAnim
                << ", piece " << (b->m_item ? int(b->m_item->m_ItemType) : -99) << ", panels " << b->m_listPanel.size()
                << ")";
            if (b->m_item) {
                ++owners[b->m_item];
                EXPECT_EQ(b->m_item->m_Board, b) << "piece of cell " << b->X << "," << b->Y << " names another";
                EXPECT_TRUE(b->m_item->gameObject()->activeInHierarchy())
                    << "cell " << b->X << "," << b->Y << " holds an inactive piece";
            }
        }
        for (auto& [it, n] : owners) EXPECT_EQ(n, 1) << "a piece stands in " << n << " cells";
        for (Item* it : ActivePieces()) EXPECT_EQ(owners.count(it), 1u) << "an active piece belongs to no cell";
        EXPECT_EQ(DonutItem::m_Count, ActiveOf<DonutItem>());
        EXPECT_EQ(SpiralItem::m_Count, ActiveOf<SpiralItem>());
        EXPECT_EQ(TimeBombItem::m_Count, ActiveOf<TimeBombItem>());
        EXPECT_EQ(ChameleonItem::m_Count, ActiveOf<ChameleonItem>());
        EXPECT_EQ(MysteryItem::m_Count, ActiveOf<MysteryItem>());
        EXPECT_EQ(KeyItem::m_Count, ActiveOf<KeyItem>());
    }

    std::filesystem::path dataDir;
    ObjectPool* pool = nullptr;
    ItemManager* items = nullptr;
    PanelManager* panels = nullptr;
    MissionManager* missions = nullptr;
    MatchManager* match = nullptr;
    EffectManager* effects = nullptr;
    AbilityManager* abilities = nullptr;
    GravityDriver* driver = nullptr;
};

}  // namespace testsupport
