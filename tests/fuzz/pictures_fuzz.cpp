// Pictures a world serves (welcome and rich-text pictures), through the
// bounded decoders: PNG and JPEG only, at most 2048 pixels a side, within a
// time limit. Input: the picture's bytes. Nothing else than PNG or JPEG is
// ever decoded, and no decoded picture is over the side.
#include <cstddef>
#include <cstdint>
#include <span>

#include "desk/ui/rich.hpp"
#include "fuzz_util.hpp"
#include "platform/context.hpp"
#include "platform/gfx/picture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(5));
    auto img = desk::loadPicture(bytes, ctx);
    if (!img) return 0;
    const bool png = size >= 8 && data[0] == 0x89 && data[1] == 'P';
    const bool jpeg = size >= 3 && data[0] == 0xff && data[1] == 0xd8;
    if (!png && !jpeg) fuzz::broken("a picture other than PNG or JPEG was decoded");
    if (img->width() > desk::maxPicSide || img->height() > desk::maxPicSide) fuzz::broken("a picture over the side");
    return 0;
}
