#include "core/game/names.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>

#include "platform/utf8.hpp"

namespace {

using game::NameProblem;
using game::SafeName;

const std::string alphabet = "Use only letters, numbers, spaces and the marks ' - . , ! &";
const std::string tooLong = "At most 20 characters.";

TEST(Names, Table) {
    struct Case {
        std::string name;
        std::string safe;     // what SafeName gives
        std::string problem;  // what NameProblem gives
    };
    const std::string twenty(20, 'a'), nineteen(19, 'b');
    const std::vector<Case> cases = {
        {"Castle Rock", "Castle Rock", ""},
        {"  Rook's Keep! ", "Rook's Keep!", ""},
        {twenty, twenty, ""},
        {twenty + "a", "", tooLong},
        {"  " + nineteen, "", tooLong},  // end spaces count before they are trimmed
        {"\u00C6sir \u00F8 \u0141\u00F3d\u017A", "\u00C6sir \u00F8 \u0141\u00F3d\u017A", ""},
        {"R&D, ltd. - 1999", "R&D, ltd. - 1999", ""},
        {"\u1E9E\u1EA0 \uA7A0", "\u1E9E\u1EA0 \uA7A0", ""},  // Latin Extended Additional and -D
        {"Fort \u03A9", "", alphabet},                         // Greek
        {"h\u02B0", "", alphabet},                             // modifier letter
        {"\u1D00bc", "", alphabet},                            // phonetic small capital
        {"\uFF21BC", "", alphabet},                            // fullwidth Latin
        {"Keep \u0663", "", alphabet},                         // Arabic-Indic digit
        {"my_fort", "", alphabet},
        {"why?", "", alphabet},
        {"(keep)", "", alphabet},
        {"#1", "", alphabet},
        {"fort\xff", "", alphabet},                    // not UTF-8
        {"\xc3", "", alphabet},                        // cut short
        {"fort\xef\xbf\xbd", "", alphabet},            // a real replacement character
        {"Tab\there", "", alphabet},                   // SafeName would blank it, so the check refuses it
        {"No\u00A0break", "", alphabet},
        {"\u2003wide", "", alphabet},
        {"Newline\n", "", alphabet},
        {"\U0001F3F0 Keep", "", alphabet},
        {"", "", ""},
        {"    ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeName(c.name), c.safe) << "SafeName(\"" << c.name << "\")";
        EXPECT_EQ(NameProblem(c.name), c.problem) << "NameProblem(\"" << c.name << "\")";
    }
}

TEST(Names, TheCheckPassesExactlyWhatTheMapShows) {
    // A name that the dialog accepts must not draw as blank, and a name that
    // draws must be one the dialog would accept.
    for (const std::string& name : std::vector<std::string>{"Keep", " Keep ", "Ke\tep", "Ke\u00A0ep", "K\u00E9ep", "K\u0435ep" /* Cyrillic e */,
                                   std::string(21, 'k'), std::string(20, 'k'), "\u00A0", "\t"}) {
        bool passes = NameProblem(name).empty();
        bool shows = !SafeName(name).empty();
        EXPECT_EQ(passes, shows) << "\"" << name << "\"";
    }
}

TEST(Names, AlphabetAgreesWithTheUnicodeScriptData) {
    // Latin letters by RE2's script tables, less the excluded blocks; digits
    // and the seven marks by hand.
    RE2 latin("\\p{Latin}"), letter("\\p{L}");
    for (char32_t r = 0; r < 0x20000; ++r) {
        if (r >= 0xD800 && r <= 0xDFFF) continue;
        std::string s;
        platform::utf8::append(s, r);
        bool want = (r >= '0' && r <= '9') || std::u32string_view(U" !&',-.").find(r) != std::u32string_view::npos ||
                    (RE2::FullMatch(s, latin) && RE2::FullMatch(s, letter) && !(r >= 0x02B0 && r <= 0x02FF) &&
                     !(r >= 0x1D00 && r <= 0x1DBF) && r < 0xFF00);
        ASSERT_EQ(game::nameRuneOK(r), want) << std::hex << "U+" << static_cast<unsigned>(r);
    }
}

}  // namespace
