// Server text laid out as the screens lay it out: cut to a label (fit),
// wrapped at words (wrap), into a text area's lines (layoutText) and between
// any runes (wrapAnywhere), at a width and size from the input. The work is
// bounded per input: the text measured stays within a multiple of the text's
// length (times its logarithm), so a quadratic path fails as a finding.
// Input: a width byte, a size byte, then the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "desk/ui/draw.hpp"
#include "desk/ui/rich.hpp"
#include "desk/ui/textarea.hpp"
#include "fuzz_util.hpp"
#include "platform/embed.hpp"
#include "platform/gfx/text.hpp"
#include "platform/utf8.hpp"

namespace {
std::size_t layoutMeasured = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        if (!platform::gfx::loadFont(platform::embeddedFile("fonts/Mplus1-Regular.otf"))) fuzz::broken("no font");
        auto real = desk::textMeasure;
        desk::textMeasure = [real](std::string_view s, double sz) {
            layoutMeasured += s.size() + 1;
            return real(s, sz);
        };
        return true;
    }();
    (void)once;
    if (size < 2) return 0;
    const double w = 1 + data[0] * 4.0, sz = 8 + (data[1] % 32);
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const double n = double(text.size()) + 16;
    const double budget = 64 * n * (std::log2(n) + 1) + 4 * double(desk::maxLabelRunes) * 16;

    auto within = [&](const char* what) {
        if (double(layoutMeasured) > budget) fuzz::broken(what);
        layoutMeasured = 0;
    };
    layoutMeasured = 0;
    auto cut = desk::fit(text, sz, w);
    within("fit measured too much");
    if (cut != text && !cut.ends_with("...")) fuzz::broken("a cut label without its dots");
    auto lines = desk::wrap(text, sz, w);
    within("wrap measured too much");
    if (lines.empty()) fuzz::broken("no line");
    auto runes = platform::utf8::decode(text);
    auto vs = desk::layoutText(runes, sz, w);
    within("layoutText measured too much");
    int at = 0;
    for (const auto& v : vs) {
        if (v.start < at || v.end < v.start || v.end > int(runes.size())) fuzz::broken("lines out of order");
        at = v.end;
    }
    (void)desk::wrapAnywhere(text.substr(0, 4096), sz, w);
    layoutMeasured = 0;
    return 0;
}
