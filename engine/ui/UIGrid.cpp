/*
 * Places the grid's children by index: Start and a set repositionNow both lead to Reposition,
 * which gathers the children that count, sizes the block and then moves each one.
 */
#include "engine/ui/UIGrid.h"

#include <algorithm>
#include <vector>

namespace engine {

void UIGrid::Reposition() {
    std::vector<Transform*> items;
    for (Transform* ch : transform()->children()) {
        if (ch->gameObject()->isDestroyed()) continue;
        if (hideInactive && !ch->gameObject()->activeSelf()) continue;
        items.push_back(ch);
    }
    const int n = int(items.size());
    if (n > 0) {
        const int per = maxPerLine > 0 ? maxPerLine : n;
        // Rounds up, so a part-filled last line still counts: 7 items at 3 per line give (7 + 2) /
        // 3 = 3 lines.
        const int lines = (n + per - 1) / per;
        const int across = std::min(per, n);
        const bool horizontal = arrangement == UIGridArrangement::Horizontal;
        const int cols = horizontal ? across : lines;
        const int rows = horizontal ? lines : across;
        // Cell centres span (cols - 1) × cellWidth across and (rows - 1) × cellHeight down from
        // the first one; the pivot picks the point of that span that sits on the origin.
        const float originX = -pivot.x * float(cols - 1) * cellWidth;
        const float originY = (1.0f - pivot.y) * float(rows - 1) * cellHeight;
        for (int i = 0; i < n; ++i) {
            const int a = i % per, b = i / per;
            const int col = horizontal ? a : b, row = horizontal ? b : a;
            Vec3 p = items[size_t(i)]->localPosition();
            p.x = originX + float(col) * cellWidth;
            p.y = originY - float(row) * cellHeight;
            items[size_t(i)]->SetLocalPosition(p);
        }
    }
    // Cleared before the callback, so a callback that sets it again gets another layout at the
    // next LateUpdate. The callback runs for an empty grid too.
    repositionNow = false;
    if (onReposition) onReposition();
}

void UIGrid::Start() { Reposition(); }

void UIGrid::LateUpdate() {
    if (repositionNow) Reposition();
}

}  // namespace engine
