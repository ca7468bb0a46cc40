/*
 * Shows short texts for a fixed time and bends text along a curve. AniText and ComboText set up
 * their label in Play and leave the rest to a shared sequence that waits, fades and then calls
 * Restore, which gives the object back to the pool. ArchedText hooks into its label's mesh
 * building while enabled; ComboText picks one such text from its list and shows it alone.
 */
#include "game/presentation/PlayTexts.h"

#include <cmath>

#include "engine/ui/UILabel.h"
#include "game/core/ObjectPool.h"

using engine::Vec2;

namespace {

void BackToPool(engine::GameObject* go) {
    if (ObjectPool::Instance) ObjectPool::Instance->Restore(go);
    else go->SetActive(false);
}

// The label's alpha to 0 after `hold` seconds, over 0.3 s; then `done`.
void HoldAndFade(engine::UILabel* label, engine::GameObject* owner, float hold, std::function<void()> done) {
    engine::Sequence s = engine::Tweens::NewSequence();
    s.AppendInterval(hold);
    // Without a label an empty interval takes the place of the fade, so `done` still comes after
    // hold + 0.3 s, for example 1.3 s for a hold of 1.
    if (label)
        s.Append(engine::Tweens::AlphaTo([label] { return label->color(); },
                                         [label](engine::Color c) { label->SetColor(c); }, 0.0f, 0.3f,
                                         owner->handle()));
    else s.AppendInterval(0.3f);
    s.SetLink(owner->handle()).OnComplete(std::move(done));
}

}  // namespace

// --- AniText ---------------------------------------------------------------------------------

void AniText::Play() {
    // A piece from the pool still has alpha 0 from its last fade, so it would stay invisible
    // without this reset.
    transform()->SetLocalScale({1, 1, 1});
    if (Text) Text->SetAlpha(1);
    HoldAndFade(Text, gameObject(), 1.0f, [this] { Restore(); });
}

void AniText::Restore() {
    BackToPool(gameObject());
}

// --- ArchedText ------------------------------------------------------------------------------

ArchedText::ArchedText() : vertexCurve{{0, 0, 0, 0}, {0.5f, 0.25f, 0, 0}, {1, 0, 0, 0}} {}

void ArchedText::Awake() {
    // A label assigned by the builder is kept; the search on the own object is only a fallback.
    if (!textComponent) textComponent = GetComponent<engine::UILabel>();
}

void ArchedText::OnEnable() {
    if (!textComponent) return;
    // The label runs the bend on every rebuild of its glyphs, so a changed text bends again.
    if (modifier_ < 0) modifier_ = textComponent->AddMeshModifier([this](auto& quads) { Bend(quads); });
    UpdateCurveMesh();
}

void ArchedText::OnDisable() {
    if (!textComponent || modifier_ < 0) return;
    textComponent->RemoveMeshModifier(modifier_);
    modifier_ = -1;
    // Rebuilt after the modifier is gone, so the glyphs return to their flat positions.
    textComponent->ForceMeshUpdate(false);
}

void ArchedText::OnDestroy() {
    if (textComponent && modifier_ >= 0) textComponent->RemoveMeshModifier(modifier_);
    modifier_ = -1;
}

void ArchedText::UpdateCurveMesh() {
    if (!textComponent) return;
    // The bend is applied once in both cases: a registered modifier runs within this rebuild,
    // otherwise the glyphs are rebuilt flat and bent directly below. Bending without a rebuild
    // would add to the previous bend.
    textComponent->ForceMeshUpdate(modifier_ >= 0);
    if (modifier_ < 0) Bend(textComponent->mutableGlyphQuads());
}

void ArchedText::Bend(std::vector<engine::GlyphQuad>& quads) const {
    if (quads.empty()) return;
    // The extent is taken over the corners of the whole text, so the curve spans the text whatever
    // its length or alignment.
    float minX = quads.front().v[0].x, maxX = minX;
    for (const engine::GlyphQuad& q : quads)
        for (const Vec2& v : q.v) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
        }
    const float width = maxX - minX;
    // A text without width (one glyph of no extent, only spaces) stays flat.
    if (width <= 1e-5f) return;
    for (engine::GlyphQuad& q : quads) {
        // The pivot is the middle of the glyph on the baseline, so letters of different height sit
        // on one common curve.
        const Vec2 offset{(q.v[0].x + q.v[2].x) / 2, q.baseline};
        // Position along the text from 0 to 1. A glyph in the exact middle has 0.5, where the
        // default curve gives 0.25, so at a curveScale of 100 it rises by 25.
        const float x0 = (offset.x - minX) / width;
        const float y0 = vertexCurve.Evaluate(x0) * curveScale;
        // A second sample a tiny step further gives the slope; the step is multiplied by the width
        // to bring both parts of the tangent to the same units.
        const float y1 = vertexCurve.Evaluate(x0 + 0.0001f) * curveScale;
        const Vec2 tangent{0.0001f * width, y1 - y0};
        const float len = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
        const float nx = len > 0.00001f ? tangent.x / len : 0.0f;
        // Rounding can push nx slightly past 1, where acos has no result, hence the clamp.
        float angle = std::acos(std::clamp(nx, -1.0f, 1.0f)) * 57.29578f;
        // acos cannot tell up from down. A slope falling by 10 degrees also gives 10, and 360 - 10
        // = 350 turns the glyph the right way; a level one becomes 360, which is no turn.
        if (tangent.y <= 0) angle = 360 - angle;
        const float rad = angle / 57.29578f, c = std::cos(rad), s = std::sin(rad);
        for (Vec2& v : q.v) {
            const Vec2 p{v.x - offset.x, v.y - offset.y};
            v = {p.x * c - p.y * s + offset.x, p.x * s + p.y * c + y0 + offset.y};
        }
    }
}

// --- ComboText -------------------------------------------------------------------------------

void ComboText::Play(int index) {
    // A reused object may still have its last banner switched on.
    for (ArchedText* t : text_ArchedText)
        if (t) t->gameObject()->SetActive(false);
    shown_ = -1;
    // An index outside the list or an empty slot returns the object at once and leaves shown() at
    // -1.
    if (index < 0 || index >= int(text_ArchedText.size()) || !text_ArchedText[size_t(index)]) {
        Restore();
        return;
    }
    shown_ = index;
    ArchedText* t = text_ArchedText[size_t(index)];
    t->gameObject()->SetActive(true);
    // Done after activation, when OnEnable has registered the bend.
    t->UpdateCurveMesh();
    if (t->textComponent) t->textComponent->SetAlpha(1);
    HoldAndFade(t->textComponent, gameObject(), 1.0f, [this] { Restore(); });
}

void ComboText::Restore() {
    BackToPool(gameObject());
}
