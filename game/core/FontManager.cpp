#include "game/core/FontManager.h"

#include "engine/text/TextLabel.h"
#include "game/core/TableDataManager.h"
#include "game/core/Util.h"

void FontManager::FontSetting() {
    auto* label = GetComponent<engine::TextLabel>();
    if (!label) return;
    TableDataManager* tables = TableDataManager::Instance();
    const bool korean = tables && tables->CurrentLanguage() == TableDataManager::Language::KO;
    const std::string name = korean ? FontName_Ko_Regular : FontName_FredokaOne_Regular;
    const std::string resource = korean ? Ko_Regular : FredokaOne_Regular;
    if (label->fontFamilyName() == name) return;
    if (auto it = Fonts.find(name); it != Fonts.end() && it->second) {
        label->SetFont(it->second);
        return;
    }
    const engine::Font* font = engine::FontLibrary::Get().LoadResource(resource);
    if (!font) {
        // Without the font the label keeps the one it has.
        Util::Debug::LogError("font resource missing: " + resource);
        return;
    }
    Fonts[name] = font;
    if (!font->HasCharacterInfo(U'A', label->fontSize())) font->RequestCharacters("A", label->fontSize());
    label->SetFont(font);
}

void FontManager::OnEnable() {
    StartRoutine(Co_FontSetting());
}

engine::Routine FontManager::Co_FontSetting() {
    // One frame later, so that the font follows a text set in the same frame.
    co_await engine::WaitForNextFrame();
    FontSetting();
}
