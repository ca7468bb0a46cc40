/*
 * Makes a piece's eyes blink by showing either the open or the closed sprite, for a random time
 * each, from the moment the component is enabled.
 */
#include "game/board/ItemEyeAni.h"

#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"

void ItemEyeAni::OnEnable() {
    StartRoutine(Co_Blink());
}

bool ItemEyeAni::isOpen() const {
    return m_open && m_open->gameObject()->activeSelf();
}

void ItemEyeAni::Show(bool open) {
    if (m_open) m_open->gameObject()->SetActive(open);
    if (m_close) m_close->gameObject()->SetActive(!open);
}

engine::Routine ItemEyeAni::Co_Blink() {
    for (;;) {
        // The state is read afresh each round, but a wait already running is not restarted when
        // SetColor changes the eyes.
        if (isOpen()) {
            co_await engine::WaitForSeconds(engine::Random::Looks().Range(m_closeMinTime, m_closeMaxTime));
            Show(false);
        } else {
            co_await engine::WaitForSeconds(engine::Random::Looks().Range(m_openMinTime, m_openMaxTime));
            Show(true);
        }
    }
}

void ItemEyeAni::SetColor(int idx) {
    auto pick = [idx](const std::vector<std::string>& list) -> std::string {
        if (list.empty()) return {};
        // An index outside the list falls back to the first sprite; an empty list gives an empty
        // name.
        return (idx >= 0 && idx < int(list.size())) ? list[size_t(idx)] : list.front();
    };
    if (m_open) m_open->SetSprite(pick(m_openSprite));
    if (m_close) m_close->SetSprite(pick(m_closeSprite));
    Show(engine::Random::Looks().Range(0, 2) == 1);
}
