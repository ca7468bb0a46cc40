/*
 * Fills a new level with defaults, checks a level for faults and draws from the weight tables. The
 * checks return text: an empty string means nothing was found, otherwise the first reason met.
 * Validate tests the plain ranges, then hands over to ValidateObstacles and ValidateLinks;
 * PlayProblem is a separate question that Validate does not ask. For the weight tables InitTotal
 * has to run after List_Prob is filled or changed, because Draw works against the stored totals.
 */
#include "game/core/Stage.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/Random.h"

// The per-row lines (the Y ones) start all on, while the per-column lines keep the all-false value
// of their declarations.
Stage::Stage() {
    items.fill(ItemType::Normal);
    colors.fill(ColorType::None);
    SpawnLine allOn;
    allOn.fill(true);
    defaultSpawnLineY = allOn;
    foodSpawnLineY = allOn;
    SpiralSpawnLineY = allOn;
    DonutSpawnLineY = allOn;
    TimeBombSpawnLineY = allOn;
    MysterySpawnLineY = allOn;
    ChameleonSpawnLineY = allOn;
    KeySpawnLineY = allOn;
    JewelTreeItem.fill(ItemType::Line_X);
    JewelTreeItemColor.fill(ColorType::Rnd);
}

// One single-sided list per cell also meets Validate's rule for a filled DropDirs. isUseGravity is
// left as it was.
void Stage::CreateGravity() {
    // Whatever sides the file carries are not used without gravity: every cell is fed from above.
    DropDirs.assign(kCells, {DROP_DIR::U});
}

namespace {

// The neighbour a side names, or -1 off the field.
int NeighbourOn(int cell, DROP_DIR side) {
    // Cell 40 is x 4, y 4, so U gives 31, D 49, L 39 and R 41. The edge tests stop a row from
    // wrapping: L of cell 9 gives -1, not cell 8 at the end of the row above.
    const int x = cell % Stage::kLines, y = cell / Stage::kLines;
    switch (side) {
        case DROP_DIR::U: return y > 0 ? cell - Stage::kLines : -1;
        case DROP_DIR::D: return y + 1 < Stage::kLines ? cell + Stage::kLines : -1;
        case DROP_DIR::L: return x > 0 ? cell - 1 : -1;
        case DROP_DIR::R: return x + 1 < Stage::kLines ? cell + 1 : -1;
        default: return -1;
    }
}

// Sides a cell is fed from, without "List" and without repeats (as the board reads them).
std::vector<int> Feeders(const std::vector<DROP_DIR>& sides, int cell, const std::array<Pannels, Stage::kCells>& panels) {
    std::vector<int> out;
    for (DROP_DIR d : sides) {
        const int n = NeighbourOn(cell, d);
        // A neighbour without layers feeds nothing. Dropping repeats matters to the caller, which
        // counts the entries: [U, U] is one feeder and no choice.
        if (n >= 0 && !panels[size_t(n)].listinfo.empty() && std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    }
    return out;
}

// A cell with a choice of feeding sides that lies on a closed loop of feeding sides (it can be
// fed, through other cells, from itself), or -1. A cell with a choice waits for a full feeder;
// on such a loop the pieces can pass each other round for ever and the board never settles.
// (Plain loops of one-sided cells end in the refill walk.)
int ChoiceCellOnFeedingLoop(const std::vector<std::vector<DROP_DIR>>& dirs,
                            const std::array<Pannels, Stage::kCells>& panels) {
    // Worked out once for all cells, since every root walks them again. Cells without layers keep
    // an empty list, so they are neither a root nor a way through.
    std::array<std::vector<int>, Stage::kCells> feeders;
    for (int c = 0; c < Stage::kCells; ++c)
        if (!panels[size_t(c)].listinfo.empty()) feeders[size_t(c)] = Feeders(dirs[size_t(c)], c, panels);
    for (int root = 0; root < Stage::kCells; ++root) {
        if (feeders[size_t(root)].size() < 2) continue;
        std::array<bool, Stage::kCells> seen{};
        // Depth-first walk backwards along the feeding sides. With cell 40 fed from [U, L] and
        // cell 39 from [R], the list starts as 31, 39; 39 adds 40, which is the root, so 40 is
        // returned.
        std::vector<int> todo = feeders[size_t(root)];
        while (!todo.empty()) {
            const int c = todo.back();
            todo.pop_back();
            if (c == root) return root;
            // Ends the walk on loops that do not pass through the root; without it such a loop
            // would be followed without end.
            if (seen[size_t(c)]) continue;
            seen[size_t(c)] = true;
            for (int n : feeders[size_t(c)]) todo.push_back(n);
        }
    }
    return -1;
}

}  // namespace

std::string Stage::Validate() const {
    if (!DropDirs.empty()) {
        // The size is tested first because the loop below indexes all kCells entries.
        if (DropDirs.size() != static_cast<std::size_t>(kCells))
            return "DropDirs: expected " + std::to_string(kCells) + " entries, found " +
                   std::to_string(DropDirs.size());
        for (int i = 0; i < kCells; ++i)
            if (DropDirs[i].empty()) return "DropDirs[" + std::to_string(i) + "]: a cell without a side";
    }
    for (std::size_t i = 0; i < focus.size(); ++i)
        if (focus[i] < 0 || focus[i] >= kCells)
            return "focus[" + std::to_string(i) + "]: " + std::to_string(focus[i]) + " is not a cell";
    for (int c = 0; c < kCells; ++c) {
        const auto& layers = panels[c].listinfo;
        for (std::size_t l = 0; l < layers.size(); ++l)
            if (!IsDefined(layers[l].paneltype))
                return "panels[" + std::to_string(c) + "].listinfo[" + std::to_string(l) + "]: no panel type";
    }
    // Obstacles come before links, so a stage with both kinds of fault reports the obstacle. Both
    // run after the layer types are known to be defined.
    if (std::string why = ValidateObstacles(); !why.empty()) return why;
    return ValidateLinks();
}

// Defence of a stele is its shape number and indexes kShapes directly; the empty entry 0 keeps
// shapes 1 to 5 at their own index.
std::string Stage::ValidateObstacles() const {
    // The cells of a stele shape from its anchor, as (dx, dy).
    static const std::vector<std::pair<int, int>> kShapes[] = {
        {},
        {{0, 0}, {1, 0}},
        {{0, 0}, {0, 1}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}},
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}},
    };
    for (int c = 0; c < kCells; ++c) {
        const int x = c % kLines, y = c / kLines;
        for (const PanelData& d : panels[c].listinfo) {
            const bool cake = d.paneltype == PanelType::Cake_A || d.paneltype == PanelType::Cake_B ||
                              d.paneltype == PanelType::Cake_C || d.paneltype == PanelType::Cake_D;
            // A cake explodes on its eighth hit: two per quarter, which needs each quarter at 3.
            if (cake && d.defence != 3)
                return "panels[" + std::to_string(c) + "]: a cake quarter with defence " + std::to_string(d.defence) +
                       " (every quarter starts at 3)";
            // The anchor is the stele record whose value is its own cell. The other parts are
            // skipped here and checked in ValidateLinks.
            if (d.paneltype != PanelType::Stele || d.value != c) continue;
            // Must stay ahead of the kShapes look-up below, which has no bounds check.
            if (d.defence < 1 || d.defence > 5)
                return "panels[" + std::to_string(c) + "]: a stele of unknown shape " + std::to_string(d.defence);
            // A stele is collected when its last cover goes: one without any cover never is.
            bool covered = false;
            // Shape 4 anchored at cell 10 (x 1, y 1) looks at cells 10, 11, 12, 19, 20 and 21. One
            // Stele_Hide layer with defence above 0 in any of them is enough.
            for (auto [dx, dy] : kShapes[d.defence]) {
                const int cx = x + dx, cy = y + dy;
                // Offsets are not negative, so the upper edges suffice. Without this test x 8 plus
                // 1 would read column 0 of the next row.
                if (cx >= kLines || cy >= kLines) continue;
                for (const PanelData& e : panels[cx + kLines * cy].listinfo)
                    covered = covered || (e.paneltype == PanelType::Stele_Hide && e.defence > 0);
            }
            if (!covered) return "panels[" + std::to_string(c) + "]: a stele without any cover can never be found";
        }
    }
    return {};
}

namespace {

// A null value accepts any layer of the type; otherwise the layer's value has to match too.
bool HasLayer(const Pannels& p, PanelType type, const int* value = nullptr) {
    for (const PanelData& d : p.listinfo)
        if (d.paneltype == type && (!value || d.value == *value)) return true;
    return false;
}

// The role and belt number of a conveyor cell's record; nullopt when the text is no record.
std::optional<std::pair<int, int>> BeltRole(const std::string& text) {
    // Parsing without exceptions turns malformed text, an empty addData included, into a value
    // that is not an object, so it ends as nullopt.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto type = j.find("Type");
    auto index = j.find("WaropIndex");
    if (type == j.end() || index == j.end() || !index->is_number_integer()) return std::nullopt;
    int role = -1;
    // The role may be stored by name or by number; both come out as 0 start, 1 middle, 2 end. An
    // unknown name stays -1 and is refused below.
    if (type->is_string()) {
        const std::string n = type->get<std::string>();
        role = n == "Start" ? 0 : n == "Mid" ? 1 : n == "End" ? 2 : -1;
    } else if (type->is_number_integer()) {
        role = type->get<int>();
    }
    if (role < 0 || role > 2) return std::nullopt;
    return std::pair{role, index->get<int>()};
}

}  // namespace

std::string Stage::PlayProblem() const {
    // Counts the enabled entries, so which colours they are does not matter.
    if (std::count(appearColor.begin(), appearColor.end(), true) < 2)
        return "appearColor: the level needs at least two colours in play";
    if (limit_Move < 0 || limit_Move > kMaxMoveLimit)
        return "limit_Move: " + std::to_string(limit_Move) + " is not a move limit from 0 to " +
               std::to_string(kMaxMoveLimit);
    // The size test protects the loop search, which indexes one side list per cell; this method
    // does not rely on Validate having run. Without gravity the sides are ignored.
    if (isUseGravity && DropDirs.size() == size_t(kCells))
        if (const int c = ChoiceCellOnFeedingLoop(DropDirs, panels); c >= 0)
            return "DropDirs[" + std::to_string(c) + "]: cell " + std::to_string(c % kLines) + "," +
                   std::to_string(c / kLines) + " is fed in a closed loop (its pieces would circle for ever)";
    return {};
}

// Makes one pass over the layers, reporting a broken part at once and collecting belt numbers for
// a match at the end.
std::string Stage::ValidateLinks() const {
    auto where = [](int c) { return "panels[" + std::to_string(c) + "]: "; };
    std::vector<int> beltStarts, beltEnds;
    for (int c = 0; c < kCells; ++c) {
        const int x = c % kLines, y = c / kLines;
        for (const PanelData& d : panels[c].listinfo) {
            switch (d.paneltype) {
                case PanelType::Stele:
                    // A part names its anchor cell, which comes first and carries the stele itself.
                    if (d.value == c) break;
                    // The range test comes first because it guards the index into panels. The
                    // anchor's stele must also name its own cell: a part in cell 11 with value 10
                    // needs a stele with value 10 in cell 10, so pointing at another part fails.
                    if (d.value < 0 || d.value >= c || !HasLayer(panels[d.value], PanelType::Stele, &d.value))
                        return where(c) + "a stele part whose anchor cell " + std::to_string(d.value) +
                               " holds no stele";
                    break;
                case PanelType::JewelTree_B:
                case PanelType::JewelTree_C:
                case PanelType::JewelTree_D: {
                    // Steps back to the top-left cell: with JewelTree_A in cell 30, B belongs in
                    // 31, C in 39 and D in 40.
                    const int ax = d.paneltype == PanelType::JewelTree_C ? x : x - 1;
                    const int ay = d.paneltype == PanelType::JewelTree_B ? y : y - 1;
                    // A part in the first column or row can give -1 here, which must be caught
                    // before indexing.
                    if (ax < 0 || ay < 0 || !HasLayer(panels[ax + kLines * ay], PanelType::JewelTree_A))
                        return where(c) + "a jewel-tree part without the tree's top-left cell";
                    break;
                }
                case PanelType::ConveyerBelt:
                    // Text that is no belt record is passed over without a reason, and middle
                    // pieces are not collected.
                    if (auto role = BeltRole(d.addData)) {
                        if (role->first == 0) beltStarts.push_back(role->second);
                        if (role->first == 2) beltEnds.push_back(role->second);
                    }
                    break;
                default: break;
            }
        }
    }
    // Matched only after the whole field is read, since an end may lie in a lower-numbered cell
    // than its start.
    for (int s : beltStarts)
        if (std::find(beltEnds.begin(), beltEnds.end(), s) == beltEnds.end())
            return "conveyor belt " + std::to_string(s) + ": a start without an end";
    return {};
}

// ---- weight tables ------------------------------------------------------------------------

namespace {

// An empty mask means every column, and columns beyond a shorter mask are left out.
// DrawWeightedColumn follows the same rule, so total and draw cover the same columns.
int SaturatingSum(std::span<const int> weights, std::span<const bool> use) {
    long long sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (use.empty() || (i < use.size() && use[i])) sum += weights[i];
    // Two weights of 2000000000 add up to 4000000000, which is stored as 2147483647 instead of
    // overflowing int.
    sum = std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(sum);
}

// Derives the mask from IsPlainPieceColumn, so that switch stays the one place to edit.
constexpr std::array<bool, MysteryData::kColumns> MakePlainPieceMask() {
    std::array<bool, MysteryData::kColumns> m{};
    for (int i = 0; i < MysteryData::kColumns; ++i) m[i] = MysteryData::IsPlainPieceColumn(MysteryItemType(i));
    return m;
}

}  // namespace

int DrawWeightedColumn(std::span<const int> weights, int total, std::span<const bool> use) {
    // Returns before a number is drawn, so a row without weight does not advance the logic random
    // stream.
    if (total <= 0) return -1;
    const int r = engine::Random::Logic().Range(0, total);
    long long sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (!use.empty() && (i >= use.size() || !use[i])) continue;
        sum += weights[i];
        // With weights 5, 0, 15 and total 20, r 0 to 4 gives column 0 and r 5 to 19 gives column
        // 2. The strict comparison keeps a zero weight from being picked.
        if (sum > r) return static_cast<int>(i);
    }
    return -1;
}

// Rows start at zero and the totals start empty, so Draw gives nullopt until InitTotal has run.
MysteryData::MysteryData() : List_Prob(kRows, std::array<int, kColumns>{}) {}

// Clears both lists first, so it can be called again after each change to List_Prob.
void MysteryData::InitTotal() {
    static constexpr auto kPlain = MakePlainPieceMask();
    total.clear();
    totalonlyItem.clear();
    for (const auto& row : List_Prob) {
        total.push_back(SaturatingSum(row, {}));
        totalonlyItem.push_back(SaturatingSum(row, kPlain));
    }
}

std::optional<MysteryItemType> MysteryData::Draw(MysterySettingType setting, bool onlyItem) const {
    static constexpr auto kPlain = MakePlainPieceMask();
    const auto r = static_cast<std::size_t>(setting);
    // Total and mask must be chosen together: the full total with the plain mask could give an r
    // that no running sum reaches.
    const std::vector<int>& totals = onlyItem ? totalonlyItem : total;
    // List_Prob and the totals are resizable and filled separately, so both lengths are tested.
    if (static_cast<int>(setting) < 0 || r >= List_Prob.size() || r >= totals.size()) return std::nullopt;
    const int col = DrawWeightedColumn(List_Prob[r], totals[r], onlyItem ? std::span<const bool>(kPlain)
                                                                         : std::span<const bool>());
    if (col < 0) return std::nullopt;
    return static_cast<MysteryItemType>(col);
}

S_TreeData::S_TreeData() : List_Prob(kRows, std::array<int, kColumns>{}) {}

// Same contract as MysteryData::InitTotal, but with one total per row and no mask.
void S_TreeData::InitTotal() {
    total.clear();
    for (const auto& row : List_Prob) total.push_back(SaturatingSum(row, {}));
}

// Works as MysteryData::Draw does, always over all columns; the column number is the enum value.
std::optional<S_TreeItemType> S_TreeData::Draw(S_TreeSettingType setting) const {
    const auto r = static_cast<std::size_t>(setting);
    if (static_cast<int>(setting) < 0 || r >= List_Prob.size() || r >= total.size()) return std::nullopt;
    const int col = DrawWeightedColumn(List_Prob[r], total[r]);
    if (col < 0) return std::nullopt;
    return static_cast<S_TreeItemType>(col);
}
