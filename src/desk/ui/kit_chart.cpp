// The kit's time-series chart: a titled box with a legend of the latest
// values, one line per series over the shown span, and its scale.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/gfx/stroke.hpp"

namespace desk {

namespace {

using platform::gfx::PointF;

constexpr double chartBoxW = 300, chartBoxH = 112;
// The plot ends above the footer's words ("max ...", "... shown"), so a line
// along zero never runs through them.
constexpr double chartBase = 96, chartFooter = 98;
constexpr double chartPlotW = 292, chartPlotH = 56;

// One run of points in a pixel column: where it starts and its lowest and
// highest point on screen.
struct chartRun {
    std::size_t n = 0;
    PointF first, lo, hi;
    std::size_t loAt = 0, hiAt = 0;
};

void chartFlush(const chartRun& r, std::vector<PointF>& out) {
    if (r.n == 0) return;
    if (r.n == 1) {
        out.push_back(r.first);
        return;
    }
    // Two or more points in one column look like the stroke between their
    // extremes, in the order they came: a spike keeps its tip.
    if (r.loAt == r.hiAt) out.push_back(r.lo);
    else if (r.loAt < r.hiAt) out.insert(out.end(), {r.lo, r.hi});
    else out.insert(out.end(), {r.hi, r.lo});
}

// The line of one series on screen, at most a pair of points per pixel
// column: an hour of samples outnumbers the columns, and the stroke's cost
// follows the points. A value that is not finite breaks the line.
void chartPoints(std::span<const std::int64_t> t, std::span<const double> v, double x0, double t0, double span,
                 double base, double top, std::vector<PointF>& out) {
    out.clear();
    const std::size_t n = std::min(v.size(), t.size());
    constexpr double gap = std::numeric_limits<double>::quiet_NaN();
    chartRun run;
    double col = gap;
    for (std::size_t j = 0; j < n; ++j) {
        if (!std::isfinite(v[j])) {
            chartFlush(run, out);
            run = {};
            out.push_back({gap, gap});
            continue;
        }
        const PointF p{x0 + (double(t[j]) - t0) * chartPlotW / span,
                       base - std::clamp(v[j], 0.0, top) / top * chartPlotH};
        const double c = std::floor(p.x);
        if (run.n == 0 || c != col) {
            chartFlush(run, out);
            run = {1, p, p, p, j, j};
            col = c;
            continue;
        }
        ++run.n;
        if (p.y < run.lo.y) run.lo = p, run.loAt = j;
        if (p.y > run.hi.y) run.hi = p, run.hiAt = j;
    }
    chartFlush(run, out);
}

// The whole chart drawn into dst with its box's top-left at (x, y).
void chartDraw(clipView dst, double x, double y, std::string_view title, const std::string& legend,
               std::span<const std::int64_t> t, std::span<const chartSeries> series,
               const std::function<std::string(double)>& fmtv, double max) {
    dst.fill(x, y, chartBoxW, chartBoxH, colBG);
    dst.stroke(x, y, chartBoxW, chartBoxH, 1, colLine);
    dst.text(fit(title, 12, 292), x + 6, y + 4, 12, colDim);
    dst.text(fit(legend, 13, 288), x + 6, y + 20, 13, colText);

    if (t.size() < 2) {
        dst.text("collecting...", x + 6, y + 60, 12, colDim);
        return;
    }
    double M = std::isfinite(max) ? max : 0;
    for (const auto& s : series)
        for (double v : s.v)
            if (std::isfinite(v)) M = std::max(M, v);
    double t0 = double(t.front());
    double span = std::max(1.0, double(t.back()) - t0);
    double base = y + chartBase;
    dst.fill(x + 4, base, 292, 1, colLine);
    double top = M <= 0 ? 1.1 : std::min(M * 1.1, std::numeric_limits<double>::max());

    // Whatever the values, the lines stay inside the chart's box.
    clipView box = dst.clip({x, y, chartBoxW, chartBoxH});
    thread_local std::vector<PointF> pts;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto& s = series[i];
        chartPoints(t, s.v, x + 4, t0, span, base, top, pts);
        platform::gfx::strokePolyline(box.img, pts, -box.ox, -box.oy, 1.5, s.c.value_or(i == 0 ? colGold : colBad));
    }
    dst.text("max " + fmtv(top / 1.1), x + 6, y + chartFooter, 11, colDim);
    std::string shown = durationText(nearestSecond(std::floor(span / 1000)), durStyle::plain) + " shown";
    dst.text(shown, x + chartBoxW - 6 - textWidth(shown, 11), y + chartFooter, 11, colDim);
}

// A chart as last drawn: what it showed, its pixels and when it was last
// wanted. Charts are redrawn every frame but their data changes only with an
// answer; stroking an hour of samples for each of ten charts every frame
// would take most of it.
struct chartPicture {
    std::uint64_t key = 0, used = 0;
    Image img;
};
constexpr std::size_t chartPictureBytes = std::size_t(chartBoxW + 1) * std::size_t(chartBoxH + 1) * 4;

// The kept pictures by pane and title, held to their byte budget: the one
// wanted longest ago goes first, and its pixels are drawn over for the next.
struct chartStore {
    std::unordered_map<std::string, chartPicture> pics;
    platform::gfx::budget::held bytes{platform::gfx::budget::Cache::ChartPictures};
    std::uint64_t clock = 0, seenShrinks = 0;

    // Lets go of the picture wanted longest ago; its pixels, for reuse.
    Image evictOldest() {
        auto old = std::min_element(pics.begin(), pics.end(),
                                    [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        Image img = std::move(old->second.img);
        pics.erase(old);
        bytes.drop(chartPictureBytes);
        return img;
    }
    chartPicture& want(std::string id) {
        if (const auto k = platform::gfx::budget::shrinks(); k != seenShrinks) {
            seenShrinks = k;
            while (!pics.empty() && bytes.over(0)) evictOldest();
        }
        auto it = pics.find(id);
        if (it == pics.end()) {
            Image spare;
            while (!pics.empty() && bytes.over(chartPictureBytes)) spare = evictOldest();
            it = pics.emplace(std::move(id), chartPicture{0, 0, std::move(spare)}).first;
            bytes.add(chartPictureBytes);
        }
        it->second.used = ++clock;
        return it->second;
    }
    void clear() {
        pics.clear();
        bytes.clear();
    }
};
chartStore chartPictures;

// FNV-1a over raw bytes.
std::uint64_t chartMix(std::uint64_t h, const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

// Everything the chart's pixels depend on, its place within a pixel included.
std::uint64_t chartKey(std::string_view title, const std::string& legend, std::span<const std::int64_t> t,
                       std::span<const chartSeries> series, double max, double fx, double fy) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::string_view s : {title, std::string_view(legend)}) {
        h = chartMix(h, s.data(), s.size());
        h = chartMix(h, "\x1f", 1);
    }
    h = chartMix(h, t.data(), t.size_bytes());
    for (const auto& s : series) {
        const std::size_t n = s.v.size();
        h = chartMix(h, &n, sizeof n);
        h = chartMix(h, s.v.data(), n * sizeof(double));
        const Color c = s.c.value_or(Color{});
        const bool own = s.c.has_value();
        h = chartMix(h, &c, sizeof c);
        h = chartMix(h, &own, sizeof own);
    }
    for (double d : {max, fx, fy, double(series.size())}) h = chartMix(h, &d, sizeof d);
    return h;
}

}  // namespace

void pane::chart(std::string_view title, std::span<const std::int64_t> t, std::span<const chartSeries> series,
                 const std::function<std::string(double)>& fmtv, double max) {
    rect a = place(chartBoxW, chartBoxH);
    if (!shows(a)) return;

    std::string legend;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto& s = series[i];
        std::string v = fmtv(s.v.empty() ? 0.0 : s.v.back());
        if (i > 0) legend += "   ";
        if (series.size() >= 2) {
            legend += s.name;
            legend += ' ';
        }
        legend += v;
    }
    // Drawn into a picture at the same place within a pixel, then copied:
    // the same pixels as drawing in place.
    const double ix = std::floor(a.x), iy = std::floor(a.y), fx = a.x - ix, fy = a.y - iy;
    const std::uint64_t key = chartKey(title, legend, t, series, max, fx, fy);
    std::string id = this->id;
    id += '\x1f';
    id += title;
    chartPicture& pic = chartPictures.want(std::move(id));
    if (pic.img.empty() || pic.key != key) {
        // Drawn over the pixels already held: a fresh picture each answer
        // costs more in new pages than the drawing does.
        if (pic.img.empty()) pic.img = Image(int(chartBoxW) + 1, int(chartBoxH) + 1);
        else pic.img.clear();
        chartDraw(clipView(pic.img), fx, fy, title, legend, t, series, fmtv, max);
        pic.key = key;
    }
    dst.picture(pic.img, ix, iy);
}

void forgetChartPictures() { chartPictures.clear(); }

}  // namespace desk
