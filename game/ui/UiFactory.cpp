/*
 * Builds UI objects in layers: Node makes and places the object, Sprite and Label add a widget to
 * it, and TextLabel, Button and TextButton put localisation or click handling on top of those.
 * Name, position, size and depth come from the caller and the layer from the parent; the returned
 * pointer lets the caller adjust the result further. The remaining helpers find labels, fetch and
 * fill in texts, and register the stretch borders of the sliced sprites.
 */
#include "game/ui/UiFactory.h"

#include "game/core/FontManager.h"
#include "game/core/TableDataManager.h"
#include "game/core/TextLocalization.h"

namespace ui {

using namespace engine;

GameObject* Node(const std::string& name, Transform* parent, Vec2 pos) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition({pos.x, pos.y, 0});
    // A child joins its parent's layer; a node with a null parent keeps the layer it was created
    // with.
    if (parent) go->SetLayer(parent->gameObject()->layer());
    return go;
}

UISprite* Sprite(const std::string& name, Transform* parent, const std::string& sprite, Vec2 pos, Vec2 size,
                 int depth, UISpriteType type) {
    auto* s = Node(name, parent, pos)->AddComponent<UISprite>(sprite, type);
    s->SetSize(size);
    s->SetDepth(depth);
    return s;
}

UILabel* Label(const std::string& name, Transform* parent, Vec2 pos, Vec2 size, int fontSize, int depth,
               Color color) {
    GameObject* go = Node(name, parent, pos);
    auto* l = go->AddComponent<UILabel>();
    l->SetFontSize(fontSize);
    l->SetSize(size);
    l->SetDepth(depth);
    l->SetColor(color);
    l->SetOverflow(TextOverflow::ShrinkContent);
    l->SetAlignment(TextAlignment::Center);
    l->SetVerticalAlignment(TextVerticalAlignment::Middle);
    go->AddComponent<FontManager>()->FontSetting();
    return l;
}

UILabel* TextLabel(const std::string& name, Transform* parent, int textId, Vec2 pos, Vec2 size, int fontSize,
                   int depth, Color color) {
    UILabel* l = Label(name, parent, pos, size, fontSize, depth, color);
    auto* loc = l->gameObject()->AddComponent<TextLocalization>();
    loc->TextIndex = textId;
    loc->Change();  // it read its text when it was added, before it had the id
    return l;
}

UIButton* Button(const std::string& name, Transform* parent, const std::string& sprite, Vec2 pos, Vec2 size,
                 int depth, std::function<void()> onClick, UISpriteType type) {
    UISprite* bg = Sprite(name, parent, sprite, pos, size, depth, type);
    bg->SetAutoResizeCollider(true);  // hit from the first frame, before the button starts
    auto* b = bg->gameObject()->AddComponent<UIButton>();
    b->hoverColor = Color(1.0f, 0.95f, 0.88f, 1);
    b->pressedColor = Color(0.88f, 0.82f, 0.78f, 1);
    // An empty onClick registers nothing, so a caller may pass none and add handlers to the
    // returned button later.
    if (onClick) b->AddOnClick(std::move(onClick));
    return b;
}

UIButton* TextButton(const std::string& name, Transform* parent, int textId, Vec2 pos, Vec2 size, int depth,
                     std::function<void()> onClick, const std::string& sprite) {
    UIButton* b = Button(name, parent, sprite, pos, size, depth, std::move(onClick));
    // Only the default sprite is given its pressed image here; buttons with another sprite still
    // get the pressedColor tint set in Button.
    if (sprite == "ui_button") b->pressedSprite = "ui_button_pressed";
    // The caption sits inside the face and one depth above it: a 200 by 80 button gets a 172 by 58
    // caption box, offset by 4 in y.
    TextLabel("caption", b->transform(), textId, {0, 4}, {size.x - 28, size.y - 22}, 34, depth + 1, kCaption)
        ->SetEffect(TextEffect::Shadow);
    return b;
}

UILabel* FindLabel(GameObject* root, const std::string& path) {
    if (!root) return nullptr;
    Transform* t = root->transform()->Find(path);
    // A missing child and a child without a UILabel both give nullptr, so callers have one case to
    // check.
    return t ? t->gameObject()->GetComponent<UILabel>() : nullptr;
}

std::string Text(int textId) {
    if (textId < 0) return {};
    return TableDataManager::Instance()->GetLocalizeText(textId);
}

std::string Format(std::string format, const std::string& a0, const std::string& a1) {
    auto put = [&format](const std::string& key, const std::string& value) {
        // The search resumes after the inserted value, so a value that itself contains the key is
        // not replaced again and the loop ends. "{0}/{1}" with "3" and "10" becomes "3/10"; with
        // a1 left empty, "{1}" is simply removed.
        for (size_t at = format.find(key); at != std::string::npos; at = format.find(key, at + value.size()))
            format.replace(at, key.size(), value);
    };
    put("{0}", a0);
    put("{1}", a1);
    return format;
}

void RegisterBorders() {
    // The flag lives as long as the process, so calls after the first return at once, even from
    // another screen.
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* s : {"ui_button", "ui_button_pressed", "ui_button_disabled", "ui_button_green", "ui_button_grey"})
        UISprite::RegisterBorder(s, UIBorder::All(24));
    UISprite::RegisterBorder("ui_panel", UIBorder::All(32));
    UISprite::RegisterBorder("ui_row", UIBorder::All(20));
    UISprite::RegisterBorder("ui_progress_bar_bg", UIBorder::All(12));
    UISprite::RegisterBorder("ui_progress_bar_fill", UIBorder::All(12));
    UISprite::RegisterBorder("ui_ribbon", UIBorder{40, 0, 40, 0});
    UISprite::RegisterBorder("ui_pill", UIBorder::All(22));
    UISprite::RegisterBorder("ui_text_box", UIBorder::All(20));
    UISprite::RegisterBorder("ui_text_box_dark", UIBorder::All(20));
}

}  // namespace ui
