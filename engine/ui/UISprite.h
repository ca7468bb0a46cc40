// A widget that shows an atlas sprite: simple (stretched to the widget), sliced (nine
// pieces: corners at their natural size, edges and centre stretched) or filled (a part of the
// image, for gauges, timers and progress bars).
//
// Sliced borders are in the sprite's own units (= UI units at natural size). A sprite's
// borders come from the widget's `border` when set, else from the table filled with
// RegisterBorder (one entry per sprite name). When the widget is smaller than two borders
// the borders shrink in proportion.
//
// Filled: `fillAmount` (0..1) of the image shows.
//   Horizontal: from the left edge (origin 0) or the right (origin 1).
//   Vertical: from the bottom (origin 0) or the top (origin 1).
//   Radial90: swept around a corner: origin 0 lower-left, 1 upper-left, 2 upper-right,
//     3 lower-right.
//   Radial180: swept around the middle of an edge: origin 0 bottom, 1 left, 2 top, 3 right.
//   Radial360: swept around the centre, starting at origin 0 bottom, 1 right, 2 top, 3 left.
// Radial fills sweep clockwise; `fillInvert` sweeps counter-clockwise. For the straight fills
// `fillInvert` swaps the origin edge. The sweep is uniform in the sprite's own proportions, so
// on a square sprite the covered area grows as the angle does per 45°.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/ui/Widget.h"

namespace engine {

enum class UISpriteType : uint8_t { Simple, Sliced, Filled };
enum class UIFillDirection : uint8_t { Horizontal, Vertical, Radial90, Radial180, Radial360 };

struct UIBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
    static UIBorder All(float b) { return {b, b, b, b}; }
};

class UISprite : public Widget {
public:
    UISprite() = default;
    explicit UISprite(const std::string& sprite, UISpriteType type = UISpriteType::Simple);

    // Sprite by name ("" shows nothing). snapSize: the widget takes the sprite's natural size.
    void SetSprite(const std::string& name, bool snapSize = false);
    const std::string& sprite() const { return name_; }
    SpriteId spriteId() const { return id_; }
    // The sprite's size in UI units (SVG units).
    Vec2 naturalSize() const;
    // Size = natural size.
    void MakePixelPerfect();

    UISpriteType type() const { return type_; }
    void SetType(UISpriteType t);

    // Slicing. An override on this widget (zero: use the registered border of the sprite).
    UIBorder border;
    UIBorder EffectiveBorder() const;
    bool fillCenter = true;
    static void RegisterBorder(const std::string& sprite, UIBorder b);
    static UIBorder RegisteredBorder(const std::string& sprite);

    // Filling.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);
    UIFillDirection fillDirection = UIFillDirection::Horizontal;
    int fillOrigin = 0;
    bool fillInvert = false;

    bool flipX = false, flipY = false;

    void OnFill(UIGeometry& geo, const UIFillContext& ctx) override;

private:
    void FillSimple(UIGeometry& geo, const SpriteFrame& f, const Rect& r) const;
    void FillSliced(UIGeometry& geo, const SpriteFrame& f, const Rect& r) const;
    void FillFilled(UIGeometry& geo, const SpriteFrame& f, const Rect& r) const;

    std::string name_;
    SpriteId id_ = kNoSprite;
    UISpriteType type_ = UISpriteType::Simple;
    float fillAmount_ = 1.0f;
};

}  // namespace engine
