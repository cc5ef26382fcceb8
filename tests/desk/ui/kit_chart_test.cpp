// The kit's chart with many samples and with wild values: more samples than
// pixel columns draw like the few they stand for, spikes keep their tips,
// and nothing leaves the chart's box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/kit_rig.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "platform/gfx/budget.hpp"

using namespace desk;

namespace {

class KitChartTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loadFontOnce()); }
    // The chart at (14, 12) in an 800 by 600 pane: its box is 300 by 112.
    void drawChart(std::vector<std::int64_t> t, std::vector<chartSeries> s, double floor) {
        rig.draw = [&](Image& img) {
            auto p = beginPane(img, "chart", {0, 0, 800, 600});
            p.chart("Load", t, s, [](double v) { return num1(v); }, floor);
            p.end();
        };
        rig.frame();
    }
    // The red channel down one column of the plot.
    std::vector<int> plotColumn(int x) const {
        std::vector<int> out;
        for (int y = 12 + 36; y < 12 + 106; ++y) out.push_back(rig.img.at(x, y).r);
        return out;
    }
    kittest::kitWorld env;
    kittest::rig rig;
};

bool chartGold(Color c) { return c.r > c.b + 60; }

}  // namespace

TEST_F(KitChartTest, AnHourOfSecondsDrawsLikeTheFewPointsItStandsFor) {
    // 3,600 samples over 292 columns, flat at 10 with one spike to 100 in the middle.
    std::vector<std::int64_t> t;
    std::vector<double> v;
    for (int i = 0; i < 3600; ++i) {
        t.push_back(i * 1000);
        v.push_back(i == 1800 ? 100 : 10);
    }
    drawChart(t, {{"busy", v, std::nullopt}}, 100);
    const auto manyLeft = plotColumn(14 + 60), manyRight = plotColumn(14 + 250);
    // The spike's column (x 14 + 4 + 1800 * 292 / 3599) reaches its top: 100 of 110 over 64 px.
    const int spikeX = 14 + 4 + int(1800 * 292.0 / 3599), tipY = int(12 + 96 - 100 * 56 / 110.0);
    bool tip = false;
    for (int x = spikeX - 1; x <= spikeX + 1; ++x) tip = tip || chartGold(rig.img.at(x, tipY));
    EXPECT_TRUE(tip) << "the spike keeps its tip";
    for (int x = 14 + 5; x < 14 + 296; ++x) EXPECT_FALSE(chartGold(rig.img.at(x, tipY - 3))) << x;

    // The same flat line from two samples: the same stroke, not a bolder one.
    drawChart({0, 3'599'000}, {{"busy", {10, 10}, std::nullopt}}, 100);
    const auto fewLeft = plotColumn(14 + 60), fewRight = plotColumn(14 + 250);
    for (std::size_t y = 0; y < manyLeft.size(); ++y) {
        EXPECT_NEAR(manyLeft[y], fewLeft[y], 2) << "row " << y;
        EXPECT_NEAR(manyRight[y], fewRight[y], 2) << "row " << y;
    }
}

TEST_F(KitChartTest, WildValuesStayInsideTheBox) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    struct wild {
        const char* what;
        std::vector<double> v;
        double floor;
    };
    const wild cases[] = {
        {"below zero", {5, -1e308, 5, -3, 5, 6, 7, 8}, 0},
        {"the largest double", {5, big, 5, big, 5, 6, 7, 8}, 0},
        {"not finite", {5, 6, nan, 5, 6, inf, 5, -inf}, 0},
        {"a floor that is not finite", {5, 6, 7, 8, 9, 9, 9, 9}, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drawChart({0, 10'000, 20'000, 30'000, 40'000, 50'000, 60'000, 70'000}, {{"a", c.v, std::nullopt}, {"b", c.v, std::nullopt}},
                  c.floor);
        int outside = 0, inside = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x) {
                const bool in = x >= 14 && x < 14 + 300 && y >= 12 && y < 12 + 112;
                const Color px = rig.img.at(x, y);
                const bool ink = chartGold(px) || px.r > px.g + 80;
                (in ? inside : outside) += ink;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 0) << "the finite stretches are drawn";
    }
}

TEST_F(KitChartTest, AKeptPictureIsRedrawnWhenItsDataChanges) {
    const std::vector<std::int64_t> t{0, 10'000, 20'000};
    drawChart(t, {{"a", {1, 5, 2}, std::nullopt}}, 0);
    const auto firstPx = rig.img.rgba();
    drawChart(t, {{"a", {1, 5, 2}, std::nullopt}}, 0);
    EXPECT_EQ(rig.img.rgba(), firstPx) << "the same data draws the same pixels";
    drawChart(t, {{"a", {1, 5, 4}, std::nullopt}}, 0);
    EXPECT_NE(rig.img.rgba(), firstPx) << "a changed value is drawn, not the kept picture";
}

TEST_F(KitChartTest, ALineAlongZeroKeepsClearOfTheFooterWords) {
    // The footer ("max ...", "... shown") as drawn with no line at all.
    const std::vector<std::int64_t> t{0, 30'000, 60'000};
    auto footer = [&] {
        std::vector<Color> out;
        for (int y = 12 + 98; y < 12 + 111; ++y)
            for (int x = 15; x < 14 + 299; ++x) out.push_back(rig.img.at(x, y));
        return out;
    };
    drawChart(t, {}, 0);
    const auto bare = footer();
    struct low {
        const char* what;
        std::vector<double> v;
    };
    for (const auto& c : {low{"zeros", {0, 0, 0}}, low{"below zero", {-5, -1e9, 0}}}) {
        SCOPED_TRACE(c.what);
        drawChart(t, {{"a", c.v, std::nullopt}}, 0);
        EXPECT_TRUE(footer() == bare) << "a line runs through the footer";
        int onBase = 0;
        for (int x = 14 + 10; x < 14 + 290; ++x) onBase += chartGold(rig.img.at(x, 12 + 96));
        EXPECT_GT(onBase, 250) << "the line lies on the base line";
    }
}

TEST_F(KitChartTest, KeptPicturesStayInTheirBudget) {
    namespace budget = platform::gfx::budget;
    forgetChartPictures();
    EXPECT_EQ(budget::used(budget::Cache::ChartPictures), 0u);
    // Many more charts than a frame shows, each kept under its own title.
    const std::vector<std::int64_t> t{0, 10'000, 20'000};
    const std::vector<chartSeries> s{{"a", {1, 5, 2}, std::nullopt}};
    std::vector<std::uint8_t> firstPx;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 40; ++i) {
            rig.draw = [&](Image& img) {
                auto p = beginPane(img, "many", {0, 0, 800, 600});
                p.chart("Load " + std::to_string(i), t, s, [](double v) { return num1(v); }, 0);
                p.end();
            };
            rig.frame();
            EXPECT_LE(budget::used(budget::Cache::ChartPictures), budget::limit(budget::Cache::ChartPictures));
            EXPECT_GT(budget::used(budget::Cache::ChartPictures), 0u);
            // A picture drawn over an evicted one's pixels shows only its own chart.
            if (i == 0 && round == 0) firstPx = rig.img.rgba();
            if (i == 0 && round == 1) {
                EXPECT_EQ(rig.img.rgba(), firstPx);
            }
        }
    forgetChartPictures();
    EXPECT_EQ(budget::used(budget::Cache::ChartPictures), 0u) << "a new screen gives them back";
}
