// Lines and polylines: many short segments look like one line, spikes keep
// their tips, a point that is not finite breaks the line, and wild ends draw
// what lies inside the image.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/gfx/image.hpp"
#include "platform/gfx/stroke.hpp"

using platform::gfx::Color;
using platform::gfx::Image;
using platform::gfx::PointF;
using platform::gfx::strokePolyline;

namespace {

constexpr Color strokeBlack{0, 0, 0, 255}, strokeGold{212, 170, 79, 255};

Image strokeCanvas(int w = 120, int h = 80) {
    Image img(w, h);
    img.fill(strokeBlack);
    return img;
}

// The red channel of every pixel of a column from y0 to y1.
std::vector<int> strokeColumn(const Image& img, int x, int y0, int y1) {
    std::vector<int> out;
    for (int y = y0; y < y1; ++y) out.push_back(img.at(x, y).r);
    return out;
}

bool strokeInked(const Image& img, int x, int y) { return img.at(x, y).r > 0; }

}  // namespace

TEST(Stroke, ManyShortSegmentsLookLikeOneLine) {
    // A sloped run of 0.8 px steps (a chart's hour of samples) against the
    // same run as one line: the joints must not be blended twice.
    struct sloped {
        double width, slope;
    };
    for (const auto [width, slope] : {sloped{1.5, 0}, sloped{1.5, 0.25}, sloped{1, -0.1}, sloped{3, 0.4}}) {
        SCOPED_TRACE(testing::Message() << "width " << width << " slope " << slope);
        std::vector<PointF> pts;
        for (double x = 5; x <= 105; x += 0.8) pts.push_back({x, 30.3 + (x - 5) * slope});
        Image many = strokeCanvas(), one = strokeCanvas();
        strokePolyline(many, pts, 0, 0, width, strokeGold);
        one.strokeLine(pts.front().x, pts.front().y, pts.back().x, pts.back().y, width, strokeGold);
        for (int x = 10; x < 100; x += 7) {
            const auto a = strokeColumn(many, x, 0, 80), b = strokeColumn(one, x, 0, 80);
            for (std::size_t y = 0; y < a.size(); ++y) EXPECT_NEAR(a[y], b[y], 2) << "x " << x << " y " << y;
        }
    }
}

TEST(Stroke, SpikesKeepTheirTips) {
    Image img = strokeCanvas();
    const std::vector<PointF> pts{{5, 60}, {40, 60}, {40.4, 8}, {40.8, 60}, {80, 60}, {100, 20}};
    strokePolyline(img, pts, 0, 0, 1.5, strokeGold);
    EXPECT_TRUE(strokeInked(img, 40, 9)) << "the spike's tip";
    EXPECT_EQ(img.at(40, 5).r, 0) << "nothing above it";
    EXPECT_TRUE(strokeInked(img, 90, 40)) << "the last segment";
}

TEST(Stroke, PointsThatAreNotFiniteBreakTheLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const PointF bad : {PointF{nan, nan}, PointF{inf, 20}, PointF{20, -inf}}) {
        Image img = strokeCanvas();
        strokePolyline(img, std::vector<PointF>{{5, 20}, {15, 20}, bad, {25, 20}, {35, 20}}, 0, 0, 1.5, strokeGold);
        EXPECT_TRUE(strokeInked(img, 10, 20));
        EXPECT_TRUE(strokeInked(img, 30, 20));
        EXPECT_EQ(img.at(20, 20).r, 0) << "no line through the gap";
    }
}

TEST(Stroke, WildEndsDrawWhatIsInside) {
    // Ends far outside the image (a hostile value scaled to the screen) keep
    // the visible part of the line and its slope.
    Image img = strokeCanvas();
    img.strokeLine(10, 10, 1e300, 10, 1.5, strokeGold);
    EXPECT_TRUE(strokeInked(img, 100, 10)) << "one line to a far end";
    img = strokeCanvas();
    strokePolyline(img, std::vector<PointF>{{10, 40}, {1e300, 40}}, 0, 0, 1.5, strokeGold);
    EXPECT_TRUE(strokeInked(img, 100, 40)) << "a polyline to a far end";
    img = strokeCanvas();
    strokePolyline(img, std::vector<PointF>{{-1e18, -1e18}, {1e18, 1e18}}, 0, 0, 1.5, strokeGold);
    EXPECT_TRUE(strokeInked(img, 50, 50)) << "the diagonal through the image";
    EXPECT_EQ(img.at(50, 10).r, 0);

    // Nothing to draw: not a line at all, or not in the image.
    img = strokeCanvas();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    img.strokeLine(nan, 0, 50, 50, 1.5, strokeGold);
    img.strokeLine(0, 0, 50, 50, nan, strokeGold);
    strokePolyline(img, std::vector<PointF>{{-1e300, -5}, {-1e299, -5}}, 0, 0, 1.5, strokeGold);
    strokePolyline(img, std::vector<PointF>{{10, 10}}, 0, 0, 1.5, strokeGold);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_EQ(img.at(x, y).r, 0) << x << "," << y;
}

TEST(Stroke, PolylinesMoveByTheirOffsetAndStayInTheirView) {
    // A view of part of the image: its own coordinates, clipped to it.
    Image whole = strokeCanvas();
    Image view = whole.sub({40, 20, 40, 40});
    strokePolyline(view, std::vector<PointF>{{-30, 10}, {70, 10}}, 0, 5, 1.5, strokeGold);
    EXPECT_TRUE(strokeInked(whole, 60, 35)) << "moved down by 5 inside the view";
    EXPECT_EQ(whole.at(30, 35).r, 0) << "left of the view";
    EXPECT_EQ(whole.at(90, 35).r, 0) << "right of the view";
}

TEST(Stroke, ALineDrawnOverItselfManyTimesDrawsLikeOnce) {
    // A hostile series back and forth across the image: far more segments
    // per column than are listed at once, the same pixels as one pass.
    auto zigzag = [](int times) {
        std::vector<PointF> pts;
        for (int i = 0; i < times; ++i) pts.insert(pts.end(), {PointF{5, 20}, PointF{115, 60.5}});
        Image img = strokeCanvas();
        strokePolyline(img, pts, 0, 0, 1.5, strokeGold);
        return img.rgba();
    };
    EXPECT_EQ(zigzag(1500), zigzag(2));
}
