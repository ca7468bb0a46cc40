// The explosion of a cake that has taken its eighth hit: a flash on the four quarters, a big
// burst in the middle, then rings of hits from the cake out to the field's edge, 0.15 s apart.
// It holds the matching step (SpecialEffect) for the whole 1.85 s.
#pragma once

#include <functional>

class Board;

namespace CakeAbility {

// `anchor` is the cake's top-left cell; `complete` runs when the blast begins (it takes the cake
// off). The routine runs on the match controller.
void Ability_CakePanel(Board* anchor, std::function<void()> complete);

// Seconds from the start to the first ring, and between rings.
inline constexpr float kFlash = 0.5f;
inline constexpr float kBurst = 0.3f;
inline constexpr float kRingDelay = 0.15f;
inline constexpr int kRings = 7;

}  // namespace CakeAbility
