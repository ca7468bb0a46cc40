// Gives the label on its object the font of the current display language: "ONE Mobile POP"
// for Korean, "Fredoka One" for every other language. Fonts are loaded once per run and shared
// through `Fonts`.
#pragma once

#include <map>
#include <string>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/text/Font.h"

class FontManager : public engine::Component {
public:
    static constexpr const char* FontName_Ko_Regular = "ONE Mobile POP";
    static constexpr const char* Ko_Regular = "New_Font/ONE Mobile POP";
    static constexpr const char* FontName_FredokaOne_Regular = "Fredoka One";
    static constexpr const char* FredokaOne_Regular = "New_Font/FredokaOne-Regular";

    // Loaded fonts by family name, shared by every instance for the whole run.
    static inline std::map<std::string, const engine::Font*> Fonts;

    // Gives the label on this object the font of the current language (nothing without a label).
    void FontSetting();

    void OnEnable() override;

private:
    engine::Routine Co_FontSetting();
};
