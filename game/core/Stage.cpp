#include "game/core/Stage.h"

#include <algorithm>
#include <limits>

#include "engine/core/Random.h"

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

void Stage::CreateGravity() {
    for (int i = 0; i < kCells; ++i) DropDirs.push_back({DROP_DIR::U});
    for (int i = 0; i < kCells; ++i) {
        if (DropDirs[i].empty())
            DropDirs[i].push_back(DROP_DIR::U);
        else
            DropDirs[i][0] = DROP_DIR::U;
    }
}

std::string Stage::Validate() const {
    if (!DropDirs.empty()) {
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
    return {};
}

// ---- weight tables ------------------------------------------------------------------------

namespace {

int SaturatingSum(std::span<const int> weights, std::span<const bool> use) {
    long long sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (use.empty() || (i < use.size() && use[i])) sum += weights[i];
    sum = std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(sum);
}

constexpr std::array<bool, MysteryData::kColumns> MakePlainPieceMask() {
    std::array<bool, MysteryData::kColumns> m{};
    for (int i = 0; i < MysteryData::kColumns; ++i) m[i] = MysteryData::IsPlainPieceColumn(MysteryItemType(i));
    return m;
}

}  // namespace

int DrawWeightedColumn(std::span<const int> weights, int total, std::span<const bool> use) {
    if (total <= 0) return -1;
    const int r = engine::Random::Logic().Range(0, total);
    long long sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (!use.empty() && (i >= use.size() || !use[i])) continue;
        sum += weights[i];
        if (sum > r) return static_cast<int>(i);
    }
    return -1;
}

MysteryData::MysteryData() : List_Prob(kRows, std::array<int, kColumns>{}) {}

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
    const std::vector<int>& totals = onlyItem ? totalonlyItem : total;
    if (static_cast<int>(setting) < 0 || r >= List_Prob.size() || r >= totals.size()) return std::nullopt;
    const int col = DrawWeightedColumn(List_Prob[r], totals[r], onlyItem ? std::span<const bool>(kPlain)
                                                                         : std::span<const bool>());
    if (col < 0) return std::nullopt;
    return static_cast<MysteryItemType>(col);
}

S_TreeData::S_TreeData() : List_Prob(kRows, std::array<int, kColumns>{}) {}

void S_TreeData::InitTotal() {
    total.clear();
    for (const auto& row : List_Prob) total.push_back(SaturatingSum(row, {}));
}

std::optional<S_TreeItemType> S_TreeData::Draw(S_TreeSettingType setting) const {
    const auto r = static_cast<std::size_t>(setting);
    if (static_cast<int>(setting) < 0 || r >= List_Prob.size() || r >= total.size()) return std::nullopt;
    const int col = DrawWeightedColumn(List_Prob[r], total[r]);
    if (col < 0) return std::nullopt;
    return static_cast<S_TreeItemType>(col);
}
