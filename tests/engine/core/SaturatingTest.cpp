/*
 * Runs saturating addition and multiplication over a table of int pairs, then one int64_t sum,
 * expecting any result outside the type's range to stay at the nearer bound.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/core/Math.h"

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

TEST(Saturating, SumsAndProductsStopAtTheBoundsInsteadOfWrapping) {
    struct Case {
        // Expected results, not inputs: kMin * -1 is one more than kMax, so product is kMax, while
        // the sum kMin - 1 stays at kMin.
        int a, b, sum, product;
    };
    // clang-format off
    const Case cases[] = {
        {2, 3, 5, 6},
        {-7, 3, -4, -21},
        {kMax, 1, kMax, kMax},
        {kMax - 5, 100, kMax, kMax},
        {kMin, -1, kMin, kMax},
        {kMin, 1, kMin + 1, kMin},
        {65535 * 40, 65535, 65535 * 41, kMax},
        {-50000, 50000, 0, kMin},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(engine::SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(engine::SaturatingMul(c.a, c.b), c.product) << c.a << " * " << c.b;
    }
    EXPECT_EQ(engine::SaturatingAdd<int64_t>(std::numeric_limits<int64_t>::max(), 1), std::numeric_limits<int64_t>::max());
}

}  // namespace
