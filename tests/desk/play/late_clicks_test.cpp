// Settlers and terrain work driven by the mouse against the local village: the
// side panel's buttons found on screen and pressed, the dialogs they open
// answered by their buttons, and the orders that reach the world; and where
// the status line lies over the settler zone map.
#include <gtest/gtest.h>

#include <functional>

#include "desk/play/demolish.hpp"
#include "desk/play/settlers.hpp"
#include "desk/ui/palette.hpp"
#include "fake/util.hpp"
#include "platform/gfx/input.hpp"
#include "play_rig.hpp"

namespace playtest {
namespace {

using nlohmann::json;

struct clickClockShift {
    explicit clickClockShift(std::int64_t ms) { fake::clockShiftMs = ms; }
    ~clickClockShift() { fake::clockShiftMs = 0; }
    void to(std::int64_t ms) { fake::clockShiftMs = ms; }
};

// A run of button colour down one column of the action list.
struct buttonBand {
    int top = 0, height = 0;
    bool operator==(const buttonBand&) const = default;
};

class LateClicks : public Play {
protected:
    void enterTheVillage() {
        enter();
        ASSERT_TRUE(until([&] { return connected() && ps->m->Len() > 20 && ps->centered && ps->cat && ps->player(); }));
        ASSERT_TRUE(until([&] { return !ps->sending; }));
    }
    game::Entity ownCastle() {
        std::optional<game::Entity> found;
        ps->m->Each([&](const game::Entity& e) {
            if (e.Type == 2 && e.Owner == 7 && e.Class == "building") found = e;
        });
        EXPECT_TRUE(found);
        return found.value_or(game::Entity{});
    }
    // The buttons of the action list from the top, as drawn this frame: runs of
    // button colour a button's height tall, down a column near the rows' left edge
    // (action cards are taller and left out).
    std::vector<buttonBand> panelButtons() {
        const int x = int(ps->panelX(*g) + 14 + 3);
        const rect a = ps->actRect;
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
    void clickBand(const buttonBand& b) { clickAt(int(ps->panelX(*g) + 14 + 141), b.top + b.height / 2); }
    // Presses the open dialog's button by its label, with the mouse.
    void clickDialog(const std::string& label) {
        ASSERT_TRUE(ps->dlg);
        const dialog& d = *ps->dlg;
        const double w = d.width(), h = d.height(), x = (g->w - w) / 2, y = (g->h - h) / 2;
        const double n = double(d.buttons.size()), bw = (w - 40 - 10 * (n - 1)) / n;
        for (std::size_t j = 0; j < d.buttons.size(); ++j)
            if (d.buttons[j].label == label) return clickAt(int(x + 20 + j * (bw + 10) + bw / 2), int(y + h - 48 + 17));
        FAIL() << "no button " << label;
    }
    // The zone map's tile of the zone at index i, its centre.
    std::pair<int, int> zoneTile(std::size_t i) {
        const auto& zones = ps->smap->list.Zones;
        int cols = 1, rows = 1;
        for (const auto& z : zones) {
            cols = std::max(cols, z.GX + 1);
            rows = std::max(rows, z.GY + 1);
        }
        const rect cell = zoneTileRect(settlerMapArea(ps->settlerMapRect(*g)), cols, rows, zones[i].GX, zones[i].GY);
        return {int(cell.x + cell.w / 2), int(cell.y + cell.h / 2)};
    }
    void clickZone(std::size_t i) {
        auto [x, y] = zoneTile(i);
        clickAt(x, y);
    }
    // Lines of the open dialog that would run past its text width.
    std::vector<std::string> overlongLines() {
        std::vector<std::string> out;
        for (const auto& l : ps->dlg->lines)
            if (textWidth(l, 15) > 400) out.push_back(l);
        return out;
    }
    void clickSend() {
        const rect r = ps->settlerMapRect(*g);
        clickAt(int(r.x + r.w - 125), int(r.y + r.h - 30));
    }
};

TEST_F(LateClicks, ASettlerGoesOutByTheMouseFromThePanelThroughTheZoneMap) {
    clickClockShift shift(0);
    enterTheVillage();
    const auto castle = ownCastle();
    ps->sel = castle.ID;
    ps->selCell.ok = false;
    ASSERT_TRUE(until([&] { return ps->knownQueue(castle.ID) != nullptr; }));
    tick();
    const auto without = panelButtons();

    bool trained = false;
    ps->command("train_settler", {{"entity", castle.ID}}, [&](const game::Result& r) { trained = r.OK; });
    ASSERT_TRUE(until([&] { return trained; }));
    shift.to(3'601'000);
    ASSERT_TRUE(until([&] {
        auto q = ps->knownQueue(castle.ID);
        return q && q->ReadySettlers == 1;
    }));
    tick();
    // The settler's section adds one button; the first that was not there before is its.
    const auto with = panelButtons();
    std::size_t at = 0;
    while (at < with.size() && at < without.size() && with[at] == without[at]) ++at;
    ASSERT_LT(at, with.size()) << "no new button";
    clickBand(with[at]);
    ASSERT_TRUE(until([&] { return ps->smap.has_value(); })) << ps->toast.text;
    ASSERT_EQ(sentOps("settler_zones").size(), 1u);
    EXPECT_EQ(sentOps("settler_zones")[0].value("entity", 0), castle.ID);
    ASSERT_EQ(ps->smap->list.Zones.size(), 4u);
    ASSERT_EQ(ps->smap->sel, 1);

    // A closed zone cannot be chosen; the far one can, and sending there asks first.
    clickZone(2);
    EXPECT_EQ(ps->smap->sel, 1) << "zone 3 is closed";
    clickZone(3);
    EXPECT_EQ(ps->smap->sel, 3);
    clickSend();
    ASSERT_TRUE(ps->dlg);
    EXPECT_EQ(ps->dlg->title, "Very far away");
    EXPECT_EQ(overlongLines(), std::vector<std::string>{});
    EXPECT_EQ(ps->dlg->warnFrom, 0);
    shoot("settler_far_by_mouse.png");
    // While the question is open the map's own buttons are dead.
    clickZone(1);
    ASSERT_TRUE(ps->dlg);
    EXPECT_EQ(ps->smap->sel, 3);
    clickDialog("Choose again");
    EXPECT_FALSE(ps->dlg);
    ASSERT_TRUE(ps->smap) << "the map stays";
    EXPECT_EQ(ps->smap->sel, 3) << "with the same choice";
    EXPECT_TRUE(sentOps("send_settler").empty());

    // A near zone goes at once, without the far confirmation.
    clickZone(1);
    EXPECT_EQ(ps->smap->sel, 1);
    clickSend();
    ASSERT_TRUE(until([&] { return !ps->smap; })) << ps->toast.text;
    const auto sends = sentOps("send_settler");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].value("entity", 0), castle.ID);
    EXPECT_EQ(sends[0].value("n", 0), 2);
    EXPECT_FALSE(sends[0].contains("confirm_far"));
    EXPECT_TRUE(ps->toast.text.starts_with("The settler founded a castle in zone 2 at ")) << ps->toast.text;
}

TEST_F(LateClicks, TerrainButtonsConfirmAndSendTheirChangeWithTheCell) {
    enterTheVillage();
    // The castle stands at 10, 10; its area reaches 4 cells out.
    auto settled = [&] {
        return until([&] {
            auto it = ps->terrain.find({10, 10});
            return it != ps->terrain.end() && it->second.info && !it->second.busy &&
                   it->second.at != platform::Clock::time_point{};
        });
    };
    auto selectCell = [&](int x, int y) {
        ps->sel = 0;
        ps->selCell = {x, y, true};
    };
    auto selectEntityAt = [&](int type, int x, int y) {
        return until([&] {
            for (const auto& e : ps->m->At(x, y))
                if (e.Type == type) {
                    ps->sel = e.ID;
                    ps->selCell.ok = false;
                    return true;
                }
            return false;
        });
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::size_t button;  // among the action list's buttons
        const char* title;
        const char* verb;
        const char* change;
        int x, y;
    };
    const Case cases[] = {
        {"dig an empty cell", [&] { selectCell(12, 12); }, 0, "Dig a lake tile?", "Dig", "dig_water", 12, 12},
        {"fill the tile just dug",
         [&] {
             ASSERT_TRUE(selectEntityAt(game::NatureWater, 12, 12));
             ASSERT_TRUE(until([&] { return ps->terrain[{10, 10}].info->Dug.size() == 1; }));
         },
         0, "Fill this lake tile?", "Fill tile", "fill_water", 12, 12},
        {"clear a tree",
         [&] {
             json tree{{"id", 9100}, {"class", "nature"}, {"type", game::NatureTree}, {"x", 11}, {"y", 13}, {"owner", 0}};
             ASSERT_TRUE(ps->m->Apply("change", json{{"type", "change"}, {"kind", "add"}, {"entity", tree}}.dump()));
             ps->sel = 9100;
             ps->selCell.ok = false;
         },
         0, "Clear this tree?", "Clear tree", "clear_tree", 11, 13},
        {"plant a tree back beside the dig button",
         [&] {
             selectCell(11, 14);
             ASSERT_TRUE(settled());
             ps->terrain[{10, 10}].info->Cleared.push_back({11, 14, 0});
         },
         1, "Plant a tree?", "Plant", "plant_tree", 11, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        ASSERT_TRUE(settled());
        tick();
        tick();
        const auto buttons = panelButtons();
        ASSERT_GT(buttons.size(), c.button);
        const std::size_t before = sentOps("terrain").size();
        clickBand(buttons[c.button]);
        ASSERT_TRUE(ps->dlg);
        EXPECT_EQ(ps->dlg->title, c.title);
        EXPECT_EQ(sentOps("terrain").size(), before) << "nothing goes before the player confirms";
        clickDialog(c.verb);
        EXPECT_FALSE(ps->dlg);
        ASSERT_TRUE(until([&] { return sentOps("terrain").size() == before + 1; }));
        const json sent = sentOps("terrain").back();
        EXPECT_EQ(sent.value("text", ""), c.change);
        EXPECT_EQ(sent.value("x", -1), c.x);
        EXPECT_EQ(sent.value("y", -1), c.y);
        ASSERT_TRUE(until([&] { return !ps->toast.text.empty(); }));
        ps->toast = {};
    }
}

TEST_F(LateClicks, TheDemolitionWarningReadsAsOneMarkedBlockInTheWarningColour) {
    enterTheVillage();
    demolishQuote q;
    q.Reason = "used";
    q.Percent = 50;
    q.Refund = {.Gold = 40, .Wood = 100};
    q.StorageAfter = 4000;
    q.Lost = {.Food = 1200, .Wood = 350};
    ps->confirmDemolish(ownCastle(), "Great Barn", q);
    ASSERT_TRUE(ps->dlg);
    tick();
    shoot("demolish_lost.png");
    const dialog& d = *ps->dlg;
    EXPECT_EQ(d.title, "Demolish?");
    EXPECT_EQ(overlongLines(), std::vector<std::string>{});
    // The question, the reason and the refund, then the warning behind its mark, its
    // further pieces indented; the warning colour starts at the mark.
    ASSERT_GT(d.warnFrom, 0);
    const auto first = std::size_t(d.warnFrom - 1);
    ASSERT_LT(first + 1, d.lines.size()) << "the warning takes more than one piece";
    EXPECT_EQ(d.lines.front(), "Demolish the great barn?");
    EXPECT_EQ(d.lines[first - 1], "You get back: 40 gold, 100 wood.");
    EXPECT_TRUE(d.lines[first].starts_with("! Your storage limit drops to 4,000.")) << d.lines[first];
    std::string joined;
    for (std::size_t i = first; i < d.lines.size(); ++i) {
        if (i > first) EXPECT_TRUE(d.lines[i].starts_with("  ")) << d.lines[i];
        joined += (i > first ? " " : "") + d.lines[i].substr(2);
    }
    EXPECT_EQ(joined, "Your storage limit drops to 4,000. You will lose 1,200 food, 350 wood.");
    // On screen: warning-coloured text on the warning's rows and on no row above them.
    const double w = d.width(), h = d.height(), x = (g->w - w) / 2, y = (g->h - h) / 2;
    auto orangeOnRow = [&](std::size_t i) {
        int n = 0;
        for (int py = int(y + 54 + 20.0 * i); py < int(y + 54 + 20.0 * i + 19); ++py)
            for (int px = int(x + 20); px < int(x + w - 20); ++px) n += screen.at(px, py) == colOrange;
        return n;
    };
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        if (i < first) EXPECT_EQ(orangeOnRow(i), 0) << "line " << i;
        else EXPECT_GT(orangeOnRow(i), 0) << "line " << i;
    }
}

TEST_F(LateClicks, TheStatusLineLiesOverTheSettlerMapsBottomEdge) {
    enterTheVillage();
    game::SettlerZones z;
    game::SettlerZone one;
    one.Number = 1;
    one.Eligible = true;
    z.Zones = {one};
    ps->askSettlerZone(ownCastle(), z);
    ASSERT_TRUE(ps->smap);
    tick();
    shoot("settler_map_status.png");
    const rect m = ps->mapRect(*g), r = ps->settlerMapRect(*g);
    // The map's left outline: gold above the status line's box, dimmed where the box lies over it.
    const int x = int(r.x) + 1;
    EXPECT_EQ(screen.at(x, int(r.y + r.h) - 40), colGold);
    const int boxY = int(m.y + m.h) - 24;
    ASSERT_LT(boxY, int(r.y + r.h) - 1);
    const Color under = screen.at(x, boxY);
    EXPECT_NE(under, colGold);
    EXPECT_LT(under.r, colGold.r / 2) << "the box's dark fill lies on top";
}

}  // namespace
}  // namespace playtest
