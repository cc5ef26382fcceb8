/*
 * Pins how desk::commas prints a double: fraction dropped, digits grouped in threes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desk/console/commas.hpp"

namespace {

TEST(CommasTest, WholePartWithThousands) {
    struct Case {
        double n;
        std::string want;
    };
    // -999 catches a sign counted as a digit, which would give "-,999"; 12.9 catches rounding,
    // which would give "13".
    for (const auto& c : std::vector<Case>{
             {1234, "1,234"},
             {-1234, "-1,234"},
             {999, "999"},
             {-999, "-999"},
             {-1000, "-1,000"},
             {12.9, "12"},
             {1234567, "1,234,567"},
             {0, "0"},
         })
        EXPECT_EQ(desk::commas(c.n), c.want) << c.n;
}

}  // namespace
