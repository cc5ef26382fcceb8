// The text editor behind every input, fed arbitrary UTF-8 and keys: typed
// text, held keys with Ctrl and Shift, pastes, clicks and drags, and text
// changed from outside. Input: an options byte (bit 0 multi-line, bit 1
// masked, bit 2 the one-line field with its drawing), a limit byte (0: none),
// the starting text up to 0x1E, then operations (see step below).
// After every tick the caret and the selection lie inside the text, the
// limit holds, and valid UTF-8 stays valid.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.hpp"
#include "desk/ui/editor.hpp"
#include "desk/ui/field.hpp"
#include "fuzz_util.hpp"
#include "platform/embed.hpp"
#include "platform/gfx/text.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace {

namespace gfx = platform::gfx;
namespace utf8 = platform::utf8;
using K = gfx::Key;

constexpr K keys[] = {K::Left,  K::Right, K::Home,      K::End, K::Up,     K::Down,   K::Backspace, K::Delete, K::A,
                      K::C,     K::X,     K::V,         K::Insert, K::Enter, K::NumpadEnter, K::Tab, K::Escape, K::Space};

// Only a click operation moves this clock on, and each input starts it at zero, so the same bytes
// give the same click timing on every run.
std::chrono::system_clock::time_point fakeClock;
std::pair<int, int> cursor;
std::string clipboard;

// Once the input runs out, byte gives 0 and bytes an empty or shortened view, so an operation cut
// off midway still runs.
struct reader {
    std::string_view in;
    unsigned byte() {
        if (in.empty()) return 0;
        auto c = static_cast<unsigned char>(in[0]);
        in.remove_prefix(1);
        return c;
    }
    // The length byte is taken modulo 48, then cut to what is left: 50 asks for 2 bytes. The cut
    // can split a UTF-8 sequence.
    std::string_view bytes() {
        std::size_t want = byte() % 48;
        std::size_t n = std::min(want, in.size());
        auto s = in.substr(0, n);
        in.remove_prefix(n);
        return s;
    }
};

// Visual lines of a multi-line area: the text's own line breaks.
struct lines {
    // A pointer, so every call sees the text as the editor has last left it.
    const std::string* text;
    std::u32string runes() const { return utf8::decode(*text); }
    int start(int caret) const {
        auto r = runes();
        int i = std::clamp(caret, 0, int(r.size()));
        while (i > 0 && r[i - 1] != U'\n') --i;
        return i;
    }
    int end(int caret) const {
        auto r = runes();
        int i = std::clamp(caret, 0, int(r.size()));
        while (i < int(r.size()) && r[i] != U'\n') ++i;
        return i;
    }
    // A negative wantX means no column is remembered yet. Once set it survives short lines: in
    // "abcd\nx\nefgh", down from caret 3 stores column 3 and stops at 6, the end of "x"; down
    // again reaches 10, column 3 of the last line.
    int vertical(int caret, int dir, double& wantX) const {
        int col = caret - start(caret);
        if (wantX < 0) wantX = col;
        int n = int(runes().size());
        int target = dir < 0 ? start(caret) - 1 : end(caret) + 1;
        // Up from the first line gives -1 and goes to the text's start; down from the last gives n
        // + 1 and goes to its end. A target of exactly n is the empty line after a final break.
        if (target < 0) return 0;
        if (target > n) return n;
        int s = start(target);
        return std::min(s + int(wantX), end(target));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Installed once per process. The hooks read the globals above, so resetting those is enough
    // for the next input.
    static const bool once = [] {
        if (!gfx::loadFont(platform::embeddedFile("fonts/Mplus1-Regular.otf"))) fuzz::broken("no font");
        platform::clock.wall = [] { return fakeClock; };
        desk::ui().cursorPos = [] { return cursor; };
        desk::ui().clipGet = [] { return clipboard; };
        desk::ui().clipSet = [](std::string_view s) { clipboard = std::string(s); };
        return true;
    }();
    (void)once;
    if (size < 2) return 0;
    const bool multi = data[0] & 1, masked = data[0] & 2, asField = data[0] & 4;
    const int max = data[1];
    auto p = fuzz::parts(data + 2, size - 2, 2);
    reader r{p.size() > 1 ? p[1] : std::string_view()};

    // Input, pending click, clock, cursor and clipboard outlive a call; without this reset a
    // result would depend on earlier inputs.
    gfx::input() = gfx::Input{};
    desk::ui().pendingClick = {};
    fakeClock = {};
    cursor = {0, 0};
    clipboard.clear();

    desk::field f;
    f.masked = masked;
    f.max = max;
    f.focused = true;
    f.value = std::string(p[0]);
    desk::editor ed;
    std::string text(p[0]);
    lines nav{&text};
    desk::lineNav ln{[&](int c) { return nav.start(c); }, [&](int c) { return nav.end(c); },
                     [&](int c, int d, double& w) { return nav.vertical(c, d, w); }};
    desk::Image canvas(320, 48);
    const desk::rect box{10, 10, 300, 30};

    std::string& value = asField ? f.value : text;
    desk::editor& e = asField ? f.ed : ed;
    // These record what the text from outside already broke, so the checks below blame the editor
    // only for its own changes. With a limit of 3, a start of "hello" switches the limit check off
    // until operation 6 sets a short enough text.
    bool valid = utf8::valid(value);
    bool withinMax = max < 1 || int(utf8::count(value)) <= max;
    bool hadBreak = value.find('\n') != std::string::npos;

    for (int tick = 0; tick < 64 && !r.in.empty(); ++tick) {
        auto& in = gfx::input();
        unsigned op = r.byte();
        switch (op % 8) {
            case 0: in.typed = utf8::decode(r.bytes()); break;
            case 1: {
                unsigned k = r.byte(), how = r.byte();
                // Low bits 0 to 2 are the count itself; 3 gives a long hold of 25 to 30. For
                // example, 15 gives 25 + 3 % 6 = 28.
                in.held[int(keys[k % std::size(keys)])] = (how & 3) == 3 ? 25 + int(how >> 2) % 6 : int(how & 3);
                in.held[int(K::ControlLeft)] = (how & 64) ? 2 : 0;
                in.held[int(K::ShiftLeft)] = (how & 128) ? 2 : 0;
                break;
            }
            case 2:
                clipboard = std::string(r.bytes());
                in.held[int(K::ControlLeft)] = 2;
                in.held[int(K::V)] = 1;
                break;
            case 3: {
                int x = int(box.x) + int(r.byte() % 320), y = int(box.y) + int(r.byte() % 32);
                // op % 8 uses the low three bits, so bit 3 is free to choose the gap: 11 clicks
                // after 100 ms, 3 after 2000 ms.
                fakeClock += std::chrono::milliseconds(op & 8 ? 100 : 2000);
                desk::ui().pendingClick = {x, y, true};
                cursor = {x, y};
                in.mouseHeld[0] = 1;
                break;
            }
            case 4:
                cursor = {int(box.x) + int(r.byte() % 320), int(box.y) + int(r.byte() % 32)};
                in.mouseHeld[0] = 2;
                break;
            case 5: in.mouseHeld[0] = 0; break;
            case 6:
                // The editor is not told, so its caret may lie past the new end until this tick's
                // update.
                value = std::string(r.bytes());
                valid = utf8::valid(value);
                withinMax = max < 1 || int(utf8::count(value)) <= max;
                hadBreak = hadBreak || value.find('\n') != std::string::npos;
                break;
            default: in.held[int(K::Enter)] = 1; break;
        }

        if (asField) {
            f.update();
            f.draw(canvas, box, tick % 2 == 0);
        } else {
            desk::editOpts o{max, multi, masked, multi ? &ln : nullptr};
            e.keys(value, o);
            // Decoded after the keys, which may have changed the text the mouse position is
            // measured against.
            auto runes = utf8::decode(value);
            e.mouse(runes, [&](int x, int) { return desk::indexAtX(runes, 16, x - box.x); }, box);
        }
        desk::endFrame();
        in.endTick();
        for (auto& h : in.held) h = 0;

        // Counted in code points, as caret and anchor are; n itself is valid, being the place
        // after the last one.
        const int n = int(utf8::count(value));
        if (e.caret < 0 || e.caret > n || e.anchor < 0 || e.anchor > n) fuzz::broken("the caret left the text");
        if (withinMax && max >= 1 && n > max) fuzz::broken("the text grew past its limit");
        if (valid && !utf8::valid(value)) fuzz::broken("the editor broke valid UTF-8");
        if ((!multi || asField) && !hadBreak && value.find('\n') != std::string::npos)
            fuzz::broken("a line break in a one-line input");
    }
    return 0;
}
