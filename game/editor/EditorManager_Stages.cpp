// Whole stages at once: new, random, and turned by 90 degrees clockwise on screen.
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/editor/EditorManager.h"

namespace {

// The mystery, chameleon and key rows are not set here, so they keep what a fresh Stage holds.
void FillSpawnDefaults(Stage& s) {
    s.defaultSpawnLine.fill(true);
    s.foodSpawnLine.fill(true);
    s.SpiralSpawnLine.fill(true);
    s.DonutSpawnLine.fill(true);
    s.TimeBombSpawnLine.fill(true);
    s.appearColor.fill(true);
    s.missionInfo.clear();
}

// The parts cycle A, B, D, C and back to A, which is a clockwise quarter turn of a 2 x 2 block
// lettered in reading order: the top-left part A ends up top right, in B's place.
PanelType TurnPart(PanelType t) {
    switch (t) {
        case PanelType::JewelTree_A: return PanelType::JewelTree_B;
        case PanelType::JewelTree_B: return PanelType::JewelTree_D;
        case PanelType::JewelTree_C: return PanelType::JewelTree_A;
        case PanelType::JewelTree_D: return PanelType::JewelTree_C;
        case PanelType::Cake_A: return PanelType::Cake_B;
        case PanelType::Cake_B: return PanelType::Cake_D;
        case PanelType::Cake_C: return PanelType::Cake_A;
        case PanelType::Cake_D: return PanelType::Cake_C;
        default: return t;
    }
}

// Codes 1 and 2 trade places, as do 4 and 5; other codes come back unchanged, so two turns restore
// any code.
int TurnSteleShape(int code) {
    switch (code) {
        case 1: return 2;
        case 2: return 1;
        case 4: return 5;
        case 5: return 4;
        default: return code;
    }
}

DROP_DIR TurnDrop(DROP_DIR d) {
    switch (d) {
        case DROP_DIR::U: return DROP_DIR::R;
        case DROP_DIR::R: return DROP_DIR::D;
        case DROP_DIR::D: return DROP_DIR::L;
        case DROP_DIR::L: return DROP_DIR::U;
        default: return d;
    }
}

}  // namespace

// With unsaved changes nothing is replaced yet: the work is stored in the question and waits for
// Answer(true).
void EditorManager::NewStage() {
    if (IsDirty())
        Ask("Start a new stage and drop the unsaved changes?", [this] { DoNewStage(); });
    else
        DoNewStage();
}

void EditorManager::DoNewStage() {
    auto s = std::make_unique<Stage>();
    for (auto& p : s->panels) p.listinfo = {PanelData{PanelType::Default_Full, -1, 0, {}}};
    s->items.fill(ItemType::Normal);
    s->colors.fill(ColorType::Rnd);
    FillSpawnDefaults(*s);
    // The rest of the level's rules (moves, stars, goals) stay those of the stage on screen,
    // so that a new layout can be played at once.
    if (CSD) {
        s->limit_Move = CSD->limit_Move;
        s->scoreStar1 = CSD->scoreStar1;
        s->scoreStar2 = CSD->scoreStar2;
        s->scoreStar3 = CSD->scoreStar3;
    }
    if (s->limit_Move <= 0) s->limit_Move = 20;
    SetCurrentStage(std::move(s), "");
    // Has to follow SetCurrentStage, so that no baseline left by that call makes the new stage
    // look saved.
    m_Baseline.clear();  // a new stage is unsaved until it is written
    Report("a new stage " + std::to_string(m_Stage) + " (not saved yet)", false);
}

void EditorManager::RandomStage() {
    if (IsDirty())
        Ask("Make a random stage and drop the unsaved changes?", [this] { DoRandomStage(); });
    else
        DoRandomStage();
}

void EditorManager::DoRandomStage() {
    auto s = std::make_unique<Stage>();
    for (auto& p : s->panels) p.listinfo = {PanelData{PanelType::Default_Empty, -1, 0, {}}};
    s->items.fill(ItemType::None);
    s->colors.fill(ColorType::None);
    FillSpawnDefaults(*s);
    if (CSD) s->limit_Move = CSD->limit_Move;
    if (s->limit_Move <= 0) s->limit_Move = 20;

    auto& rnd = engine::Random::Logic();
    const int w = rnd.Range(2, 4);
    const int h = rnd.Range(2, 4);
    engine::Log::Info(std::to_string(w) + " : " + std::to_string(h));
    // Roughly how many w x h blocks cover the 81 cells, but at least 10: 2 x 2 gives 81 / 4 = 20,
    // while 3 x 3 gives 9, raised to 10.
    int m = 81 / (w * h);
    if (m <= 10) m = 10;
    const int n = rnd.Range(1, m);
    engine::Log::Info(std::to_string(n));

    std::vector<int> anchors;
    while (int(anchors.size()) < n) {
        // Draws again while the square would stick out on the right or the anchor is taken. With w
        // = 3, column 6 fits (6 + 3 = 9) and column 7 does not. The search can end because there
        // are far more fitting anchors than n.
        int idx = rnd.Range(0, 81);
        while (idx % 9 + w > 9 || std::find(anchors.begin(), anchors.end(), idx) != anchors.end())
            idx = rnd.Range(0, 81);
        anchors.push_back(idx);
    }
    // Blocks are w x w squares (h only sets how many); they may overlap and are cut at row 8.
    for (int a : anchors)
        for (int i = 0; i < w; ++i)
            for (int k = 0; k < w; ++k) {
                const int cell = a + i + 9 * k;
                // With w = 3 and anchor 75 in row 8, cells 75 to 77 are filled and those from 84
                // on are skipped.
                if (cell > 80) continue;
                s->panels[size_t(cell)].listinfo[0].paneltype = PanelType::Default_Full;
                s->items[size_t(cell)] = ItemType::Normal;
                s->colors[size_t(cell)] = ColorType::Rnd;
            }
    SetCurrentStage(std::move(s), "");
    m_Baseline.clear();
    Report("a random stage of " + std::to_string(n) + " blocks (not saved yet)", false);
}

// Column x, row y moves to column 8 - y, row x: cell 0 goes to 8, cell 1 to 17 and cell 80 to 72.
// An index of -1 stays -1, since x = -1 and y = 0 give 8 - 9.
int EditorManager::RotIdx(int index) {
    const int x = index % 9, y = index / 9;
    return (8 - y) + 9 * x;
}

// Drop directions and spawn lines are left as they are; RotStage_Drop turns the directions
// separately.
void EditorManager::RotStage() {
    if (!CSD) return;
    Stage& s = *CSD;
    std::array<Pannels, Stage::kCells> turned{};
    std::map<int, int> steleAnchor;  // new anchor value -> smallest new index of its cells
    for (int i = 0; i < Stage::kCells; ++i) {
        const int j = RotIdx(i);
        Pannels cell = s.panels[size_t(i)];
        for (PanelData& d : cell.listinfo) {
            if (d.paneltype == PanelType::Stele) {
                d.value = RotIdx(d.value);
                // The old anchor may no longer be the top-left cell after the turn. Cells 0 and 9,
                // both with value 0, move to 8 and 7 with value 8; the map then holds 8 -> 7, and
                // the second pass writes 7 into both.
                auto [it, fresh] = steleAnchor.emplace(d.value, j);
                if (!fresh && j < it->second) it->second = j;
                d.defence = TurnSteleShape(d.defence);
            } else if (d.paneltype == PanelType::ConveyerBelt) {
                // Data that does not parse is replaced by a default belt, which is then turned and
                // stored like a real one.
                ConveyerBeltInfo info = ConveyerBeltInfo::FromJson(d.addData).value_or(ConveyerBeltInfo{});
                info.WaropIndex = RotIdx(info.WaropIndex);
                info.Dir_In = Extensions::Next(info.Dir_In);
                info.Dir_Out = Extensions::Next(info.Dir_Out);
                d.addData = info.ToJson();
            } else {
                d.paneltype = TurnPart(d.paneltype);
            }
        }
        turned[size_t(j)] = std::move(cell);
    }
    // Every stele is anchored again at its top-left cell.
    for (Pannels& cell : turned)
        for (PanelData& d : cell.listinfo)
            if (d.paneltype == PanelType::Stele)
                if (auto it = steleAnchor.find(d.value); it != steleAnchor.end()) d.value = it->second;
    s.panels = std::move(turned);

    // Fresh arrays, because turning in place would overwrite cells that are still to be read.
    std::array<ItemType, Stage::kCells> items{};
    std::array<ColorType, Stage::kCells> colors{};
    for (int i = 0; i < Stage::kCells; ++i) {
        items[size_t(RotIdx(i))] = s.items[size_t(i)];
        colors[size_t(RotIdx(i))] = s.colors[size_t(i)];
    }
    s.items = items;
    s.colors = colors;
    for (int& f : s.focus) f = RotIdx(f);
    SetStage();
}

// Both the cell of a direction list and the directions in it turn; the order within a list is
// kept.
void EditorManager::RotStage_Drop() {
    if (!CSD) return;
    Stage& s = *CSD;
    if (!s.DropDirs.empty()) {
        std::vector<std::vector<DROP_DIR>> turned(s.DropDirs.size());
        for (size_t i = 0; i < s.DropDirs.size() && i < size_t(Stage::kCells); ++i) {
            std::vector<DROP_DIR> dirs = s.DropDirs[i];
            for (DROP_DIR& d : dirs) d = TurnDrop(d);
            turned[size_t(RotIdx(int(i)))] = std::move(dirs);
        }
        s.DropDirs = std::move(turned);
    }
    SetStage();
}
