#include "desk/ui/draw.hpp"

#include "desk/ui/context.hpp"
#include "desk/ui/editor.hpp"
#include "platform/gfx/input.hpp"
#include "platform/gfx/text.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace gfx = platform::gfx;

void captureClick() {
    ui().pendingWheel += gfx::input().wheelY;
    if (!ui().leftJustPressed()) return;
    auto [x, y] = ui().cursorPos();
    ui().pendingClick = {x, y, true};
}

void endFrame() {
    ui().pendingClick.ok = false;
    ui().pendingWheel = 0;
}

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

std::function<double(std::string_view, double)> textMeasure = [](std::string_view s, double size) {
    return gfx::textAdvance(s, size);
};

double textWidth(std::string_view s, double size) { return textMeasure(s, size); }

void drawWrapped(Image& dst, std::string_view s, double x, double y, double maxW, double size, double pitch, Color c,
                 std::size_t most) {
    auto lines = wrap(s, size, maxW);
    drawWrapped(dst, std::span<const std::string>(lines).first(std::min(most, lines.size())), x, y, size, pitch, c);
}

void drawWrapped(Image& dst, std::span<const std::string> lines, double x, double y, double size, double pitch,
                 Color c) {
    for (const auto& l : lines) {
        drawText(dst, l, x, y, size, c);
        y += pitch;
    }
}

std::vector<std::string> wrap(std::string_view s, double size, double maxW) {
    std::vector<std::string> out;
    // Words end at any Unicode white space (the no-break and ideographic spaces too).
    auto spaceAt = [](std::string_view p, std::size_t i, std::size_t& next) {
        next = i;
        return isSpaceRune(platform::utf8::next(p, next));
    };
    std::size_t start = 0;
    while (true) {
        std::size_t nl = s.find('\n', start);
        std::string_view para = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        std::string line;
        // Each word is measured once and the line's width kept as a sum (glyph
        // advances add up), so a long line costs no more than its words.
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
                    lineW = textWidth(word, size);
                } else {
                    std::string joined = " " + std::string(word);
                    double more = textWidth(joined, size);
                    if (lineW + more > maxW) {
                        out.push_back(std::move(line));
                        line = std::string(word);
                        lineW = textWidth(word, size);
                    } else {
                        line += joined;
                        lineW += more;
                    }
                }
            }
            i = j;
        }
        out.push_back(std::move(line));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

std::string fit(std::string_view s, double size, double w) {
    // No label shows more than this many runes, so no more of a long text
    // (a server's message) is ever measured.
    std::string_view head = s.substr(0, platform::utf8::offset(s, maxLabelRunes));
    if (head.size() == s.size() && textWidth(s, size) <= w) return std::string(s);
    auto runes = platform::utf8::decode(head);
    auto cut = [&](std::size_t k) { return platform::utf8::encode(std::u32string_view(runes).substr(0, k)) + "..."; };
    // The longest cut that fits (at least one rune), found by halving: a
    // longer cut is never narrower.
    std::size_t lo = 1, hi = std::max<std::size_t>(runes.size(), 1);
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo + 1) / 2;
        if (textWidth(cut(mid), size) <= w) lo = mid;
        else hi = mid - 1;
    }
    return cut(lo);
}

void fillRect(Image& dst, double x, double y, double w, double h, Color c) { dst.fillRect(x, y, w, h, c); }

void strokeRect(Image& dst, double x, double y, double w, double h, double t, Color c) {
    fillRect(dst, x, y, w, t, c);
    fillRect(dst, x, y + h - t, w, t, c);
    fillRect(dst, x, y, t, h, c);
    fillRect(dst, x + w - t, y, t, h, c);
}

Image spriteImage(Image decoded) { return decoded; }

bool buttonColored(Image& dst, const rect& r, std::string_view label, bool enabled, Color normal, Color hover) {
    auto [mx, my] = ui().cursorPos();
    Color face = !enabled ? colPanel2 : r.has(mx, my) ? hover : normal;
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
    const std::size_t keep = n > 0 ? n - 1 : 0;
    return std::string(s.substr(0, platform::utf8::offset(s, keep))) + "...";
}

}  // namespace desk
