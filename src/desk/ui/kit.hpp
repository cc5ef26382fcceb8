// The immediate-mode widget kit: one state (`kit`) that keeps what outlives a
// frame by short ids (field texts, focus, Tab order, checkboxes, dropdowns,
// scroll positions, wrapped texts, the modal dialog), and the scrolling pane
// (a scroll area, ui/scroll_area.hpp) whose flow cursor lays widgets out and
// tests the frame's click.
//
// A hosting screen calls kit.update() at the start of its update, draws its
// panes (beginPane ... end) and ends its draw with kit.endFrame() and then
// drawModal().
#pragma once
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desk/ui/draw.hpp"
#include "desk/ui/field.hpp"
#include "desk/ui/kit_view.hpp"
#include "desk/ui/modal.hpp"
#include "desk/ui/scroll_area.hpp"
#include "platform/gfx/budget.hpp"

namespace desk {

// Hashing for string-keyed tables looked up by string_view.
struct strHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using idTable = std::unordered_map<std::string, V, strHash, std::equal_to<>>;

// How far a pane is scrolled (y, at least 0) and how tall its content was last frame (h).
struct scrollState {
    double y = 0, h = 0;
};

// A wrapped text's cache key: text, size and width cut to whole pixels.
struct wrapKey {
    std::string s;
    double size = 0;
    int w = 0;
    bool operator==(const wrapKey&) const = default;
};
// The same key over a borrowed text, for lookups without a copy.
struct wrapKeyView {
    std::string_view s;
    double size = 0;
    int w = 0;
};
struct wrapKeyHash {
    using is_transparent = void;
    std::size_t operator()(const wrapKey& k) const;
    std::size_t operator()(const wrapKeyView& k) const;
};
struct wrapKeyEq {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return a.w == b.w && a.size == b.size && std::string_view(a.s) == std::string_view(b.s);
    }
};
// A wrapped text's lines, with what the wraps' budget keeps of it: its bytes
// and the frame that last used it.
struct wrapLines {
    std::vector<std::string> lines;
    std::uint64_t frame = 0;
    std::size_t bytes = 0;
};
// The kept wraps and their bytes, charged to the kit wraps' budget.
struct wrapStore {
    std::unordered_map<wrapKey, wrapLines, wrapKeyHash, wrapKeyEq> texts;
    platform::gfx::budget::held bytes{platform::gfx::budget::Cache::KitWraps};
    std::uint64_t frame = 0;  // counts the kit's frames
};

// What the tables built each frame measured of their long values, found by
// the value (kit_table.cpp).
struct tableMeasures;
// Lets go of what no table asked for in this frame or the one before.
void fitTableMeasures(tableMeasures& m, std::uint64_t frame);

struct kitState {
    idTable<desk::field> fields;  // made on first use, never removed
    std::string focus;            // the field with the keyboard, "" for none
    bool skipTab = false;         // the host handles Tab itself this tick
    std::vector<std::string> order, lastOrder;  // inputs drawn visible: this frame, last frame (Tab order)
    std::string enterID;          // the focused field when Enter went down this tick
    idTable<bool> open;           // open dropdowns
    idTable<std::string> sel;     // dropdown values
    idTable<bool> checks;         // checkbox states
    idTable<scrollState> scrolls;  // per pane id
    wrapStore wrap;
    std::shared_ptr<tableMeasures> measures;  // made by the first table that measures
    modalSlot<modalState> modal;
    bool consumed = false;  // a pane widget used this frame's click

    // One tick of kit input: the dialog's, else the focused field's keys, Tab and Enter.
    void update();
    // End of the kit's frame: an unused click drops the focus; the Tab order turns over.
    void endFrame();

    // The field of id, made with the limit max (runes, 0 for none) when missing; takes the label.
    desk::field& field(std::string_view id, std::string_view label, int max);
    void setValue(std::string_view id, std::string_view v);
    // The field's text trimmed of white space; "" when there is no such field.
    std::string value(std::string_view id) const;
    // Enter went down in this tick while id had the focus, and no dialog is open.
    bool submitted(std::string_view id) const;
    // Focuses id and selects its whole text.
    void focusOn(std::string_view id);
    scrollState& scroll(std::string_view id);
    void resetScroll(std::string_view id);
    void setCheck(std::string_view id, bool v);
    std::string choice(std::string_view id) const;
    void setChoice(std::string_view id, std::string_view v);
    // Puts text in at the caret of the input id (replacing a selection, within
    // its limit) and gives that input the focus; nothing when there is no such input.
    void insertAtCaret(std::string_view id, std::string_view text);

private:
    desk::field& fieldOf(std::string_view id, int max);
};

// wrap() remembered in the kit by (text, size, whole-pixel width).
const std::vector<std::string>& wrapCached(std::string_view s, double size, double w);
// Ticks a caret stays on, then off (half a second).
inline constexpr int caretTicks = 30;
// The caret's blink phase at a tick of the frame loop; asks for the frame
// that turns it.
bool blinkAt(std::uint64_t tick);
// The same at the tick of the frame drawn (ui().tick).
bool blinkOn();

// One table cell: text in a colour (none for colText), or a small button of a kind.
struct cell {
    std::string t;
    std::optional<Color> c;
    bool btn = false;
    std::string kind;  // "", "good" or "danger"
};
inline cell ct(std::string s) { return {std::move(s), std::nullopt, false, {}}; }
inline cell cc(std::string s, Color c) { return {std::move(s), c, false, {}}; }
inline cell cb(std::string s, std::string kind = {}) { return {std::move(s), std::nullopt, true, std::move(kind)}; }

// One table row; a spanning row has one column as wide as the table.
struct trow {
    std::vector<cell> cells;
    bool sel = false, hot = false, span = false;
};

// What a table's click hit: the row (-1 none) and the button cell's column
// (-1 for the row itself).
struct tableClick {
    int row = -1, col = -1;
    bool operator==(const tableClick&) const = default;
};

// One dropdown option: its value and the text shown.
struct opt {
    std::string v, t;
};

// One line of a chart: one value per time point.
struct chartSeries {
    std::string name;
    std::vector<double> v;
    std::optional<Color> c;
};

// The highlighted table row's background.
inline constexpr Color colHotRow{0x40, 0x2c, 0x1e, 0xff};

// A pane's content starts this far right of its edge, and is this much
// narrower than the pane (the margins and the scroll bar's lane).
inline constexpr double panePadLeft = 14, paneBarRoom = 36;
// Where a pane over r lays out its rows: their left edge and width.
inline rect paneContent(const rect& r) { return {r.x + panePadLeft, r.y, r.w - paneBarRoom, r.h}; }

// One scrolling region for one frame: a scroll area whose cursor flows
// widgets left to right in rows, kept by id in the kit's scrolls.
class pane : public scrollArea {
public:
    std::string id;
    scrollState* sc = nullptr;
    double cx = 0;            // the flow's place in the current row, from x
    double rowH = 0, dy = 0;  // tallest item of the row; one-time offset of the next item

    // Over r, scrolled as sc says; the cursor at the top of the content.
    pane(Image& target, std::string_view id, const rect& r, scrollState& sc);

    // Ends the pane: records the content height, draws the scroll bar.
    void end();
    // Room for an item of iw by ih in the flow.
    rect place(double iw, double ih);
    // This frame's click is for rt (inside rt and the pane, no dialog open); marks it used.
    bool hit(const rect& rt);
    // The cursor rests on rt inside the pane and no dialog is open.
    bool hover(const rect& rt) const;
    // The window rectangle of a box in content coordinates.
    rect abs(double bx, double by, double bw, double bh) const;
    void nl();
    // Ends the row, then leaves n pixels.
    void gap(double n);
    void lower(double d) { dy = d; }

    rect textBlockW(std::string_view s, double size, Color c, double bw);
    void text(std::string_view s, double size, Color c) { textBlockW(s, size, c, w); }
    void body(std::string_view s) { text(s, 14, colText); }
    void bad(std::string_view s) { text(s, 14, colBad); }
    void good(std::string_view s) { text(s, 14, colGood); }
    void h2(std::string_view s);
    void h3(std::string_view s);
    void h3W(std::string_view s, double bw);
    // Nothing for an empty text; else a line in colBad or colGood.
    void status(std::string_view s, bool isBad);
    // A key and its wrapped value on one row.
    void kv(std::string_view k, std::string_view v);
    void tag(std::string_view s, Color c);
    void label(std::string_view s, Color c);
    // kind: "", "good" or "danger".
    // kind: "" (plain), "good", "danger", or selectedKind (the chosen one of a
    // set: lit and outlined, never dimmed, and it takes no click).
    bool button(std::string_view lbl, bool enabled, std::string_view kind = "");
    bool link(std::string_view lbl);
    desk::field& input(std::string_view fid, std::string_view lbl, double iw, int max);
    bool checkbox(std::string_view cid, std::string_view lbl, bool def);

    // fr: column widths as fractions of the content width, one per column, as
    // the table starts; a column whose values need more takes it from
    // columns with room (fitColumns, table_rows.hpp). A value wider than any
    // room wraps, a word broken where it must be, no character lost.
    tableClick table(std::span<const std::string> heads, std::span<const double> fr, std::span<const trow> rows);
    // The current value and whether a click changed it; def is the value the first time id is seen.
    std::pair<std::string, bool> dropdown(std::string_view id, std::string_view caption, std::span<const opt> opts,
                                          std::string_view def);
    void meter(double frac, double bw, Color c);
    // t: time points in ms, oldest first; max: the lowest top the scale may have.
    void chart(std::string_view title, std::span<const std::int64_t> t, std::span<const chartSeries> series,
               const std::function<std::string(double)>& fmtv, double max);
    void spark(std::span<const double> vals, double bw);
};

pane beginPane(Image& dst, std::string_view id, const rect& r);

// Lets go of the charts' kept pictures: a new screen keeps its own.
void forgetChartPictures();

// The face of a kit button of a kind: colGoodBg, colDanger or colButton.
Color kindFace(std::string_view kind);

}  // namespace desk
