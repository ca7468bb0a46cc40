// Scrolling: a scroll view drags the content of a clipping panel, and a row recycler keeps a
// few row objects under it refilled by position so long lists cost a handful of rows.
//
// UIScrollView sits on the object of a UIPanel (normally with clipping). Scrolling moves the
// panel's local position and shifts its clip offset the other way, so the visible area stays
// put on screen while the panel's children move. The view takes presses on itself (give its
// object a collider) and on anything below it: a press that moves more than `dragThreshold`
// pixels becomes a drag, and a button pressed at the start of a drag gives no click.
//
// Drag effects: None (the content stops at its bounds, no glide), Momentum (it glides on after
// release and stops at its bounds), MomentumAndSpring (it can be pulled past its bounds with
// resistance and springs back on release). With `restrictWithinPanel` off nothing is clamped.
// Content bounds are the rects of the widgets the panel draws (the recycler's whole index
// range when there is one): when the content is smaller than the clip area it rests at the
// top (vertical) or left (horizontal) edge.
//
// UIRowRecycler sits on a child of the scroll panel; its children are the rows, in slot order
// (slot 0 first). Rows are laid out `itemSize` apart: downward (vertical: row at local
// y = index × itemSize, so rows below the first have negative indexes) or rightward
// (horizontal: x = index × itemSize). As the view scrolls, a row that falls more than half the
// rows' span behind the visible centre jumps to the other end, and `onInitItem(row, slot,
// index)` fills it for its new index. With minIndex < maxIndex rows never move to an index
// outside [minIndex, maxIndex]; with minIndex == maxIndex the list is endless.
#pragma once

#include <functional>
#include <vector>

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"

namespace engine {

class UIPanel;
class UIRowRecycler;

enum class UIScrollMovement : uint8_t { Horizontal, Vertical, Unrestricted };
enum class UIDragEffect : uint8_t { None, Momentum, MomentumAndSpring };

class UIScrollView : public Component, public PointerHandler {
public:
    UIScrollView();
    ~UIScrollView() override;

    UIScrollMovement movement = UIScrollMovement::Vertical;
    UIDragEffect dragEffect = UIDragEffect::MomentumAndSpring;
    bool restrictWithinPanel = true;
    bool disableDragIfFits = false;
    float dragThreshold = 10.0f;      // pixels before a press becomes a drag
    float momentumDamping = 6.0f;     // per second; higher stops sooner
    float springStrength = 13.0f;     // per second
    float wheelStep = 80.0f;          // UI units per wheel notch
    std::function<void()> onMoved;    // after every change of position

    UIPanel* panel() const;

    // Moves the content at once, by a delta or to a panel local position (clip offset kept in
    // step); stops any glide or spring.
    void MoveRelative(Vec2 delta);
    void MoveTo(Vec2 localPosition);
    // Clamps the content to its bounds: at once, or by springing there.
    void RestrictWithinBounds(bool instant);
    // How far the content must move to lie within the clip area (0 when it does).
    Vec2 ConstrainDelta() const;
    // Content bounds in the panel's local units (x, y = lower-left); false when there is none.
    bool ContentBounds(Rect& out) const;

    bool isDragging() const { return dragging_; }
    bool isMoving() const { return dragging_ || gliding_ || springing_; }
    Vec2 velocity() const { return velocity_; }

    // Whether the press that `target` captured in frame `pressFrame` was turned into a drag by
    // a scroll view; buttons ask this before they count a click.
    static bool PressWasDragged(const GameObject* target, int64_t pressFrame);

    void OnDisable() override;
    void Update() override;

private:
    Vec2 AxisMask(Vec2 d) const;
    Vec2 ScreenDeltaToLocal(Vec2 from, Vec2 to) const;
    void Move(Vec2 delta);
    bool Fits() const;

    bool tracking_ = false, dragging_ = false, gliding_ = false, springing_ = false;
    Vec2 pressPos_, lastPos_;
    Vec2 velocity_;
    int64_t pressFrame_ = 0;
    ObjectHandle pressTarget_;
    static inline int64_t dragPressFrame_ = -1;
    static inline ObjectHandle dragTarget_{};
};

class UIRowRecycler : public Component {
public:
    using InitItem = std::function<void(GameObject* row, int slot, int index)>;

    float itemSize = 100.0f;
    bool vertical = true;
    int minIndex = 0, maxIndex = 0;  // equal: no limit
    InitItem onInitItem;

    // Lays the rows out again, slot i at index -i (vertical, going down) or i (horizontal), and
    // fills them; then wraps them round the visible area. Rows keep their other coordinate.
    void ResetLayout();
    // Moves rows that fell behind to the front; fills the moved ones.
    void WrapContent();
    // Fills every row for its current index.
    void RefreshAll();

    // The index of a row at a local position along the axis (rounded to the nearest row).
    int IndexAt(float localAlongAxis) const;
    int IndexOf(const GameObject* row) const;
    // Rows in slot order.
    std::vector<GameObject*> Rows() const;
    // The whole index range's bounds in the recycler's local units (false without a range).
    bool RangeBounds(Rect& out) const;

    void Start() override;
    void LateUpdate() override;

private:
    void Fill(GameObject* row, int slot, int index);
    bool started_ = false;
};

}  // namespace engine
