#include "core/game/names.hpp"

#include <algorithm>
#include <iterator>

#include "platform/utf8.hpp"

namespace game {

namespace {

struct runeRange {
    char32_t lo, hi;
};

// The letters of the Latin script below U+FF00 (Unicode 15), every letter
// category included.
constexpr runeRange latinLetters[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6},
    {0x00D8, 0x00F6}, {0x00F8, 0x02B8}, {0x02E0, 0x02E4}, {0x1D00, 0x1D25}, {0x1D2C, 0x1D5C},
    {0x1D62, 0x1D65}, {0x1D6B, 0x1D77}, {0x1D79, 0x1DBE}, {0x1E00, 0x1EFF}, {0x2071, 0x2071},
    {0x207F, 0x207F}, {0x2090, 0x209C}, {0x212A, 0x212B}, {0x2132, 0x2132}, {0x214E, 0x214E},
    {0x2183, 0x2184}, {0x2C60, 0x2C7F}, {0xA722, 0xA787}, {0xA78B, 0xA7CA}, {0xA7D0, 0xA7D1},
    {0xA7D3, 0xA7D3}, {0xA7D5, 0xA7D9}, {0xA7F2, 0xA7FF}, {0xAB30, 0xAB5A}, {0xAB5C, 0xAB64},
    {0xAB66, 0xAB69}, {0xFB00, 0xFB06},
};

bool latinLetter(char32_t r) {
    auto it = std::upper_bound(std::begin(latinLetters), std::end(latinLetters), r,
                               [](char32_t v, const runeRange& g) { return v < g.lo; });
    return it != std::begin(latinLetters) && r <= std::prev(it)->hi;
}

constexpr std::string_view alphabetProblem = "Use only letters, numbers, spaces and the marks ' - . , ! &";

}  // namespace

bool nameRuneOK(char32_t r) {
    if (r >= '0' && r <= '9') return true;
    switch (r) {
    case ' ': case '!': case '&': case '\'': case ',': case '-': case '.':
        return true;
    }
    // Modifier letters, phonetic extensions and the fullwidth forms look like
    // ordinary letters or marks and would let names imitate one another.
    if ((r >= 0x02B0 && r <= 0x02FF) || (r >= 0x1D00 && r <= 0x1DBF) || r >= 0xFF00) return false;
    return latinLetter(r);
}

std::string SafeName(std::string_view s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size();) {
        // Bytes that are not UTF-8 come back as U+FFFD, which is no letter.
        if (!nameRuneOK(platform::utf8::next(s, i))) return {};
        ++n;
    }
    if (n > MaxCastleNameRunes) return {};
    auto a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

std::string NameProblem(std::string_view s) {
    // Every character counts and must be allowed, tabs and no-break spaces
    // too: a name passed here must not turn blank on the map.
    int n = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (!nameRuneOK(platform::utf8::next(s, i))) return std::string(alphabetProblem);
        ++n;
    }
    if (n > MaxCastleNameRunes) return "At most " + std::to_string(MaxCastleNameRunes) + " characters.";
    return {};
}

}  // namespace game
