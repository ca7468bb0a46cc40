/*
 * Ties the text side of a label to its widget side: size and colour pass between the two bases,
 * glyph quads are copied into the geometry to draw, and points are turned into local space to look
 * up links.
 */
#include "engine/ui/UILabel.h"

#include "engine/render/Camera.h"
#include "engine/text/UrlOpener.h"
#include "engine/ui/UIRoot.h"

namespace engine {

UILabel::UILabel() {
    SetTextColor(color());
    linkHandler = [](const std::string& url) { OpenUrl(url); };
}

UILabel::~UILabel() = default;

void UILabel::SetColor(Color c) {
    Widget::SetColor(c);
    SetTextColor(c);
}

void UILabel::SetSize(Vec2 s) {
    Widget::SetSize(s);
}

void UILabel::OnSizeChanged() {
    // Skips the size that OnTextBoxResized itself sets, so a box fitted to its text does not ask
    // for a new layout.
    if (!resizing_) MarkLayoutDirty();
}

void UILabel::OnTextBoxResized(Vec2 size) {
    resizing_ = true;
    Widget::SetSize(size);
    resizing_ = false;
}

std::string UILabel::LinkAt(Vec3 world) {
    const Vec3 local = transform()->InverseTransformPoint(world);
    return LinkAtLocal({local.x, local.y});
}

std::string UILabel::LinkAtScreen(Vec2 screen) {
    UIRoot* r = root();
    Camera* cam = r ? r->ResolveCamera() : Camera::ForLayer(gameObject()->layer());
    if (!cam) return {};
    return LinkAt(cam->ScreenToWorldPoint({screen.x, screen.y, 0}));
}

bool UILabel::Click(Vec3 world) {
    const std::string link = LinkAt(world);
    if (link.empty()) return false;
    if (linkHandler) linkHandler(link);
    return true;
}

void UILabel::OnFill(UIGeometry& geo, const UIFillContext& ctx) {
    SetTextColor(color());
    scratch_.clear();
    // The alpha from above the label is not applied here; UIPanel::Emit multiplies it in.
    CollectDrawQuads(ctx.pixelsPerUnit, Color::White(), scratch_);
    for (const TextDrawQuad& q : scratch_) {
        UIVertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = UIVertex{q.pos[i], q.uv[i], q.color[i]};
        geo.AddQuad(q.page, v);
    }
}

}  // namespace engine
