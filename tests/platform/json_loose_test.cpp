/*
 * Checks the loose readers of JSON values, which turn a value of the wrong kind into empty text,
 * zero, false or an empty container where a strict reader would fail. Two tables run single values
 * through the text and number readers. The last test chains the readers over a document, as a
 * caller does when a field may be missing at some level, and checks the order of keys and sorted
 * strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json_loose.hpp"

using namespace platform;

namespace {

TEST(JsonLoose, TextOfEveryKind) {
    struct Case {
        json v;
        const char* want;
    };
    // Strings pass unchanged, so "07" keeps its zero. Numbers are written without an exponent or a
    // trailing ".0": 1e-7 becomes "0.0000001", and 3.0 reads the same as the integer 3. Negative
    // zero loses its sign.
    for (const auto& c : std::vector<Case>{
             {json(), ""},
             {json(true), "true"},
             {json(false), "false"},
             {json("07"), "07"},
             {json::parse("3"), "3"},
             {json::parse("-12"), "-12"},
             {json(3.0), "3"},
             {json(1500.0), "1500"},
             {json(0.5), "0.5"},
             {json(12.25), "12.25"},
             {json(0.1), "0.1"},
             {json(-0.0), "0"},
             {json(1e21), "1000000000000000000000"},
             {json(1e-7), "0.0000001"},
             {json(-2.5e-3), "-0.0025"},
             {json::parse("1.5e3"), "1500"},
             {json::parse("123456789012345678"), "123456789012345678"},
             {json::parse("[1,\"a\"]"), "[1,\"a\"]"},
             {json::parse("{\"k\":null}"), "{\"k\":null}"},
         })
        EXPECT_EQ(js(c.v), c.want) << c.v.dump();
}

TEST(JsonLoose, NumbersFlagsAndWholeNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        json v;
        double n;
        std::int64_t i;
    };
    // A string counts as a number only if the whole of it is one: "1e3" gives 1000, but "3abc" and
    // " 3" give 0. ji drops the fraction toward zero, so -2.7 gives -2, and it stops at the ends
    // of int64, so 1e30 gives the maximum.
    for (const auto& c : std::vector<Case>{
             {json(), 0, 0},
             {json(7), 7, 7},
             {json(-2.7), -2.7, -2},
             {json(2.9), 2.9, 2},
             {json("12.5"), 12.5, 12},
             {json("-0.75"), -0.75, 0},
             {json("+3"), 3, 3},
             {json("1e3"), 1000, 1000},
             {json("abc"), 0, 0},
             {json("3abc"), 0, 0},
             {json(" 3"), 0, 0},
             {json(""), 0, 0},
             {json("+-3"), 0, 0},
             {json("1e400"), inf, std::numeric_limits<std::int64_t>::max()},
             {json("-1e400"), -inf, std::numeric_limits<std::int64_t>::min()},
             {json(true), 0, 0},
             {json::array({1}), 0, 0},
             {json(1e30), 1e30, std::numeric_limits<std::int64_t>::max()},
             {json::parse("9007199254740993"), 9007199254740992.0, 9007199254740993},  // the id keeps its digits
         }) {
        EXPECT_EQ(jn(c.v), c.n) << c.v.dump();
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. jn therefore gives the
        // neighbour ending in 2, while ji must read the integer without passing through a double.
        EXPECT_EQ(ji(c.v), c.i) << c.v.dump();
    }
    // NaN is equal to nothing, itself included, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(jn(json("nan"))));
    EXPECT_EQ(ji(json("nan")), 0);

    EXPECT_TRUE(jb(json(true)));
    // Only a JSON true is true; the text "true" and the number 1 are not.
    for (const auto& v : {json(false), json("true"), json(1), json(), json::object()}) EXPECT_FALSE(jb(v)) << v.dump();
}

TEST(JsonLoose, ContainersAndLookups) {
    json doc = json::parse(R"({"name":"Ada","age":36,"tags":["x","y"],"owner":{"id":5},"ok":true})");
    for (const auto& v : {json(), json::array({1, 2}), json(3), json("s")}) {
        EXPECT_TRUE(jm(v).is_object());
        EXPECT_TRUE(jm(v).empty());
        EXPECT_EQ(js(jm(v), "any"), "");
        EXPECT_EQ(jn(jm(v), "any"), 0);
    }
    // Comparing addresses shows that a fitting value is handed back by reference, so the result is
    // good only as long as doc is.
    EXPECT_EQ(&jm(doc), &doc);
    EXPECT_EQ(&ja(doc["tags"]), &doc["tags"]);
    EXPECT_TRUE(ja(doc).is_array() && ja(doc).empty());
    EXPECT_EQ(js(doc, "name"), "Ada");
    EXPECT_EQ(ji(doc, "age"), 36);
    EXPECT_EQ(ja(doc, "tags").size(), 2u);
    EXPECT_EQ(ji(jm(doc, "owner"), "id"), 5);
    EXPECT_TRUE(jb(doc, "ok"));
    // A missing key reads as an empty object, so lookups can be chained without a check between
    // them.
    EXPECT_EQ(js(jm(doc, "missing"), "id"), "");
    EXPECT_EQ(js(doc["tags"], "k"), "") << "a key of a list reads as nothing";

    json keys = json::parse(R"({"b":1,"a":2,"B":3,"é":4,"":5})");
    // The order is that of the bytes: "B" comes before "a", and "é" comes last because its first
    // byte is above ASCII.
    EXPECT_EQ(jkeys(keys), (std::vector<std::string>{"", "B", "a", "b", "é"}));
    EXPECT_TRUE(jkeys(json(3)).empty());
    std::vector<std::string> s{"b", "ä", "a", "A", "ab"};
    sortStrings(s);
    EXPECT_EQ(s, (std::vector<std::string>{"A", "a", "ab", "b", "ä"}));
}

}  // namespace
