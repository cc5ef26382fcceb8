/*
 * Turns typed runes, keys, clipboard and mouse into changes of a caller's text and of the caret
 * and anchor that mark its selection. keys runs once a frame: sync first fits the caret to the
 * text, then typed runes go in, then edit handles moves, deletion and the clipboard. Every change
 * goes through insert or deleteRange, which translate rune indices to byte offsets and call
 * remember, so that the next sync does not take the edit for a change from outside. mouse sets the
 * same caret and anchor from clicks and drags.
 */
#include "desk/ui/editor.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gfx/clipboard.hpp"
#include "platform/utf8.hpp"
#include "platform/clock.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;
namespace utf8 = platform::utf8;

namespace {

int runeCount(const std::string& s) { return int(utf8::count(s)); }

// Covers invisible runes such as the zero-width joiner, so cleanPaste splits a joined emoji into
// its parts. Typed runes do not pass this test.
bool isFormatRune(char32_t r) { return utf8proc_category(utf8proc_int32_t(r)) == UTF8PROC_CATEGORY_CF; }

}  // namespace

bool isSpaceRune(char32_t r) {
    return (r >= 9 && r <= 13) || r == ' ' || r == 0x85 || r == 0xA0 || r == 0x1680 || (r >= 0x2000 && r <= 0x200A) ||
           r == 0x2028 || r == 0x2029 || r == 0x202F || r == 0x205F || r == 0x3000;
}

std::string trimSpace(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b) {
        std::size_t i = a;
        if (!isSpaceRune(utf8::next(s, i))) break;
        a = i;
    }
    // Continuation bytes have the top bits 10, so start walks back over at most three of them to a
    // lead byte. The ideographic space, three bytes long, is cut whole this way. When the decoded
    // rune does not end exactly at b, the bytes are malformed and trimming stops.
    while (b > a) {
        // Step back to the start of the last rune.
        std::size_t start = b - 1;
        while (start > a && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && b - start < 4) --start;
        std::size_t i = start;
        char32_t r = utf8::next(s, i);
        if (i != b || !isSpaceRune(r)) break;
        b = start;
    }
    return std::string(s.substr(a, b - a));
}

bool isWordRune(char32_t r) {
    if (r == '_') return true;
    switch (utf8proc_category(utf8proc_int32_t(r))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND: return true;
        default: return false;
    }
}

// Skips what is not a word, then the word, so it lands on a word's start: in "foo bar" from 7 to
// 4, then to 0. wordRight skips in the opposite order and also lands on a start: from 0 to 4.
int wordLeft(std::u32string_view runes, int i) {
    i = std::clamp(i, 0, int(runes.size()));
    while (i > 0 && !isWordRune(runes[i - 1])) --i;
    while (i > 0 && isWordRune(runes[i - 1])) --i;
    return i;
}

int wordRight(std::u32string_view runes, int i) {
    int n = int(runes.size());
    i = std::clamp(i, 0, n);
    while (i < n && isWordRune(runes[i])) ++i;
    while (i < n && !isWordRune(runes[i])) ++i;
    return i;
}

// An i at or past the end counts as the last rune, so a text that isn't empty always gives at
// least one rune. In "ab  c", i 2 gives the two blanks, [2, 4).
std::pair<int, int> wordAt(std::u32string_view runes, int i) {
    int n = int(runes.size());
    if (n == 0) return {0, 0};
    i = std::clamp(i, 0, n - 1);
    auto cls = [](char32_t r) { return isWordRune(r) ? 0 : isSpaceRune(r) ? 1 : 2; };
    int c = cls(runes[i]);
    int lo = i, hi = i + 1;
    while (lo > 0 && cls(runes[lo - 1]) == c) --lo;
    while (hi < n && cls(runes[hi]) == c) ++hi;
    return {lo, hi};
}

std::u32string cleanPaste(std::string_view text, bool multi) {
    std::u32string in = utf8::decode(text);
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
        char32_t r = in[k];
        if (r == '\r') {
            if (k + 1 < in.size() && in[k + 1] == '\n') ++k;  // CR LF is one break
            r = '\n';
        }
        if (r == '\n') {
            out += multi ? U'\n' : U' ';
        } else if (r == '\t') {
            out += U' ';
        } else if (r < 32 || r == 127 || isFormatRune(r)) {
            continue;
        } else {
            out += r;
        }
    }
    return out;
}

bool keyRepeat(Key k) {
    int d = gfx::input().duration(k);
    return d == 1 || (d > 24 && d % 3 == 0);
}

bool keyOnce(Key k) { return gfx::input().justPressed(k); }

bool ctrlDown() {
    auto& in = gfx::input();
    return in.pressed(Key::ControlLeft) || in.pressed(Key::ControlRight);
}

bool shiftDown() {
    auto& in = gfx::input();
    return in.pressed(Key::ShiftLeft) || in.pressed(Key::ShiftRight);
}

// Binary search works because a longer prefix is taken to be no narrower. With prefix widths 0,
// 10, 20, 30 and x 14, the search ends at 2; 20 is 6 away and 10 only 4, so the result is 1. A tie
// stays on the right, and an x past the text gives n.
int indexAtX(std::u32string_view runes, double size, double x) {
    if (x <= 0 || runes.empty()) return 0;
    int n = int(runes.size());
    // One buffer for every prefix: a click measures without allocating.
    thread_local std::string buf;
    auto width = [&](int k) {
        buf.clear();
        for (int j = 0; j < k; ++j) utf8::append(buf, runes[std::size_t(j)]);
        return textWidth(buf, size);
    };
    // The smallest prefix at least x wide (n when none is).
    int a = 0, b = n;
    while (a < b) {
        int m = (a + b) / 2;
        if (x <= width(m)) b = m;
        else a = m + 1;
    }
    int i = a;
    if (i > 0 && width(i) - x > x - width(i - 1)) return i - 1;
    return i;
}

// A caret move alone leaves the text equal to seen, so the caret stays where it was. Any code that
// edits the text without remember sends the caret to the end on the next call.
void editor::sync(const std::string& text) {
    int n = runeCount(text);
    if (!seenOK || text != seen) {
        caret = anchor = n;
        seen = text;
        seenOK = true;
        wantX = -1;
        return;
    }
    caret = std::clamp(caret, 0, n);
    anchor = std::clamp(anchor, 0, n);
}

void editor::remember(const std::string& text) {
    seen = text;
    seenOK = true;
}

void editor::moveTo(int i, bool shift) {
    caret = i;
    if (!shift) anchor = i;
}

// Backspace at the start asks for [-1, 0) and Delete at the end for [n, n + 1); the range test
// turns both into nothing, so edit need not check.
void editor::deleteRange(std::string& text, int from, int to) {
    int n = runeCount(text);
    if (from < 0 || from >= to || to > n) return;
    std::size_t a = utf8::offset(text, std::size_t(from)), b = utf8::offset(text, std::size_t(to));
    text.erase(a, b - a);
    caret = anchor = from;
    remember(text);
}

void editor::insert(std::string& text, std::u32string_view runes, int max) {
    int n = runeCount(text);
    auto [lo, hi] = sel();
    lo = std::clamp(lo, 0, n);
    hi = std::clamp(hi, lo, n);
    auto take = (long long)runes.size();
    // The selection's runes free their room first: with 10 runes, 3 of them selected, and max 12,
    // 5 more fit and the rest of the input is dropped. A text already over max gives a negative
    // room, raised to 0; the selection is still removed.
    if (max >= 1) take = std::clamp<long long>((long long)max - (n - (hi - lo)), 0, take);
    if (take == 0 && lo == hi) return;
    std::size_t a = utf8::offset(text, std::size_t(lo)), b = utf8::offset(text, std::size_t(hi));
    text.replace(a, b - a, utf8::encode(runes.substr(0, std::size_t(take))));
    caret = anchor = lo + int(take);
    remember(text);
}

// The three groups are independent, so one frame can move, delete and paste, but only one key acts
// in each. runes and len read the text anew on each call because an earlier group may have changed
// it. wantX survives Up and Down only, which lets the line moves keep their column; the other
// actions reset it to -1.
void editor::edit(std::string& text, const editOpts& o, bool ctrl, bool shift, keyTest repeating, keyTest single) {
    auto runes = [&] { return utf8::decode(text); };
    auto len = [&] { return runeCount(text); };

    // Navigation: the first key that acts.
    if (repeating(Key::Left)) {
        if (ctrl) moveTo(wordLeft(runes(), caret), shift);
        else if (hasSel() && !shift) caret = anchor = sel().first;
        else moveTo(std::max(0, caret - 1), shift);
        wantX = -1;
    } else if (repeating(Key::Right)) {
        if (ctrl) moveTo(wordRight(runes(), caret), shift);
        else if (hasSel() && !shift) caret = anchor = sel().second;
        else moveTo(std::min(len(), caret + 1), shift);
        wantX = -1;
    } else if (repeating(Key::Home)) {
        moveTo(!ctrl && o.nav ? o.nav->lineStart(caret) : 0, shift);
        wantX = -1;
    } else if (repeating(Key::End)) {
        moveTo(!ctrl && o.nav ? o.nav->lineEnd(caret) : len(), shift);
        wantX = -1;
    } else if (repeating(Key::Up)) {
        if (o.nav) moveTo(o.nav->vertical(caret, -1, wantX), shift);
    } else if (repeating(Key::Down)) {
        if (o.nav) moveTo(o.nav->vertical(caret, +1, wantX), shift);
    }

    // Deletion: Backspace, else Delete; the limit plays no part.
    if (repeating(Key::Backspace)) {
        if (hasSel()) deleteRange(text, sel().first, sel().second);
        else if (ctrl) deleteRange(text, wordLeft(runes(), caret), caret);
        else deleteRange(text, caret - 1, caret);
        wantX = -1;
    } else if (repeating(Key::Delete)) {
        if (hasSel()) deleteRange(text, sel().first, sel().second);
        else if (ctrl) deleteRange(text, caret, wordRight(runes(), caret));
        else deleteRange(text, caret, caret + 1);
        wantX = -1;
    }

    // Clipboard and select-all: one outcome.
    bool copy = ctrl && (single(Key::C) || single(Key::Insert));
    bool cut = ctrl && single(Key::X);
    if (ctrl && single(Key::A)) {
        anchor = 0;
        caret = len();
        wantX = -1;
    } else if ((copy || cut) && hasSel() && !o.masked) {
        // Taken as copies, since deleteRange moves the caret and anchor that sel reads. A masked
        // input never gets here, so cut leaves its text alone.
        auto [lo, hi] = sel();
        if (ui().clipSet) ui().clipSet(utf8::slice(text, std::size_t(lo), std::size_t(hi)));
        if (cut) deleteRange(text, lo, hi);
        wantX = -1;
    } else if ((ctrl && single(Key::V)) || (shift && single(Key::Insert))) {
        insert(text, cleanPaste(ui().clipGet ? ui().clipGet() : std::string(), o.multi), o.max);
        wantX = -1;
    }
}

void editor::keys(std::string& text, const editOpts& o) {
    sync(text);
    bool ctrl = ctrlDown(), shift = shiftDown();
    std::u32string typed;
    // Control codes are dropped, so a line break can enter only through the Enter keys below or a
    // paste.
    for (char32_t r : gfx::input().typed)
        if (r >= 32 && r != 127) typed += r;
    if (!typed.empty()) {
        insert(text, typed, o.max);
        wantX = -1;
    }
    if (o.multi && (keyOnce(Key::Enter) || keyOnce(Key::NumpadEnter))) {
        insert(text, U"\n", o.max);
        wantX = -1;
    }
    edit(text, o, ctrl, shift, keyRepeat, keyOnce);
    remember(text);
}

void editor::mouse(const std::u32string& shown, const std::function<int(int, int)>& indexAt, const rect& r) {
    int n = int(shown.size());
    if (clicked(r)) {
        auto now = platform::wallNow();
        auto [x, y] = *clickAt();
        // Each click is compared with the one before it, not with the first of the series: under
        // 450 ms later and less than 5 pixels off on either axis. The third click and those after
        // it select everything.
        bool series = clickN > 0 && now - lastClick < std::chrono::milliseconds(450) && std::abs(x - clickX) < 5 &&
                      std::abs(y - clickY) < 5;
        clickN = series ? clickN + 1 : 1;
        lastClick = now;
        clickX = x;
        clickY = y;
        int i = std::clamp(indexAt(x, y), 0, n);
        if (clickN == 1) {
            moveTo(i, shiftDown());
            dragging = true;
        } else {
            // A double or triple click is a selection of its own, not the start of a drag.
            dragging = false;
            if (clickN == 2) std::tie(anchor, caret) = wordAt(shown, i);
            else anchor = 0, caret = n;
        }
        wantX = -1;
        return;
    }
    // A drag goes on outside r, as only the button is tested, and the anchor stays where the press
    // put it. The caller must keep calling until the release is seen, or dragging stays set.
    if (!dragging) return;
    if (gfx::input().mousePressed(gfx::MouseButton::Left)) {
        auto [mx, my] = ui().cursorPos();
        caret = std::clamp(indexAt(mx, my), 0, n);
    } else {
        dragging = false;
    }
}

}  // namespace desk
