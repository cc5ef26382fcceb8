/*
 * Checks the reading of JSON that comes from outside: bad text is mended, nesting beyond a limit
 * is refused, a list can be taken element by element, and whole numbers too big for their type are
 * either cut or refused. The record counts has saturated and plain fields side by side, so one
 * table shows both number rules. The last test covers the saturating arithmetic helpers by
 * themselves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/jsonrec.hpp"
#include "platform/sat.hpp"

using namespace platform;

namespace {

// The number of levels is the exact depth: nested(2) gives "[[1]]".
std::string nested(int levels, const std::string& inner = "1") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

}  // namespace

// Outside text is decoded leniently: each byte that is not part of valid
// UTF-8 and each lone surrogate escape becomes U+FFFD, the rest is kept.
TEST(LenientJSON, BadTextBecomesReplacementCharacters) {
    const std::string R = "\uFFFD";
    struct Case {
        const char* name;
        std::string in;  // the string's body between the quotes
        std::string want;
    };
    // The number of marks follows the bytes and not the sequences: e2 82 cut short gives two and
    // f4 90 80 80 gives four, while a lone surrogate escape gives one for its six characters. In
    // the last row the first backslash escapes the second, so the uD800 behind them is plain text;
    // a scan for a backslash and a u would spoil it.
    const std::vector<Case> cases = {
        {"plain", "abc", "abc"},
        {"valid two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\u00e9\u20ac\U0001F600"},
        {"an encoded U+FFFD is kept", "\xef\xbf\xbd", R},
        {"Latin-1 byte", "caf\xe9!", "caf" + R + "!"},
        {"lone continuation byte", "a\x80z", "a" + R + "z"},
        {"overlong slash", "\xc0\xaf", R + R},
        {"overlong three bytes", "\xe0\x80\xaf", R + R + R},
        {"truncated at the end", "ab\xe2\x82", "ab" + R + R},
        {"truncated before ASCII", "\xe2\x82z", R + R + "z"},
        {"surrogate encoded in UTF-8", "\xed\xa0\x80", R + R + R},
        {"past U+10FFFF", "\xf4\x90\x80\x80", R + R + R + R},
        {"high surrogate escape alone", "a\\uD800b", "a" + R + "b"},
        {"high surrogate escape at the end", "\\uDBFF", R},
        {"low surrogate escape alone", "\\udc00", R},
        {"reversed pair", "\\uDC00\\uD800", R + R},
        {"high then a letter escape", "\\uD800\\u0041", R + "A"},
        {"a real pair is kept", "\\uD83D\\uDE00", "\U0001F600"},
        {"escaped backslash before u", "\\\\uD800", "\\uD800"},
    };
    for (const auto& c : cases) {
        // The text is pasted in as it is, so a double backslash in the table reaches the parser as
        // the single one of a JSON escape.
        auto j = parseJSON("{\"s\":\"" + c.in + "\"}");
        ASSERT_TRUE(j) << c.name << ": " << j.error().text();
        EXPECT_EQ((*j)["s"].get<std::string>(), c.want) << c.name;
    }
    // A bad byte in a key is mended the same way.
    auto k = parseJSON("{\"n\xe9\":1}");
    ASSERT_TRUE(k);
    EXPECT_TRUE(k->contains("n" + R));
    // Mending is not a licence for bad syntax.
    EXPECT_FALSE(parseJSON("{\"s\":\"\\uZZZZ\"}"));
    // Outside a string a bad byte is not text, so it stays a syntax error, as do escape digits
    // that are not hex.
    EXPECT_FALSE(parseJSON("{\"s\":\xe9}"));
}

TEST(LenientJSON, GoodTextIsNotCopied) {
    std::string buf;
    // Holds a real surrogate pair and a plain escape, which a scan for lone surrogates has to look
    // at and leave alone.
    const std::string good = R"({"a":["\uD83D\uDE00","\u00e9"]})";
    auto v = mendJSON(good, buf);
    ASSERT_TRUE(v);
    // The view points into good itself, so good must outlive it. The empty buf shows that no
    // mended copy was built.
    EXPECT_EQ(v->data(), good.data());
    EXPECT_TRUE(buf.empty());
}

TEST(JSONDepth, DeepDocumentsAreRefusedBeforeParsing) {
    struct Case {
        std::string text;
        bool ok;
    };
    // The limit itself is allowed and one level more is not. The row of 150000 opening braces is
    // not even valid JSON, yet its error must be the one for depth, which shows that depth is
    // checked before syntax.
    const std::vector<Case> cases = {
        {nested(MaxJSONDepth), true},
        {nested(MaxJSONDepth + 1), false},
        {nested(150000), false},
        {std::string(150000, '{'), false},
        // Brackets inside strings are text, not nesting.
        {"[\"" + std::string(100000, '[') + "\"]", true},
        {"[\"\\\"" + std::string(100000, '{') + "\"]", true},
        // Depth counts what is open, not how many were opened.
        {"[" + std::string(20000, ' ') + [] {
             // Opens two thousand arrays in all, with at most three open at a time counting the
             // outer one.
             std::string s;
             for (int i = 0; i < 1000; ++i) s += "[[]],";
             return s;
         }() + "1]",
         true},
    };
    for (const auto& c : cases) {
        auto j = parseJSON(c.text);
        // Shows only the start of the text, as some rows are over 100000 characters long.
        EXPECT_EQ(bool(j), c.ok) << c.text.substr(0, 40);
        if (!c.ok && !j) {
            EXPECT_TRUE(j.error().is(ErrJSONTooDeep));
        }
    }
    // Handing out elements one by one is no way round the limit: the depth inside the list counts
    // too.
    auto each = parseJSONEach(R"({"list":)" + nested(150000) + "}", "list", [](json&) -> Status { return {}; });
    ASSERT_FALSE(each);
    EXPECT_TRUE(each.error().is(ErrJSONTooDeep));
}

namespace {
// The table fills this by position, so the order of the members matters: {0, top} sets wide, and
// {0, 0, top} sets id.
struct counts {
    int narrow = 0;
    std::int64_t wide = 0;
    std::int64_t id = 0;
    std::vector<int> list;
    int strict = 0;
};
}  // namespace

// saturated cuts a number beyond the member's type to the nearer end, while field refuses it.
// narrow and strict are both int, yet 3000000000 gives INT_MAX in the one and 2147483648 is an
// error in the other.
QV_JSON_FIELDS(counts, saturated("narrow", &counts::narrow), saturated("wide", &counts::wide),
               field("id", &counts::id), saturated("list", &counts::list), field("strict", &counts::strict))

TEST(JsonRecords, WholeNumbersAtTheEdges) {
    struct Case {
        const char* text;
        bool ok;
        counts want;
    };
    const std::int64_t top = INT64_MAX, bottom = INT64_MIN;
    // Saturating concerns range alone, so 1.5 is refused even in narrow. For id,
    // -9.223372036854775808e18 is exactly -2^63 and fits, but 9.223372036854775807e18 becomes 2^63
    // as a double, one more than INT64_MAX, and is refused although its digits are those of the
    // maximum.
    const std::vector<Case> cases = {
        {R"({"narrow":3000000000})", true, {INT_MAX}},
        {R"({"narrow":-3000000000})", true, {INT_MIN}},
        {R"({"narrow":3e9})", true, {INT_MAX}},
        {R"({"narrow":2147483647})", true, {INT_MAX}},
        {R"({"narrow":1.5})", false, {}},
        {R"({"wide":18446744073709551615})", true, {0, top}},
        {R"({"wide":1e300})", true, {0, top}},
        {R"({"wide":-1e300})", true, {0, bottom}},
        {R"({"list":[1,5000000000,-5000000000]})", true, {0, 0, 0, {1, INT_MAX, INT_MIN}}},
        // Ids are never cut: a wrong id would name another thing.
        {R"({"id":9223372036854775807})", true, {0, 0, top}},
        {R"({"id":-9.223372036854775808e18})", true, {0, 0, bottom}},
        {R"({"id":9.223372036854775807e18})", false, {}},
        {R"({"id":9223372036854775808})", false, {}},
        {R"({"id":1e19})", false, {}},
        {R"({"strict":2147483648})", false, {}},
    };
    for (const auto& c : cases) {
        auto r = decodeText<counts>(c.text);
        ASSERT_EQ(bool(r), c.ok) << c.text;
        // A refused row has no record to compare.
        if (!r) continue;
        EXPECT_EQ(r->narrow, c.want.narrow) << c.text;
        EXPECT_EQ(r->wide, c.want.wide) << c.text;
        EXPECT_EQ(r->id, c.want.id) << c.text;
        EXPECT_EQ(r->list, c.want.list) << c.text;
    }
}

TEST(ParseJSONEach, ElementsArriveOneByOneAndTheRestIsKept) {
    std::vector<std::string> seen;
    auto take = [&](json& e) -> Status {
        // Keeps the element as text, so nothing refers to e once the call is over.
        seen.push_back(e.dump());
        return {};
    };
    // "Items" matches "items" without regard to case. "items2" is another key, and the list inside
    // "o" lies one level down, so both stay in the rest.
    auto r = parseJSONEach(R"({"t":1,"Items":[{"a":[1,{"b":2}]},3,null,[4]],"items2":[5],"o":{"items":[6]}})", "items",
                           take);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"a":[1,{"b":2}]})", "3", "null", "[4]"}));
    // The list that was handed out stays behind as an empty array under its own spelling of the
    // key.
    EXPECT_EQ(*r, json::parse(R"({"t":1,"Items":[],"items2":[5],"o":{"items":[6]}})"));

    // Not an array: left in the rest for the record to refuse.
    seen.clear();
    r = parseJSONEach(R"({"items":{"a":1}})", "items", take);
    ASSERT_TRUE(r);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ((*r)["items"], json::parse(R"({"a":1})"));

    // An error from each ends the parse; so does bad syntax after elements.
    int calls = 0;
    auto stop = parseJSONEach(R"({"items":[1,2,3]})", "items", [&](json&) -> Status {
        ++calls;
        return fail("no more");
    });
    ASSERT_FALSE(stop);
    EXPECT_EQ(stop.error().text(), "no more");
    // The failure at the first element keeps the second and third from being delivered.
    EXPECT_EQ(calls, 1);
    // take may already have been given elements when the parse fails, so a caller must be ready to
    // throw them away.
    EXPECT_FALSE(parseJSONEach(R"({"items":[1,2],)", "items", take));
    EXPECT_FALSE(parseJSONEach(R"({"items":[1]} x)", "items", take));
    // Bad bytes are mended here too.
    seen.clear();
    ASSERT_TRUE(parseJSONEach("{\"items\":[\"\xe9\"]}", "items", take));
    EXPECT_EQ(seen, (std::vector<std::string>{"\"\uFFFD\""}));
}

TEST(Saturating, Table) {
    EXPECT_EQ(satAdd<std::int64_t>(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(satAdd<std::int64_t>(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(satSub<std::int64_t>(INT64_MAX, -1), INT64_MAX);
    EXPECT_EQ(satSub<std::int64_t>(INT64_MIN, 1), INT64_MIN);
    EXPECT_EQ(satSub<std::int64_t>(5, 7), -2);
    // The sign of the true product picks the end: a positive times a negative stops at the
    // minimum, and two negatives below stop at the maximum.
    EXPECT_EQ(satMul<std::int64_t>(INT64_MAX, -2), INT64_MIN);
    EXPECT_EQ(satMul<std::int64_t>(-3, -INT64_MAX), INT64_MAX);
    // 46341 squared is 2147488281, just above the INT_MAX of 2147483647.
    EXPECT_EQ(satMul<int>(46341, 46341), INT_MAX);
    EXPECT_EQ(floorTo<int>(3e9), INT_MAX);
    EXPECT_EQ(floorTo<int>(-3e9), INT_MIN);
    // Rounds down and not toward zero, so -0.5 gives -1.
    EXPECT_EQ(floorTo<int>(-0.5), -1);
    // NaN lies on neither side of the range, so it needs a result of its own.
    EXPECT_EQ(floorTo<int>(0.0 / 0.0), 0);
    // As a double this literal is 2^63, one past the maximum. A plain cast would be undefined, and
    // a test for greater than the maximum, itself rounded to 2^63 as a double, would let it
    // through.
    EXPECT_EQ(floorTo<std::int64_t>(9.223372036854775807e18), INT64_MAX);
}
