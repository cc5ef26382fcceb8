/*
 * Turns the SVG text of a QR picture into rows of dark and light modules by pattern matching,
 * without an XML parser. QRModules takes the size from the viewBox, then collects the module steps
 * and shifts them by the quiet zone.
 */
#include "core/auth/qr.hpp"

#include <re2/re2.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "core/auth/detail.hpp"

namespace auth {

const platform::Error ErrQR = platform::Error::make("auth: the QR picture is not in a form this program reads");

namespace {

const RE2& qrViewBox() {
    static const RE2 re(R"re(viewBox="0 0 ([^ "]+) ([^"]*)")re");
    return re;
}

const RE2& qrModule() {
    static const RE2 re(R"re(M(\d+) (\d+)h1v1h-1z)re");
    return re;
}

constexpr int quiet = 4;
// Less the quiet zone on both sides, 29 leaves 21 modules, the side of the smallest standard QR
// code.
constexpr int minWidth = 29;
constexpr int maxWidth = 80;

// A whole number of decimal digits; false when it is not one or does not fit.
bool wholeNumber(std::string_view s, std::int64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The number must take up the whole text, so "12a" fails, as does a leading sign.
    return ec == std::errc() && p == s.data() + s.size() && s[0] != '-' && s[0] != '+';
}

}  // namespace

platform::Expect<QRGrid> QRModules(std::string_view svg) {
    re2::StringPiece text(svg.data(), svg.size());
    std::string w, h;
    std::int64_t width = 0;
    if (!RE2::PartialMatch(text, qrViewBox(), &w, &h) || !wholeNumber(w, width) || width < minWidth ||
        width > maxWidth)
        return platform::fail(ErrQR);

    const auto side = static_cast<std::int64_t>(width - 2 * quiet);
    QRGrid grid(side, std::vector<bool>(side, false));
    std::string xs, ys;
    bool any = false;
    // Each match moves text forward, so the search resumes behind the last module found.
    while (RE2::FindAndConsume(&text, qrModule(), &xs, &ys)) {
        std::int64_t x = -1, y = -1;
        // Digits too long for a number lie outside the picture anyway.
        if (!wholeNumber(xs, x) || !wholeNumber(ys, y)) x = y = -1;
        x -= quiet;
        y -= quiet;
        // A module in the quiet zone fails here too: x = 3 becomes -1.
        if (x < 0 || y < 0 || x >= side || y >= side)
            return platform::fail(withDetail(ErrQR, "a module outside the picture"));
        // Rows come first: "M4 5h1v1h-1z" sets grid[1][0].
        grid[y][x] = true;
        any = true;
    }
    // A viewBox without a single module is not taken for an empty code.
    if (!any) return platform::fail(ErrQR);
    return grid;
}

}  // namespace auth
