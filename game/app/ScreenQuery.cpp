/*
 * Works out which buttons and texts are drawn and where, and picks the button that a tap would
 * really hit. DrawnRect is the test shared by the button and label lists. The two Find functions
 * search a list made by VisibleButtons and confirm a match with TapReaches, which casts a ray at
 * the button's centre. They return pointers into the caller's vector, so that vector must stay
 * alive and unchanged while the result is used.
 */
#include "game/app/ScreenQuery.h"

#include <algorithm>

#include "engine/app/Loop.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/text/Markup.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/Widget.h"
#include "game/board/ItemManager.h"
#include "game/core/GameManager.h"

namespace crumbfall {

namespace {

// The widget's rectangle in window pixels, when it is drawn and at least partly on screen.
bool DrawnRect(const engine::Widget* w, engine::Rect& out) {
    // `out` is written only on success. Besides its own state, the widget needs a root whose
    // camera draws its layer; without one it has no place in the window.
    if (!w || !w->isActiveAndEnabled() || !w->visible() || w->finalAlpha() < 0.01f) return false;
    engine::UIRoot* root = engine::UIRoot::Find(w->gameObject());
    engine::Camera* cam = root ? root->ResolveCamera() : nullptr;
    if (!cam || !cam->DrawsLayer(w->gameObject()->layer())) return false;
    engine::Vec2 corners[4];
    w->WorldCorners(corners);
    // The limits start inside out, so the first corner sets all four. The result is the upright
    // box around the corners, even for a rotated widget.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const engine::Vec2& c : corners) {
        engine::Vec3 s = cam->WorldToScreenPoint({c.x, c.y, 0});
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    const engine::Vec2 screen = engine::Camera::ScreenSize();
    // A box that only touches a window edge does not count: one with x1 = 0 covers no pixel.
    if (x1 <= 0 || y1 <= 0 || x0 >= screen.x || y0 >= screen.y) return false;
    // A widget clipped away by its panel is not shown.
    if (const engine::UIPanel* panel = engine::UIPanel::Find(w->gameObject())) {
        // Corners 0 and 2 are taken as opposite ones, so their average is the middle. Only that
        // point is tested: a half-scrolled widget counts as shown as long as its middle is inside
        // the panel.
        const engine::Vec2 mid{(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
        if (!panel->isActiveAndEnabled() || !panel->IsVisibleAt(mid)) return false;
    }
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// Markup goes first, so that spaces that stood next to a tag are trimmed as well.
std::string Shown(const engine::UILabel* l) {
    return Trim(engine::StripMarkup(l->text()));
}

}  // namespace

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    size_t a = s.find_first_not_of(ws);
    // All whitespace, or nothing at all. Past this test the search from the end is sure to find a
    // character: in " ok\n" a is 1 and b is 2, which gives "ok".
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(ws);
    return s.substr(a, b - a + 1);
}

engine::Vec2 BoardScreenPoint(engine::Vec3 world) {
    // Prefers the match camera and falls back to the camera of the item layer. With neither, the
    // world coordinates come back unconverted.
    engine::Camera* cam = GameManager::Instance ? GameManager::Instance->m_matchCamera : nullptr;
    if (!cam && ItemManager::Instance)
        cam = engine::Camera::ForLayer(ItemManager::Instance->gameObject()->layer());
    if (!cam) return {world.x, world.y};
    const engine::Vec3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

std::vector<ScreenButton> VisibleButtons() {
    std::vector<ScreenButton> out;
    std::vector<engine::PointerHit> hits;
    const auto& roots = engine::UIRoot::All();
    // Later roots are drawn above earlier ones.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        engine::UIRoot* root = *it;
        // A root without a raycaster offers no touch targets, so its buttons are left out.
        // VisibleLabels has no such condition and lists that root's texts.
        if (!root->isActiveAndEnabled() || !root->raycaster()) continue;
        hits.clear();
        root->raycaster()->AllTargets(hits);
        for (const engine::PointerHit& h : hits) {
            auto* btn = h.object->GetComponent<engine::UIButton>();
            if (!btn || !btn->isActiveAndEnabled()) continue;
            // The rectangle comes from the button's target widget, or from a widget on the
            // button's own object when no target is set.
            engine::Widget* w = btn->target.Get();
            if (!w) w = h.object->GetComponent<engine::Widget>();
            ScreenButton b;
            if (!DrawnRect(w, b.rect)) continue;
            b.button = btn;
            b.name = h.object->name();
            b.enabled = btn->isEnabled();
            // Labels that are not drawn or are blank are dropped, so a button cannot be found by
            // text the player does not see.
            for (engine::UILabel* l : h.object->GetComponentsInChildren<engine::UILabel>(false)) {
                engine::Rect r;
                if (!DrawnRect(l, r)) continue;
                if (std::string t = Shown(l); !t.empty()) b.texts.push_back(std::move(t));
            }
            out.push_back(std::move(b));
        }
    }
    return out;
}

std::vector<ScreenLabel> VisibleLabels() {
    std::vector<ScreenLabel> out;
    const auto& roots = engine::UIRoot::All();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        engine::UIRoot* root = *it;
        if (!root->isActiveAndEnabled()) continue;
        for (engine::UILabel* l : root->gameObject()->GetComponentsInChildren<engine::UILabel>(false)) {
            ScreenLabel s;
            if (!DrawnRect(l, s.rect)) continue;
            s.text = Shown(l);
            if (!s.text.empty()) out.push_back(std::move(s));
        }
    }
    return out;
}

bool TapReaches(const ScreenButton& b) {
    engine::PointerHit hit;
    if (!engine::Input::Get().RaycastTop(b.centre(), hit) || !hit.object) return false;
    // The touch goes to the nearest handler from the hit object up.
    for (engine::GameObject* o = hit.object; o;
         o = o->transform()->parent() ? o->transform()->parent()->gameObject() : nullptr) {
        // The first active button on the way up decides, even if it is another one: a button
        // nested inside `b` takes the touch away from it.
        if (auto* btn = o->GetComponent<engine::UIButton>(); btn && btn->isActiveAndEnabled())
            return btn == b.button;
    }
    return false;
}

// Relies on the list being topmost first, so the first match is the topmost. TapReaches stands
// last in the test, so a ray is cast only for buttons that already match.
const ScreenButton* FindButtonByText(const std::vector<ScreenButton>& buttons, const std::string& text) {
    const std::string want = Trim(text);
    for (const ScreenButton& b : buttons)
        if (b.enabled && std::find(b.texts.begin(), b.texts.end(), want) != b.texts.end() && TapReaches(b))
            return &b;
    return nullptr;
}

// Unlike the text search, this compares the name as given, without trimming.
const ScreenButton* FindButtonByName(const std::vector<ScreenButton>& buttons, const std::string& name) {
    for (const ScreenButton& b : buttons)
        if (b.enabled && b.name == name && TapReaches(b)) return &b;
    return nullptr;
}

}  // namespace crumbfall
