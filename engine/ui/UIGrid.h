// Lays out the children of its object in cells of a fixed size, in child order.
//
// Horizontal arrangement fills a row left to right, then the next row below; Vertical fills a
// column top to bottom, then the next column to the right. `maxPerLine` cells per row (or
// column), 0 for one unbroken line. Inactive children are skipped when `hideInactive` is set
// (else they keep their cell). `pivot` says which point of the block of cell centres sits on
// the grid's origin: (0, 1) the first cell's centre (the block grows right and down),
// (0.5, 0.5) the block's middle, (1, 0) the last cell's.
//
// The layout runs when the grid starts, on Reposition, and on the next LateUpdate after
// `repositionNow` is set.
#pragma once

#include <functional>

#include "engine/object/GameObject.h"

namespace engine {

enum class UIGridArrangement : uint8_t { Horizontal, Vertical };

class UIGrid : public Component {
public:
    UIGridArrangement arrangement = UIGridArrangement::Horizontal;
    float cellWidth = 100.0f;
    float cellHeight = 100.0f;
    int maxPerLine = 0;
    bool hideInactive = true;
    Vec2 pivot{0, 1};
    bool repositionNow = false;
    std::function<void()> onReposition;

    void Reposition();

    void Start() override;
    void LateUpdate() override;
};

}  // namespace engine
