/*
 * Runs a one-line input on top of the editor: update feeds it keys, and draw passes it the mouse,
 * then paints the box, selection, text and caret. Both work on the same value and editor state,
 * and the horizontal scroll is settled after the mouse has moved the caret, so the caret is in
 * view in the same frame.
 */
#include "desk/ui/field.hpp"

#include "platform/utf8.hpp"

namespace desk {

namespace utf8 = platform::utf8;

void field::update() {
    if (!focused) return;
    ed.keys(value, editOpts{max, false, masked, nullptr});
}

void field::draw(clipView dst, const rect& r, bool blink) {
    dst.text(label, r.x, r.y - 20, 13, colDim);
    dst.fill(r.x, r.y, r.w, r.h, colBG);
    dst.stroke(r.x, r.y, r.w, r.h, 1, focused ? colGold : colLine);

    ed.sync(value);
    std::size_t n = utf8::count(value);
    std::string stars = masked ? std::string(n, '*') : std::string();
    std::string_view shown = masked ? std::string_view(stars) : std::string_view(value);
    // Byte offset of a rune index in the shown text.
    auto at = [&](int i) { return masked ? std::size_t(i) : utf8::offset(shown, std::size_t(i)); };

    const double textX = r.x + 8;
    // The runes are needed only while the mouse acts on the field.
    bool clickHere = clicked(r);
    if (focused && (clickHere || ed.dragging)) {
        thread_local std::u32string runes;  // reused: a click allocates nothing
        runes.clear();
        for (std::size_t i = 0; i < shown.size();) runes += utf8::next(shown, i);
        double sx = ed.scrollX;
        // Undoes the drawing offset: with r.x 100 and a scroll of 30, a pointer at 150 is 150 -
        // 108 + 30 = 72 pixels into the text.
        ed.mouse(runes, [&](int px, int) { return indexAtX(runes, 16, px - textX + sx); }, r);
    }

    int caret = std::clamp(ed.caret, 0, int(n));
    double fullW = textWidth(shown, 16);
    double caretX = std::size_t(caret) == n ? fullW : textWidth(shown.substr(0, at(caret)), 16);
    double inner = r.w - 16;
    if (caretX < ed.scrollX) ed.scrollX = caretX;
    // The 2 pixels leave room for the caret's own line: with an inner width of 200 and the caret
    // at 250, the scroll becomes 52 and the caret shows at 198.
    if (caretX > ed.scrollX + inner - 2) ed.scrollX = caretX - inner + 2;
    if (fullW <= inner || ed.scrollX < 0) ed.scrollX = 0;

    clipView box = dst.clip({r.x + 1, r.y + 1, r.w - 2, r.h - 2});
    // Filled before the text is drawn, or it would cover the selected runes.
    if (focused && ed.hasSel()) {
        auto [lo, hi] = ed.sel();
        lo = std::clamp(lo, 0, int(n));
        hi = std::clamp(hi, lo, int(n));
        double left = textWidth(shown.substr(0, at(lo)), 16);
        double width = textWidth(shown.substr(at(lo), at(hi) - at(lo)), 16);
        box.fill(textX + left - ed.scrollX, r.y + 5, width, r.h - 10, colSelect);
    }
    box.text(shown, textX - ed.scrollX, r.y + (r.h - 18) / 2, 16, colText);
    if (focused && blink) box.fill(textX + caretX - ed.scrollX, r.y + 6, 1, r.h - 12, colGold);
}

}  // namespace desk
