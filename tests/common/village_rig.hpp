// The play screen entered into the local village, with helpers to find and
// press what the side panel, the dialog and the settler zone map draw, for
// the tests of demolition, settlers, terrain orders and the research window.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/play_rig.hpp"
#include "desk/play/demolish.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/research_window.hpp"
#include "desk/play/settlers.hpp"
#include "desk/ui/palette.hpp"
#include "fake/util.hpp"
#include "platform/gfx/input.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {

// Moves the local world's clock on by ms for as long as it lives.
struct worldClockShift {
    explicit worldClockShift(std::int64_t ms) { fake::clockShiftMs = ms; }
    ~worldClockShift() { fake::clockShiftMs = 0; }
    void to(std::int64_t ms) { fake::clockShiftMs = ms; }
};

// A run of button colour down one column of the action list.
struct buttonBand {
    int top = 0, height = 0;
    bool operator==(const buttonBand&) const = default;
};

class Village : public Play {
protected:
    void enterVillage() {
        enter();
        ASSERT_TRUE(until([&] {
            return connected() && session()->map().Len() > 20 && cam().centered() && session()->catalog() &&
                   ps->player();
        }));
        ASSERT_TRUE(until([&] { return !cam().sending(); }));
    }
    // The entity of this type with the lowest id.
    game::Entity ofType(int type) {
        std::optional<game::Entity> found;
        session()->map().Each([&](const game::Entity& e) {
            if (e.Type == type && (!found || e.ID < found->ID)) found = e;
        });
        EXPECT_TRUE(found) << "type " << type;
        return found.value_or(game::Entity{});
    }
    // A right click on cell (x, y) with unit selected: the world is asked what it would take.
    void orderAt(std::int64_t unit, int x, int y) {
        if (cam().sel() != unit) {
            ASSERT_NO_FATAL_FAILURE(selectThing(unit));
        }
        if (!inSight(x, y)) {
            ps->centreOn(x, y);
            tick();
        }
        auto [px, py] = cam().screenOf(ps->mapRect(*g), x, y);
        auto& in = gfx::input();
        in.mouseX = int(std::lround(px));
        in.mouseY = int(std::lround(py));
        in.mouseDown[int(gfx::MouseButton::Right)] = true;
        tick();
    }
    game::Entity ownCastle() {
        std::optional<game::Entity> found;
        session()->map().Each([&](const game::Entity& e) {
            if (e.Type == 2 && e.Owner == 7 && e.Class == "building") found = e;
        });
        EXPECT_TRUE(found);
        return found.value_or(game::Entity{});
    }
    // The buttons of the action list from the top, as drawn this frame: runs of
    // button colour a button's height tall, down a column near the rows' left edge
    // (action cards are taller and left out).
    std::vector<buttonBand> panelButtons() {
        const rect a = side().listArea();
        const int x = int(a.x + panel::inset + 3);
        std::vector<buttonBand> out;
        buttonBand run;
        auto flush = [&] {
            if (run.height >= 20 && run.height <= 30) out.push_back(run);
            run = {};
        };
        for (int y = int(a.y); y < int(a.y + a.h); ++y) {
            const Color c = screen.at(x, y);
            if (c == colButton || c == colButtonH) {
                if (run.height == 0) run.top = y;
                ++run.height;
            } else if (run.height > 0) {
                flush();
            }
        }
        flush();
        return out;
    }
    void clickBand(const buttonBand& b) {
        clickAt(int(side().listArea().x + panel::inset + panel::contentW / 2), b.top + b.height / 2);
    }
    // The selection's first action list button, confirmed with verb (a terrain change).
    void terrainByPanel(const std::string& verb) {
        tick();
        tick();
        const auto buttons = panelButtons();
        ASSERT_FALSE(buttons.empty());
        clickBand(buttons[0]);
        ASSERT_TRUE(dlg().isOpen());
        clickDialog(verb);
    }
    // Presses the open dialog's button by its label, with the mouse.
    void clickDialog(const std::string& label) {
        ASSERT_TRUE(dlg().isOpen());
        const auto& buttons = dlg().shown()->buttons;
        ASSERT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](const auto& b) { return b.label == label; }))
            << "no button " << label;
        clickButton(label);
    }
    // The zone map's tile of the zone at index i, its centre.
    std::pair<int, int> zoneTile(std::size_t i) {
        const auto& zones = desk::playPeek::settlerZoneMap(*ps).shown()->list.Zones;
        int cols = 1, rows = 1;
        for (const auto& z : zones) {
            cols = std::max(cols, z.GX + 1);
            rows = std::max(rows, z.GY + 1);
        }
        const rect cell = zoneTileRect(settlerMapArea(settlerMapWindow::box(ps->mapRect(*g))), cols, rows, zones[i].GX, zones[i].GY);
        return {int(cell.x + cell.w / 2), int(cell.y + cell.h / 2)};
    }
    void clickZone(std::size_t i) {
        auto [x, y] = zoneTile(i);
        clickAt(x, y);
    }
    // A settler trained at castle and waiting there, the castle selected: its
    // side panel offers it ("Send a settler out").
    void readySettler(const game::Entity& castle, worldClockShift& shift) {
        using namespace std::chrono_literals;
        bool trained = false;
        ps->command("train_settler", {{"entity", castle.ID}}, [&](const game::Result& r) { trained = r.OK; });
        ASSERT_TRUE(until([&] { return trained; }));
        shift.to(3'601'000);
        if (cam().sel() != castle.ID) {
            ASSERT_NO_FATAL_FAILURE(selectThing(castle.ID));
        }
        // The queue shown is asked again 4 s after its last answer: the clock goes there rather than waiting.
        clock.advance(4100ms);
        ASSERT_TRUE(until([&] {
            auto q = side().knownQueue(castle.ID);
            return q && q->ReadySettlers == 1;
        }));
        tick();
    }
    // Lines of the open dialog that would run past its text width.
    std::vector<std::string> overlongLines() {
        std::vector<std::string> out;
        for (const auto& l : dlg().shown()->lines)
            if (textWidth(l, 15) > 400) out.push_back(l);
        return out;
    }
    // The zone map's send button, by its label: "Send the settler", or
    // "Send to zone n" once a zone is chosen.
    void clickSend() {
        std::optional<rect> at;
        for (const auto& [label, r] : ui().paneButtons.last)
            if (label == "Send the settler" || label.starts_with("Send to zone ")) at = r;
        ASSERT_TRUE(at) << "no send button";
        clickAt(int(at->x + at->w / 2), int(at->y + at->h / 2));
    }
    std::vector<game::Entity> owned(int type) {
        std::vector<game::Entity> out;
        session()->map().Each([&](const game::Entity& e) {
            if (e.Type == type && e.Owner == 7 && e.Class == "building") out.push_back(e);
        });
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
        return out;
    }
    bool dialogTitled(const std::string& t) {
        return until([&] { return dlg().isOpen() && dlg().shown()->title == t; }, std::chrono::seconds(10));
    }
};

}  // namespace playtest
