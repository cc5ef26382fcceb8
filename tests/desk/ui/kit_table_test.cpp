#include <gtest/gtest.h>

#include <cstdio>

#include "desk/ui/kit.hpp"
#include "desk/ui/table_rows.hpp"
#include "common/kit_rig.hpp"
#include "desk/ui/context.hpp"
#include "platform/gfx/text.hpp"

using namespace desk;
namespace gfx = platform::gfx;
using K = gfx::Key;

namespace {

class KitTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
    }
    kittest::kitWorld env;
    kittest::rig rig;
};

// A text of whole words that wraps to exactly n lines at size 13 in width w.
std::string wrapsTo(std::size_t n, double w) {
    std::string s = "word";
    while (wrap(s, 13, w).size() < n) s += " word";
    return s;
}

// The pane is 800 wide: content from x 14, 764 wide; the header takes y 12..38.
// Columns 0.25 / 0.5 / 0.25 start at x 14, 205 and 587.
struct tableRig {
    std::vector<std::string> heads{"Name", "Notes", "Action"};
    std::vector<double> fr{0.25, 0.5, 0.25};
    std::vector<trow> rows;
    tableClick got{-2, -2};
    double endY = 0;

    void draw(Image& img) {
        auto p = beginPane(img, "t", {0, 0, 800, 600});
        got = p.table(heads, fr, rows);
        endY = p.y;
        p.end();
    }
};

TEST_F(KitTableTest, RowHeightsFollowTheLongestWrappedCell) {
    tableRig t;
    std::string three = wrapsTo(3, 382 - 12);
    t.rows = {{{ct("Ada"), ct("short"), cb("Kick", "danger")}},
              {{ct("Bo"), ct(three), cb("Kick")}, true},
              {{ct("spanning row with a long text that would not fit a first column")}, false, true, true}};
    rig.draw = [&](Image& img) { t.draw(img); };
    rig.frame();
    EXPECT_EQ(t.endY, 12 + 26 + 30 + 61 + 30) << "one line is 30 tall, three lines 17 * 3 + 10";
    EXPECT_EQ(rig.img.at(100, 20), colPanel2) << "header band";
    EXPECT_EQ(rig.img.at(20, 38 + 29), colBG) << "a one-pixel seam under each row";
    EXPECT_EQ(rig.img.at(20, 70), colPanel2) << "the selected row";
    EXPECT_EQ(rig.img.at(20, 131), colHotRow) << "the hot row";
    EXPECT_EQ(rig.img.at(596, 45), colDanger) << "a danger button cell";

    // Clicks: on a button cell, elsewhere in a row, in the header, below the table.
    struct {
        int x, y;
        tableClick want;
    } cases[] = {
        {596, 45, {0, 2}},   {596, 75, {1, 2}},  {300, 45, {0, -1}}, {700, 75, {1, -1}},
        {100, 150, {2, -1}}, {100, 20, {-1, -1}}, {100, 300, {-1, -1}},
    };
    for (auto& c : cases) {
        rig.click(c.x, c.y);
        rig.frame();
        EXPECT_EQ(t.got, c.want) << "click at " << c.x << "," << c.y;
    }

    // Under a dialog nothing is live and button cells show no hover colour.
    ui().kit.modal = modalState{};
    ui().kit.modal->armed = true;
    gfx::input().mouseX = 596;
    gfx::input().mouseY = 75;
    rig.click(596, 75);
    captureClick();
    t.draw(rig.img);
    desk::endFrame();
    EXPECT_EQ(t.got, (tableClick{-1, -1}));
    EXPECT_EQ(rig.img.at(596, 75), colButton);
    ui().kit.modal.reset();
    t.draw(rig.img);
    EXPECT_EQ(rig.img.at(596, 75), colButtonH);
}

TEST_F(KitTableTest, ExtraCellsAreIgnoredAndAnEmptyTableKeepsItsHeader) {
    tableRig t;
    t.fr = {0.5};
    t.rows = {{{ct("one"), cb("ghost")}}};
    rig.draw = [&](Image& img) { t.draw(img); };
    rig.click(600, 45);  // where the second column would be
    rig.frame();
    EXPECT_EQ(t.got, (tableClick{0, -1}));
    EXPECT_NE(rig.img.at(600, 45), colButton);
    t.rows.clear();
    rig.frame();
    EXPECT_EQ(t.endY, 12 + 26 + 2);
}

// Both ways of giving a table its rows: built in the frame, or kept across frames.
struct keptRig : tableRig {
    tableRows kept;
    std::uint64_t key = 1;
    bool useKept = true;
    double scrollTo = 0;

    void draw(Image& img) {
        ui().kit.scroll("t").y = scrollTo;
        auto p = beginPane(img, "t", {0, 0, 800, 600});
        kept.keep(key, [&] { return rows; });
        got = useKept ? keptTable(p, heads, fr, kept) : p.table(heads, fr, rows);
        endY = p.y;
        p.end();
    }
};

// The right end of the ink drawn in colour c between x0 and x1 on rows y0..y1;
// -1 when there is none.
int inkEnd(const Image& img, int x0, int x1, int y0, int y1, Color bg) {
    int last = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (img.at(x, y) != bg) last = std::max(last, x);
    return last;
}

// A cell wider than its column (one long word, or a wrapped line that is one)
// is cut to the column with "..." at its end, and nothing of it lands in the
// next column; the headers are cut the same way.
TEST_F(KitTableTest, OverLongCellsStayInTheirColumn) {
    const std::string word(4 << 20, 'W');  // one word of 4 MiB
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> heads;
        int line;  // the cut line of the cell; -1: the header's
    };
    for (bool kept : {false, true})
        for (const auto& c : std::vector<Case>{
                 {"a word", "Commendation", {"Type", "", ""}, 0},
                 {"a word after others", "ok then account.register.with.more.parts", {"T", "", ""}, 1},
                 {"a word of megabytes", word, {"T", "", ""}, 0},
                 {"a long header", "x", {"A header far wider than its column", "", ""}, -1},
             }) {
            keptRig t;
            t.useKept = kept;
            t.heads = c.heads;
            t.fr = {0.1, 0.3, 0.6};  // columns at x 14, 90 and 319
            t.rows = {{{ct(c.text), ct(""), ct("")}}};
            rig.draw = [&](Image& img) { t.draw(img); };
            rig.frame();
            const int b1 = 14 + int(0.1 * 764);
            SCOPED_TRACE(std::string(c.what) + (kept ? ", kept rows" : ", rows of the frame"));
            const int rowEnd = 38 + (c.line == 1 ? 43 : 29);  // above the row's seam
            EXPECT_EQ(inkEnd(rig.img, b1, b1 + 200, 38, rowEnd, colPanel), -1) << "ink in the next column";
            EXPECT_EQ(inkEnd(rig.img, b1, b1 + 200, 12, 36, colPanel2), -1) << "header ink in the next column";
            // The cut line ends in "...": read from its right end, three runs
            // of ink low on the line come before the first letter.
            const int y0 = c.line < 0 ? 14 : 38 + 5 + 17 * c.line, y1 = y0 + 17;
            const Color bg = c.line < 0 ? colPanel2 : colPanel;
            const int end = inkEnd(rig.img, 14, b1, y0, y1, bg);
            EXPECT_GT(end, b1 - 24) << "the cut keeps what fits";
            int runs = 0;
            bool inRun = false;
            for (int x = end; x > 14; --x) {
                int top = y1;
                for (int y = y0; y < y1; ++y)
                    if (rig.img.at(x, y) != bg) top = std::min(top, y);
                if (top < y0 + 9) break;  // a letter
                const bool ink = top < y1;
                runs += ink && !inRun;
                inRun = ink;
            }
            EXPECT_EQ(runs, 3) << "three dots end the cut line";
        }
}

// Kept rows are built once per key and laid out once per width, a few
// thousand a frame; a frame then draws the rows in view only, and a steady
// frame lays out hardly any text.
TEST_F(KitTableTest, KeptRowsAreBuiltOnceAndOnlyRowsInViewAreDrawn) {
    keptRig t;
    t.fr = {0.2, 0.5, 0.3};
    const std::string word(4 << 20, 'n');
    for (int i = 0; i < 20000; ++i)
        t.rows.push_back({{ct(std::to_string(i)), ct(i == 3 ? word : "player " + std::to_string(i)), ct("1200")}});
    rig.draw = [&](Image& img) { t.draw(img); };
    const auto before = gfx::runesLaidOut();
    rig.frame();
    EXPECT_EQ(t.endY, 12 + 26 + 30 * double(tableRowSteps)) << "the first frame lays out its share";
    int frames = 1;
    for (; !t.kept.done() && frames < 20; ++frames) rig.frame();
    EXPECT_EQ(frames, int((20000 + tableRowSteps - 1) / tableRowSteps));
    // Each row is laid out once (its short cells measured whole); the
    // megabyte word only as far as it shows.
    EXPECT_LT(gfx::runesLaidOut() - before, 20u * 20000) << "the frames laying out";
    EXPECT_EQ(t.endY, 12 + 26 + 30 * 20000);
    EXPECT_LE(t.kept.laid.drawn.size(), 20u) << "only the rows in view are cut";
    for (int f = 0; f < 3; ++f) {
        const auto at = gfx::runesLaidOut();
        rig.frame();
        // Only the long word is cut again: as far as its column reaches.
        EXPECT_LE(gfx::runesLaidOut() - at, 80u) << "a steady frame";
    }
    EXPECT_EQ(t.kept.builds, 1u);

    // Scrolled far down, a click lands on the row drawn under it.
    t.scrollTo = 30 * 15000;
    rig.frame();
    rig.click(100, 100);
    rig.frame();
    EXPECT_EQ(t.got.row, 15000 + (100 - 38) / 30) << "the row under the click";
    EXPECT_LE(t.kept.laid.drawn.size(), 60u);

    t.key = 2;
    rig.frame();
    EXPECT_EQ(t.kept.builds, 2u) << "a new answer builds the rows again";
}

// A text of a megabyte wrapped in a pane (a heading, a key's value) is wrapped
// once, not again every frame: too large for the wraps' budget, it once
// pushed every other wrap out and was made anew each frame.
TEST_F(KitTableTest, AHugeWrappedTextIsWrappedOnceAcrossFrames) {
    std::string name;
    while (name.size() < (1u << 20)) name += "longname ";
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "t", {0, 0, 800, 600});
        p.h2(name);
        p.kv("Account", name);
        p.body("a short text beside it");
        p.end();
    };
    rig.frame();
    for (int f = 0; f < 3; ++f) {
        const auto at = gfx::runesLaidOut();
        rig.frame();
        EXPECT_LT(gfx::runesLaidOut() - at, 2000u) << "frame " << f;
    }
}

struct dropRig {
    std::vector<opt> opts{{"eu", "Europe"}, {"us", "Americas"}, {"as", "Asia"}};
    std::pair<std::string, bool> got;
    void draw(Image& img) {
        auto p = beginPane(img, "d", {0, 0, 800, 600});
        got = p.dropdown("region", "Region", opts, "us");
        p.end();
    }
};

TEST_F(KitTableTest, DropdownOpensChoosesAndCloses) {
    dropRig d;
    rig.draw = [&](Image& img) { d.draw(img); };
    rig.frame();
    EXPECT_EQ(d.got, std::pair(std::string("us"), false));
    EXPECT_EQ(ui().kit.choice("region"), "us");
    EXPECT_FALSE(ui().kit.open["region"]);

    // The dropdown's button sits at (14, 12); its options flow in the row below (y 48).
    rig.click(20, 20);
    rig.frame();
    EXPECT_TRUE(ui().kit.open["region"]);
    EXPECT_EQ(rig.img.at(20, 55), colButton) << "Europe, not current";
    double asiaX = 14 + textWidth("Europe", 14) + 26 + 8 + textWidth("Americas", 14) + 26 + 8 + 4;
    EXPECT_EQ(rig.img.at(int(asiaX) - 20, 55), colGoodBg) << "the current option is green";

    rig.click(int(asiaX), 55);
    rig.frame();
    EXPECT_EQ(d.got, std::pair(std::string("as"), true));
    EXPECT_FALSE(ui().kit.open["region"]);
    rig.frame();
    EXPECT_EQ(d.got, std::pair(std::string("as"), false)) << "changed only in the frame of the click";

    // Picking the current option closes it without a change.
    rig.click(20, 20);
    rig.frame();
    ASSERT_TRUE(ui().kit.open["region"]);
    rig.click(int(asiaX), 55);
    rig.frame();
    EXPECT_EQ(d.got, std::pair(std::string("as"), false));
    EXPECT_FALSE(ui().kit.open["region"]);

    // A click on the button again closes it without choosing.
    rig.click(20, 20);
    rig.frame();
    rig.click(20, 20);
    rig.frame();
    EXPECT_FALSE(ui().kit.open["region"]);
}

TEST_F(KitTableTest, DropdownShowsTheRawValueWhenNoOptionMatches) {
    ui().kit.setChoice("region", "mars");
    dropRig d;
    rig.draw = [&](Image& img) { d.draw(img); };
    rig.frame();
    EXPECT_EQ(d.got.first, "mars");
    // The button is as wide as its label: caption, value and the small v.
    double want = textWidth("Region: mars  v", 14) + 26;
    EXPECT_EQ(rig.img.at(int(14 + want) - 2, 20), colButton);
    EXPECT_EQ(rig.img.at(int(14 + want) + 2, 20), colBG);
}

TEST_F(KitTableTest, MeterClampsItsFraction) {
    for (auto [frac, filledTo] : {std::pair(0.5, 50), {2.0, 100}, {-1.0, 0}}) {
        rig.draw = [&](Image& img) {
            auto p = beginPane(img, "m", {0, 0, 800, 600});
            p.meter(frac, 100, colGood);
            p.end();
        };
        rig.frame();
        // The bar: x 14..114, y 14..22.
        for (int x = 16; x < 112; x += 4)
            EXPECT_EQ(rig.img.at(x, 18), x - 14 < filledTo ? colGood : colBG) << frac << " at " << x;
    }
}

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// Anti-aliased line pixels: green ones, or gold ones; no text or frame colour passes.
bool greenish(Color c) { return c.g > c.r + 20; }
bool goldish(Color c) { return c.r > c.b + 60; }
int count(const Image& img, bool (*is)(Color), int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += is(img.at(x, y));
    return n;
}

TEST_F(KitTableTest, ChartPointsStayInsideTheRange) {
    // The chart sits at (14, 12).  Values above the top are cut to it; a series
    // with more values than time points stops at the last time point.
    std::vector<std::int64_t> t{0, 60'000, 120'000};
    std::vector<chartSeries> s{{"in", {1, 1000, 2, 5, 5}, colGood}, {"out", {0}, std::nullopt}};
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "c", {0, 0, 800, 600});
        p.chart("Traffic", t, s, num, 0);
        p.end();
    };
    rig.frame();
    int x0 = 14, y0 = 12;
    EXPECT_EQ(rig.img.at(x0 + 150, y0 + 96), colLine) << "base line";
    EXPECT_GT(count(rig.img, greenish, x0 + 4, y0 + 36, x0 + 296, y0 + 97), 50);
    // The highest value (1000) is drawn at the top's 1/1.1: y0 + 96 - 50.9; nothing above it.
    EXPECT_EQ(count(rig.img, greenish, x0 + 1, y0 + 1, x0 + 299, y0 + 96 - 53), 0);
    EXPECT_GT(count(rig.img, greenish, x0 + 140, y0 + 96 - 53, x0 + 160, y0 + 96 - 49), 0);
    // The third and later values have no time point: nothing right of x0 + 296.
    EXPECT_EQ(count(rig.img, greenish, x0 + 298, y0 + 1, x0 + 299, y0 + 111), 0);
    // The second series, without a colour of its own, is colBad; one value draws no line.
    EXPECT_EQ(count(rig.img, [](Color c) { return c.r > c.g + 80; }, x0 + 4, y0 + 36, x0 + 296, y0 + 97), 0);

    // One time point: "collecting..." and no line.
    t = {5};
    rig.frame();
    EXPECT_EQ(count(rig.img, greenish, x0 + 1, y0 + 1, x0 + 299, y0 + 111), 0);
    EXPECT_NE(rig.img.at(x0 + 150, y0 + 96), colLine);
}

TEST_F(KitTableTest, ChartOfZerosUsesTheUnitTop) {
    std::vector<std::int64_t> t{0, 90'000};
    std::vector<chartSeries> s{{"a", {0, 0}, std::nullopt}};
    std::vector<double> asked;
    auto fmt = [&](double v) {
        asked.push_back(v);
        return num(v);
    };
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "c", {0, 0, 800, 600});
        p.chart("Zero", t, s, fmt, 0);
        p.end();
    };
    rig.frame();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], 0) << "the legend's last value";
    EXPECT_NEAR(asked[1], 1.0, 1e-9) << "the max label of the top 1.1";
    EXPECT_GT(count(rig.img, goldish, 14 + 4, 12 + 92, 14 + 296, 12 + 98), 200) << "the zeros lie on the base line";
}

TEST_F(KitTableTest, SparkNeedsTwoValues) {
    std::vector<double> v{0, 3, 1, 4};
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "s", {0, 0, 800, 600});
        p.spark(v, 120);
        p.end();
    };
    rig.frame();
    int gold = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 140; ++x) gold += rig.img.at(x, y).r > colBG.r + 40;
    EXPECT_GT(gold, 20);
    v = {3};
    rig.frame();
    gold = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 140; ++x) gold += rig.img.at(x, y) != colBG;
    EXPECT_EQ(gold, 0);
}

}  // namespace
