// The small texts of play: a text shown for a second and faded (AniText), the combo banner
// with its six bent texts (ComboText) and the bending itself (ArchedText), which puts each
// glyph of a label on a curve and tilts it along it.
#pragma once

#include <vector>

#include "engine/object/GameObject.h"
#include "engine/render/AnimationCurve.h"
#include "engine/text/TextLabel.h"
#include "engine/tween/Tween.h"

namespace engine {
class UILabel;
}

class AniText : public engine::Component {
public:
    engine::UILabel* Text = nullptr;
    // Scale 1 and full alpha, one second shown, faded over 0.3 s, then back to the pool.
    void Play();
    void Restore();
};

class ArchedText : public engine::Component {
public:
    engine::UILabel* textComponent = nullptr;
    engine::AnimationCurve vertexCurve;  // height profile over the text's width, 0..1
    float curveScale = 100;

    ArchedText();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Bends the label's glyphs now.
    void UpdateCurveMesh();
    // Bends a set of flat glyph quads (the mesh modifier; also for tests).
    void Bend(std::vector<engine::GlyphQuad>& quads) const;

private:
    int modifier_ = -1;
};

class ComboText : public engine::Component {
public:
    std::vector<ArchedText*> text_ArchedText;  // six banners, index 0 to 5
    // Shows banner `index` for a second, fades it over 0.3 s, then back to the pool.
    void Play(int index);
    void Restore();
    int shown() const { return shown_; }

private:
    int shown_ = -1;
};
