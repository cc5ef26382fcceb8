// The world's picture store: a few pictures by id for rich text, one too large
// to show and one that is not a picture at all.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "fake/server.hpp"

namespace fake {

// Ids the store knows: a 64 by 48 PNG, a 1 by 1 GIF, a 600 by 300 PNG; and
// three the client refuses: a PNG 3000 pixels wide, a corrupt PNG and one of
// 1.5 MB (over the size limit).
inline constexpr const char* picSmall = "0000000a";
inline constexpr const char* picGIF = "0000000b";
inline constexpr const char* picWide = "0000000c";
inline constexpr const char* picOversize = "0000000d";
inline constexpr const char* picCorrupt = "0000000e";
inline constexpr const char* picHeavy = "0000000f";

// A valid PNG of one colour, w by h (stored deflate blocks: no zlib needed).
std::string solidPNG(int w, int h, unsigned char r, unsigned char g, unsigned char b);
// A valid PNG w by h whose pixel (x, y) is at(x, y) as red, green and blue.
std::string pixelPNG(int w, int h, const std::function<std::array<unsigned char, 3>(int x, int y)>& at);
// Answers GET /api/images/{id}; an unknown id is a 404.
void serveImages(Server& s);
// The answer for one of the ids above; a 404 for any other.
Reply fixedPicture(const std::string& id);

}  // namespace fake
