// Byte encodings shared by every layer: lower-case hex, standard Base64 and
// URL percent-encoding.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Lower-case hex, two digits a byte.
std::string hexEncode(std::string_view bytes);
std::string hexEncode(const unsigned char* bytes, std::size_t n);
// The value of one hex digit of either case, or -1.
int hexValue(char c);

// Standard Base64 with padding, and its strict reverse (none for anything else).
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// Where percent-encoded text goes. Letters, digits and "-._~" always stay as
// they are; a path segment also keeps "$&+:=@", a query value turns blanks
// into "+". Everything else becomes %XX with upper-case digits, and so do
// the dots of a path segment that is "." or "..", which would move the path.
enum class UrlPart { PathSegment, QueryValue };
std::string percentEncode(std::string_view s, UrlPart part);
// The reverse, leniently: a "%" without two hex digits stays as it is; in a
// query value "+" is a blank.
std::string percentDecode(std::string_view s, UrlPart part);

}  // namespace platform
