/*
 * Keeps a label's text and style and turns them on demand into positioned glyph quads, then into
 * atlas quads for drawing. Setters only record the change and mark what became stale; Layout and
 * CollectDrawQuads do the work when asked. A new layout makes the quads stale too, so layout comes
 * before quad building, and mesh modifiers run on freshly built quads. Effects are added last, as
 * offset copies of the finished quads.
 */
#include "engine/text/TextLabel.h"

#include <algorithm>
#include <cmath>

#include "engine/render/SpriteAtlas.h"

namespace engine {

namespace {
// Upper limit of the raster height in pixels. Larger text is stretched from this raster: size 100
// at 8 pixels per unit would need 800, so it is built at 512 and scaled up.
constexpr int kMaxRasterSize = 512;

// A quad can outlive its sprite when the atlas is cleared, and the id alone cannot show that.
// Comparing the registered name with the glyph's own name can. Glyphs without ink have nothing to
// lose.
bool GlyphStillRegistered(const Glyph* g) {
    return !g || g->sprite == kNoSprite || SpriteAtlas::Get().NameOf(g->sprite) == g->spriteName;
}
}  // namespace

TextLabel::TextLabel() = default;
TextLabel::~TextLabel() = default;

// The flags are set before the hook runs, so an owner that asks for the layout from OnTextChanged
// gets a fresh one.
void TextLabel::Changed() {
    layoutDirty_ = true;
    meshDirty_ = true;
    OnTextChanged();
}

void TextLabel::MarkLayoutDirty() {
    Changed();
}

void TextLabel::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    // Parsed once here, not on every layout. styled_ must stay in step with text_, because
    // laid-out link indices point into its list.
    styled_ = ParseMarkup(text_);
    Changed();
}

void TextLabel::SetFont(const Font* f) {
    if (f == style_.font) return;
    style_.font = f;
    Changed();
}

std::string TextLabel::fontFamilyName() const {
    return style_.font ? style_.font->name() : std::string();
}

void TextLabel::SetFontSize(int s) {
    // Clamped before the comparison, so setting 0 on a label already at 1 counts as no change.
    s = std::max(1, s);
    if (s == style_.fontSize) return;
    style_.fontSize = s;
    Changed();
}

void TextLabel::SetMinFontSize(int s) {
    s = std::max(1, s);
    if (s == style_.minFontSize) return;
    style_.minFontSize = s;
    Changed();
}

void TextLabel::SetTextColor(Color c) {
    if (c == textColor_) return;
    textColor_ = c;
    // Colour does not move any glyph, but BuildQuads writes it into the vertices, so only the
    // quads are stale.
    meshDirty_ = true;
    OnTextChanged();
}

void TextLabel::SetEffect(TextEffect e) {
    if (e == effect_) return;
    // No flag is needed: effects are made from the existing quads at each CollectDrawQuads.
    effect_ = e;
    OnTextChanged();
}

void TextLabel::SetEffectColor(Color c) {
    if (c == effectColor_) return;
    effectColor_ = c;
    OnTextChanged();
}

void TextLabel::SetEffectDistance(Vec2 d) {
    effectDistance_ = d;
    OnTextChanged();
}

void TextLabel::SetOverflow(TextOverflow o) {
    if (o == style_.overflow) return;
    style_.overflow = o;
    Changed();
}

void TextLabel::SetAlignment(TextAlignment a) {
    if (a == style_.alignment) return;
    style_.alignment = a;
    Changed();
}

void TextLabel::SetVerticalAlignment(TextVerticalAlignment a) {
    if (a == style_.verticalAlignment) return;
    style_.verticalAlignment = a;
    Changed();
}

void TextLabel::SetMultiLine(bool m) {
    if (m == style_.multiLine) return;
    style_.multiLine = m;
    Changed();
}

void TextLabel::SetSpacing(Vec2 s) {
    style_.spacingX = s.x;
    style_.spacingY = s.y;
    Changed();
}

const TextLayoutResult& TextLabel::Layout() {
    const Rect r = TextRect();
    const Vec2 box{r.w, r.h};
    const uint64_t gen = FontLibrary::Get().generation();
    // The resize modes set the box themselves: only the width they keep counts then.
    bool boxChanged = false;
    switch (style_.overflow) {
        case TextOverflow::ResizeFreely:
            break;
        case TextOverflow::ResizeHeight:
            // Height is left out because this mode produces it; comparing it would let the label's
            // own result trigger another layout.
            boxChanged = std::abs(box.x - laidBox_.x) > 1e-3f;
            break;
        default:
            boxChanged = std::abs(box.x - laidBox_.x) > 1e-3f || std::abs(box.y - laidBox_.y) > 1e-3f;
    }
    if (!layoutDirty_ && !boxChanged && laidRtl_ == TextSettings::arabic && gen == fontGeneration_)
        return layout_;
    style_.box = box;
    style_.rightToLeft = TextSettings::arabic;
    layout_ = LayoutText(styled_, style_);
    laidRtl_ = TextSettings::arabic;
    fontGeneration_ = gen;
    layoutDirty_ = false;
    meshDirty_ = true;
    if (style_.overflow == TextOverflow::ResizeFreely || style_.overflow == TextOverflow::ResizeHeight) {
        // Remembers the box the layout produced, not the one it was given, and does so before the
        // owner is told. With the dirty flag already cleared, an owner that takes this size and
        // calls Layout again gets the cached result.
        laidBox_ = layout_.box;
        if (std::abs(layout_.box.x - box.x) > 1e-3f || std::abs(layout_.box.y - box.y) > 1e-3f)
            OnTextBoxResized(layout_.box);
    } else {
        laidBox_ = box;
    }
    return layout_;
}

int TextLabel::printedSize() {
    return Layout().size;
}

float TextLabel::printedScale() {
    // Ratio of the shrunken size to the requested one: 15 printed for a font size of 20 gives
    // 0.75.
    return float(Layout().size) / float(std::max(1, style_.fontSize));
}

std::string TextLabel::LinkAtLocal(Vec2 local) {
    const TextLayoutResult& l = Layout();
    const Rect r = TextRect();
    // Link regions are relative to the box corner, so the point is moved there first. Where
    // regions overlap, the first one wins.
    const Vec2 p{local.x - r.x, local.y - r.y};
    for (const LinkRegion& reg : l.links)
        if (reg.rect.Contains(p) && reg.link >= 0 && size_t(reg.link) < styled_.links.size())
            return styled_.links[size_t(reg.link)];
    return {};
}

void TextLabel::BuildQuads() {
    const TextLayoutResult& l = Layout();
    const Rect r = TextRect();
    quads_.clear();
    quads_.reserve(l.glyphs.size());
    const float size = float(std::max(1, l.size));
    // Glyphs are rastered at screen density and scaled back to local units. Size 20 at 1.5 pixels
    // per unit gives a raster of 30 and k = 2/3, so ink 15 pixels wide covers 10 units.
    const int raster = std::clamp(int(std::lround(size * rasterPpu_)), 1, kMaxRasterSize);
    const float k = size / float(raster);  // local units per raster pixel
    for (const LaidGlyph& g : l.glyphs) {
        // Characters without a face or ink get no quad, so a position in quads_ is not a character
        // index; charIndex holds that.
        if (!g.face) continue;
        const Glyph& gl = g.face->GetGlyph(g.cp, raster);
        if (gl.sprite == kNoSprite) continue;
        GlyphQuad q;
        q.glyph = &gl;
        q.cp = g.cp;
        q.charIndex = g.index;
        q.line = g.line;
        q.link = g.link;
        q.penX = r.x + g.penX;
        q.baseline = r.y + g.baseline;
        q.advance = g.advance;
        const float x0 = q.penX + gl.x0 * k, x1 = q.penX + gl.x1 * k;
        const float y0 = q.baseline + gl.y0 * k, y1 = q.baseline + gl.y1 * k;
        q.v[0] = {x0, y0};
        q.v[1] = {x0, y1};
        q.v[2] = {x1, y1};
        q.v[3] = {x1, y0};
        Color c = textColor_;
        // A markup colour replaces the label's colour but is still multiplied by its alpha, so
        // fading the label fades tagged text too: 0.5 in the tag and 0.5 on the label give 0.25.
        if (g.color) c = Color{g.color->r, g.color->g, g.color->b, g.color->a * textColor_.a};
        for (Color& vc : q.c) vc = c;
        quads_.push_back(q);
    }
    meshDirty_ = false;
}

void TextLabel::ForceMeshUpdate(bool runModifiers) {
    Layout();
    // Quads are rebuilt from scratch before the modifiers run in the order they were added, so
    // their changes do not pile up from one rebuild to the next.
    BuildQuads();
    if (runModifiers)
        for (auto& [id, m] : modifiers_) m(quads_);
}

int TextLabel::AddMeshModifier(MeshModifier m) {
    modifiers_.emplace_back(nextModifier_, std::move(m));
    meshDirty_ = true;
    OnTextChanged();
    // Ids only count up, so removing an id a second time cannot hit a newer modifier.
    return nextModifier_++;
}

void TextLabel::RemoveMeshModifier(int id) {
    std::erase_if(modifiers_, [id](const auto& p) { return p.first == id; });
    // The removed modifier's edits are still in the quads; only a rebuild takes them out.
    meshDirty_ = true;
    OnTextChanged();
}

void TextLabel::CollectDrawQuads(float pixelsPerUnit, Color tint, std::vector<TextDrawQuad>& out) {
    // Written as a negated test so that NaN falls back to 1 as well as zero and negative values.
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) pixelsPerUnit = 1;
    // Must run before meshDirty_ is read below, since a new layout sets it.
    Layout();
    const int size = std::max(1, layout_.size);
    // Rounded raster sizes are compared, not densities, so a slight zoom keeps the quads: size 20
    // at 1.0 and at 1.02 both round to 20.
    const int oldRaster = std::clamp(int(std::lround(float(size) * rasterPpu_)), 1, kMaxRasterSize);
    const int newRaster = std::clamp(int(std::lround(float(size) * pixelsPerUnit)), 1, kMaxRasterSize);
    bool rebuild = meshDirty_ || oldRaster != newRaster;
    if (!rebuild)
        for (const GlyphQuad& q : quads_)
            if (!GlyphStillRegistered(q.glyph)) {
                rebuild = true;
                break;
            }
    if (rebuild) {
        // Stored first because BuildQuads takes its raster size from it.
        rasterPpu_ = pixelsPerUnit;
        ForceMeshUpdate(true);
    }

    SpriteAtlas& atlas = SpriteAtlas::Get();
    auto emit = [&](const GlyphQuad& q, Vec2 offset, const Color* colours) {
        const SpriteFrame& f = atlas.Acquire(q.glyph->sprite, 1.0f);
        if (f.page < 0) return;
        TextDrawQuad d;
        d.page = f.page;
        for (int i = 0; i < 4; ++i) d.pos[i] = {q.v[i].x + offset.x, q.v[i].y + offset.y};
        // The quad starts at the bottom-left, which takes v1: v0 is the glyph's top edge in the
        // atlas page.
        d.uv[0] = {f.u0, f.v1};
        d.uv[1] = {f.u0, f.v0};
        d.uv[2] = {f.u1, f.v0};
        d.uv[3] = {f.u1, f.v1};
        for (int i = 0; i < 4; ++i) d.color[i] = colours[i] * tint;
        out.push_back(d);
    };
    if (effect_ != TextEffect::None) {
        const Vec2 d = effectDistance_;
        std::vector<Vec2> offsets;
        // Local y points up, so y is negated: a distance of (1, 1) puts the shadow one unit right
        // and one down.
        if (effect_ == TextEffect::Shadow) offsets = {{d.x, -d.y}};
        if (effect_ == TextEffect::Outline || effect_ == TextEffect::Outline8)
            offsets = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y}};
        // Adds the four straight directions to the four diagonals, eight copies of each glyph in
        // all.
        if (effect_ == TextEffect::Outline8)
            for (Vec2 o : {Vec2{d.x, 0}, Vec2{-d.x, 0}, Vec2{0, d.y}, Vec2{0, -d.y}}) offsets.push_back(o);
        // Copies of the whole text are listed before any glyph, so in list order one letter's
        // outline does not cover its neighbour.
        for (Vec2 o : offsets)
            for (const GlyphQuad& q : quads_) {
                // Only the vertex alpha is taken from the quad, so a modifier that fades a corner
                // fades its shadow or outline there as well.
                Color c[4];
                for (int i = 0; i < 4; ++i)
                    c[i] = Color{effectColor_.r, effectColor_.g, effectColor_.b, effectColor_.a * q.c[i].a};
                emit(q, o, c);
            }
    }
    for (const GlyphQuad& q : quads_) emit(q, {0, 0}, q.c);
}

}  // namespace engine
