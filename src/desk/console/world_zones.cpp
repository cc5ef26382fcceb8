// A world's zones: the coloured grid map with the figures of the zone under
// the mouse, the table with the new-players switch, and the spawn form that
// makes the next zone at once.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desk/console/admin_scene.hpp"
#include "desk/console/commas.hpp"
#include "desk/console/world_panels.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
constexpr Color colZoneNumber{16, 16, 16, 255};

std::string zonesNewPlayersWord(bool open) { return open ? "open" : "closed"; }
}  // namespace

// The state word comes from the answer as it is and is not worked out from the percentage; a word
// other than full or open gets the third colour. The map and the table's Populated column both
// colour through here, so they agree.
Color zoneColour(const std::string& state) {
    return state == "full" ? colZoneFull : state == "open" ? colZoneOpen : colZoneOther;
}

std::string pctText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10) / 10);
    std::string s = buf;
    if (s.ends_with(".0")) s.resize(s.size() - 2);
    // A small negative such as -0.04 rounds to minus zero and prints as "-0.0", which is "-0" once
    // cut; the sign is dropped here.
    if (s == "-0") s = "0";
    return s + "%";
}

std::string zoneDetail(const json& z) {
    return "Zone " + std::to_string(ji(z, "number")) + ": " + pctText(jn(z, "percent")) + " full (" +
           commas(jn(z, "empty")) + " empty sites), nature " + pctText(jn(z, "nature_percent")) + ", " +
           commas(jn(z, "players")) + " player castles; " +
           (jb(z, "new_players") ? "open to new players" : "closed to new players");
}

// Finds the highest column and row in use, then the cell side that lets the columns and the 3-unit
// gaps between them fill contentW. With maxX 9 and a width of 400 that is (400 - 27) / 10 = 37.3.
zoneGrid zoneGridOf(const json& zones, double contentW) {
    zoneGrid g;
    for (const auto& z : ja(zones)) {
        const auto x = ji(z, "x"), y = ji(z, "y");
        // A zone off the grid is not on the map; it cannot stretch the map either.
        if (x < 0 || y < 0 || x > zoneGridMax || y > zoneGridMax) continue;
        g.maxX = std::max(g.maxX, x);
        g.maxY = std::max(g.maxY, y);
    }
    const double fit = (contentW - 3.0 * double(g.maxX)) / double(g.maxX + 1);
    // The side stops growing at 46, and zoneMinSide wins over the fit, so a world with many
    // columns can give a map wider than contentW.
    g.side = std::max(zoneMinSide, std::min(46.0, fit));
    g.step = g.side + 3;
    return g;
}

// Gives the cell's top left corner relative to the map's own. Rows are flipped, as y grows upwards
// in the world but downwards on the screen: with maxY 4 and step 49, zone (2, 1) lands at (98,
// 147). A zone that zoneGridOf skipped gets no cell.
std::optional<std::pair<double, double>> zoneCellAt(const zoneGrid& g, const json& zone) {
    const auto x = ji(zone, "x"), y = ji(zone, "y");
    if (x < 0 || y < 0 || x > g.maxX || y > g.maxY) return std::nullopt;
    return std::pair{double(x) * g.step, double(g.maxY - y) * g.step};
}

// The order of the tests decides the cell: zone 1 reads "never" whatever its flag, and a
// switched-off zone at or over the threshold reads "full" (80 percent with threshold 80 does). A
// zone still switched on keeps its On cell even above the threshold. Offline, the state is shown
// as plain text.
cell zoneNewPlayersCell(const json& z, std::int64_t threshold, bool online) {
    const bool on = jb(z, "new_players");
    if (ji(z, "number") == 1) return cc("never", colDim);
    if (!on && jn(z, "percent") >= double(threshold)) return cc("full", colDim);
    if (!online) return ct(on ? "On" : "Off");
    return on ? cb("On", "good") : cb("Off");
}

// Reads the three entries of the spawn form and gives nothing unless they fit together. With 8
// sites, 3 to 10 villages is refused because 10 is over 8; sites of 0 or less means no upper limit
// is checked.
std::optional<zoneSpawn> zoneSpawnOf(const std::string& fewest, const std::string& most, const std::string& full,
                                     std::int64_t sites) {
    // The full integer range is passed because the real limits depend on one another and are
    // tested together below.
    const auto f = limitEntry(fewest, INT64_MIN, INT64_MAX, false), m = limitEntry(most, INT64_MIN, INT64_MAX, false),
               p = limitEntry(full, INT64_MIN, INT64_MAX, false);
    // The three presence tests come first, since the comparisons after them read the values.
    if (!f || !m || !p || *f < 0 || *m < *f || (sites > 0 && *m > sites) || *p < 0 || *p > 100) return std::nullopt;
    return zoneSpawn{*f, *m, *p};
}

// Run by open() on every selection and refresh. It goes through zonesReq, so the answer for a
// world left in the meantime is not applied.
void worldsTab::loadZones(adminScene& s, const std::string& id) {
    s.callLatest(zonesReq, "GET", worldPath(id) + "/zones", std::nullopt, [id](adminScene& sc, const adminResult& res) {
        zonesState& z = sc.worlds.zones;
        // The world is noted for a failure too: drawZones shows the error or the data only while
        // this id is the one it draws.
        z.world = id;
        if (!res) {
            z.data.reset();
            z.err = adminError(res.error());
            return;
        }
        z.data = *res;
        z.err.clear();
    });
}

// Posts a zone switch or a new zone for the selected world. The caller words the success
// beforehand, as text; a failure is told in the error's own words, and leaves the zones and the
// list as they were.
void worldsTab::zoneChange(adminScene& s, json body, std::string text) {
    // Copied now, because the selection may move on before the answer comes.
    const std::string id = sel;
    // Its answer holds the world's zones: the newest of the zones' requests, like a load.
    s.call("POST", worldPath(id) + "/zones", std::move(body),
           s.outcome([here = s.about(&adminScene::worlds), mine = zonesReq.start(), id, name = shownName(),
                      text](adminScene& sc, const adminResult& res) {
               worldsTab& t = sc.worlds;
               if (!res) return sc.tell(here, name, adminError(res.error()), true, t.msg, t.msgBad);
               sc.tell(here, name, text, false, t.msg, t.msgBad);
               // A later load or change makes the ticket stale, and the older answer must not
               // replace the newer zones. An answer without zones leaves the shown ones in place.
               if (mine.current() && res->contains("zones")) {
                   t.zones.world = id;
                   t.zones.data = *res;
                   t.zones.err.clear();
               }
               // The list is asked for again after a good change even if the ticket went stale,
               // because it covers the other worlds as well.
               t.loadList(sc);
           }));
}

// Draws the section from the last answer held for this world. An error, an answer still awaited or
// a world without zones ends it after one line, so the code below can rely on having data.
void worldsTab::drawZones(adminScene& s, pane& p, const json& m) {
    const std::string id = js(m, "id"), name = js(m, "name");
    const bool online = jb(m, "online");
    p.h3("Zones");
    if (zones.world == id && !zones.err.empty()) return p.text(zones.err, 14, colBad);
    if (zones.world != id || !zones.data) return p.text("Loading...", 13, colDim);
    const json d = *zones.data;  // a click below may replace it
    if (!jb(d, "with_zones")) return p.text("This world was made without zones.", 13, colDim);
    if (ji(d, "open_zones") == 0)
        p.text("No zone is open to new players right now: nobody new can join this world until one is switched on "
               "or made.",
               14, colBad);
    // Refers into the copy d, so it stays valid to the end of the function even if zones.data is
    // replaced.
    const json& list = ja(d, "zones");
    const std::int64_t threshold = ji(d, "threshold");

    const zoneGrid g = zoneGridOf(list, p.w);
    p.nl();
    const rect origin = p.place(g.width(), g.height());
    // Settled while the cells are drawn and printed below the map afterwards, so the figures
    // belong to the same frame as the outline.
    std::string hover = "Point at a zone for its figures.";
    for (const auto& zv : list) {
        const json& z = jm(zv);
        const auto at = zoneCellAt(g, z);
        if (!at) continue;
        const rect c{origin.x + at->first, origin.y + at->second, g.side, g.side};
        // A cell scrolled out of view is neither drawn nor tested for the mouse.
        if (!p.shows(c)) continue;
        p.dst.fill(c.x, c.y, c.w, c.h, zoneColour(js(z, "state")));
        const std::string n = std::to_string(ji(z, "number"));
        p.dst.text(n, c.x + (c.w - textWidth(n, 17)) / 2, c.y + (g.side - 19) / 2, 17, colZoneNumber);
        if (p.hover(c)) {
            p.dst.stroke(c.x, c.y, c.w, c.h, 2, colText);
            hover = zoneDetail(z);
        }
    }
    p.nl();
    p.text(hover, 13, colDim);
    p.label("Red: full (no empty site).  Green: open to new players and below " + std::to_string(threshold) +
                "%.  Yellow: anything else.",
            colDim);
    p.nl();

    std::vector<trow> rows;
    // Zones that have no cell on the map still get a row. None is skipped, so row i is list[i],
    // which the click below depends on.
    for (const auto& zv : list) {
        const json& z = jm(zv);
        rows.push_back({{ct(std::to_string(ji(z, "number"))),
                         cc(pctText(jn(z, "percent")) + "  (" + commas(jn(z, "taken")) + " of " +
                                commas(jn(z, "sites")) + ")",
                            zoneColour(js(z, "state"))),
                         ct(commas(jn(z, "empty"))),
                         ct(pctText(jn(z, "nature_percent")) + "  (" + commas(jn(z, "nature")) + ")"),
                         ct(commas(jn(z, "players"))), zoneNewPlayersCell(z, threshold, online)}});
    }
    const std::string heads[] = {"Zone", "Populated", "Empty sites", "Nature castles", "Player castles", "New players"};
    // Shares of the table's width, one for each heading; together they make 1.
    const double fr[] = {0.1, 0.27, 0.15, 0.2, 0.15, 0.13};
    // Column 5, counted from 0, is "New players", the only one that acts on a click.
    if (const auto c = p.table(heads, fr, rows); c.row >= 0 && c.col == 5) {
        const json z = jm(list[std::size_t(c.row)]);
        const auto n = ji(z, "number");
        const bool on = jb(z, "new_players");
        const std::string ns = std::to_string(n);
        std::weak_ptr<adminScene> weak = s.weak_from_this();
        // Runs only once the dialog is confirmed, so it holds copies and a weak pointer: the
        // dialog does not keep the scene alive, and nothing is sent if the scene has gone. The new
        // value is the opposite of the state shown at the click.
        auto flip = [weak, n, on, ns, name] {
            if (auto sc = weak.lock())
                sc->worlds.zoneChange(*sc, {{"action", "flag"}, {"zone", n}, {"new_players", !on}},
                                      "Done: zone " + ns + " of " + name + " is now " + zonesNewPlayersWord(!on) +
                                          " to new players.");
        };
        if (on)
            confirm("Stop brand new players spawning in zone " + ns + " of \"" + name +
                        "\"?\n\nIt then fills only with the settlers of players who already live in the world.",
                    "Switch off", "", flip);
        else
            confirm("Let brand new players spawn in zone " + ns + " of \"" + name + "\"?", "Switch on", "good", flip);
    }
    p.text("Populated: castle sites in use (players, the Admin and nature). 100% means no castle can spawn there. "
           "Nature castles: villages nobody holds, as a share of the zone's sites. At " +
               std::to_string(threshold) +
               "% a zone stops taking new players by itself (settlers may still fill it); if no other zone is open, "
               "the next one is made at once with the usual numbers.",
           13, colDim);

    const json& def = jm(d, "defaults");
    // The form is filled once per world shown, not on each frame, or typing would be overwritten.
    // Coming back from another world fills it with the defaults again.
    if (zones.filled != id) {
        ui().kit.setValue("z.min", std::to_string(ji(def, "nature_min")));
        ui().kit.setValue("z.max", std::to_string(ji(def, "nature_max")));
        ui().kit.setValue("z.full", std::to_string(ji(def, "full_percent")));
        ui().kit.setCheck("z.open", false);
        zones.filled = id;
    }
    p.h3("Spawn a new zone");
    p.text("Nature villages: castle sites that get one; the number is chosen at random between the fewest and the "
           "most (the usual is " +
               std::to_string(ji(def, "nature_min")) + " to " + std::to_string(ji(def, "nature_max")) +
               "). Full villages have buildings and troops; the rest are empty.",
           13, colDim);
    p.input("z.min", "Nature villages: fewest", 150, 5);
    p.input("z.max", "Nature villages: most", 150, 5);
    p.input("z.full", "Full nature villages (%)", 150, 3);
    const bool openNew = p.checkbox("z.open", "Open to new players", false);
    p.nl();
    p.text("Off by default: the zone then fills only through settlers of players who already live in the world.", 13,
           colDim);
    // Counted from the zones shown and used for wording only; the request carries no number.
    const std::string next = std::to_string(list.size() + 1);
    if (p.button("Generate zone " + next + "...", online)) {
        const std::int64_t sites = ji(d, "zone_sites");
        const auto sp = zoneSpawnOf(ui().kit.value("z.min"), ui().kit.value("z.max"), ui().kit.value("z.full"), sites);
        if (!sp) {
            // Nothing is sent; the reason goes to the tab's status line.
            fail("Enter whole numbers: fewest 0 up to most (at most " + std::to_string(sites) +
                 "), and 0 to 100 percent full.");
        } else {
            std::weak_ptr<adminScene> weak = s.weak_from_this();
            // Built before the dialog opens, so what is sent is what the dialog states, whatever
            // happens to the form meanwhile.
            const json body = {{"action", "create"}, {"nature_min", sp->fewest}, {"nature_max", sp->most},
                               {"full_percent", sp->full}, {"new_players", openNew}};
            confirm("Generate zone " + next + " in \"" + name + "\" now?\n\nNature villages: " +
                        std::to_string(sp->fewest) + " to " + std::to_string(sp->most) + ", " +
                        std::to_string(sp->full) + "% of them full.\nOpen to new players: " +
                        (openNew ? "yes" : "no") + ".\n\nIt is made at once and cannot be undone.",
                    "Generate", "danger", [weak, body, next, name] {
                        auto sc = weak.lock();
                        if (!sc) return;
                        // Set before the request goes out, so the line stands while the world is
                        // at work.
                        sc->worlds.msg = "Generating... this takes a moment.";
                        sc->worlds.msgBad = false;
                        sc->worlds.zoneChange(*sc, body, "Done: zone " + next + " of " + name + " was generated.");
                    });
        }
    }
    p.nl();
}

}  // namespace desk
