// Parameterised cases carry names that say what they test: ctest lists them by name, and a
// case numbered /0, /1 … (no name generator) reads as nothing in a failure report.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

TEST(TestNamesTest, EveryParameterisedCaseHasAReadableName) {
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    int parameterised = 0;
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!info.value_param() && !info.type_param()) continue;
            ++parameterised;
            // Value cases end in their generated name; typed suites end in their type's name.
            const std::string name = info.value_param() ? info.name() : suite.name();
            const std::string last = name.substr(name.rfind('/') + 1);
            bool digits = !last.empty();
            for (char c : last) digits = digits && std::isdigit(static_cast<unsigned char>(c));
            EXPECT_FALSE(digits) << suite.name() << "." << info.name() << " is numbered, not named";
        }
    }
    EXPECT_GT(parameterised, 0) << "no parameterised case was seen";
}

}  // namespace
