// Castle names: one small alphabet and one length, checked while the owner
// types and enforced again before any name is drawn.
#pragma once
#include <string>
#include <string_view>

namespace game {

// The longest name, in characters (code points).
inline constexpr int MaxCastleNameRunes = 20;

// Whether a character may appear in a name: ASCII digits, Latin letters (not
// modifier letters, phonetic extensions or fullwidth forms) and " !&',-.".
bool nameRuneOK(char32_t r);

// The name with the spaces at both ends removed when every character is
// allowed and there are at most MaxCastleNameRunes of them (end spaces
// counted), else "".
std::string SafeName(std::string_view s);

// "" when the name may be used, else one sentence saying why not. It refuses
// exactly what SafeName would blank, except an empty or all-space name, which
// the caller judges itself.
std::string NameProblem(std::string_view s);

}  // namespace game
