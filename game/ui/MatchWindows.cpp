/*
 * Maps click, keypad Enter and right button to an answer; confirming is checked first.
 */
#include "game/ui/MatchWindows.h"

#include "engine/input/Input.h"

int StandInWindowInput() {
    engine::Input& in = engine::Input::Get();
    if (in.GetButtonDown() || in.keypadEnterPressed()) return 1;
    if (in.GetButtonDown(engine::PointerButton::Right)) return -1;
    return 0;
}
