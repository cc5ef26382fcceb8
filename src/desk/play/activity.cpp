// The "Recent activity" page of a unit or building: the world's short log of
// what happened to it, read on opening and every 10 seconds while it shows.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/auth/account.hpp"
#include "desk/play/admin.hpp"
#include "desk/play/panel.hpp"
#include "core/game/orders/navigation.hpp"
#include "desk/play/play_scene.hpp"

namespace desk {

using namespace std::chrono_literals;

bool staffReaderOf(const auth::Account* a, const std::string& worldID) {
    if (!a || !a->TwoFactor) return false;
    if (a->Roles.SuperAdmin) return true;
    auto it = a->Roles.Worlds.find(worldID);
    return it != a->Roles.Worlds.end() && it->second == activityRoleServerAdmin;
}

std::string activityClock(std::int64_t unixMs) {
    std::time_t t = static_cast<std::time_t>(unixMs / 1000 - (unixMs % 1000 < 0 ? 1 : 0));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool playScene::staffReader() const { return staffReaderOf(g.me.get(), w.ID); }

bool playScene::canReadActivity(const game::Entity& e) const {
    auto me = player();
    if (!me || (e.Class != "unit" && e.Class != "building")) return false;
    return e.Owner == me->ID || staffReader();
}

void playScene::activityButton(panel& p, const game::Entity& e) {
    if (!canReadActivity(e)) return;
    p.gap(4);
    if (p.buttons({"Recent activity"}, {true}) != 0) return;
    act = activityState{};
    act.open = e.ID;
    act.frame = g.frame;
}

void playScene::readActivity(std::int64_t id) {
    act.busy = true;
    act.at = platform::steadyNow();
    act.for_ = id;
    sendOrder(
        game::orders::Activity{id},
        [id](playScene& s, game::orders::Answered<game::Activity> got) {
            s.act.busy = false;
            // A page closed or moved on since: the answer is for nobody.
            if (s.act.open != id) return;
            if (got) {
                s.act.err.clear();
                s.act.view = std::move(*got);
            } else if (got.error().is(game::orders::RefusalCode::Unreadable)) {
                s.act.err = "The world's answer could not be read.";
            } else {
                s.act.err = got.error().Sentence();
                s.act.view.reset();
            }
        },
        game::orders::Quietly());
}

bool playScene::activityPage(panel& p, const game::Entity& e) {
    if (act.open == 0) return false;
    if (act.open != e.ID || g.frame - act.frame >= 4) {
        act = activityState{};
        return false;
    }
    act.frame = g.frame;
    if (act.for_ != e.ID || (!act.busy && platform::steadyNow() - act.at > 10s)) readActivity(e.ID);

    p.heading("Recent activity");
    const game::CatObject* o = session->catalog() ? session->catalog()->Object(e.Type) : nullptr;
    char line[200];
    std::snprintf(line, sizeof line, "%s at %d, %d", o ? o->Name.c_str() : "this", e.X, e.Y);
    p.note(line, colDim);
    p.gap(4);
    if (!act.err.empty()) {
        p.note(act.err, colBad);
    } else if (!act.view || act.for_ != e.ID) {
        p.note("Reading the log...", colDim);
    } else if (!act.view->Enabled) {
        p.note("Activity is not being kept in this world.", colDim);
    } else if (act.view->Lines.empty()) {
        p.note("Nothing yet.", colDim);
    } else {
        for (const auto& l : act.view->Lines) {
            p.note(activityClock(l.At) + "  " + l.Text, colText);
            p.gap(3);
        }
        p.gap(4);
        std::snprintf(line, sizeof line,
                      "The last %d things are kept, newest first. The log starts again when the world restarts.",
                      act.view->Kept);
        p.note(line, colDim);
    }
    p.gap(6);
    const std::int64_t id = e.ID;
    switch (p.buttons({"Refresh", "Back"}, {!act.busy, true})) {
    case 0: readActivity(id); break;
    case 1: act = activityState{}; break;
    default: break;
    }
    return true;
}

}  // namespace desk
