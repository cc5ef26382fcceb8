#include <gtest/gtest.h>

#include "desk/ui/textarea.hpp"
#include "common/kit_rig.hpp"
#include "platform/utf8.hpp"

using namespace desk;
namespace gfx = platform::gfx;
namespace utf8 = platform::utf8;
using K = gfx::Key;

namespace {

class TextAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
    }
    kittest::kitWorld env;
    kittest::rig rig;
};

double W(const char* s) { return textWidth(s, 14); }
// "hello " fits, "hello w" does not; neither does "world" need a cut.
double helloW() { return std::max(W("hello "), W("world")) + 1; }

TEST_F(TextAreaTest, LayoutBreaksAfterSpacesAndCutsLongWords) {
    struct {
        const char* text;
        double w;
        std::vector<vline> want;
    } cases[] = {
        {"", 100, {{0, 0}}},
        {"a\n", 100, {{0, 1}, {2, 2}}},
        {"\n\n", 100, {{0, 0}, {1, 1}, {2, 2}}},
        // The first word and its space fit, the second word does not: the space stays on line one.
        {"hello world", helloW(), {{0, 6}, {6, 11}}},
        // Trailing spaces are kept on the line; only U+0020 breaks.
        {"ab  cd", W("ab  ") + 0.5, {{0, 4}, {4, 6}}},
        {"ab   ", 500, {{0, 5}}},
        {"ab-cd", W("ab-") + 0.5, {{0, 3}, {3, 5}}},
        // A word longer than the width is cut where it stops fitting.
        {"abcdefgh ij", W("abcd") + 0.5, {{0, 4}, {4, 8}, {8, 11}}},
        // One rune wider than the width still gets a line.
        {"WW", 1, {{0, 1}, {1, 2}}},
        {"one two\nthree", 500, {{0, 7}, {8, 13}}},
    };
    for (auto& c : cases) {
        auto runes = utf8::decode(c.text);
        EXPECT_EQ(layoutText(runes, 14, c.w), c.want) << '"' << c.text << '"';
    }
}

TEST_F(TextAreaTest, LineOfAndSoftEnd) {
    auto runes = utf8::decode("hello world\nabcdefgh");
    auto ls = layoutText(runes, 14, helloW());
    ASSERT_LT(W("abcdefgh"), 2 * helloW()) << "the long word is cut once";
    ASSERT_GT(W("abcdefgh"), helloW());
    // hello |world|abcdef|gh  (the long word is cut)
    ASSERT_GE(ls.size(), 4u);
    ASSERT_EQ(ls[0], (vline{0, 6}));
    EXPECT_EQ(lineOf(ls, 0), 0);
    EXPECT_EQ(lineOf(ls, 5), 0);
    EXPECT_EQ(lineOf(ls, 6), 1) << "a caret on a soft boundary belongs to the later line";
    EXPECT_EQ(lineOf(ls, 11), 1);
    EXPECT_EQ(lineOf(ls, 12), 2);
    EXPECT_EQ(softEnd(runes, ls, 0), 5) << "before the space the line was wrapped after";
    EXPECT_EQ(softEnd(runes, ls, 1), 11) << "a paragraph's end";
    EXPECT_EQ(softEnd(runes, ls, 2), ls[2].end) << "a cut inside a word: the cut itself";
    EXPECT_EQ(lineOf(ls, ls[2].end), 3);
}

struct areaRig {
    textArea ta;
    rect r{10, 10, 300, 120};
    void hook(kittest::rig& rig) {
        ta.focused = true;
        rig.update = [this] { ta.update(); };
        rig.draw = [this](Image& img) { ta.draw(img, r, true); };
    }
};

TEST_F(TextAreaTest, VerticalMovesKeepTheColumn) {
    areaRig a;
    a.hook(rig);
    a.ta.text = "a long line number 1\nab\na long line number 3";
    rig.frame();  // caret at the end
    // Put the caret in the first line's middle, then go down twice and back.
    a.ta.ed.caret = a.ta.ed.anchor = 10;
    rig.tap(K::Down);
    EXPECT_EQ(a.ta.ed.caret, 21 + 2) << "the short line: its end";
    rig.tap(K::Down);
    EXPECT_EQ(a.ta.ed.caret, 24 + 10) << "back in the column where the moves began";
    rig.tap(K::Up);
    rig.tap(K::Up);
    EXPECT_EQ(a.ta.ed.caret, 10);
    rig.tap(K::Up);
    EXPECT_EQ(a.ta.ed.caret, 0) << "Up on the first line: the text's start";
    rig.tap(K::Down);
    rig.tap(K::Down);
    rig.tap(K::Down);
    EXPECT_EQ(a.ta.ed.caret, int(utf8::count(a.ta.text))) << "Down on the last line: the text's end";
    // A horizontal move forgets the column.
    rig.tap(K::Home);
    EXPECT_EQ(a.ta.ed.caret, 24);
    rig.tap(K::Up);
    EXPECT_EQ(a.ta.ed.caret, 21);
}

TEST_F(TextAreaTest, EditorKeysWorkInTheArea) {
    areaRig a;
    a.hook(rig);
    rig.frame();
    rig.type(U"one two");
    rig.frame();
    rig.tap(K::Enter);
    rig.type(U"three");
    rig.frame();
    EXPECT_EQ(a.ta.text, "one two\nthree");
    rig.tap(K::Backspace, {K::ControlLeft});
    EXPECT_EQ(a.ta.text, "one two\n");
    rig.tap(K::Backspace);
    rig.tap(K::Left, {K::ControlLeft});
    rig.tap(K::End, {K::ShiftLeft});
    rig.tap(K::C, {K::ControlLeft});
    EXPECT_EQ(kittest::fakeClip, "two");
    rig.tap(K::A, {K::ControlLeft});
    kittest::fakeClip = "x\ny";
    rig.tap(K::V, {K::ControlLeft});
    EXPECT_EQ(a.ta.text, "x\ny") << "a paste keeps its line breaks";
    a.ta.max = 4;
    rig.type(U"zzz");
    rig.frame();
    EXPECT_EQ(a.ta.text, "x\nyz");
}

TEST_F(TextAreaTest, EndOnSoftLinesAndTheCaretAtACut) {
    areaRig a;
    a.r.w = helloW() + 20;
    a.hook(rig);
    a.ta.text = "hello world";
    rig.frame();
    a.ta.ed.caret = a.ta.ed.anchor = 1;
    rig.tap(K::End);
    EXPECT_EQ(a.ta.ed.caret, 5);
    rig.tap(K::Down);
    rig.tap(K::End);
    EXPECT_EQ(a.ta.ed.caret, 11);
}

TEST_F(TextAreaTest, DrawingTheCaretAndScrolling) {
    areaRig a;
    a.r = {10, 10, 300, 12 + 18 * 3};  // three rows
    a.hook(rig);
    rig.frame();
    // An empty area: the caret at x + 8 on the first row.
    EXPECT_EQ(rig.img.at(18, 20), colGold);
    EXPECT_EQ(a.ta.lineW, 280);

    a.ta.text = "1\n2\n3\n";
    rig.frame();
    EXPECT_EQ(a.ta.ed.scrollLine, 1) << "the empty last line is the caret's and in view";
    EXPECT_EQ(rig.img.at(18, 16 + 18 * 2 + 4), colGold) << "drawn at the start of the last row";

    rig.tap(K::Enter);
    EXPECT_EQ(a.ta.ed.scrollLine, 2) << "typing past the last row scrolls by one line";
    rig.tap(K::Up, {K::ControlLeft});
    rig.tap(K::Home, {K::ControlLeft});
    EXPECT_EQ(a.ta.ed.scrollLine, 0);

    // 20 pixels high: still one row.
    a.r.h = 20;
    a.ta.text = "1\n2";
    rig.frame();
    EXPECT_EQ(a.ta.ed.scrollLine, 1);
}

TEST_F(TextAreaTest, TheLayoutIsKeptWhileTextAndWidthStay) {
    textArea ta;
    ta.text = "some text";
    const auto* first = &ta.layout(100);
    auto lines = *first;
    ta.layout(100);
    EXPECT_EQ(ta.lay.w, 100);
    ta.text = "some text that is now longer than a hundred pixels";
    EXPECT_NE(ta.layout(100), lines);
    EXPECT_GT(ta.layout(1000).size(), 0u);
    EXPECT_EQ(ta.lay.w, 1000);
}

TEST_F(TextAreaTest, AClickPutsTheCaretOnTheRowUnderIt) {
    areaRig a;
    a.hook(rig);
    a.ta.text = "abc\ndefgh\nij";
    rig.frame();
    rig.click(int(18 + W("de") + 1), 16 + 18 + 5);
    rig.frame();
    EXPECT_EQ(a.ta.ed.caret, 6);
    rig.click(200, 16 + 18 * 5);  // below the last row: the last row's end
    env.clock.advance(std::chrono::seconds(2));
    rig.frame();
    EXPECT_EQ(a.ta.ed.caret, 12);
}

}  // namespace
