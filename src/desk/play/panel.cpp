/*
 * Draws the side panel's rows one under another and answers clicks in the same pass, so a row
 * hidden by the scroll can't be clicked. Rows share the cursor y: each adds its height whether or
 * not it was drawn, which keeps the rows below in place at any scroll position. Costs are laid out
 * by one walk over the resource table, used both to measure and to paint, so the size picked by
 * costRowSize matches what drawCost puts down. The remaining functions turn shortfalls and amounts
 * into text.
 */
#include "desk/play/panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desk/assets.hpp"
#include "desk/ui/formats.hpp"
#include "platform/sat.hpp"

namespace desk {

namespace {

// Ties a resource's picture and word to two member pointers, the amount in a cost and the stock a
// player holds, so loops can treat the resources alike.
struct costPart {
    const char* pic;
    const char* word;
    std::int64_t game::Resources::*amount;
    std::int64_t game::Player::*held;
};
// The order here is the order of costs on screen and of the shortfalls listed by need.
constexpr costPart costParts[] = {
    {"gold.gif", "gold", &game::Resources::Gold, &game::Player::Gold},
    {"wood.gif", "wood", &game::Resources::Wood, &game::Player::Wood},
    {"iron.gif", "iron", &game::Resources::Iron, &game::Player::Iron},
    {"food.gif", "food", &game::Resources::Food, &game::Player::Food},
};

const Image* uiPic(Assets* a, const char* name) { return a ? a->UI(name) : nullptr; }

// Walks the parts of a cost as drawCost lays them out; draw is called for each
// (picture, its scale, amount text) when given.
template <class F>
double layCost(Assets* a, double x, const game::Resources& cost, double size, F&& each) {
    // A resource with a picture calls each twice, first with the picture and then with a null
    // picture and the amount. At size 12 a 28 by 28 picture gets k = 14 / 28 = 0.5 and moves x on
    // by 14 + 3 = 17 px. The gaps scale with size, so a smaller size shrinks the whole row.
    for (const auto& part : costParts) {
        const std::int64_t n = cost.*part.amount;
        if (n <= 0) continue;
        if (const Image* pic = uiPic(a, part.pic); pic && pic->height() > 0) {
            const double k = (size + 2) / pic->height();
            each(pic, k, x, std::string(), part);
            x += pic->width() * k + 3 * size / 12;
        }
        const std::string text = game::Num(n);
        each(nullptr, 0.0, x, text, part);
        x += textWidth(text, size) + 10 * size / 12;
    }
    // The end includes the gap after the last amount; a cost with no positive amount returns x
    // unchanged.
    return x;
}

}  // namespace

// Works leftwards from x: text first, then the icon scaled to 18 px high, or a 14 px swatch when
// there is no usable icon. The result leaves a 10 px gap for the next badge. A disabled badge
// ignores col and uses the dim colour.
double badge::draw(clipView& dst, double x, double y, bool enabled) const {
    const Color c = enabled ? (col ? *col : colText) : colDim;
    const double tw = textWidth(text, 14);
    dst.text(text, x - tw, y, 14, c);
    x -= tw + 4;
    if (icon && icon->height() > 0) {
        const double k = 18.0 / icon->height();
        x -= icon->width() * k;
        dst.picture(*icon, x, y - 1, k, enabled ? 1.0f : 0.6f);
    } else if (tint) {
        x -= 14;
        dst.fill(x, y + 2, 14, 14, *tint);
        dst.stroke(x, y + 2, 14, 14, 1, colLine);
    }
    return x - 10;
}

panel::panel(Assets* assets, Image& target, const rect& area, const game::Player* me, double scroll)
    : scrollArea(target, area, area.x + inset, contentW, scroll), assets(assets), me(me) {}

void panel::heading(std::string_view t) {
    // The gap comes before the view test, so the test covers just the drawn part; a heading takes
    // 36 px in all.
    y += 8;
    if (inView(22)) {
        const double top = windowY(y);
        dst.text(t, x, top, 15, colGold);
        dst.fill(x, top + 21, w, 1, colLine);
    }
    y += 28;
}

void panel::note(std::string_view t, Color c) {
    // Each wrapped line is tested for view by itself, so a long note can show in part.
    for (const auto& line : wrap(t, 13, w)) {
        if (inView(17)) dst.text(line, x, windowY(y), 13, c);
        y += 17;
    }
}

void panel::bar(double frac, std::string_view label) {
    if (inView(20)) {
        const double top = windowY(y);
        dst.fill(x, top, w, 18, colBG);
        // The fill is clamped so a frac outside 0 to 1 can't run past the frame.
        dst.fill(x, top, std::clamp(frac, 0.0, 1.0) * w, 18, Color{74, 122, 58, 255});
        dst.stroke(x, top, w, 18, 1, colLine);
        dst.text(label, x + (w - textWidth(label, 12)) / 2, top + 2, 12, colText);
    }
    y += 24;
}

bool panel::item(std::string_view label, const game::Resources& cost, std::string_view tail, bool ok,
                 std::string_view why, const std::vector<badge>& badges) {
    // The top is read before y moves on, and y moves on before the early return, so a hidden card
    // still takes its 46 px: 42 of card and 4 of gap.
    const double t = windowY(y);
    const bool visible = inView(46);
    y += 46;
    if (!visible) return false;
    const rect card{x, t, w, 42};
    drawnButton(label, card);
    dst.fill(x, t, w, 42, ok ? (pointerOn(card) ? colButtonH : colButton) : colPanel2);
    dst.stroke(x, t, w, 42, 1, colLine);
    const Color tc = ok ? colText : colDim;
    double right = x + w - 8;
    // Goes from the last badge to the first because each one ends where the previous one began; on
    // screen they then read in list order.
    for (auto it = badges.rbegin(); it != badges.rend(); ++it) right = it->draw(dst, right, t + 4, ok);
    const double left = x + 10, room = right - left - 4;
    // The label gets what the badges left over. A shrunken label is moved down by half the lost
    // size, 2.5 px at size 10, to stay centred in its line.
    const double size = sizeToFit(label, room, 15, 10);
    dst.text(fit(label, size, room), left, t + 4 + (15 - size) / 2, size, tc);
    const double room2 = w - 20;
    Assets* a = assets;
    // The reason takes the place of the cost and tail only on a disabled card that has one; with
    // an empty why the cost still shows.
    if (ok || why.empty()) {
        const double cs = costRowSize(a, cost, tail, room2);
        const double top2 = t + 24 + (12 - cs) / 2;
        const double end = drawCost(a, dst, left, top2, cost, me, cs);
        if (!tail.empty()) {
            // This gap must equal the one costRowSize allows for, or a tail measured as fitting
            // would be cut.
            const double start = end + 8 * cs / 12;
            dst.text(fit(tail, cs, left + room2 - start), start, top2, cs, colDim);
        }
    } else {
        const double ws = sizeToFit(why, room2, 12, 9);
        dst.text(fit(why, ws, room2), left, t + 24 + (12 - ws) / 2, ws, colBad);
    }
    return ok && clickOn(card);
}

int panel::buttons(const std::vector<std::string>& labels, const std::vector<bool>& enabled) {
    int clickedAt = -1;
    const int n = int(labels.size());
    if (n > 0 && inView(34)) {
        // Buttons share the width with 6 px between them: with w at 282 and three labels each is
        // (282 - 12) / 3 = 90 wide, starting at 0, 96 and 192 from x.
        const double bw = (w - (n - 1) * 6) / n, top = windowY(y);
        for (int i = 0; i < n; ++i) {
            const rect b{x + i * (bw + 6), top, bw, 30};
            // A button is left out, and can't be clicked, when neither its top left nor its bottom
            // left corner lies in the clip.
            const bool topIn = clip.has(int(std::floor(b.x)), int(std::floor(b.y)));
            const bool bottomIn = clip.has(int(std::floor(b.x)), int(std::floor(b.y + 30)));
            if (!topIn && !bottomIn) continue;
            // Labels beyond the end of enabled count as disabled.
            const bool on = i < int(enabled.size()) && enabled[std::size_t(i)];
            const std::string& l = labels[std::size_t(i)];
            drawnButton(l, b);
            dst.fill(b.x, b.y, b.w, b.h, on ? (pointerOn(b) ? colButtonH : colButton) : colPanel2);
            dst.stroke(b.x, b.y, b.w, b.h, 1, colLine);
            dst.text(l, b.x + (b.w - textWidth(l, 15)) / 2, b.y + 6.5, 15, on ? colText : colDim);
            if (on && clickOn(b)) clickedAt = i;
        }
    }
    // An empty list of labels still takes the row's 38 px.
    y += 38;
    return clickedAt;
}

void panel::costRow(std::string_view label, const game::Resources& c) {
    if (inView(40)) {
        const double top = windowY(y);
        dst.text(label, x, top, 13, colDim);
        Assets* a = assets;
        const double cs = costRowSize(a, c, "", w);
        drawCost(a, dst, x, top + 20 + (12 - cs) / 2, c, me, cs);
    }
    y += 42;
}

void panel::kv(const Image* icon, std::optional<Color> tint, std::string_view left, std::string_view right,
               Color c) {
    if (inView(20)) {
        const double top = windowY(y);
        double kx = x;
        // The icon wins over the tint; with neither, the left text starts at x.
        if (icon && icon->height() > 0) {
            const double k = 16.0 / icon->height();
            dst.picture(*icon, x, top, k);
            kx = x + icon->width() * k + 6;
        } else if (tint) {
            dst.fill(x, top + 2, 13, 13, *tint);
            kx = x + 19;
        }
        dst.text(left, kx, top, 13, c);
        dst.text(right, x + w - textWidth(right, 13), top, 13, c);
    }
    y += 20;
}

void panel::rule() {
    if (inView(4)) dst.fill(x, windowY(y), w, 1, colLine);
    y += 5;
}

bool panel::noteBtn(std::string_view text, Color c, std::string_view label) {
    const bool visible = inView(26);
    const double rowY = windowY(y);
    y += 26;
    if (!visible) return false;
    const double bw = textWidth(label, 13) + 18;
    const rect b{x + w - bw, rowY, bw, 22};
    drawnButton(label, b);
    // When not one character fits beside the button the text is left out.
    const auto n = static_cast<std::size_t>(std::max(0.0, (w - bw) / 7.5));
    // The count allows 7.5 px a character: with w at 282 and a 57 px button, 225 / 7.5 gives 30.
    // Clamping at zero first matters because a negative value can't be converted to size_t.
    if (n > 0) dst.text(truncate(text, n), x, rowY + 3, 13, c);
    dst.fill(b.x, b.y, b.w, b.h, pointerOn(b) ? colButtonH : colButton);
    dst.stroke(b.x, b.y, b.w, b.h, 1, colGold);
    dst.text(label, b.x + 9, b.y + 3, 13, colText);
    return clickOn(b);
}

bool panel::link(std::string_view t) {
    bool hit = false;
    if (inView(20)) {
        const double tw = textWidth(t, 13), top = windowY(y);
        // The clickable box is 4 px wider than the text and its underline.
        const rect r{x, top, tw + 4, 18};
        drawnButton(t, r);
        const Color c = pointerOn(r) ? colText : colGold;
        dst.text(t, x, top, 13, c);
        dst.fill(x, top + 16, tw, 1, c);
        hit = clickOn(r);
    }
    y += 20;
    return hit;
}

double drawCost(Assets* a, clipView& dst, double x, double y, const game::Resources& cost, const game::Player* me,
                double size) {
    return layCost(a, x, cost, size, [&](const Image* pic, double k, double at, const std::string& text,
                                         const costPart& part) {
        if (pic) {
            dst.picture(*pic, at, y + 1, k);
            return;
        }
        // Without a player each amount is painted as unaffordable.
        const bool short_ = !me || me->*part.held < cost.*part.amount;
        dst.text(text, at, y, size, short_ ? colBad : colText);
    });
}

// Runs the same layout from 0 with a callback that draws nothing, so the end position is the
// width.
double costWidth(Assets* a, const game::Resources& cost, double size) {
    return layCost(a, 0, cost, size, [](const Image*, double, double, const std::string&, const costPart&) {});
}

// Tries 12, 11.5 and so on to 8.5, counting the gap before the tail even when the tail is empty.
// The final 8 is returned unmeasured, so the row may still be too wide.
double costRowSize(Assets* a, const game::Resources& cost, std::string_view tail, double width) {
    for (double s = 12; s >= 8.5; s -= 0.5)
        if (costWidth(a, cost, s) + 8 * s / 12 + textWidth(tail, s) <= width) return s;
    return 8;
}

// A null player counts as holding nothing. A cost of 500 gold and 100 wood against 300 and 50 held
// gives "Needs 200 gold, 50 wood more".
std::string need(const game::Player* me, const game::Resources& cost) {
    std::vector<std::string> parts;
    for (const auto& part : costParts) {
        const std::int64_t want = cost.*part.amount;
        const std::int64_t have = me ? me->*part.held : 0;
        if (want > have) parts.push_back(game::Num(platform::satSub(want, have)) + " " + part.word);
    }
    if (parts.empty()) return "";
    std::string out = "Needs ";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out + " more";
}

// Precision depends on the size before rounding: 9.97 prints as "10.0" and becomes "10", while
// 99.97 takes the whole-number branch and gives "100".
std::string amt(double v) {
    char buf[64];
    if (std::fabs(v) >= 100) {
        const double r = std::round(v);  // halves away from zero
        // The bound keeps the cast within the int64 range; larger values and infinities are
        // printed as doubles.
        if (std::fabs(r) < 9.2e18) return game::Num(static_cast<std::int64_t>(r));
        std::snprintf(buf, sizeof buf, "%.0f", r);
        return buf;
    }
    if (std::fabs(v) >= 10) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.ends_with(".0")) s.resize(s.size() - 2);
    // A small negative such as -0.04 prints as "-0.0" and would otherwise show as "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string signedAmt(double v) { return v < 0 ? "-" + amt(-v) : "+" + amt(v); }

// The smallest size is returned without measuring, so callers still pass the text through fit.
double sizeToFit(std::string_view text, double width, double largest, double smallest) {
    for (double s = largest; s > smallest; s -= 0.5)
        if (textWidth(text, s) <= width) return s;
    return smallest;
}

}  // namespace desk
