// Tables over rows kept across frames: a screen builds its rows once per
// answer, and a frame lays out nothing again and draws only the rows in view.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desk/ui/kit.hpp"

namespace desk {

// At most this many rows of a kept table are grown in one frame, and no more
// once they hold tableRowBytes of text: an answer of many thousands, or of
// long values, fills its table over a few frames, the rows done so far
// showing meanwhile.
inline constexpr std::size_t tableRowSteps = 2000;
inline constexpr std::size_t tableRowBytes = 1 << 18;
// A step of a kept table's measuring, and one of its layout, ends once it has
// taken this much work: a cell's text in bytes (as much of it as is measured)
// and tableCellWork more for the cell itself; at least one row a step. A
// frame thus costs about the same however long the values are, and how far
// a frame gets does not follow the machine's speed.
inline constexpr std::size_t tableStepWork = 1 << 17;
inline constexpr std::size_t tableCellWork = 32;

// What a column's values ask of its width, padding included: its widest word,
// title or button (less and it is broken or cut), and its widest value on one
// line (more is room none of its values uses).
struct colNeed {
    double must = 0, want = 0;
    bool whole = true;  // every word was measured (a text of megabytes is only in part)
};
// The columns' widths in a table w wide: the fractions' to start with; then a
// column whose words would be cut takes what it lacks from the columns with
// room, first from room none of their values uses, then from what wrapping
// their text further frees, each giving in proportion to its room. Where the
// room runs short the narrowest needs are met first, whole: a long word
// breaks rather than a number. A table whose every word fits keeps the
// fractions' widths; the widths always add up to the fractions'.
std::vector<double> fitColumns(std::span<const double> fr, double w, std::span<const colNeed> need);
// A word wider than w as lines no wider, breaking after a dot, colon, dash or
// slash where one falls in a line's latter half (never inside a run of dots),
// else between any two runes; no rune is lost, unless past most lines (0: no
// limit), where the last line ends cut with "...".
std::vector<std::string> breakWord(std::string_view word, double size, double w, std::size_t most);

// A table's rows kept across frames, with what the table works out from them
// (each row's top at the columns' widths, the cut lines of the rows drawn
// lately), so that a frame neither builds nor lays out the rows again and
// draws only those in view. The screen gives a key for what the rows show
// (the answer and the choices they reflect); they are built again only when
// it changes.
struct tableRows {
    std::vector<trow> rows;
    std::uint64_t builds = 0;  // how many times the rows were built

    // Builds the rows with build() unless they were built for key.
    template <class F>
    void keep(std::uint64_t key, F&& build) {
        if (built && key == heldKey) return;
        rows = build();
        wanted = rows.size();
        heldKey = key;
        built = true;
        ++builds;
        laid = {};
    }
    // The n rows of key, row(i) making row i, built a share a frame: at most
    // tableRowSteps rows, and none more once they hold tableRowBytes of text
    // (at least one row). While key stays, rows already built are kept: an
    // answer that grew (a further page) builds only the rows it added.
    template <class F>
    void grow(std::uint64_t key, std::size_t n, F&& row) {
        if (!built || key != heldKey || n < rows.size()) {
            rows.clear();
            heldKey = key;
            built = true;
            ++builds;
            laid = {};
        }
        wanted = n;
        rows.reserve(n);
        std::size_t bytes = 0;
        for (std::size_t i = rows.size(), to = std::min(n, i + tableRowSteps); i < to && bytes < tableRowBytes; ++i) {
            rows.push_back(row(i));
            for (const auto& c : rows.back().cells) bytes += c.t.size();
        }
    }
    // Every row is built, measured and laid out for where the columns go
    // (keptTable measures and lays them out).
    bool done() const {
        return rows.size() == wanted && laid.measured == rows.size() && !laid.shown.cols.empty() &&
               laid.shown.tops.size() == rows.size() + 1 && laid.next.cols.empty();
    }

    // What a drawn cell shows: its lines cut to the column, or a button's
    // width and cut label.
    struct cellLines {
        std::vector<std::string> lines;
        double bw = 0;
    };
    struct drawnRow {
        std::vector<cellLines> cells;
        std::uint64_t frame = 0;
    };
    // The rows laid out for one set of column boundaries.
    struct placing {
        std::vector<double> cols;   // the column boundaries
        std::vector<char> fits;     // the columns whose every word fits them
        double w = 0;               // the table's width (a spanning row's)
        std::vector<double> tops{0};  // each row laid out so far: its top from the first row's; then their end
    };
    struct layout {
        int w = -1;
        std::vector<double> fr;
        std::vector<colNeed> need;  // what the rows measured so far ask of the columns
        std::size_t measured = 0;
        std::vector<double> placed;  // where those needs put the columns
        // The rows drawn, and while the columns move, the rows laid out again
        // for where they go (empty otherwise): drawn once it holds every row.
        placing shown, next;
        std::unordered_map<std::size_t, drawnRow> drawn;  // of the rows shown
    };
    layout laid;

private:
    std::uint64_t heldKey = 0;
    std::size_t wanted = 0;  // the rows of the key, built or not
    bool built = false;
};

// A key for tableRows::keep made of several values.
inline std::uint64_t rowsKey(std::initializer_list<std::uint64_t> parts) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (auto v : parts) h = (h ^ v) * 0x100000001b3ULL + (h >> 29);
    return h;
}

// pane::table over kept rows: the same table and columns, but only the rows
// in view are drawn. What the rows ask of the columns is measured a step a
// frame, ahead of the layout, a step a frame. When a row measured since moves
// the columns, the rows are laid out again beside those shown, which stay
// until every row is laid out again; then the row at the view's top keeps its
// place there. While some are not yet laid out (or not yet built), the next
// frame is asked for.
tableClick keptTable(pane& p, std::span<const std::string> heads, std::span<const double> fr, tableRows& rows);

}  // namespace desk
