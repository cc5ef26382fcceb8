#include "desk/console/worlds_tab.hpp"

#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include "desk/console/admin_scene.hpp"
#include "desk/console/feedback_switch.hpp"
#include "desk/ui/aside.hpp"
#include "desk/ui/kit.hpp"
#include "platform/encode.hpp"
#include "desk/ui/context.hpp"

namespace desk {

std::string worldPath(const std::string& id) {
    return "/api/admin/worlds/" + platform::percentEncode(id, platform::UrlPart::PathSegment);
}

std::string capText(const json& m) {
    const std::string reg = std::to_string(ji(m, "registered"));
    if (jn(m, "cap") > 0) return reg + " / " + std::to_string(ji(m, "cap"));
    return reg + " (no cap reported)";
}

double worldFill(const json& m) {
    const double cap = jn(m, "cap");
    return cap > 0 ? jn(m, "registered") / cap : 0;
}

Color worldMeterColour(double pct) { return pct >= 1 ? colBad : pct >= 0.85 ? colGold : colGood; }

void worldsTab::tick(adminScene& s) {
    if (platform::steadyNow() - at > worldsListEvery) loadList(s);
}

void worldsTab::load(adminScene& s) {
    loadList(s);
    if (!sel.empty()) open(s, sel, false);
}

namespace {
// A list answer as the frame takes it: the worlds (an element that is no
// object reads as an empty one) and their names, made on the request's task.
struct worldsAnswer {
    json list = json::array();
    worldNames::prepared names;
};
}  // namespace

void worldsTab::loadList(adminScene& s) {
    at = platform::steadyNow();
    atWall = platform::wallNow();
    // A list of many thousands is read, named and sorted on the request's
    // task; the frame swaps it in and lets the old one go aside.
    auto made = std::make_shared<madeAside<worldsAnswer>>();
    auto prep = [made, held = s.worldName.sources()](adminResult& res) {
        if (!res) return;
        auto& a = made->v;
        worldNames::table names;
        auto worlds = res->is_object() ? res->find("worlds") : res->end();
        if (worlds != res->end() && worlds->is_array()) {
            a.list.get_ref<json::array_t&>().reserve(worlds->size());
            for (auto& w : *worlds) {
                if (!w.is_object()) w = json::object();
                names[js(w, "id")] = js(w, "name");
                a.list.push_back(std::move(w));
            }
        }
        *res = json::object();
        a.names = worldNames::prepare(worldNames::fromWorlds, std::move(names), held);
    };
    // Two polls can overlap: an older answer never replaces a newer one.
    s.callLatest(
        listReq, "GET", "/api/admin/worlds", std::nullopt,
        [made](adminScene& sc, const adminResult& res) {
            worldsTab& t = sc.worlds;
            t.loaded = true;
            if (!res) return sc.setStatus(adminError(res.error()), true);
            std::swap(t.list, made->v.list);
            sc.worldName.replace(worldNames::fromWorlds, made->v.names);
        },
        std::move(prep));
}

void worldsTab::open(adminScene& s, const std::string& id, bool fresh) {
    if (fresh || id != sel) {
        ui().kit.resetScroll("w.det");
        panel.clear();
        logs.reset();
        plan.reset();
        planReq.drop();
        inact.reset();
        msg.clear();
        msgBad = false;
        if (id != sel) {
            detail.reset();
            err.clear();
            // The picker's search for the world shown so far is not for this one.
            picker.req.drop();
        }
    }
    sel = id;
    loadZones(s, id);
    loadFeedbackSwitch(s, id);
    s.callLatest(detailReq, "GET", worldPath(id), std::nullopt, [id](adminScene& sc, const adminResult& res) {
        worldsTab& t = sc.worlds;
        if (!res) {
            t.detail.reset();
            t.err = adminError(res.error());
            return;
        }
        t.detail = *res;
        t.err.clear();
        if (!t.inact) t.loadInactive(sc, id, 0, false);
    });
}

const json& worldsTab::world() const {
    static const json none = json::object();
    return detail ? jm(*detail, "world") : none;
}

std::string worldsTab::shownName() const {
    const std::string name = js(world(), "name");
    return name.empty() ? sel : name;
}

void worldsTab::act(adminScene& s, const std::string& path, json body,
                    std::function<std::string(const json&)> doneText) {
    msg.clear();
    msgBad = false;
    s.call("POST", worldPath(sel) + path, std::move(body),
           s.outcome([here = s.about(&adminScene::worlds), name = shownName(), doneText](adminScene& sc,
                                                                                        const adminResult& res) {
               worldsTab& t = sc.worlds;
               if (!res) return sc.tell(here, name, adminError(res.error()), true, t.msg, t.msgBad);
               t.result(sc, here, name, doneText(*res));
           }));
}

void worldsTab::result(adminScene& s, const latestSlot::ticket& here, const std::string& name, std::string text) {
    s.tell(here, name, std::move(text), false, msg, msgBad);
    // The reload belongs to the world that was changed; the list shows them all.
    if (here.current()) open(s, sel, false);
    loadList(s);
}

void worldsTab::fail(const std::string& text) {
    msg = text;
    msgBad = true;
}

void worldsTab::draw(adminScene& s, Image& dst, const rect& area) {
    const double lw = std::min(area.w * 0.4, 520.0);
    fillRect(dst, area.x + lw + 4, area.y + 1, 1, area.h - 2, colLine);
    drawList(s, dst, {area.x + 1, area.y + 1, lw, area.h - 2});
    drawDetail(s, dst, {area.x + lw + 8, area.y + 1, area.w - lw - 9, area.h - 2});
}

void worldsTab::drawList(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "w.list", r);
    char hms[16] = "--:--:--";
    if (atWall.time_since_epoch().count() != 0) {
        const std::time_t tt = platform::WallClock::to_time_t(atWall);
        std::tm tm{};
        localtime_r(&tt, &tm);
        std::strftime(hms, sizeof hms, "%H:%M:%S", &tm);
    }
    p.text(std::string("Updated ") + hms + "  -  click a world", 13, colDim);
    if (list.empty() && loaded) p.text("No world is registered yet.", 13, colDim);
    std::string clicked;
    rows.clear();
    // Every world's row is one height: the name with its tags on one line (a
    // long name cut to leave them room, a tag that does not fit left out), the
    // id line cut to one line, the meter. So a frame draws only the rows in view.
    auto drawRow = [&](const json& m) {
        const std::string id = js(m, "id");
        p.nl();
        const double top = p.y;
        std::vector<std::pair<std::string, Color>> tags;
        if (jb(m, "online")) tags.emplace_back("online", colGood);
        else tags.emplace_back("offline", colBad);
        if (jb(m, "planned") && jn(m, "last_seen") == 0) tags.emplace_back("waiting to be launched", colGold);
        if (jb(m, "paused")) tags.emplace_back("paused", colGold);
        if (jb(m, "closed")) tags.emplace_back("closed", colGold);
        if (const auto lv = ji(jm(m, "access_now"), "level"); lv > 0)
            tags.emplace_back("premium " + std::to_string(lv) + "+", colDim);
        if (jb(jm(m, "rules"), "differs")) tags.emplace_back("custom rules", colGold);
        double tagsW = 0;
        for (const auto& [t, c] : tags) tagsW += textWidth(t, 12) + 22;
        p.label(fit(js(m, "name"), 14, std::max(p.w / 2, p.w - tagsW) - 12), colGold);
        for (const auto& [t, c] : tags) {
            if (p.cx + textWidth(t, 12) + 14 > p.w) break;
            p.tag(t, c);
        }
        p.nl();
        const double pct = worldFill(m);
        std::string line = id + "  -  players " + capText(m);
        if (pct > 0) line += " (" + std::to_string(std::int64_t(100 * pct)) + "%)";
        p.text(fit(line, 13, p.w), 13, colDim);
        p.meter(pct, p.w - 10, worldMeterColour(pct));
        p.nl();
        const rect row = p.abs(0, top, p.w, p.y - top);
        if (p.shows(row)) rows[id] = row;
        if (id == sel) p.dst.stroke(row.x - 4, row.y - 2, row.w + 8, row.h + 2, 1, colGold);
        if (p.hit(row)) clicked = id;
        p.gap(6);
    };
    p.nl();
    const double listTop = p.y;
    if (!list.empty()) {
        // The first row, wherever it stands, gives the rows' height.
        drawRow(list[0]);
        const double step = p.y - listTop;
        const double above = std::max(0.0, p.clip.y - p.windowY(listTop));
        for (std::size_t i = std::max<std::size_t>(1, std::size_t(above / step)); i < list.size(); ++i) {
            p.y = listTop + double(i) * step;
            if (p.windowY(p.y) >= p.clip.y + p.clip.h) break;
            drawRow(list[i]);
        }
        p.y = listTop + double(list.size()) * step;
    }
    p.end();
    if (!clicked.empty()) open(s, clicked, true);
}

}  // namespace desk
