/*
 * Draws text, rectangles and buttons into an image, and tells widgets whether the frame's click or
 * wheel fell on them. captureClick gathers the input in the UI context, clicked and wheelIn read
 * it without using it up while widgets are drawn, and endFrame drops it, so endFrame must come
 * after the last widget. The text half breaks or shortens strings to a pixel width by adding up
 * glyph advances.
 */
#include "desk/ui/draw.hpp"

#include <array>

#include "desk/ui/context.hpp"
#include "desk/ui/editor.hpp"
#include "platform/gfx/input.hpp"
#include "platform/gfx/text.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace gfx = platform::gfx;

// The wheel is added before the early return, so ticks without a press count too: 1 and then 2
// notches give the frame 3. The position is stored at the press, so the pointer may move on before
// the frame is drawn; a second press before then replaces the first.
void captureClick() {
    ui().pendingWheel += gfx::input().wheelY;
    if (!ui().leftJustPressed()) return;
    auto [x, y] = ui().cursorPos();
    ui().pendingClick = {x, y, true};
}

// The swap hands this frame's list to last, and the clear then drops the older one. A pointer got
// from drawnButtons::find therefore lives only until this call.
void endFrame() {
    ui().pendingClick.ok = false;
    ui().pendingWheel = 0;
    ui().paneButtons.last.swap(ui().paneButtons.now);
    ui().paneButtons.now.clear();
}

void drawnButton(std::string_view label, const rect& r) { ui().paneButtons.now.emplace_back(label, r); }

std::optional<std::pair<int, int>> frameClick() {
    if (!ui().pendingClick.ok) return std::nullopt;
    return std::pair{ui().pendingClick.x, ui().pendingClick.y};
}

std::optional<std::pair<int, int>> clickAt() {
    if (!clickOffer::on()) return std::nullopt;
    return frameClick();
}

bool clicked(const rect& r) {
    auto c = clickAt();
    return c && r.has(c->first, c->second);
}

double wheelIn(const rect& r) {
    if (!wheelOffer::on() || ui().pendingWheel == 0) return 0;
    auto [x, y] = ui().cursorPos();
    return r.has(x, y) ? ui().pendingWheel : 0;
}

void drawText(Image& dst, std::string_view s, double x, double y, double size, Color c) {
    gfx::renderText(dst, s, x, y, size, c);
}

// wrap and fit measure long strings with gfx::textPrefix instead, which a replacement set here
// does not see.
std::function<double(std::string_view, double)> textMeasure = [](std::string_view s, double size) {
    return gfx::textAdvance(s, size);
};

double textWidth(std::string_view s, double size) { return textMeasure(s, size); }

void drawWrapped(Image& dst, std::string_view s, double x, double y, double maxW, double size, double pitch, Color c,
                 std::size_t most) {
    auto lines = wrap(s, size, maxW);
    // first() must not ask for more lines than there are, so most is capped; its default of
    // SIZE_MAX then means all of them.
    drawWrapped(dst, std::span<const std::string>(lines).first(std::min(most, lines.size())), x, y, size, pitch, c);
}

void drawWrapped(Image& dst, std::span<const std::string> lines, double x, double y, double size, double pitch,
                 Color c) {
    for (const auto& l : lines) {
        drawText(dst, l, x, y, size, c);
        y += pitch;
    }
}

bool breakRune(char32_t r) { return isSpaceRune(r); }

bool hasBreak(std::string_view t) {
    // The rule for the ASCII runes looked up, as a long word is scanned often.
    static const auto ascii = [] {
        std::array<bool, 0x80> is{};
        for (char32_t r = 0; r < 0x80; ++r) is[r] = breakRune(r);
        return is;
    }();
    for (std::size_t i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        if (b < 0x80) {
            if (ascii[b]) return true;
            ++i;
        } else if (breakRune(platform::utf8::next(t, i))) {
            return true;
        }
    }
    return false;
}

// Greedy: a word joins the line while the sum stays within maxW. With maxW 100, a word of 40 and
// two that measure 45 with their space, the first two make 85 and the third would make 130, so it
// opens a new line. Runs of white space shrink to one space, and a word wider than maxW is not
// split but gets a line of its own.
std::vector<std::string> wrap(std::string_view s, double size, double maxW) {
    std::vector<std::string> out;
    // Words end at any Unicode white space (the no-break and ideographic spaces too).
    auto spaceAt = [](std::string_view p, std::size_t i, std::size_t& next) {
        next = i;
        return breakRune(platform::utf8::next(p, next));
    };
    std::size_t start = 0;
    while (true) {
        std::size_t nl = s.find('\n', start);
        std::string_view para = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        std::string line;
        // Each word is measured once and the line's width kept as a sum (glyph
        // advances add up), so a long line costs no more than its words. A
        // word is measured only until it passes maxW: past that, how much
        // wider it is changes nothing.
        auto measure = [&](std::string_view t) {
            constexpr std::size_t shortWord = 64;
            if (t.size() <= shortWord) return textWidth(t, size);
            auto part = gfx::textPrefix(t, size, maxW);
            // Any width above maxW will do: it fails the test for joining, and as a first word's
            // width it sends the next word to a new line.
            return part.whole ? part.advance : maxW + 1;
        };
        double lineW = 0;
        std::size_t i = 0, after = 0;
        while (i < para.size()) {
            while (i < para.size() && spaceAt(para, i, after)) i = after;
            std::size_t j = i;
            while (j < para.size() && !spaceAt(para, j, after)) j = after;
            if (j > i) {
                std::string_view word = para.substr(i, j - i);
                if (line.empty()) {
                    line = std::string(word);
                    lineW = measure(word);
                } else {
                    std::string joined = " " + std::string(word);
                    double more = measure(joined);
                    if (lineW + more > maxW) {
                        out.push_back(std::move(line));
                        line = std::string(word);
                        lineW = measure(word);
                    } else {
                        line += joined;
                        lineW += more;
                    }
                }
            }
            i = j;
        }
        // Pushed even when empty, so blank lines are kept: an empty text gives one empty line, and
        // a text ending in a line break ends with one.
        out.push_back(std::move(line));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

std::string fit(std::string_view s, double size, double w) {
    // No label shows more than maxLabelRunes runes. A short text is measured
    // whole (a label drawn every frame from its kept line); a longer one is
    // laid out only as far as w reaches.
    constexpr std::size_t shortText = 256;
    // A text cut here differs in size from s, so it gets "..." however wide w is.
    const std::string_view head = s.substr(0, platform::utf8::offset(s, maxLabelRunes));
    if (head.size() == s.size() &&
        (s.size() <= shortText ? textWidth(s, size) <= w : gfx::textPrefix(s, size, w).whole))
        return std::string(s);
    // Advances add up, so the longest start that fits with "..." after it is
    // the longest that fits in what "..." leaves; at least one rune stays.
    std::size_t n = gfx::textPrefix(head, size, w - textWidth("...", size)).bytes;
    // next moves n past the first rune, so a very narrow w yields that rune and "...", even if
    // they are wider than w.
    if (n == 0) platform::utf8::next(head, n);
    return std::string(head.substr(0, n)) + "...";
}

void fillRect(Image& dst, double x, double y, double w, double h, Color c) { dst.fillRect(x, y, w, h, c); }

void strokeRect(Image& dst, double x, double y, double w, double h, double t, Color c) {
    fillRect(dst, x, y, w, t, c);
    fillRect(dst, x, y + h - t, w, t, c);
    fillRect(dst, x, y, t, h, c);
    fillRect(dst, x + w - t, y, t, h, c);
}

Image spriteImage(Image decoded) { return decoded; }

// A disabled button is still filed and drawn but never reports a click. The hover colour follows
// the pointer alone, even while the click is withheld. A label 60 wide on a button of 100 starts
// 20 in; a label wider than the button is not shortened and sticks out equally on both sides.
bool buttonColored(Image& dst, const rect& r, std::string_view label, bool enabled, Color normal, Color hover) {
    auto [mx, my] = ui().cursorPos();
    Color face = !enabled ? colPanel2 : r.has(mx, my) ? hover : normal;
    drawnButton(label, r);
    fillRect(dst, r.x, r.y, r.w, r.h, face);
    strokeRect(dst, r.x, r.y, r.w, r.h, 1, colLine);
    drawText(dst, label, r.x + (r.w - textWidth(label, 16)) / 2, r.y + (r.h - 18) / 2, 16, enabled ? colText : colDim);
    return enabled && clicked(r);
}

bool button(Image& dst, const rect& r, std::string_view label, bool enabled) {
    return buttonColored(dst, r, label, enabled, colButton, colButtonH);
}

bool greenButton(Image& dst, const rect& r, std::string_view label, bool enabled) {
    return buttonColored(dst, r, label, enabled, colGreenButton, colGreenButtonH);
}

void centredText(Image& dst, std::string_view s, double x, double w, double y, double size, Color c) {
    drawText(dst, s, x + (w - textWidth(s, size)) / 2, y, size, c);
}

std::string truncate(std::string_view s, std::size_t n) {
    if (platform::utf8::count(s) <= n) return std::string(s);
    // n limits the runes kept, not the length of the result: "abcdefg" with n 5 gives "abcd...".
    // The test keeps the unsigned n - 1 from wrapping round at 0.
    const std::size_t keep = n > 0 ? n - 1 : 0;
    return std::string(s.substr(0, platform::utf8::offset(s, keep))) + "...";
}

}  // namespace desk
