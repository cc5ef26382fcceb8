// The side panel: its frame, the selection's header (picture, name, kind,
// facts, hit points, description) or the help text, the button that moves it
// to the other side; and the status line at the bottom of the map.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desk/assets.hpp"
#include "desk/play/panel.hpp"
#include "desk/game.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/part_actions.hpp"
#include "desk/play/part_side.hpp"
#include "desk/play/part_terrain.hpp"
#include "desk/play/session.hpp"
#include "desk/play/works.hpp"
#include "desk/social/welcome.hpp"
#include "desk/play/side_panel.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/formats.hpp"
#include "platform/sat.hpp"

namespace desk {

namespace {

// Draws the side panel and the status line. sidePanel keeps what outlives a frame, such as the
// side, the list's scroll, the queues and the open tech page, while sideWiring reads the session,
// the map and the camera and draws from them. drawSide paints frame, body and foot in that order,
// so the foot covers a body that runs too long. drawSideBody first settles what is selected, then
// takes one of four ways: a troop marker, an object, bare ground or the help text.
std::string capitalised(std::string s) {
    bool start = true;
    for (char& c : s) {
        if (start && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        start = c == ' ';
    }
    return s;
}

// The shortest decimal form without exponent: 0.5, 2, 12.25.
std::string shortDecimal(double v) {
    char buf[64];
    // Adds decimals until the text reads back as the same value: 12.25 fails as "12" and "12.2"
    // and stops at "12.25".
    for (int digits = 0; digits <= 6; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*f", digits, v);
        if (std::strtod(buf, nullptr) == v) return buf;
    }
    // Reached by values that six decimals cannot hold exactly; a third becomes 0.333333.
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

}  // namespace

void sidePanel::setLeft(bool on) {
    left_ = on;
    scroll_ = 0;
}

void sidePanel::drawFrame(Image& dst, double windowW, double windowH) const {
    const double px = x(windowW);
    fillRect(dst, px, 48, width, windowH - 48, colPanel);
    // The line runs along the edge that faces the map: the panel's right edge when it stands on
    // the left, otherwise its left edge.
    fillRect(dst, left_ ? px + width - 1 : px, 48, 1, windowH - 48, colLine);
}

bool sidePanel::drawFoot(Image& dst, double windowW, double windowH) const {
    const double px = x(windowW);
    fillRect(dst, px, windowH - 44, width, 44, colPanel);
    fillRect(dst, px, windowH - 44, width, 1, colLine);
    return button(dst, swapRect(windowW, windowH), left_ ? "Move panel to the right" : "Move panel to the left", true);
}

void sidePanel::showing(const std::string& key) {
    // This runs on every drawn body, so an unchanged key must leave the scroll alone or the list
    // could not be scrolled at all.
    if (key == actKey_) return;
    actKey_ = key;
    scroll_ = 0;
}

void sidePanel::listEnds(double height) {
    content_ = height;
    // Allows 12 px of space below the last row: a list of 600 in an area of 400 scrolls to 212 at
    // most. A list that fits gives 0.
    const double most = std::max(0.0, content_ - area_.h + 12);
    if (scroll_ > most) scroll_ = most;
}

void sidePanel::wheel(double mx, double my, double wheelY) {
    // Only the top is bounded here. The scroll may overshoot the bottom until listEnds, which
    // knows the list's height, pulls it back.
    if (wheelY != 0 && area_.has(int(mx), int(my))) scroll_ = std::max(0.0, scroll_ - 40 * wheelY);
}

const game::Queue* sidePanel::knownQueue(std::int64_t id) const {
    auto it = queues_.find(id);
    // Null both for a building not asked about and for one whose answer is still awaited; callers
    // that must tell these apart use findQueue.
    return it != queues_.end() && it->second.answered ? &it->second.q : nullptr;
}

// The pointer survives the adding of other buildings' records, since std::map does not move its
// elements, but not forgetQueue for the same id.
queueState* sidePanel::findQueue(std::int64_t id) {
    auto it = queues_.find(id);
    return it == queues_.end() ? nullptr : &it->second;
}

const queueState* sidePanel::findQueue(std::int64_t id) const {
    auto it = queues_.find(id);
    return it == queues_.end() ? nullptr : &it->second;
}

void sidePanel::openTechPage(int tech, std::int64_t armory, std::uint64_t drawn) {
    armoryTech_ = tech;
    armoryTechFor_ = armory;
    armoryTechFrame_ = drawn;
}

// Each success moves the mark on: a page drawn at frame 100 is kept at 103, and then until 106. A
// first call at 107 returns false.
bool sidePanel::keepTechPage(std::int64_t armory, std::uint64_t drawn) {
    // Counted in drawn frames, not ticks: a slow frame runs several ticks.
    if (armoryTech_ == 0 || armoryTechFor_ != armory || drawn > armoryTechFrame_ + 3) return false;
    armoryTechFrame_ = drawn;
    return true;
}

std::string sidePanel::statusLine(const statusFacts& f) {
    char line[512];
    // A cell of 75 px counts as 100%, and the cast cuts the fraction off: 50 px shows 66%. A line
    // longer than the buffer is cut.
    std::snprintf(line, sizeof line, "%s  |  %s  |  %zu objects known  |  zoom %d%%  |  layout %s (I)  |  world %s",
                  f.status.c_str(), f.world.c_str(), f.objects, static_cast<int>(f.cell * 100 / 75),
                  f.iso ? "isometric" : "flat", f.worldID.c_str());
    return line;
}

void sidePanel::drawStatus(Image& dst, const rect& mr, const statusFacts& f) {
    // The box ends within mr: a long line is cut rather than run under what stands at its right.
    const std::string s = fit(statusLine(f), 12, std::max(0.0, mr.w - 24));
    // The box starts 8 px in and is 16 px wider than the text, so text at its full allowance of
    // mr.w - 24 ends exactly at mr's right edge.
    fillRect(dst, mr.x + 8, mr.y + mr.h - 30, textWidth(s, 12) + 16, 22, Color{0, 0, 0, 176});
    drawText(dst, s, mr.x + 16, mr.y + mr.h - 27, 12, f.bad ? colBad : colDim);
}

void sideWiring::drawSide(Image& dst) {
    side_.drawFrame(dst, g_.w, g_.h);
    drawSideBody(dst, side_.x(g_.w));
    // The click is acted on after everything is drawn, so frame, body and foot of one frame share
    // the same side.
    if (side_.drawFoot(dst, g_.w, g_.h)) panelLeft_(!side_.left());
}

void sideWiring::drawSideBody(Image& dst, double x) {
    const Game& game = g_;
    const cellXY& selCell = cam_.selCell();  // follows the selection as it changes below
    // A selected cell follows what the map now holds there, as a click would:
    // a lake dug on the ground cell is shown as the lake.
    if (selCell.ok && !session_.map().Get(cam_.sel()))
        for (const auto& e : session_.map().At(selCell.x, selCell.y))
            if (e.Class != "reservation") {
                // The first entity on the cell that is not a reservation is taken; its owner is
                // asked for so that the Owner row can be filled.
                cam_.select(e.ID);
                cam_.clearCell();
                session_.learnOwner(e.Owner);
                break;
            }
    // Must follow the switch from cell to entity above, so that the key is the new selection's and
    // its list starts at the top in this same frame.
    side_.showing(cam_.selectionKey());
    auto me = session_.player();
    if (auto got = session_.map().Get(cam_.sel())) {
        const game::Entity e = *got;
        // A troop marker has a panel of its own.
        if (e.Class == "reservation") return markers_.drawMarkerPanel(dst, x, 64, game.h, e);
        // Without assets obj stays empty, and the name below falls back to "Object" and the type
        // number.
        auto [obj, known] = game.assets ? game.assets->Object(e.Type) : std::pair<Object, bool>{};
        if (const Image* spr = game.assets ? game.assets->SpriteAt(e.Type, e.X, e.Y) : nullptr) {
            fillRect(dst, x + 18, 64, 79, 79, colBG);
            platform::gfx::DrawOptions op;
            op.geo.translate(x + 20, 66);
            dst.draw(*spr, op);
        }
        std::string name = !obj.Name.empty() ? obj.Name : "Object " + std::to_string(e.Type);
        std::string description = obj.Description;
        // A building's own display name replaces the name of its type.
        if (e.Class == "building" && !e.DisplayName().empty()) name = e.DisplayName();
        if (e.Class == "nature" && e.Type == game::NatureWater)
            std::tie(name, description) = terrain_.waterText(std::move(name), std::move(description), e);
        // A long name takes a smaller size before it is cut.
        const double nameSize = sizeToFit(name, 146, 20, 15);
        // A smaller name is moved down by half the difference, which keeps it centred on the 20 px
        // line: size 16 sits 2 px lower.
        drawText(dst, fit(name, nameSize, 146), x + 110, 64 + (20 - nameSize) / 2, nameSize, colGold);
        sideNameMark(dst, x, e);
        std::string kindLine = capitalised(obj.Kind);
        if (!obj.Role.empty()) {
            std::string role = obj.Role;
            std::replace(role.begin(), role.end(), '_', ' ');
            kindLine += "  -  " + role;
        }
        drawText(dst, kindLine, x + 110, 92, 13, colDim);
        if (!obj.RaceName.empty()) drawText(dst, raceWords(obj.RaceName), x + 110, 112, 13, colDim);
        // After the lines beside it, so that its tip lies on top of them.
        wikiItemButton(dst, {x + 260, 60, 34, 34}, e.Type);

        // Read once, so that level, time left and energy all speak of the same moment.
        const std::int64_t now = session_.map().ServerNow();
        double y = 160;
        // Each row moves y down by 22, so facts that are left out leave no gap and whatever
        // follows starts below the last row drawn.
        auto row = [&](std::string_view label, const std::string& value) {
            drawText(dst, label, x + 18, y, 14, colDim);
            drawText(dst, fit(value, 14, 172), x + 120, y, 14, colText);
            y += 22;
        };
        // An unknown owner is asked for and shows as "..." until the name is there. The link is
        // placed before row() moves y on, and takes the same cut text as the row so that it covers
        // the words shown.
        const std::string* owner = session_.knownName(e.Owner);
        if (!owner) session_.learnOwner(e.Owner);
        else sideOwnerLink(dst, x, y, e, fit(*owner, 14, 172));
        row("Owner", owner ? *owner : "...");
        row("Position", std::to_string(e.X) + ", " + std::to_string(e.Y));
        // The server raises the level when an upgrade starts; until it is built the old level stands.
        if (e.Level > 1 && e.ReadyAt > now)
            row("Level", std::to_string(e.Level - 1) + ", upgrading to " + std::to_string(e.Level));
        else if (e.Level > 0) row("Level", std::to_string(e.Level));
        if (e.Zone > 0) row("Zone", session_.zoneLabel(e.Zone));
        if (hasHitPoints(e)) row("Hit points", game::Num(e.HP) + " / " + game::Num(e.MaxHP));
        if (e.Upkeep > 0) row("Upkeep", shortDecimal(e.Upkeep) + " food / day");
        if (e.ReadyAt > 0) {
            // Rounded up to whole seconds: 1500 ms left shows as 2 seconds, and the row goes once
            // the time has passed.
            const double left = std::ceil(static_cast<double>(platform::satSub(e.ReadyAt, now)) / 1000.0);
            if (left > 0) row("Ready in", durationText(static_cast<std::int64_t>(left)));
        }
        if (e.MaxEnergy > 0) row("Energy", std::to_string(energyAt(e, now)) + " / " + std::to_string(e.MaxEnergy));
        // A workplace keeps its row at 0 too, so the worker buttons below do not move when the first arrives.
        if (e.Workers > 0 || (e.Class == "building" && game::WorkerKindAt(obj.Role) != 0))
            row("Workers", std::to_string(e.Workers));
        if (hasHitPoints(e)) {
            fillRect(dst, x + 18, y + 4, 274, 8, colBG);
            // A MaxHP of 0 gives an empty bar instead of a division by zero, and the clamp keeps
            // the bar within its track: 45 of 60 fills 205.5 of 274 px.
            const double frac = e.MaxHP > 0 ? std::clamp(double(e.HP) / double(e.MaxHP), 0.0, 1.0) : 0;
            fillRect(dst, x + 18, y + 4, 274 * frac, 8, colGood);
            y += 26;
        }
        auto lines = wrap(description, 13, 274);
        const auto whole = lines;
        // Only the player's own objects are cut to four lines, which keeps the action list below
        // them high on the panel.
        if (me && e.Owner == me->ID && lines.size() > 4) {
            lines.resize(4);
            lines[3] += " ...";
        }
        // y stays at the top of the description here, because the action list and the pointer test
        // below both measure from it.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double ly = y + 18.0 * double(i);
            if (ly > game.h - 20) break;
            drawText(dst, lines[i], x + 18, ly, 13, colDim);
        }
        // The list starts 6 px under the lines kept, at y + 78 for four of them.
        actions_.drawActions(dst, x, y + 18.0 * double(lines.size()) + 6);
        // A cut description shows whole while the pointer rests on it, over the list below.
        auto [mx, my] = ui().cursorPos();
        // Drawn after the actions, since it lies over them. The pointer is tested against the
        // short text, not against the larger box.
        if (whole.size() > lines.size() && rect{x + 18, y, 274, 18.0 * double(lines.size())}.has(mx, my)) {
            const double h = 18.0 * double(whole.size()) + 12;
            // Moved up when it would pass the window's bottom, but not above 0: eight lines make a
            // box of 156, so in a window 700 high its top is at most 544.
            const double top = std::max(0.0, std::min(y - 6, game.h - h));
            fillRect(dst, x + 10, top, 290, h, colPanel2);
            strokeRect(dst, x + 10, top, 290, h, 1, colGold);
            for (std::size_t i = 0; i < whole.size(); ++i)
                drawText(dst, whole[i], x + 18, top + 6 + 18.0 * double(i), 13, colText);
        }
        return;
    }
    // Reached only when the map holds nothing under the selected id, so an entity goes before a
    // chosen cell.
    if (selCell.ok) {
        drawText(dst, "Ground", x + 18, 64, 20, colGold);
        drawText(dst, "Position  " + std::to_string(selCell.x) + ", " + std::to_string(selCell.y), x + 18, 94, 14,
                 colDim);
        actions_.drawActions(dst, x, 122);
        return;
    }
    const char* help[] = {"Click a building or a unit.", "Drag the map to move it.", "The mouse wheel zooms.",
                          "W A S D or the arrow keys move.", "C jumps to your castle.", "Esc goes back to the worlds."};
    drawText(dst, "Nothing selected", x + 18, 64, 15, colText);
    double y = 64 + 44;
    for (const char* line : help) {
        drawText(dst, line, x + 18, y, 15, colDim);
        y += 22;
    }
    // The six help lines take y 108 to 240, just above this button; a seventh would run into it.
    win_.welcome.button(dst, x + 18, 250);
}

// Gathers the facts afresh on each call, so the status line itself needs no access to session,
// world or camera.
statusFacts sideWiring::statusNow() const {
    const auto [text, bad] = session_.status();
    return {.status = text, .bad = bad, .world = world_.Name, .worldID = world_.ID, .objects = session_.map().Len(),
            .cell = cam_.cell(), .iso = cam_.iso()};
}

}  // namespace desk
