/*
 * Draws from random streams and checks that integer ranges leave out the upper bound, float ranges
 * stay within both bounds, and equal seeds repeat the same sequence.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"

using engine::RandomStream;

TEST(RandomTest, BoundsFollowTheEngineRules) {
    RandomStream r(42);
    bool sawMin = false, sawMaxMinusOne = false;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(30, 120);
        ASSERT_GE(v, 30);
        ASSERT_LT(v, 120) << "the upper bound of an integer range is excluded";
        sawMin |= v == 30;
        sawMaxMinusOne |= v == 119;
    }
    // With 90 possible values, 2000 uniform draws miss a given end about once in 5 billion tries,
    // and the fixed seed makes the outcome repeatable.
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its lower bound";
    for (int i = 0; i < 2000; ++i) {
        float f = r.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    // Same seed, same stream; the two streams differ.
    RandomStream a(9), b(9);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    engine::Random::SeedAll(3);
    EXPECT_NE(engine::Random::Logic().Next(), engine::Random::Looks().Next());
}
