#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <numeric>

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

// Whether the line drawn in y0..y1 that ends at end (read from the right)
// ends in three dots: three runs of ink low on the line before a letter.
bool endsInDots(const Image& img, int x0, int end, int y0, int y1, Color bg) {
    int runs = 0;
    bool inRun = false;
    for (int x = end; x > x0; --x) {
        int top = y1;
        for (int y = y0; y < y1; ++y)
            if (img.at(x, y) != bg) top = std::min(top, y);
        if (top < y0 + 9) break;  // a letter
        const bool ink = top < y1;
        runs += ink && !inRun;
        inRun = ink;
    }
    return runs == 3;
}

// The columns start at the fractions' widths. A column whose word would be
// cut takes what it lacks, first from room no value of the others uses, then
// from what wrapping their text further frees, each donor in proportion to
// its room; where room runs short, the narrowest needs first.
TEST(TableColumns, AColumnShortOfAWordTakesWhatItLacksFromColumnsWithRoom) {
    struct Case {
        const char* what;
        std::vector<double> fr;
        std::vector<colNeed> need;
        std::vector<double> want;
    } cases[] = {
        {"every word fits: the fractions", {0.25, 0.5, 0.25}, {{50, 80}, {100, 900}, {40, 40}}, {100, 200, 100}},
        {"a time 30 short takes it from unused room", {0.1, 0.6, 0.3}, {{70, 70}, {100, 160}, {20, 20}},
         {70, 240 - 80 * 30 / 180.0, 120 - 100 * 30 / 180.0}},
        {"unused room short: wrapping the long text frees the rest", {0.1, 0.6, 0.3},
         {{100, 100}, {60, 300}, {110, 110}}, {100, 190, 110}},
        {"two columns short: the narrower need is met first, whole", {0.2, 0.2, 0.6},
         {{120, 120}, {100, 100}, {200, 200}}, {100, 100, 200}},
        {"no room anywhere: the fractions, the words broken", {0.5, 0.5}, {{300, 300}, {250, 250}}, {200, 200}},
        {"a column of no values gives all it has", {0.2, 0.8}, {{160, 160}, {}}, {160, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = fitColumns(c.fr, 400, c.need);
        ASSERT_EQ(got.size(), c.want.size());
        double sum = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.want[i], 1e-9) << "column " << i;
            sum += got[i];
        }
        EXPECT_NEAR(sum, 400 * std::accumulate(c.fr.begin(), c.fr.end(), 0.0), 1e-9);
    }
}

// A word wider than any room is broken into lines that fit, no rune lost:
// after a dot, colon, dash or slash late in a line, an ellipsis whole.
TEST_F(KitTableTest, AWordWiderThanItsColumnBreaksLosingNothing) {
    auto upTo = [](const char* s) { return textWidth(s, 13) + 0.5; };
    struct Case {
        const char* what;
        std::string word;
        double w;
        std::vector<std::string> want;
    } cases[] = {
        {"a word that fits", "0.04", 100, {"0.04"}},
        {"an address, after its last dot that fits", "203.0.113.45", upTo("203.0.113.4"), {"203.0.113.", "45"}},
        {"a dash early in the line is no place", "dev-7f3a9c2e41b85d06", upTo("dev-7f3a9c2e"),
         {"dev-7f3a9c2e", "41b85d06"}},
        {"an ellipsis stays whole", "dev-7f3a9c2e...", upTo("dev-7f3a9c2e."), {"dev-7f3a9c2e", "..."}},
        {"a path, after its slashes", "/api/admin/servers", upTo("/api/admin/ser"), {"/api/admin/", "servers"}},
        {"narrower than a rune: a rune a line", "abc", 1, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = breakWord(c.word, 13, c.w, 32);
        EXPECT_EQ(got, c.want);
        for (const auto& l : got) {
            if (l.size() > 1) {
                EXPECT_LE(textWidth(l, 13), c.w) << l;
            }
        }
    }
    // Past its lines a server's garbage ends cut, its last line no wider.
    const auto cut = breakWord(std::string(4 << 20, 'W'), 13, upTo("WWWW"), 3);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0], "WWWW");
    EXPECT_TRUE(cut[2].ends_with("...")) << cut[2];
    EXPECT_LE(textWidth(cut[2], 13), upTo("WWWW"));
}

// In a table, drawn each frame or kept: a value wider than its column takes
// room from the columns beside it; where there is none it breaks over lines
// within its column, whole; a title takes room the same way. Nothing lands in
// the next column, and only a value of megabytes is cut.
TEST_F(KitTableTest, AValueWiderThanItsColumnTakesRoomOrBreaksWhole) {
    const std::string megabytes(4 << 20, 'W');
    const std::string full(120, 'x');  // a word wider than either of the other columns
    const int b1 = 14 + int(0.1 * 764);  // the first column's end by its fraction
    struct Case {
        const char* what;
        std::string text, beside;
        std::vector<std::string> heads;
        bool moved;     // the first column took room
        double height;  // the row's
        bool cut;       // its last line ends in "..."
    };
    for (bool kept : {false, true})
        for (const auto& c : std::vector<Case>{
                 {"a word beside room", "Commendation", "", {"Type", "", ""}, true, 30, false},
                 {"a word beside no room", "Commendation", full, {"T", "", ""}, false, 0, false},
                 {"a word of megabytes", megabytes, "", {"T", "", ""}, true, 17 * 32 + 10, true},
                 {"a long title", "x", "", {"A title far wider than its column", "", ""}, true, 30, false},
             }) {
            keptRig t;
            t.useKept = kept;
            t.heads = c.heads;
            t.fr = {0.1, 0.45, 0.45};
            t.rows = {{{ct(c.text), ct(c.beside), ct(c.beside)}}};
            rig.draw = [&](Image& img) { t.draw(img); };
            for (int f = 0; f < 3; ++f) rig.frame();
            SCOPED_TRACE(std::string(c.what) + (kept ? ", kept rows" : ", rows of the frame"));
            const double rowH = t.endY - 38;
            if (c.height > 0) {
                EXPECT_EQ(rowH, c.height);
            } else {
                EXPECT_GT(rowH, 30) << "broken over lines";
            }
            const bool title = c.heads[0].size() > 20;
            const int y0 = title ? 14 : 38 + 5, y1 = y0 + 17;
            const Color bg = title ? colPanel2 : colPanel;
            const int end = inkEnd(rig.img, 14, 14 + 764, y0, y1, bg);
            if (c.moved) {
                EXPECT_GT(end, b1) << "past the fraction's end";
            } else {
                EXPECT_EQ(inkEnd(rig.img, b1 - 5, b1 + 5, 38, int(38 + rowH - 1), colPanel), -1)
                    << "ink across the column's end";
            }
            if (!c.cut) {
                EXPECT_FALSE(endsInDots(rig.img, 14, end, y0, y1, bg)) << "cut";
            } else {
                const int last = 38 + 5 + 17 * 31;
                EXPECT_TRUE(endsInDots(rig.img, 14, inkEnd(rig.img, 14, 14 + 764, last, last + 17, colPanel), last,
                                       last + 17, colPanel));
            }
        }
}

// Kept rows are built once per key and laid out once per width, a step of
// work a frame (a text's bytes, and a cell's own share): a word of megabytes
// ends its step alone. A frame then draws the rows in view only, and a steady
// frame lays out hardly any text.
TEST_F(KitTableTest, KeptRowsAreBuiltOnceAndOnlyRowsInViewAreDrawn) {
    keptRig t;
    t.fr = {0.2, 0.5, 0.3};
    const std::string word(4 << 20, 'n');
    std::size_t shortWork = 0, shortRunes = 0;
    for (int i = 0; i < 20000; ++i) {
        t.rows.push_back({{ct(std::to_string(i)), ct(i == 3 ? word : "player " + std::to_string(i)), ct("1200")}});
        if (i != 3)
            for (const auto& c : t.rows.back().cells) {
                shortWork += c.t.size() + tableCellWork;
                shortRunes += c.t.size();
            }
    }
    rig.draw = [&](Image& img) { t.draw(img); };
    const auto before = gfx::runesLaidOut();
    rig.frame();
    // Row 3's word of megabytes is broken over the most lines a word takes.
    const double broken = 17 * 32 + 10 - 30;
    EXPECT_EQ(t.endY, 12 + 26 + 30 * 4 + broken) << "the first frame's step ends with the word of megabytes";
    int frames = 1;
    for (; !t.kept.done() && frames < 100; ++frames) rig.frame();
    // The other rows take the steps their work makes, and at most as many
    // again when every row measured moves the columns from where the first
    // rows put them.
    const int steps = int((shortWork + tableStepWork - 1) / tableStepWork);
    EXPECT_GE(frames, steps);
    EXPECT_LE(frames, 2 * steps + 2);
    // Each text is measured once and its row laid out without measuring it
    // again, but for the rows laid out where the first rows put the columns
    // whose number has more digits than those (measured to break it); the
    // megabyte word only as far as it is measured and shows.
    EXPECT_LT(gfx::runesLaidOut() - before, shortRunes * 4 / 3) << "the frames laying out";
    EXPECT_EQ(t.endY, 12 + 26 + 30 * 20000 + broken);
    EXPECT_LE(t.kept.laid.drawn.size(), 20u) << "only the rows in view are cut";
    for (int f = 0; f < 3; ++f) {
        const auto at = gfx::runesLaidOut();
        rig.frame();
        // Only the long word is cut again: as far as its column reaches.
        EXPECT_LE(gfx::runesLaidOut() - at, 80u) << "a steady frame";
    }
    EXPECT_EQ(t.kept.builds, 1u);

    // Scrolled far down, a click lands on the row drawn under it.
    t.scrollTo = 30 * 15000 + broken;
    rig.frame();
    rig.click(100, 100);
    rig.frame();
    EXPECT_EQ(t.got.row, 15000 + (100 - 38) / 30) << "the row under the click";
    EXPECT_LE(t.kept.laid.drawn.size(), 60u);

    t.key = 2;
    rig.frame();
    EXPECT_EQ(t.kept.builds, 2u) << "a new answer builds the rows again";
}

// A table built every frame measures and breaks each long value once: a
// steady frame lays out only what it draws. What it kept is found by the
// value wherever it stands: a value changed, a row put before the others, a
// table that comes and goes before it in the same pane.
TEST_F(KitTableTest, ATableBuiltEachFrameKeepsWhatItMeasuredOfItsValues) {
    auto word = [](int i, std::size_t n) { return std::to_string(i) + std::string(n, char('a' + i % 26)); };
    std::vector<trow> rows, others;
    for (int i = 0; i < 3000; ++i) rows.push_back({{ct("12:00"), ct(word(i, 300)), ct("ok")}});
    for (int i = 0; i < 5; ++i) others.push_back({{ct("x"), ct(word(i, 100)), ct("y")}});
    const std::vector<std::string> heads{"When", "By", "Action"};
    const std::vector<double> fr{0.2, 0.4, 0.4};
    bool withOthers = false;
    double firstEnd = 0, secondEnd = 0;
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "t", {0, 0, 800, 600});
        if (withOthers) p.table(heads, fr, others);
        firstEnd = p.y;
        p.table(heads, fr, rows);
        secondEnd = p.y;
        p.end();
    };
    // The height a row of the word w takes alone, drawn afresh.
    auto heightOf = [&](const std::string& w) {
        tableRig t;
        t.heads = heads;
        t.fr = fr;
        t.rows = {{{ct("12:00"), ct(w), ct("ok")}}};
        Image img(800, 600);
        t.draw(img);
        return t.endY - 38;
    };
    // What a frame lays out: the rows in view, and a value it has not seen.
    constexpr std::size_t inView = 40000;
    auto runesOfFrame = [&] {
        const auto at = gfx::runesLaidOut();
        rig.frame();
        return gfx::runesLaidOut() - at;
    };
    rig.frame();
    const double rowsH = secondEnd - firstEnd;
    for (int f = 0; f < 2; ++f) {
        EXPECT_LT(runesOfFrame(), inView) << "a steady frame: the rows in view only";
        EXPECT_EQ(secondEnd - firstEnd, rowsH);
    }
    // A table appears before it in the pane, and goes again.
    withOthers = true;
    EXPECT_LT(runesOfFrame(), inView) << "a table put before it";
    const double othersH = firstEnd;
    EXPECT_EQ(secondEnd - firstEnd, rowsH);
    withOthers = false;
    EXPECT_LT(runesOfFrame(), inView) << "the table before it gone";
    EXPECT_EQ(secondEnd - firstEnd, rowsH);
    withOthers = true;
    rig.frame();

    // A value grown to twice its length, then a row put before all of them.
    const double was = heightOf(word(1500, 300)), grown = heightOf(word(1500, 600)), put = heightOf(word(7, 600));
    ASSERT_GT(grown, was);
    rows[1500].cells[1].t = word(1500, 600);
    EXPECT_LT(runesOfFrame(), inView) << "the changed value";
    EXPECT_EQ(secondEnd - firstEnd, rowsH + grown - was) << "the changed value";
    rows.insert(rows.begin(), {{ct("12:00"), ct(word(7, 600)), ct("ok")}});
    EXPECT_LT(runesOfFrame(), inView) << "a row put before the others";
    EXPECT_EQ(secondEnd - firstEnd, rowsH + grown - was + put) << "a row put before the others";
    EXPECT_EQ(firstEnd, othersH) << "the other table";
    // The same value twice is one value; both rows take its height.
    rows.insert(rows.begin(), rows[0]);
    EXPECT_LT(runesOfFrame(), inView) << "a value repeated";
    EXPECT_EQ(secondEnd - firstEnd, rowsH + grown - was + 2 * put) << "a value repeated";
}

// Heap bytes in use, as the allocator counts them.
std::size_t heapInUse() {
    const struct mallinfo2 mi = ::mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// What a table built each frame keeps of its values holds no copy of them,
// and goes with the table: 64 values of a MiB each cost it no more than a
// page, while drawn and after.
TEST_F(KitTableTest, ATableBuiltEachFrameHoldsNoCopyOfItsValues) {
    std::vector<std::string> values;
    for (int i = 0; i < 64; ++i) values.push_back(std::string(1 << 20, char('a' + i % 26)));
    const std::vector<std::string> heads{"Name", "Notes"};
    const std::vector<double> fr{0.5, 0.5};
    bool huge = false, shown = true;
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "t", {0, 0, 800, 600});
        std::vector<trow> rows;
        for (const auto& v : values) rows.push_back({{ct(huge ? v : v.substr(0, 40)), ct("note")}});
        if (shown) p.table(heads, fr, rows);
        p.end();
    };
    for (int f = 0; f < 2; ++f) rig.frame();
    const std::size_t before = heapInUse();
    huge = true;
    for (int f = 0; f < 3; ++f) rig.frame();
    EXPECT_LT(heapInUse(), before + (4u << 20)) << "the table drawn over the values";
    shown = false;
    for (int f = 0; f < 3; ++f) rig.frame();
    EXPECT_LT(heapInUse(), before + (1u << 20)) << "the table gone";
}

// A line breaks only at white space, in a table as in wrapping: a word
// holding a control byte is one word, broken over lines like any other where
// its column has no room for it, none of it lost to "...".
TEST_F(KitTableTest, AWordHoldingAControlByteBreaksLikeAnyWord) {
    const int b1 = 14 + int(0.1 * 764);
    std::string filler = "W";  // a word that fills the second column: no room to give
    while (textWidth(filler + "W", 13) < 0.9 * 764 - 12) filler += "W";
    const std::string words[] = {"Commendation", "Commen\x01" "dation", "Commen\x1f" "dation",
                                 "Com\x01men\x02" "dation"};
    for (bool kept : {false, true})
        for (const auto& word : words) {
            SCOPED_TRACE(testing::PrintToString(word) + (kept ? ", kept rows" : ", rows of the frame"));
            EXPECT_EQ(wrap(word + " next", 13, textWidth(word, 13) + 1).front(), word) << "the wrapper keeps it whole";
            keptRig t;
            t.useKept = kept;
            t.heads = {"T", ""};
            t.fr = {0.1, 0.9};
            t.rows = {{{ct(word), ct(filler)}}};
            rig.draw = [&](Image& img) { t.draw(img); };
            for (int f = 0; f < 3; ++f) rig.frame();
            const double rowH = t.endY - 38;
            EXPECT_GT(rowH, 30) << "broken over lines";
            const int lines = int((rowH - 10) / 17);
            const int last = 38 + 5 + 17 * (lines - 1);
            const int end = inkEnd(rig.img, 14, b1, last, last + 17, colPanel);
            EXPECT_GT(end, 14) << "its last line drawn";
            EXPECT_FALSE(endsInDots(rig.img, 14, end, last, last + 17, colPanel)) << "cut";
            EXPECT_EQ(inkEnd(rig.img, b1 - 3, b1 + 3, 38, int(38 + rowH - 1), colPanel), -1)
                << "ink across the column's end";
        }
}

// A column short of room for a word takes the room the others' values leave
// unused, measured: a short text that fits its column at an em a byte still
// leaves what it does not use. Drawn each frame or kept.
TEST_F(KitTableTest, AColumnTakesTheRoomAShortTextLeavesUnused) {
    const std::string ipv6 = "2001:0db8:85a3:0000:0000:8a2e:0370:7334";
    struct Case {
        const char* what;
        std::string beside;
        double height;  // the address's row: 30 on one line, 44 broken over two
    } cases[] = {
        {"beside a short sentence", "renamed to Ada by moderator Bo, see note", 30},
        {"beside a short word", "session-7f3a9c2e41b85d06a1c4e9b27d3f5086", 30},
        {"beside a word that uses its column", std::string(40, 'W'), 44},
    };
    for (bool kept : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (kept ? ", kept rows" : ", rows of the frame"));
            keptRig t;
            t.useKept = kept;
            t.heads = {"Where", "Details"};
            t.fr = {0.25, 0.75};
            t.rows = {{{ct(ipv6), ct(c.beside)}}};
            for (int i = 0; i < 50; ++i) t.rows.push_back({{ct("10.0.0." + std::to_string(i)), ct(c.beside)}});
            rig.draw = [&](Image& img) { t.draw(img); };
            for (int f = 0; f < 3; ++f) rig.frame();
            EXPECT_EQ(t.endY, 12 + 26 + c.height + 30 * 50);
            if (c.height == 30) {
                EXPECT_GT(inkEnd(rig.img, 14, 14 + 764, 38 + 5, 38 + 22, colPanel), 14 + 0.25 * 764)
                    << "the address past its fraction's end";
            }
        }
}

// Kept rows paged like the console's logs: a further page adds rows to the
// same answer, and the view is scrolled only where a case says.
struct pagedRig {
    std::vector<std::string> heads{"Where", "Details"};
    std::vector<double> fr{0.2, 0.8};
    std::vector<trow> rows;
    tableRows kept;
    tableClick got{-2, -2};
    double endY = 0;

    void draw(Image& img, double w = 800) {
        auto p = beginPane(img, "t", {0, 0, w, 600});
        kept.grow(1, rows.size(), [&](std::size_t i) { return rows[i]; });
        got = keptTable(p, heads, fr, kept);
        endY = p.y;
        p.end();
    }
};

// A further page whose value moves the columns lays the rows out again; the
// rows in view stay in view meanwhile and after, at the table's foot, in its
// middle, and over many rows laid out again in several steps (with another
// page coming in between). Here every row's details wrap to two lines once
// the first column takes the address's room.
TEST_F(KitTableTest, AFurtherPageThatMovesTheColumnsKeepsTheRowsInView) {
    std::string details = "word";
    while (textWidth(details + " word", 13) < 0.8 * 764 - 30) details += " word";
    const std::string host = "relay-7f3a9c2e41b85d06.eu-west.example.test";
    struct Case {
        const char* what;
        std::size_t rows, page, late;  // rows first, the page with the host, a page in the middle of it
        double at;                      // where the view's top is, as a share of the rows; 1: the foot
        bool steps;                     // the layout again takes several frames
    } cases[] = {
        {"at the foot", 3000, 1000, 0, 1, false},
        {"in the middle", 3000, 1000, 0, 0.5, false},
        {"many rows, a page coming in between", 40000, 2000, 500, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pagedRig t;
        for (std::size_t i = 0; i < c.rows; ++i) t.rows.push_back({{ct("host"), ct(details)}});
        rig.draw = [&](Image& img) { t.draw(img); };
        for (int f = 0; f < 400 && !t.kept.done(); ++f) rig.frame();
        ASSERT_TRUE(t.kept.done());
        ui().kit.scroll("t").y = c.at >= 1 ? 1e9 : 38 + 30 * std::floor(double(c.rows) * c.at) + 7;
        rig.frame();
        auto rowAtTop = [&] {
            rig.click(300, 4);
            rig.frame();
            return t.got.row;
        };
        const int top = rowAtTop();
        ASSERT_GT(top, 0);

        t.rows.push_back({{ct(host), ct(details)}});
        for (std::size_t i = 1; i < c.page; ++i) t.rows.push_back({{ct("host"), ct(details)}});
        int frames = 0;
        for (; frames < 400 && (frames == 0 || !t.kept.done()); ++frames) {
            if (c.late > 0 && frames == 3)
                for (std::size_t i = 0; i < c.late; ++i) t.rows.push_back({{ct("host"), ct(details)}});
            if (const int now = rowAtTop(); now != top) {
                ADD_FAILURE() << "frame " << frames << " of the layout shows row " << now << " at the top, not "
                              << top;
                break;
            }
        }
        EXPECT_TRUE(t.kept.done());
        EXPECT_EQ(rowAtTop(), top) << "once laid out again";
        if (c.steps) {
            EXPECT_GT(frames, 3) << "laid out again over several frames";
        }
        const std::size_t all = c.rows + c.page + c.late;
        EXPECT_EQ(t.endY, 12 + 26 + 44 * double(all)) << "every row laid out for the moved columns";
    }
}

// A width changed and changed back while the rows are measured again: the
// rows drawn are cut as the layout they are drawn in was made. A row first
// scrolled into view meanwhile (holding a word far wider than its column,
// which the measure begun again has not reached yet) is broken over its
// lines, then and many frames later, and the table asks for frames until
// every row is measured.
TEST_F(KitTableTest, AWidthChangedAndBackWhileMeasuringLeavesNoRowCut) {
    const std::string entry = "entry from the relay at the harbour, checked";
    const std::string word(600, 'm');
    struct Case {
        const char* what;
        std::vector<std::string> heads;
        std::vector<double> fr;
        std::vector<double> widths;  // the content's, a frame each, after 800
        bool page;                   // a page with another such word comes in meanwhile
    } cases[] = {
        {"one column, and back at once", {"Details"}, {1.0}, {700, 800}, false},
        {"one column, twice", {"Details"}, {1.0}, {700, 800, 700, 800}, false},
        {"one column, a page coming in", {"Details"}, {1.0}, {700, 800}, true},
        {"two columns", {"Where", "Details"}, {0.2, 0.8}, {700, 800}, false},
    };
    rig.img = Image(900, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool two = c.heads.size() == 2;
        auto rowOf = [&](const std::string& t) {
            return two ? trow{{ct("10.0.0.1"), ct(t)}} : trow{{ct(t)}};
        };
        // Enough rows that a measure takes several frames, the word's last.
        const std::size_t n = 3 * tableStepWork / (entry.size() + tableCellWork) + 1;
        pagedRig t;
        t.heads = c.heads;
        t.fr = c.fr;
        // n rows, the word's, and rows enough under it that it can stand at the view's top.
        auto addRows = [&](std::size_t before) {
            for (std::size_t i = 0; i < before; ++i) t.rows.push_back(rowOf(entry));
            t.rows.push_back(rowOf(word));
            for (std::size_t i = 0; i < 30; ++i) t.rows.push_back(rowOf(entry));
        };
        addRows(n);
        double width = 800, scrollTo = 0;
        rig.draw = [&](Image& img) {
            ui().kit.scroll("t").y = scrollTo;
            t.draw(img, width + paneBarRoom);
        };
        for (int f = 0; f < 400 && !t.kept.done(); ++f) rig.frame();
        ASSERT_TRUE(t.kept.done());

        // The word's row as laid out: broken over its lines.
        const auto& tops = t.kept.laid.shown.tops;
        const double h = tops[n + 1] - tops[n];
        const std::size_t lines = std::size_t((h - 10) / 17);
        ASSERT_GT(lines, 2u);
        // Drawn at the view's top, each of its lines holds ink, the first uncut.
        auto drawnWhole = [&](const char* when) {
            SCOPED_TRACE(when);
            const int top = 38;
            std::size_t inked = 0;
            for (std::size_t k = 0; k < lines; ++k) {
                const int y0 = top + 5 + 17 * int(k);
                inked += inkEnd(rig.img, 14, 14 + 800, y0, y0 + 17, colPanel) > 14;
            }
            EXPECT_EQ(inked, lines) << "its lines drawn";
            const int end = inkEnd(rig.img, 14, 14 + 800, top + 5, top + 22, colPanel);
            EXPECT_FALSE(endsInDots(rig.img, 14, end, top + 5, top + 22, colPanel)) << "its first line cut";
        };
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            width = c.widths[i];
            if (i + 1 == c.widths.size()) scrollTo = 30 * double(n);
            rig.frame();
        }
        EXPECT_FALSE(t.kept.done()) << "the rows measured again";
        drawnWhole("back at the width, the rows measured again");
        if (c.page) addRows(50);
        rig.frame();
        drawnWhole("a frame later");
        int f = 0;
        for (; f < 400 && !t.kept.done(); ++f) rig.frame();
        EXPECT_TRUE(t.kept.done());
        EXPECT_GT(f, 0) << "frames asked for until every row is measured";
        for (int k = 0; k < 30; ++k) rig.frame();
        drawnWhole("every row measured, 30 frames later");
        EXPECT_EQ(t.endY, 12 + 26 + 30 * double(t.rows.size() - (c.page ? 2 : 1)) + (c.page ? 2 : 1) * h);
        if (c.page) {
            scrollTo = 30 * double(n + 30 + 50) + h;
            rig.frame();
            drawnWhole("the page's word");
        }
    }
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
