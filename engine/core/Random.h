// The engine's two random streams. Integer ranges exclude the upper bound; float ranges
// include both bounds.
//   Random::Logic  every rule of the game (colours, spawns, shuffles, targets)
//   Random::Looks  what only shows (shake offsets, lightning kinks, blink waits)
// Both are seeded together, so a seeded headless run and a seeded window run play alike.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class RandomStream {
public:
    explicit RandomStream(uint64_t seed = 1) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // [minInclusive, maxExclusive); returns min when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }
    // [min, max], both bounds included.
    float Range(float min, float max) {
        if (max <= min) return min;
        // Draw on a 2^24 grid so that max itself can come up.
        uint32_t k = std::uniform_int_distribution<uint32_t>(0, 1u << 24)(gen_);
        return min + (max - min) * (float(k) / float(1u << 24));
    }
    float Value() { return Range(0.0f, 1.0f); }
    uint64_t Next() { return gen_(); }

private:
    std::mt19937_64 gen_;
};

class Random {
public:
    static RandomStream& Logic() { return logic_; }
    static RandomStream& Looks() { return looks_; }
    static void SeedAll(uint64_t seed) {
        logic_.Seed(seed);
        looks_.Seed(seed ^ 0x9E3779B97F4A7C15ull);
    }

private:
    static inline RandomStream logic_{1};
    static inline RandomStream looks_{2};
};

}  // namespace engine
