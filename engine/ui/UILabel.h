// A text widget of the UI kit.
//
// Text, markup, fonts, layout and glyph quads come from TextLabel (engine/text/TextLabel.h):
// colour markup "[rrggbb]…[-]", links "[url=…]…[/url]", line feeds and word wrap at the widget's
// width, shrink to fit, alignment, an outline or shadow in the effect colour, and per-glyph
// quads that effects may change. The widget's size is the text box and its pivot places it; the
// widget colour is the text colour (markup colours replace it, keeping its alpha).
//
// Links: LinkAt(world point) gives the address under a point; Click(world point) hands it to
// the link handler, which by default opens it with OpenUrl (https: and mailto: only).
#pragma once

#include <functional>
#include <string>

#include "engine/text/TextLabel.h"
#include "engine/ui/Widget.h"

namespace engine {

class UILabel : public Widget, public TextLabel {
public:
    UILabel();
    ~UILabel() override;

    void SetColor(Color c) override;
    void SetSize(Vec2 s) override;

    // The link under a world point ("" when there is none).
    std::string LinkAt(Vec3 world);
    std::string LinkAtScreen(Vec2 screen);
    // A click at a world point: a link there goes to the link handler. Returns whether there
    // was a link.
    bool Click(Vec3 world);
    std::function<void(const std::string&)> linkHandler;

    void OnFill(UIGeometry& geo, const UIFillContext& ctx) override;

protected:
    Rect TextRect() const override { return localRect(); }
    void OnTextBoxResized(Vec2 size) override;
    void OnTextChanged() override { MarkChanged(); }
    void OnSizeChanged() override;

private:
    bool resizing_ = false;
    std::vector<TextDrawQuad> scratch_;
};

}  // namespace engine
