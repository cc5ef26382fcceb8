// The side panel's rows: stacked top to bottom in a scroll area
// (ui/scroll_area.hpp), drawn only where they show and hit-tested while
// drawn; the badges of action cards, and the helpers that write costs and
// amounts.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/entity.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/kit_view.hpp"
#include "desk/ui/scroll_area.hpp"

namespace desk {

struct Assets;

// A small mark at the right end of an action card.
struct badge {
    const Image* icon = nullptr;
    std::optional<Color> tint;
    std::string text;
    std::optional<Color> col;

    // Draws the badge so that it ends at x; where the next badge to its left must end.
    double draw(clipView& dst, double x, double y, bool enabled) const;
};

// The side panel's rows and action cards, stacked down a scroll area; the
// cursor's y counts from the top of the list.
struct panel : scrollArea {
    // The content's inset from the area's left edge, and its width: 14 px on
    // both sides of the 310 px side panel.
    static constexpr double inset = 14, contentW = 282;
    // The pictures of costs and badges; null draws the amounts alone.
    Assets* assets = nullptr;
    const game::Player* me = nullptr;

    // Over area (its content inset from the left edge, one card wide),
    // scrolled up by scroll; me pays the costs shown.
    panel(Assets* assets, Image& target, const rect& area, const game::Player* me, double scroll = 0);

    void heading(std::string_view t);
    void note(std::string_view t, Color c);
    void bar(double frac, std::string_view label);
    // An action card; true when it is enabled and was clicked.
    bool item(std::string_view label, const game::Resources& cost, std::string_view tail, bool ok,
              std::string_view why, const std::vector<badge>& badges);
    // A row of buttons; the index of the clicked one, or -1.
    int buttons(const std::vector<std::string>& labels, const std::vector<bool>& enabled);
    void costRow(std::string_view label, const game::Resources& c);
    void kv(const Image* icon, std::optional<Color> tint, std::string_view left, std::string_view right, Color c);
    void rule();
    // A 26 px row: text cut to fit, and a small button at the right end; true when it was clicked.
    bool noteBtn(std::string_view text, Color c, std::string_view label);
    // An underlined text link; true when it was clicked this frame.
    bool link(std::string_view t);
};

// The amounts of a cost with their pictures from x; where the drawing ended.
double drawCost(Assets* a, clipView& dst, double x, double y, const game::Resources& cost, const game::Player* me,
                double size);
// The width drawCost would take.
double costWidth(Assets* a, const game::Resources& cost, double size);
// The size at which a cost and a tail text fit width (12 down to 8.5, else 8).
double costRowSize(Assets* a, const game::Resources& cost, std::string_view tail, double width);
// "" when the player can pay cost, else "Needs 200 gold more" and the like.
std::string need(const game::Player* me, const game::Resources& cost);
// An amount written short, and with its sign.
std::string amt(double v);
std::string signedAmt(double v);
// The largest size from largest down to smallest (steps of 0.5) at which text fits width.
double sizeToFit(std::string_view text, double width, double largest, double smallest);

}  // namespace desk
