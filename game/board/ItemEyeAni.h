// Blinking eyes that piece templates may carry: two renderers (open and closed eyes) shown in
// turn at random intervals while the component is active.
#pragma once

#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"

namespace engine {
class SpriteRenderer;
}

class ItemEyeAni : public engine::Component {
public:
    float m_openMinTime = 1;
    float m_openMaxTime = 3;
    float m_closeMinTime = 3;
    float m_closeMaxTime = 5;
    engine::SpriteRenderer* m_open = nullptr;
    engine::SpriteRenderer* m_close = nullptr;
    std::vector<std::string> m_openSprite;
    std::vector<std::string> m_closeSprite;

    void OnEnable() override;
    void SetColor(int idx);
    bool isOpen() const;

private:
    engine::Routine Co_Blink();
    void Show(bool open);
};
