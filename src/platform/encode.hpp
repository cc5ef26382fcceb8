// Byte encodings shared by every layer: lower-case hex and URL
// percent-encoding.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Lower-case hex, two digits a byte.
std::string hexEncode(std::string_view bytes);
std::string hexEncode(const unsigned char* bytes, std::size_t n);
// The value of one hex digit of either case, or -1.
int hexValue(char c);

// Where percent-encoded text goes. Letters, digits and "-._~" always stay as
// they are; a path segment also keeps "$&+:=@", a query value turns blanks
// into "+". Everything else becomes %XX with upper-case digits.
enum class UrlPart { PathSegment, QueryValue };
std::string percentEncode(std::string_view s, UrlPart part);
// The reverse, leniently: a "%" without two hex digits stays as it is; in a
// query value "+" is a blank.
std::string percentDecode(std::string_view s, UrlPart part);

}  // namespace platform
