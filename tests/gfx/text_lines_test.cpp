// A line drawn again comes from the mask kept for it: the pixels must be
// those of drawing it glyph by glyph, wherever the pen's fraction, the
// image's edges or the colour put it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/embed.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/gfx/image.hpp"
#include "platform/gfx/text.hpp"

using namespace platform::gfx;

namespace {

class TextLines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFont(platform::embeddedFile("fonts/Mplus1-Regular.otf")));
        ASSERT_TRUE(loadFallbackFont(platform::embeddedFile("fonts/DejaVuSans.ttf")));
    }
    void TearDown() override { forgetTextLines(); }
};

struct linePlace {
    double x, y, size;
    Color c;
};

Image linesGround() {
    Image img(160, 40);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.set(x, y, {std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t(x ^ y), std::uint8_t(0xc0 + y)});
    return img;
}

Image drawnAt(std::string_view text, const linePlace& p) {
    Image img = linesGround();
    renderText(img, text, p.x, p.y, p.size, p.c);
    return img;
}

// The first pixel where a and b differ, or "" when none does.
std::string firstDifference(const Image& a, const Image& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return "";
}

int changed(const Image& img) {
    Image g = linesGround();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.at(x, y) != g.at(x, y);
    return n;
}

const char* const lineTexts[] = {
    "Label 17 of the frame", "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u0420\u043e\u0441\u0441\u0438\u044f",
    "Cafe\u0301 de\u0301ja\u0300",  // composed before drawing
    "ffi fl Wav AVA jj /// Tf",     // glyphs whose boxes overlap
    "\u0628\u063a\u062f\u0627\u062f", "tab\there\nnext", "   ",
};

}  // namespace

TEST_F(TextLines, DrawnAgainTheyKeepThePixelsOfTheFirstDrawing) {
    const Color colours[] = {{0xea, 0xe0, 0xc8, 0xff}, {0x20, 0x40, 0x60, 0x80}, {0xff, 0x00, 0x00, 0x80}};
    // Whole and half pixels, fractions either side of a half, and lines cut
    // by every edge of the image.
    const linePlace places[] = {
        {4, 4, 16, {}},      {4.25, 4, 11, {}},   {4.5, 3.5, 13.5, {}}, {4.75, 5, 20, {}},  {-7.5, 4, 16, {}},
        {-0.49, 2, 12, {}},  {100.3, 4, 24, {}},  {6, -9, 16, {}},      {6.6, 27, 16, {}},  {2.5, 0, 40, {}},
    };
    int drawn = 0;
    for (const char* text : lineTexts)
        for (std::size_t i = 0; i < std::size(places); ++i) {
            linePlace p = places[i];
            p.c = colours[(i + drawn) % std::size(colours)];
            forgetTextLines();
            Image first = drawnAt(text, p);
            for (int again = 0; again < 3; ++again)
                ASSERT_EQ(firstDifference(first, drawnAt(text, p)), "")
                    << text << " at " << p.x << "," << p.y << " size " << p.size << ", drawing " << again + 2;
            drawn += changed(first) > 0;
        }
    // Guard against a table that draws nothing to compare.
    EXPECT_GT(drawn, int(std::size(lineTexts) - 1) * 8);
}

// One line drawn at places in turn, each drawing held to that place's first:
// a mask made for one place must not serve a nearby one where any glyph lands
// on another pixel (pens at and just short of a half pixel, either sign), and
// more places than a line keeps masks for stay exact too.
TEST_F(TextLines, EachPlaceKeepsItsOwnPixels) {
    const Color c{0xea, 0xe0, 0xc8, 0xff};
    struct order {
        std::vector<double> xs;
        std::vector<int> turns;  // indices into xs, drawn in this order
    };
    const std::vector<int> pairTurns{0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0};
    const order orders[] = {
        {{20.4999995, 20.5}, pairTurns},
        {{20.5, 20.4999995}, pairTurns},
        {{-7.4999995, -7.5}, pairTurns},
        {{20.2, 20.26}, pairTurns},
        {{20.2, 20.7, 21.45}, {0, 0, 1, 1, 2, 2, 0, 1, 2, 2, 1, 0, 0, 2}},
    };
    for (const char* text : {lineTexts[0], lineTexts[1]})
        for (const auto& o : orders) {
            std::vector<Image> firsts;
            for (double x : o.xs) {
                forgetTextLines();
                firsts.push_back(drawnAt(text, {x, 6, 14, c}));
            }
            forgetTextLines();
            for (std::size_t t = 0; t < o.turns.size(); ++t) {
                double x = o.xs[std::size_t(o.turns[t])];
                ASSERT_EQ(firstDifference(firsts[std::size_t(o.turns[t])], drawnAt(text, {x, 6, 14, c})), "")
                    << text << " at " << x << ", turn " << t;
            }
        }
}

// Far more wide lines than the kept masks may hold: masks are dropped and made
// again, and every line still draws as it first did.
TEST_F(TextLines, PastTheMasksMemoryLinesStayExact) {
    const Color c{0xea, 0xe0, 0xc8, 0xff};
    const linePlace p{-3.25, 2, 40, c};
    std::string wide(90, 'W');
    std::vector<std::string> texts;
    std::vector<Image> firsts;
    for (int i = 0; i < 240; ++i) {
        texts.push_back(std::to_string(i) + wide);
        firsts.push_back(drawnAt(texts.back(), p));
    }
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(firstDifference(firsts[i], drawnAt(texts[i], p)), "") << "line " << i << ", round " << round;
}

// Glyphs of many sizes stay within their budget: the sizes drawn longest ago
// go (with the lines that point at them), and a line drawn again at such a
// size shows the same pixels as before.
TEST_F(TextLines, GlyphsStayWithinTheirBudget) {
    namespace budget = platform::gfx::budget;
    budget::setScreen(320, 200);  // the floor
    const linePlace small{3.25, 4, 14, {230, 220, 200, 255}};
    const Image first = drawnAt("Quorvane 0123", small);
    const std::size_t limit = budget::limit(budget::Cache::Glyphs);
    std::size_t most = 0;
    for (double size = 20; size <= 400; size += 4) {
        Image img(64, 64);
        renderText(img, "Quorvane 0123 xyz", 0, 0, size, {255, 255, 255, 255});
        most = std::max(most, budget::used(budget::Cache::Glyphs));
    }
    // One size's glyphs may come on top of the limit before the next draw fits them.
    EXPECT_GT(most, limit / 2) << "the sizes should have filled the budget";
    EXPECT_LE(most, limit + limit / 2);
    EXPECT_EQ(firstDifference(drawnAt("Quorvane 0123", small), first), "");
    EXPECT_LE(budget::used(budget::Cache::TextMasks), budget::limit(budget::Cache::TextMasks));
    budget::setScreen(1920, 1080);
}

// Lines are held to their budget in bytes: those drawn longest ago go (with
// their masks), a line drawn again after it went shows the same pixels, and
// forgetting them gives back every byte charged.
TEST_F(TextLines, LinesStayWithinTheirBudget) {
    namespace budget = platform::gfx::budget;
    budget::setScreen(320, 200);  // the floor
    const std::size_t limit = budget::limit(budget::Cache::TextLines);
    const linePlace p{2.5, 4, 14, {230, 220, 200, 255}};
    const Image first = drawnAt("Turn 1 of the frame", p);
    std::size_t most = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // A steady label, twice at one place so its mask is made, and a
        // frame's worth of labels never seen before (a counter ticking).
        for (int k = 0; k < 2; ++k) drawnAt("Steady label", p);
        for (int i = 0; i < 40; ++i) drawnAt("Wood " + std::to_string(frame * 100 + i) + " of the store's stock", p);
        most = std::max(most, budget::used(budget::Cache::TextLines));
        ASSERT_LE(budget::used(budget::Cache::TextLines), limit) << "frame " << frame;
    }
    EXPECT_GT(most, limit / 2) << "the lines should have filled the budget";
    EXPECT_EQ(firstDifference(drawnAt("Turn 1 of the frame", p), first), "");
    forgetTextLines();
    EXPECT_EQ(budget::used(budget::Cache::TextLines), 0u);
    EXPECT_EQ(budget::used(budget::Cache::TextMasks), 0u);
    budget::setScreen(1920, 1080);
}
