// Rich text as a world writes it (the welcome message, rich chat lines):
// parsed, laid out at a width from the input with pictures in every state,
// and drawn. Links stay inside their line's text and web links pass the
// address test. Input: a width byte, then the text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "desk/ui/kit.hpp"
#include "desk/ui/rich.hpp"
#include "fuzz_util.hpp"
#include "platform/embed.hpp"
#include "platform/gfx/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        if (!platform::gfx::loadFont(platform::embeddedFile("fonts/Mplus1-Regular.otf"))) fuzz::broken("no font");
        return true;
    }();
    (void)once;
    if (size < 1) return 0;
    const double w = 40 + data[0] * 3.0;
    std::string_view src(reinterpret_cast<const char*>(data + 1), size - 1);
    auto lines = desk::parseRich(src);
    for (const auto& l : lines)
        for (const auto& s : l.spans) {
            if (s.from < 0 || s.to < s.from || s.to > int(l.text.size())) fuzz::broken("a link outside its line");
            if (s.kind == "web" && !desk::okWebTarget(s.target)) fuzz::broken("a web link that fails the test");
        }
    std::map<std::string, desk::picState> pics;
    int k = 0;
    desk::picLookup pic = [&](const std::string& id) -> const desk::picState& {
        auto [it, fresh] = pics.try_emplace(id);
        if (fresh) {
            switch (k++ % 3) {
                case 0: it->second.loading = true; break;
                case 1: it->second.failed = true; break;
                default:
                    it->second.img = desk::Image(3000, 2);
                    it->second.w = 3000;
                    it->second.h = 2;
            }
        }
        return it->second;
    };
    auto [blocks, total] = desk::richLayout(lines, w, pic);
    if (total < 0) fuzz::broken("a negative height");
    desk::Image canvas(320, 240);
    desk::drawRich(desk::clipView(canvas), lines, blocks, true, {0, 0, 320, 240}, total / 2, pic,
                   [](const desk::richSpan&) {});
    return 0;
}
