#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/hostile.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/textarea.hpp"
#include "desk/game.hpp"
#include "platform/gfx/input.hpp"
#include "platform/gfx/text.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

using namespace desk;

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        ui().pendingClick = {};
        ui().pendingWheel = 0;
        platform::gfx::input() = platform::gfx::Input{};
    }
};

TEST_F(DrawTest, RectEdges) {
    rect r{10, 20, 30, 40};
    struct Case { int x, y; bool in; };
    for (auto c : {Case{10, 20, true}, Case{39, 59, true}, Case{40, 20, false}, Case{10, 60, false},
                   Case{9, 30, false}, Case{20, 19, false}})
        EXPECT_EQ(r.has(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST_F(DrawTest, WrapTable) {
    double wide = 10000;
    struct Case { std::string in; double w; std::vector<std::string> out; };
    double one = textWidth("alpha", 16);
    for (const auto& c : std::vector<Case>{
             {"", wide, {""}},
             {"a\n\nb", wide, {"a", "", "b"}},
             {"  alpha   beta  ", wide, {"alpha beta"}},
             {"alpha beta", one + 1, {"alpha", "beta"}},
             {"supercalifragilistic x", 5, {"supercalifragilistic", "x"}},
             // Every Unicode white space ends a word: no-break, ideographic, em space, tab.
             {"alpha\u00a0beta", one + 1, {"alpha", "beta"}},
             {"alpha\u3000beta", one + 1, {"alpha", "beta"}},
             {"\u3000alpha\u2003\tbeta\u00a0", wide, {"alpha beta"}},
             {"alpha\u3000beta", wide, {"alpha beta"}},
             // Other runes do not: a zero-width space is no white space, a bad byte is a letter.
             {"alpha\u200bbeta", 5, {"alpha\u200bbeta"}},
             {"al\xffpha beta", wide, {"al\xffpha beta"}},
         })
        EXPECT_EQ(wrap(c.in, 16, c.w), c.out) << c.in;
}

TEST(InputKeys, TheWindowsKeysAreNotControl) {
    namespace gfx = platform::gfx;
    struct Case {
        gfx::Key k;
        bool ctrl;
    };
    for (auto c : {Case{gfx::Key::ControlLeft, true}, Case{gfx::Key::ControlRight, true},
                   Case{gfx::Key::MetaLeft, false}, Case{gfx::Key::MetaRight, false}}) {
        gfx::Input in;
        in.press(c.k);
        EXPECT_EQ(in.ctrl(), c.ctrl) << int(c.k);
    }
}

TEST_F(DrawTest, FitTable) {
    EXPECT_EQ(fit("short", 16, 1000), "short");
    EXPECT_EQ(fit("Ωmega words", 16, 1), "Ω...");  // at least one rune stays
    std::string cut = fit("a rather long label indeed", 16, textWidth("a rather...", 16));
    EXPECT_EQ(cut, "a rather...");
}

TEST_F(DrawTest, StrokeRectPaintsOnlyTheBorder) {
    Image img(12, 12);
    strokeRect(img, 1, 1, 10, 10, 1, colGold);
    int border = 0, inner = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            bool painted = img.at(x, y) == colGold;
            bool inBox = x >= 1 && x < 11 && y >= 1 && y < 11;
            bool inInner = x >= 2 && x < 10 && y >= 2 && y < 10;
            if (painted && inBox && !inInner) ++border;
            if (painted && (inInner || !inBox)) ++inner;
        }
    EXPECT_EQ(border, 36);
    EXPECT_EQ(inner, 0);
}

TEST_F(DrawTest, ClickIsSeenByOneFrameAndEdgesMiss) {
    Image img(200, 100);
    rect r{10, 10, 100, 40};
    platform::gfx::input().click(110, 30);  // right edge: outside
    captureClick();
    EXPECT_FALSE(button(img, r, "Go", true));
    platform::gfx::input().click(10, 10);  // top-left corner: inside
    captureClick();
    EXPECT_TRUE(button(img, r, "Go", true));
    EXPECT_TRUE(button(img, r, "Go", true)) << "no widget takes the click from another";
    endFrame();
    EXPECT_FALSE(button(img, r, "Go", true)) << "the next frame no longer sees it";
}

TEST_F(DrawTest, DisabledButtonNeverHoversNorClicks) {
    Image img(200, 100);
    rect r{10, 10, 100, 40};
    platform::gfx::input().click(50, 30);  // the cursor rests on the button
    captureClick();
    EXPECT_FALSE(button(img, r, "Go", false));
    EXPECT_EQ(img.at(12, 12), colPanel2);
    EXPECT_TRUE(button(img, r, "Go", true));
    EXPECT_EQ(img.at(12, 12), colButtonH);
}

namespace {
// The line s drawn at size 32 in white on black, 200 by 48.
Image rendered(std::string_view s) {
    Image img(200, 48);
    img.fill({0, 0, 0, 0xff});
    drawText(img, s, 4, 4, 32, {0xff, 0xff, 0xff, 0xff});
    return img;
}
int ink(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.at(x, y).r > 0x80;
    return n;
}
bool same(const Image& a, const Image& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}
}  // namespace

TEST_F(DrawTest, RunesTheMainFaceLacksComeFromTheFallbackFace) {
    // U+10FFFD is in neither face: it shows the missing-glyph box.
    Image missing = rendered("\xF4\x8F\xBF\xBD");
    for (const char* s : {"Ж", "λ", "ب"}) {
        Image img = rendered(s);
        EXPECT_GT(ink(img), 20) << s;
        EXPECT_FALSE(same(img, missing)) << s << " is drawn as a real glyph";
        EXPECT_GT(textWidth(s, 32), 5) << s;
    }
    // Latin text keeps the main face: a fallback glyph in the middle moves
    // nothing before it.
    Image a = rendered("Ab"), b = rendered("AbЖ");
    int aw = int(textWidth("Ab", 32));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < aw; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
}

TEST_F(DrawTest, CombiningMarksAreComposedBeforeDrawing) {
    // "e" followed by U+0301 is drawn and measured like the composed "é".
    EXPECT_TRUE(same(rendered("Caf\x65\xCC\x81"), rendered("Caf\xC3\xA9")));
    EXPECT_DOUBLE_EQ(textWidth("Caf\x65\xCC\x81", 16), textWidth("Caf\xC3\xA9", 16));
    // Invalid UTF-8 is drawn without composing and does not crash.
    EXPECT_GT(textWidth("a\xFF" "b", 16), textWidth("ab", 16));
}

// Laying out a long text measures about as much text as it holds, not once
// per rune or per word: a world's 32,000-character refusal, cut to a label
// every frame, once cost seconds a frame.
TEST_F(DrawTest, LayingOutLongTextMeasuresItAboutOnce) {
    std::size_t measured = 0;
    auto real = textMeasure;
    textMeasure = [&](std::string_view s, double size) {
        measured += s.size();
        return real(s, size);
    };
    struct restore {
        std::function<double(std::string_view, double)> f;
        ~restore() { textMeasure = f; }
    } back{real};
    auto refusal = nlohmann::json::parse(qvtest::hostile("chat-history-refusal-32000-runes.json"));
    const std::string longWord = refusal.at("message").get<std::string>();
    ASSERT_EQ(longWord.size(), 32000u);
    std::string words;
    for (int i = 0; i < 8000; ++i) words += "abc ";
    std::u32string runes(words.begin(), words.end());

    struct Case {
        const char* what;
        std::function<void()> run;
        std::size_t input;
    };
    for (const auto& c : std::vector<Case>{
             {"fit, one word", [&] { (void)fit(longWord, 13, 300); }, longWord.size()},
             {"fit, words", [&] { (void)fit(words, 13, 300); }, words.size()},
             {"wrap, one line of words", [&] { (void)wrap(words, 13, 1e9); }, words.size()},
             {"wrap, many lines", [&] { (void)wrap(words, 13, 300); }, words.size()},
             {"layoutText, one word", [&] { (void)layoutText(std::u32string(longWord.begin(), longWord.end()), 13, 300); },
              longWord.size()},
             {"layoutText, words", [&] { (void)layoutText(runes, 13, 300); }, words.size()},
             {"layoutText, one line", [&] { (void)layoutText(runes, 13, 1e9); }, words.size()},
         }) {
        measured = 0;
        c.run();
        EXPECT_LE(measured, 40 * c.input) << c.what;
    }
    // A cut label still fits and keeps what fits.
    std::string cut = fit(longWord, 13, 300);
    EXPECT_LE(textWidth(cut, 13), 300);
    EXPECT_GT(textWidth(cut + "x", 13), 300 - textWidth("x", 13) * 2);
    EXPECT_TRUE(cut.ends_with("..."));
}

// A word of megabytes is laid out only as far as it can show: cut to a width
// it ends in "..." within that width, wrapped it stands alone on its line, and
// drawn it costs the glyphs the target shows. Measured whole, a 4 MiB name in
// a table once cost half a second a frame.
TEST_F(DrawTest, AWordOfMegabytesIsLaidOutOnlyAsFarAsItShows) {
    namespace gfx = platform::gfx;
    std::string cyrillic;
    for (int i = 0; i < (1 << 20); ++i) cyrillic += "\u0416";
    std::string marks;
    for (int i = 0; i < (1 << 19); ++i) marks += "e\u0301";
    for (const std::string& word : {std::string(4 << 20, 'W'), cyrillic, marks}) {
        SCOPED_TRACE(word.substr(0, 8));
        auto at = gfx::runesLaidOut();
        const std::string cut = fit(word, 13, 300);
        EXPECT_LT(gfx::runesLaidOut() - at, 400u) << "fit";
        EXPECT_TRUE(cut.ends_with("..."));
        EXPECT_LE(textWidth(cut, 13), 300);
        EXPECT_GT(textWidth(cut, 13), 300 - 2 * textWidth(word.substr(0, 4), 13)) << "keeps what fits";
        EXPECT_TRUE(word.starts_with(cut.substr(0, cut.size() - 3)));

        at = gfx::runesLaidOut();
        const auto lines = wrap("one " + word + " two", 13, 300);
        EXPECT_LT(gfx::runesLaidOut() - at, 400u) << "wrap";
        EXPECT_EQ(lines, (std::vector<std::string>{"one", word, "two"}));

        // Drawn into 400 pixels, the word shows the same pixels as its start.
        Image whole(400, 30), start(400, 30);
        at = gfx::runesLaidOut();
        drawText(whole, word, 10, 5, 13, colText);
        EXPECT_LT(gfx::runesLaidOut() - at, 800u) << "draw";
        drawText(start, word.substr(0, platform::utf8::offset(word, 120)), 10, 5, 13, colText);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 400; ++x) ASSERT_EQ(whole.at(x, y), start.at(x, y)) << x << "," << y;
    }
    // A cut keeps at least one rune, and a text that fits stays whole.
    EXPECT_EQ(fit(std::string(300, 'W') + " x", 13, 1), "W...");
    const std::string fits(400, 'i');
    EXPECT_EQ(fit(fits, 13, textWidth(fits, 13)), fits);
}
