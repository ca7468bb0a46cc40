// What every label has, whether it is a UI widget (UILabel) or a text mesh in the world
// (TextMesh): its text with markup, font, size, colours, effect, overflow and alignment, its
// layout, its links, and its glyph quads.
//
// Glyph quads. After layout each visible character becomes one quad of four vertices
// (bottom-left, top-left, top-right, bottom-right) in the owner's local units. Effects may read
// and change them: either register a mesh modifier, which runs on every rebuild of the quads,
// or call ForceMeshUpdate and edit mutableGlyphQuads() directly; edits stay until the next
// rebuild (a change of text, font, size, box or raster size). havePropertiesChanged() tells
// whether a rebuild is due, so an effect can re-apply itself then.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/text/Font.h"
#include "engine/text/Markup.h"
#include "engine/text/TextLayout.h"

namespace engine {

enum class TextEffect { None, Shadow, Outline, Outline8 };

struct GlyphQuad {
    Vec2 v[4];  // bottom-left, top-left, top-right, bottom-right
    Color c[4];
    const Glyph* glyph = nullptr;  // its raster (sprite and UVs)
    char32_t cp = 0;
    int charIndex = 0;  // in the text without markup
    int line = 0;
    int link = -1;
    float penX = 0, baseline = 0, advance = 0;
};

// A drawn quad: atlas page, positions, UVs and colours.
struct TextDrawQuad {
    int page;
    Vec2 pos[4];
    Vec2 uv[4];
    Color color[4];
};

class TextLabel {
public:
    using MeshModifier = std::function<void(std::vector<GlyphQuad>&)>;

    TextLabel();
    virtual ~TextLabel();

    const std::string& text() const { return text_; }
    void SetText(std::string t);

    const Font* font() const { return style_.font; }
    void SetFont(const Font* f);
    // The first family name of the font ("" without one).
    std::string fontFamilyName() const;

    int fontSize() const { return style_.fontSize; }
    void SetFontSize(int s);
    int minFontSize() const { return style_.minFontSize; }
    void SetMinFontSize(int s);

    Color textColor() const { return textColor_; }
    void SetTextColor(Color c);
    TextEffect effect() const { return effect_; }
    void SetEffect(TextEffect e);
    Color effectColor() const { return effectColor_; }
    void SetEffectColor(Color c);
    Vec2 effectDistance() const { return effectDistance_; }
    void SetEffectDistance(Vec2 d);

    TextOverflow overflow() const { return style_.overflow; }
    void SetOverflow(TextOverflow o);
    TextAlignment alignment() const { return style_.alignment; }
    void SetAlignment(TextAlignment a);
    TextVerticalAlignment verticalAlignment() const { return style_.verticalAlignment; }
    void SetVerticalAlignment(TextVerticalAlignment a);
    bool multiLine() const { return style_.multiLine; }
    void SetMultiLine(bool m);
    Vec2 spacing() const { return {style_.spacingX, style_.spacingY}; }
    void SetSpacing(Vec2 s);

    // The laid-out text (laid out again first when something changed).
    const TextLayoutResult& Layout();
    const StyledText& styled() const { return styled_; }
    // The size the text is drawn at after shrinking, and its ratio to the font size.
    int printedSize();
    float printedScale();
    // The link under a point in the owner's local units ("" when none).
    std::string LinkAtLocal(Vec2 local);

    // Quads of the last build (see above).
    const std::vector<GlyphQuad>& glyphQuads() const { return quads_; }
    std::vector<GlyphQuad>& mutableGlyphQuads() { return quads_; }
    // Rebuilds the flat quads now (at the raster size of the last draw), then runs the mesh
    // modifiers when asked.
    void ForceMeshUpdate(bool runModifiers = true);
    bool havePropertiesChanged() const { return meshDirty_ || layoutDirty_; }
    int AddMeshModifier(MeshModifier m);
    void RemoveMeshModifier(int id);

    // Builds (when needed) and lists the quads to draw at this density (pixels per local
    // unit): effect copies first, then the glyphs. `tint` multiplies every colour.
    void CollectDrawQuads(float pixelsPerUnit, Color tint, std::vector<TextDrawQuad>& out);

protected:
    // The owner's box in local units (lower-left corner and size).
    virtual Rect TextRect() const = 0;
    // The layout changed the box (resize modes): the owner takes the new size.
    virtual void OnTextBoxResized(Vec2 size) { (void)size; }
    // Something that changes the drawing changed.
    virtual void OnTextChanged() {}
    void MarkLayoutDirty();

private:
    void BuildQuads();
    void Changed();

    std::string text_;
    StyledText styled_;
    TextStyle style_;
    Color textColor_ = Color::White();
    TextEffect effect_ = TextEffect::None;
    Color effectColor_ = Color::Black();
    Vec2 effectDistance_{1, 1};
    TextLayoutResult layout_;
    bool layoutDirty_ = true;
    bool meshDirty_ = true;
    bool laidRtl_ = false;
    Vec2 laidBox_{-1, -1};
    uint64_t fontGeneration_ = 0;
    float rasterPpu_ = 1;
    std::vector<GlyphQuad> quads_;
    std::vector<std::pair<int, MeshModifier>> modifiers_;
    int nextModifier_ = 1;
};

}  // namespace engine
