// Small builders for the screens and window templates: nodes, sprites, localised labels and
// buttons made of the UI kit's widgets. Every label carries a FontManager, so it takes the
// current language's face, and a label made from a text id also carries a TextLocalization,
// so it follows a change of language.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"

namespace ui {

// The colours of the game's texts.
inline const engine::Color kInk = engine::Color::FromHex(0x6B2F12);       // brown on cream
inline const engine::Color kCaption = engine::Color::FromHex(0xFFFFFF);   // white on buttons
inline const engine::Color kTitle = engine::Color::FromHex(0xFFF4D6);     // on the title ribbon

engine::GameObject* Node(const std::string& name, engine::Transform* parent, engine::Vec2 pos = {0, 0});
engine::UISprite* Sprite(const std::string& name, engine::Transform* parent, const std::string& sprite,
                         engine::Vec2 pos, engine::Vec2 size, int depth,
                         engine::UISpriteType type = engine::UISpriteType::Simple);
// A label with dynamic text (set it with SetText).
engine::UILabel* Label(const std::string& name, engine::Transform* parent, engine::Vec2 pos, engine::Vec2 size,
                       int fontSize, int depth, engine::Color color = kInk);
// A label that shows localisation text `textId` and follows language changes.
engine::UILabel* TextLabel(const std::string& name, engine::Transform* parent, int textId, engine::Vec2 pos,
                           engine::Vec2 size, int fontSize, int depth, engine::Color color = kInk);
// A clickable sprite; `onClick` runs on a click. The button object is named `name`.
engine::UIButton* Button(const std::string& name, engine::Transform* parent, const std::string& sprite,
                         engine::Vec2 pos, engine::Vec2 size, int depth, std::function<void()> onClick,
                         engine::UISpriteType type = engine::UISpriteType::Sliced);
// A candy button with a localised caption.
engine::UIButton* TextButton(const std::string& name, engine::Transform* parent, int textId, engine::Vec2 pos,
                             engine::Vec2 size, int depth, std::function<void()> onClick,
                             const std::string& sprite = "ui_button");

// The label under a child of `root` found by path ("frame/title"); nullptr when missing.
engine::UILabel* FindLabel(engine::GameObject* root, const std::string& path);

// The localisation text of an id in the current language ("" for a negative id).
std::string Text(int textId);
// Replaces "{0}" (and "{1}") in a format text.
std::string Format(std::string format, const std::string& a0, const std::string& a1 = {});

// Registers the nine-slice borders of the UI sprites (once per run).
void RegisterBorders();

}  // namespace ui
