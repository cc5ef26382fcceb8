/*
 * Drives the text editor directly, and through the field that draws it, one simulated frame at a
 * time. A test puts keys, typed runes or a click into the shared input and context, calls the
 * editor's keys or mouse, and then checks text, caret and anchor. The selection lies between
 * anchor and caret, whichever comes first, and positions count runes, not bytes. Input state is
 * global, so a frame has to release its keys and end its tick before the next one starts. The
 * field tests add drawing: they compare pixels and check the horizontal scroll that keeps the
 * caret in view.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desk/ui/editor.hpp"
#include "desk/ui/field.hpp"
#include "desk/game.hpp"
#include "common/kit_rig.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

using namespace desk;
using namespace std::chrono_literals;
namespace gfx = platform::gfx;
using K = gfx::Key;

namespace {

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing here measures or
        // draws text without a font.
        ASSERT_TRUE(loadFontOnce());
    }
    // Owns the clock that the click tests advance by hand, so that double-click timing does not
    // depend on how fast the test runs.
    kittest::kitWorld env;
    // An editor that already knows text, with the given caret and anchor.
    static editor at(const std::string& text, int caret, int anchor) {
        editor e;
        // This has to come before the caret and anchor are set: syncing a text the editor has not
        // seen moves the caret to the end and drops the selection.
        e.sync(text);
        e.caret = caret;
        e.anchor = anchor;
        return e;
    }
    // One frame of keys with the keys (and modifiers) just pressed.
    static void keysWith(editor& e, std::string& text, std::initializer_list<K> down, editOpts o = {}) {
        auto& in = gfx::input();
        for (auto k : down) in.press(k);
        e.keys(text, o);
        // The keys go up again before the tick ends, so they count as pressed for this one call
        // and do not turn into held keys in the next.
        for (auto k : down) in.release(k);
        in.endTick();
    }
};

// A plain arrow with a selection does not step, it collapses to that side: Left goes to 1, Right
// stays at 3. With Shift the anchor stays at 1 and the caret steps from 3 to 2 or 4. Select all
// leaves the caret at the end, 5, and the anchor at 0.
TEST_F(EditorTest, ArrowsCollapseOrExtendTheSelection) {
    struct Case {
        std::initializer_list<K> keys;
        int caret, anchor;
    };
    // "abcde" with caret 3 and anchor 1: the selection [1, 3).
    for (auto c : {Case{{K::Left}, 1, 1}, Case{{K::Right}, 3, 3}, Case{{K::ShiftLeft, K::Left}, 2, 1},
                   Case{{K::ShiftRight, K::Right}, 4, 1}, Case{{K::Home}, 0, 0}, Case{{K::ShiftLeft, K::End}, 5, 1},
                   Case{{K::ControlLeft, K::A}, 5, 0}}) {
        std::string text = "abcde";
        auto e = at(text, 3, 1);
        keysWith(e, text, c.keys);
        EXPECT_EQ(e.caret, c.caret) << "case " << c.caret << "/" << c.anchor;
        EXPECT_EQ(e.anchor, c.anchor);
        EXPECT_EQ(text, "abcde");
    }
    // Without a selection Left stops at 0 and Right at the end.
    std::string text = "ab";
    auto e = at(text, 0, 0);
    keysWith(e, text, {K::Left});
    EXPECT_EQ(e.caret, 0);
    e = at(text, 2, 2);
    keysWith(e, text, {K::Right});
    EXPECT_EQ(e.caret, 2);
}

// Ctrl+Left goes to the start of the current word, or of the previous one if already there;
// Ctrl+Right goes to the start of the next word, or to the end of the text if none follows. Ctrl
// with Backspace or Delete removes what the same move would cross: from 7 in "one two" back to 4
// leaves "one ".
TEST_F(EditorTest, WordMovesAndDeletions) {
    struct Case {
        const char* text;
        int from;
        std::initializer_list<K> keys;
        int caret;
        const char* after;
    };
    for (auto c : {
             Case{"alpha beta", 8, {K::ControlLeft, K::Left}, 6, "alpha beta"},
             Case{"alpha beta", 6, {K::ControlLeft, K::Left}, 0, "alpha beta"},
             Case{"alpha beta", 2, {K::ControlRight, K::Right}, 6, "alpha beta"},
             Case{"alpha beta", 8, {K::ControlLeft, K::Right}, 10, "alpha beta"},
             Case{"héllo, wörld_2", 0, {K::ControlLeft, K::Right}, 7, "héllo, wörld_2"},  // letters beyond ASCII
             Case{"one two", 7, {K::ControlLeft, K::Backspace}, 4, "one "},
             Case{"one two", 0, {K::ControlLeft, K::Delete}, 0, "two"},
             Case{"añb", 2, {K::Backspace}, 1, "ab"},  // one rune, two bytes
             Case{"añb", 1, {K::Delete}, 1, "ab"},
             Case{"ab", 0, {K::Backspace}, 0, "ab"},
             Case{"ab", 2, {K::Delete}, 2, "ab"},
         }) {
        std::string text = c.text;
        auto e = at(text, c.from, c.from);
        keysWith(e, text, c.keys);
        EXPECT_EQ(e.caret, c.caret) << c.text << " from " << c.from;
        EXPECT_EQ(text, c.after) << c.text << " from " << c.from;
    }
}

// The result is a half-open range [lo, hi) around rune i, where words, white space and punctuation
// are separate classes. In "ab   cd" index 3 is a space, so the run is [2, 5). An index past the
// end uses the last rune, and an empty text gives (0, 0).
TEST_F(EditorTest, WordAtSelectsTheRunOfOneClass) {
    struct Case {
        std::u32string text;
        int i, lo, hi;
    };
    for (auto c : {Case{U"ab   cd", 3, 2, 5}, Case{U"end... go", 3, 3, 6}, Case{U"end... go", 1, 0, 3},
                   Case{U"x", 5, 0, 1}, Case{U"", 0, 0, 0}, Case{U"a\u00a0\u3000b", 1, 1, 3}})
        EXPECT_EQ(wordAt(c.text, c.i), std::pair(c.lo, c.hi)) << c.i;
}

// The selection is removed first and the room is counted afterwards. With "abcd", caret 4, anchor
// 1 and a limit of 5, "a" remains, which leaves room for four runes, so "xyz" fits whole. A text
// already over the limit has no room, but it is not cut down either.
TEST_F(EditorTest, InsertKeepsWithinTheLimitAndReplacesTheSelection) {
    struct Case {
        const char* text;
        int caret, anchor, max;
        std::u32string typed;
        const char* after;
        int caretAfter;
    };
    for (auto c : {
             Case{"abcd", 4, 4, 5, U"xyz", "abcdx", 5},  // room for one
             Case{"abcd", 4, 1, 5, U"xyz", "axyz", 4},   // the selection makes room
             Case{"éééé", 4, 4, 5, U"üü", "ééééü", 5},   // runes, not bytes
             Case{"abcdefg", 3, 3, 5, U"x", "abcdefg", 3},  // over the limit from outside: nothing
             Case{"abcdefg", 1, 3, 5, U"x", "adefg", 1},    // ...only the selection goes
             Case{"ab", 1, 1, 0, U"xyz", "axyzb", 4},       // no limit
         }) {
        std::string text = c.text;
        auto e = at(text, c.caret, c.anchor);
        gfx::input().typed = c.typed;
        // The options are, in order, the limit in runes (0 for none), multi-line, masked, and the
        // line navigation used for vertical moves.
        e.keys(text, {c.max, false, false, nullptr});
        gfx::input().endTick();
        EXPECT_EQ(text, c.after) << c.text;
        EXPECT_EQ(e.caret, c.caretAfter) << c.text;
        EXPECT_EQ(e.anchor, c.caretAfter) << c.text;
    }
}

TEST_F(EditorTest, TypingDropsOnlyControlCharacters) {
    std::string text;
    editor e;
    // The literal is split before "c" because a hex escape takes in every hex digit that follows:
    // \x01c would be a single character. The zero-width joiner stays when typed, whereas a paste
    // drops it.
    gfx::input().typed = U"a\u200db\x7f\x01" U"c";
    e.keys(text, {});
    EXPECT_EQ(text, "a\u200dbc");
}

// A line break, whether \r\n or a lone \r, becomes one space in a single-line input, and in a
// multi-line one \r\n becomes \n. A tab becomes a space in both.
TEST_F(EditorTest, PasteIsCleaned) {
    struct Case {
        const char* clip;
        bool multi;
        const char* after;
    };
    for (auto c : {
             Case{"a\r\nb\tc", false, "a b c"},
             Case{"a\r\nb\tc", true, "a\nb c"},
             Case{"a\rb\n", false, "a b "},
             Case{"x\u200dy\u00adz\u200f!\x01\x7f", false, "xyz!"},  // format and control characters
             Case{"ok 😀", false, "ok 😀"},
         }) {
        kittest::fakeClip = c.clip;
        std::string text;
        editor e;
        keysWith(e, text, {K::ControlLeft, K::V}, editOpts{0, c.multi, false, nullptr});
        EXPECT_EQ(text, c.after) << c.clip;
    }
    // Shift+Insert pastes too, and the limit applies to pasted runes.
    kittest::fakeClip = "123456";
    std::string text = "ab";
    editor e;
    // This editor was never synced with "ab", so keys must take in the unknown text itself and put
    // the caret at its end. Two runes of the limit of 5 are used, so three of the six pasted ones
    // go in.
    keysWith(e, text, {K::ShiftLeft, K::Insert}, editOpts{5, false, false, nullptr});
    EXPECT_EQ(text, "ab123");
}

// Caret 4 and anchor 1 select "ecr", so a cut leaves "set". When masked, neither key reaches the
// clipboard, and cut leaves the text alone as well: removing what was not copied would lose it.
TEST_F(EditorTest, CopyAndCutRespectMasking) {
    struct Case {
        bool masked;
        std::initializer_list<K> keys;
        const char* clipAfter;
        const char* textAfter;
    };
    for (auto c : {
             Case{false, {K::ControlLeft, K::C}, "ecr", "secret"},
             Case{false, {K::ControlRight, K::Insert}, "ecr", "secret"},
             Case{false, {K::ControlLeft, K::X}, "ecr", "set"},
             Case{true, {K::ControlLeft, K::C}, "before", "secret"},
             Case{true, {K::ControlLeft, K::X}, "before", "secret"},
         }) {
        kittest::fakeClip = "before";
        std::string text = "secret";
        auto e = at(text, 4, 1);
        keysWith(e, text, c.keys, editOpts{0, false, c.masked, nullptr});
        EXPECT_EQ(kittest::fakeClip, c.clipAfter) << c.masked;
        EXPECT_EQ(text, c.textAfter) << c.masked;
    }
    // A masked input still takes a paste.
    kittest::fakeClip = "pw";
    std::string text;
    editor e;
    keysWith(e, text, {K::ControlLeft, K::V}, editOpts{0, false, true, nullptr});
    EXPECT_EQ(text, "pw");
}

TEST_F(EditorTest, BackspaceRepeatsFromTheTwentySeventhFrame) {
    std::string text(40, 'x');
    editor e;
    e.sync(text);
    std::vector<int> deletedOn;
    for (int frame = 1; frame <= 33; ++frame) {
        // The count of frames held is set directly, with no tick in between. Count 1 is the press
        // itself; the repeat starts at 27 and then fires every third frame.
        gfx::input().held[int(K::Backspace)] = frame;
        std::size_t before = text.size();
        e.keys(text, {});
        if (text.size() < before) deletedOn.push_back(frame);
    }
    EXPECT_EQ(deletedOn, (std::vector<int>{1, 27, 30, 33}));
}

// A click joins the series if it comes soon enough and close enough to the one before: 449 ms and
// 4 pixels still count, 450 ms or 5 pixels do not. The second click selects the word, here [6,
// 10), and the third the whole text, [0, 16).
TEST_F(EditorTest, ClickSeriesSelectWordThenAll) {
    std::u32string shown = U"alpha beta gamma";
    auto map = [](int px, int) { return px / 10; };  // 10 pixels a rune
    rect r{0, 0, 400, 30};
    editor e;
    auto clickAt = [&](int x, int y, std::chrono::milliseconds later) {
        env.clock.advance(later);
        ui().pendingClick = {x, y, true};
        e.mouse(shown, map, r);
        // The editor leaves the click pending, so it is cleared by hand; otherwise a later call
        // would count it again.
        ui().pendingClick = {};
    };
    clickAt(72, 10, 0ms);  // inside "beta"
    EXPECT_EQ(e.clickN, 1);
    EXPECT_EQ(e.caret, 7);
    EXPECT_EQ(e.anchor, 7);
    clickAt(74, 13, 449ms);
    EXPECT_EQ(e.clickN, 2);
    EXPECT_EQ(e.sel(), std::pair(6, 10));
    clickAt(70, 10, 300ms);
    EXPECT_EQ(e.sel(), std::pair(0, 16));

    // Too late, or 5 pixels away: a new series.
    clickAt(72, 10, 450ms);
    EXPECT_EQ(e.clickN, 1);
    clickAt(77, 10, 10ms);
    EXPECT_EQ(e.clickN, 1);
    EXPECT_FALSE(e.hasSel());
    // A click on the right or bottom edge is outside the input.
    clickAt(400, 10, 1000ms);
    EXPECT_EQ(e.clickN, 1);
    // The caret is the telling check here, since a new series would also have left clickN at 1.
    EXPECT_EQ(e.caret, 7);
}

TEST_F(EditorTest, ShiftClickExtendsAndDragFollowsTheCursor) {
    std::u32string shown = U"0123456789";
    auto map = [](int px, int) { return px / 10; };
    rect r{0, 0, 200, 30};
    editor e;
    ui().pendingClick = {20, 5, true};
    gfx::input().mouseHeld[0] = 1;
    e.mouse(shown, map, r);
    // With the click gone but the button still held, the next call to mouse is a drag: x 61 maps
    // to rune 6 while the anchor stays at 2.
    ui().pendingClick = {};
    EXPECT_TRUE(e.dragging);
    gfx::input().mouseX = 61;
    e.mouse(shown, map, r);
    EXPECT_EQ(e.sel(), std::pair(2, 6));
    gfx::input().mouseHeld[0] = 0;
    gfx::input().mouseX = 90;
    e.mouse(shown, map, r);
    EXPECT_FALSE(e.dragging);
    EXPECT_EQ(e.caret, 6) << "a released button ends the drag where it was";

    env.clock.advance(1s);
    // Shift keeps the anchor at 2 from the drag, so the click at x 81 moves just the caret, to 8.
    gfx::input().held[int(K::ShiftLeft)] = 1;
    ui().pendingClick = {81, 5, true};
    e.mouse(shown, map, r);
    EXPECT_EQ(e.sel(), std::pair(2, 8));
}

// Text changed from outside could leave caret and anchor beyond its end, as 1 and 4 would be in
// the emptied text. Both therefore go to the end of any text that differs from the last one seen.
TEST_F(EditorTest, OutsideChangesMoveTheCaretToTheEnd) {
    std::string text = "hello";
    auto e = at(text, 1, 4);
    e.sync(text);
    EXPECT_EQ(e.sel(), std::pair(1, 4)) << "the same text changes nothing";
    text.clear();
    e.sync(text);
    EXPECT_EQ(e.caret, 0);
    EXPECT_FALSE(e.hasSel());
    text = "new text";
    e.sync(text);
    EXPECT_EQ(e.caret, 8);
}

TEST_F(EditorTest, WantXSurvivesUpAndDownOnly) {
    int calls = 0;
    lineNav nav;
    nav.lineStart = [](int) { return 0; };
    nav.lineEnd = [](int) { return 0; };
    // A negative want means no column is remembered yet. The first vertical move fills it in,
    // later ones reuse it, and a sideways move resets it to -1.
    nav.vertical = [&](int caret, int dir, double& want) {
        ++calls;
        if (want < 0) want = 42;
        return std::max(0, caret + dir);
    };
    // The options hold a pointer to nav, so nav must outlive every call that uses them.
    editOpts o{0, true, false, &nav};
    std::string text = "abcdef";
    auto e = at(text, 3, 3);
    keysWith(e, text, {K::Down}, o);
    EXPECT_EQ(e.wantX, 42);
    EXPECT_EQ(e.caret, 4);
    keysWith(e, text, {}, o);
    EXPECT_EQ(e.wantX, 42) << "a frame without keys keeps it";
    keysWith(e, text, {K::Up}, o);
    EXPECT_EQ(e.wantX, 42);
    keysWith(e, text, {K::Right}, o);
    EXPECT_EQ(e.wantX, -1);
    // Only Down and Up ask for a vertical move. The caret went 3, 4, 3 and then 4 with Right,
    // which is why the newline below lands after "abcd".
    EXPECT_EQ(calls, 2);
    // Enter inserts a newline in a multi-line input only.
    keysWith(e, text, {K::Enter}, o);
    EXPECT_EQ(text, "abcd\nef");
    keysWith(e, text, {K::Enter});
    EXPECT_EQ(text, "abcd\nef");
}

// The switch from one boundary to the next lies halfway across a rune, so a click on the right
// half of a "W" goes behind it. Positions past the text give its length.
TEST_F(EditorTest, IndexAtXPicksTheNearestBoundary) {
    std::u32string runes = U"WiW";
    double w1 = textWidth("W", 16), w2 = textWidth("Wi", 16);
    EXPECT_EQ(indexAtX(runes, 16, 0), 0);
    EXPECT_EQ(indexAtX(runes, 16, w1 / 2 - 0.5), 0);
    EXPECT_EQ(indexAtX(runes, 16, w1 / 2 + 0.5), 1);
    EXPECT_EQ(indexAtX(runes, 16, (w1 + w2) / 2), 2) << "a tie goes right";
    EXPECT_EQ(indexAtX(runes, 16, 1000), 3);
    EXPECT_EQ(indexAtX(U"", 16, 50), 0);
}

// Inherits the font check and the fake world, since a field's drawing needs both the text measure
// and the clock-driven editor.
class FieldTest : public EditorTest {};

TEST_F(FieldTest, DrawsBoxLabelCaretAndSelection) {
    Image img(400, 120);
    field f;
    f.label = "Name";
    f.value = "Ada";
    rect r{20, 40, 200, 30};
    f.draw(img, r, true);
    EXPECT_EQ(img.at(20, 40), colLine) << "unfocused border";
    EXPECT_EQ(img.at(21, 41), colBG);
    f.focused = true;
    img.fill(colPanel);
    f.draw(img, r, true);
    EXPECT_EQ(img.at(20, 40), colGold) << "focused border";
    // Text starts 8 pixels inside the box, hence 20 + 8. The field's caret was never set, so
    // drawing must have synced the new value and put it at the end.
    int caretX = int(std::ceil(28 + textWidth("Ada", 16) - 0.5));  // the pixel whose centre the bar covers
    EXPECT_EQ(img.at(caretX, 46), colGold) << "caret at the end, from y + 6";
    EXPECT_EQ(img.at(caretX, 45), colBG);
    img.fill(colPanel);
    f.draw(img, r, false);
    EXPECT_EQ(img.at(caretX, 47), colBG) << "blink off hides the caret";

    // Select all: the selection colour lies over the text's box from y + 5.
    f.ed.anchor = 0;
    img.fill(colPanel);
    f.draw(img, r, false);
    EXPECT_NE(img.at(29, 45), colBG);
    EXPECT_EQ(img.at(29, 44), colBG);
    // The label stands 20 pixels above the box in colDim.
    bool labelInk = false;
    for (int y = 20; y < 38; ++y)
        for (int x = 20; x < 60; ++x) labelInk |= img.at(x, y) != colPanel;
    EXPECT_TRUE(labelInk);
}

TEST_F(FieldTest, MaskedShowsOneStarPerRune) {
    Image a(300, 60), b(300, 60);
    field masked;
    masked.masked = true;
    // Eight runes but ten bytes, so counting bytes would draw ten stars and the images would
    // differ.
    masked.value = "pässwörd";
    field plain;
    plain.value = "********";
    masked.draw(a, {10, 20, 250, 30}, false);
    plain.draw(b, {10, 20, 250, 30}, false);
    EXPECT_EQ(a.rgba(), b.rgba());
}

TEST_F(FieldTest, ScrollKeepsTheCaretInsideAndHomeGoesBack) {
    Image img(400, 80);
    field f;
    f.focused = true;
    rect r{10, 20, 120, 30};
    for (int i = 0; i < 30; ++i) {
        gfx::input().typed = U"m";
        f.update();
        // Ends the frame so that the last "m" is not still waiting to be typed when Home is
        // handled below.
        gfx::input().endTick();
        f.draw(img, r, true);
    }
    double caretX = textWidth(f.value, 16);
    ASSERT_GT(caretX, r.w - 16);
    // With 8 pixels of padding on either side the visible width is 120 - 16 = 104, and the caret
    // is kept 2 pixels short of its right end, at 102.
    EXPECT_DOUBLE_EQ(caretX - f.ed.scrollX, (r.w - 16) - 2);
    // Nothing is drawn outside the box.
    EXPECT_EQ(img.at(130, 35), Color{});
    gfx::input().press(K::Home);
    f.update();
    gfx::input().release(K::Home);
    f.draw(img, r, true);
    EXPECT_EQ(f.ed.scrollX, 0);
    EXPECT_EQ(f.ed.caret, 0);
}

TEST_F(FieldTest, ClickPlacesTheCaretOnlyWhenFocused) {
    Image img(400, 80);
    field f;
    f.value = "abcdef";
    rect r{10, 20, 300, 30};
    // The box's x of 10 plus the 8 pixels of padding. Cutting the sum to a whole pixel moves it
    // left by less than one, so boundary 3 is still the nearest.
    double x3 = 18 + textWidth("abc", 16);
    ui().pendingClick = {int(x3), 30, true};
    f.draw(img, r, true);
    EXPECT_EQ(f.ed.caret, 6) << "an unfocused field ignores the click";
    f.focused = true;
    f.draw(img, r, true);
    EXPECT_EQ(f.ed.caret, 3);
    EXPECT_TRUE(ui().pendingClick.ok) << "the click is not consumed";
}

}  // namespace
