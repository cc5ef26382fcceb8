// UTF-8 helpers: positions inside text are runes (code points), never bytes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace platform::utf8 {

// Decodes the rune at s[i] and advances i; invalid bytes give U+FFFD, one byte each.
char32_t next(std::string_view s, std::size_t& i);
std::u32string decode(std::string_view s);
std::string encode(std::u32string_view runes);
void append(std::string& out, char32_t r);
std::size_t count(std::string_view s);
// The byte offset of rune index n (the end when n is past it).
std::size_t offset(std::string_view s, std::size_t n);
// Runes [from, to) of s.
std::string slice(std::string_view s, std::size_t from, std::size_t to);
bool valid(std::string_view s);

}  // namespace platform::utf8

namespace platform::utf8 {
// Unicode case folding (for comparisons without regard to case).
std::string fold(std::string_view s);
// Without white space (Unicode's) at either end.
std::string trimSpace(std::string_view s);
// Equal without regard to letter case, rune by rune (simple case folding).
bool equalFold(std::string_view a, std::string_view b);
// The same for two runes.
bool equalFoldRune(char32_t a, char32_t b);
// A letter or a number of any script (Unicode categories L and N).
bool letterOrNumber(char32_t r);
// s in double quotes: quotes, backslashes, control characters escaped.
std::string quote(std::string_view s);
// Unicode NFKC normalisation; invalid UTF-8 is an error.
Expect<std::string> nfkc(std::string_view s);
}  // namespace platform::utf8
