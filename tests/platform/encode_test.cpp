/*
 * Runs the percent, hex and base64 codecs over tables of literal inputs and results. The percent
 * table is used in both directions, so a row pins the encoder's exact text and also shows that the
 * decoder undoes it. Input that only a decoder can meet, such as a broken escape or malformed
 * base64, has tables of its own.
 */
#include <gtest/gtest.h>

#include "platform/encode.hpp"

using platform::UrlPart;

TEST(Encode, PercentEncodingOfPathSegmentsAndQueryValues) {
    struct {
        const char* in;
        UrlPart part;
        const char* want;
    } cases[] = {
        {"a b/c", UrlPart::PathSegment, "a%20b%2Fc"},
        {"x$&+:=@~-._Z9", UrlPart::PathSegment, "x$&+:=@~-._Z9"},
        {"?#;,%", UrlPart::PathSegment, "%3F%23%3B%2C%25"},
        {"é", UrlPart::PathSegment, "%C3%A9"},
        // A segment of dots alone would be a step in the path.
        {".", UrlPart::PathSegment, "%2E"},
        {"..", UrlPart::PathSegment, "%2E%2E"},
        {"...", UrlPart::PathSegment, "..."},
        {"a..b", UrlPart::PathSegment, "a..b"},
        {"..", UrlPart::QueryValue, ".."},
        {"a b&c", UrlPart::QueryValue, "a+b%26c"},
        {"x=y+z/~-._", UrlPart::QueryValue, "x%3Dy%2Bz%2F~-._"},
        {"", UrlPart::QueryValue, ""},
        {"t/k+n=", UrlPart::QueryValue, "t%2Fk%2Bn%3D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::percentEncode(c.in, c.part), c.want) << c.in;
        // The same part must be given back, because the two parts disagree on plus: "a+b%26c"
        // returns to "a b&c" only as a query value.
        EXPECT_EQ(platform::percentDecode(c.want, c.part), c.in) << c.want;
    }
}

TEST(Encode, PercentDecodingKeepsWhatIsNoEscape) {
    struct {
        const char* in;
        UrlPart part;
        const char* want;
    } cases[] = {
        {"a+b", UrlPart::PathSegment, "a+b"}, {"a+b", UrlPart::QueryValue, "a b"},
        {"%zz%4", UrlPart::QueryValue, "%zz%4"}, {"%", UrlPart::PathSegment, "%"},
        {"%4a%4A", UrlPart::PathSegment, "JJ"},
    };
    // A percent sign without two hex digits behind it stays as text, so the result is still a
    // string and not an error.
    for (const auto& c : cases) EXPECT_EQ(platform::percentDecode(c.in, c.part), c.want) << c.in;
}

TEST(Encode, HexIsLowerCaseTwoDigitsAByte) {
    // The length 4 is spelled out because the bytes begin with a zero, where a view made from the
    // bare literal would end.
    EXPECT_EQ(platform::hexEncode(std::string_view("\x00\x0f\xa0\xff", 4)), "000fa0ff");
    EXPECT_EQ(platform::hexEncode(""), "");
    for (char c : std::string("09afAF")) EXPECT_GE(platform::hexValue(c), 0) << c;
    EXPECT_EQ(platform::hexValue('f'), 15);
    EXPECT_EQ(platform::hexValue('g'), -1);
}

TEST(Encode, Base64IsStandardPaddedAndReadStrictly) {
    struct {
        std::string bytes, text;
    } pairs[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& c : pairs) {
        EXPECT_EQ(platform::base64Encode(c.bytes), c.text);
        EXPECT_EQ(platform::base64Decode(c.text), c.bytes) << c.text;
    }
    // Refused in turn: no padding, too little padding, a lone digit that holds only 6 bits of a
    // byte, a foreign character, data after the padding, and the URL alphabet.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "-_8A"})
        EXPECT_FALSE(platform::base64Decode(bad).has_value()) << bad;
}
