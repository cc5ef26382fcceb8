// The "Recent activity" page of a unit or building: the world's short log of
// what happened to it, read on opening and every 10 seconds while it shows.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/auth/account.hpp"
#include "desk/play/activity.hpp"
#include "desk/play/panel.hpp"
#include "core/game/orders/navigation.hpp"
#include "desk/game.hpp"
#include "desk/play/part_activity.hpp"
#include "desk/play/session.hpp"

namespace desk {

using namespace std::chrono_literals;

// Without two-factor sign-in even a super admin is refused. The world role must equal the
// administrator's level exactly; a higher number does not pass.
bool staffReaderOf(const auth::Account* a, const std::string& worldID) {
    if (!a || !a->TwoFactor) return false;
    if (a->Roles.SuperAdmin) return true;
    auto it = a->Roles.Worlds.find(worldID);
    return it != a->Roles.Worlds.end() && it->second == activityRoleServerAdmin;
}

std::string activityClock(std::int64_t unixMs) {
    // Division rounds toward zero, so times before 1970 need one second less: -1 ms gives 0 and
    // then -1, the second it falls in. An exact -1000 has no remainder and stays -1.
    std::time_t t = static_cast<std::time_t>(unixMs / 1000 - (unixMs % 1000 < 0 ? 1 : 0));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool activityReader::staffReader() const { return staffReaderOf(g_.me.get(), worldID_); }

bool activityReader::canReadActivity(const game::Entity& e) const {
    auto me = session_.player();
    if (!me || (e.Class != "unit" && e.Class != "building")) return false;
    return e.Owner == me->ID || staffReader();
}

void activityReader::activityButton(panel& p, const game::Entity& e) {
    if (!canReadActivity(e)) return;
    p.gap(4);
    if (p.buttons({"Recent activity"}, {true}) == 0) openPage(e.ID);
}

void activityReader::openPage(std::int64_t entity) {
    // Closing first resets the whole state, so the text and the read of an earlier page go. It
    // also sets for_ back to 0, which makes due ask for a read when the page is first drawn.
    activity_.close();
    activity_.open(entity, g_.frame);
}

void activityReader::readActivity(std::int64_t id) {
    // Taking the ticket also marks the page as busy, before the request goes out, so the next draw
    // does not send a second one.
    auto show = line_.follow(activity_.reading(id), *this,
                             [id](activityReader& a, const game::orders::Answered<game::Activity>& got) {
                                 a.activity_.answered(id, got);
                             });
    line_.send(
        *this, game::orders::Activity{id},
        [show](activityReader&, const game::orders::Answered<game::Activity>& got) { show(got); },
        game::orders::Quietly());
}

bool activityReader::activityPage(panel& p, const game::Entity& e) {
    // keep goes first: it closes a page that is stale or belongs to another entity, and due and
    // draw then work only on an open one.
    if (!activity_.keep(e.ID, g_.frame)) return false;
    if (activity_.due(e.ID)) readActivity(e.ID);
    const game::CatObject* o = session_.catalog() ? session_.catalog()->Object(e.Type) : nullptr;
    if (activity_.draw(p, e, o)) readActivity(e.ID);
    // Still true when Back was clicked in this draw, so the normal rows return with the next one.
    return true;
}

bool recentActivity::keep(std::int64_t entity, std::uint64_t frame) {
    if (open_ == 0) return false;
    // Several ticks may pass between two draws, so a short gap is allowed: a page drawn at tick
    // 100 survives until 103 and closes at 104.
    if (open_ != entity || frame - frame_ >= 4) {
        close();
        return false;
    }
    frame_ = frame;
    return true;
}

bool recentActivity::due(std::int64_t entity) const {
    // Another entity is due at once, even with a read out. For the same entity a read that is
    // still out holds back the next, however old it is.
    return for_ != entity || (!busy_ && platform::steadyNow() - at_ > 10s);
}

latestSlot::ticket recentActivity::reading(std::int64_t entity) {
    busy_ = true;
    // The 10 seconds count from sending the request, not from its answer.
    at_ = platform::steadyNow();
    for_ = entity;
    return reads_.start();
}

void recentActivity::answered(std::int64_t entity, game::orders::Answered<game::Activity> got) {
    busy_ = false;
    // A page closed or moved on since: the answer is for nobody.
    if (open_ != entity) return;
    if (got) {
        err_.clear();
        view_ = std::move(*got);
    } else if (got.error().is(game::orders::RefusalCode::Unreadable)) {
        // This branch keeps the lines read earlier, while other refusals drop them. draw shows the
        // error ahead of the lines either way, until an answer that can be read clears it.
        err_ = "The world's answer could not be read.";
    } else {
        err_ = got.error().Sentence();
        view_.reset();
    }
}

bool recentActivity::draw(panel& p, const game::Entity& e, const game::CatObject* o) {
    p.heading("Recent activity");
    char line[200];
    std::snprintf(line, sizeof line, "%s at %d, %d", o ? o->Name.c_str() : "this", e.X, e.Y);
    p.note(line, colDim);
    p.gap(4);
    if (!err_.empty()) {
        p.note(err_, colBad);
    } else if (!view_ || for_ != e.ID) {
        p.note("Reading the log...", colDim);
    } else if (!view_->Enabled) {
        p.note("Activity is not being kept in this world.", colDim);
    } else if (view_->Lines.empty()) {
        p.note("Nothing yet.", colDim);
    } else {
        for (const auto& l : view_->Lines) {
            p.note(activityClock(l.At) + "  " + l.Text, colText);
            p.gap(3);
        }
        p.gap(4);
        std::snprintf(line, sizeof line,
                      "The last %d things are kept, newest first. The log starts again when the world restarts.",
                      view_->Kept);
        p.note(line, colDim);
    }
    p.gap(6);
    // Refresh is disabled while a read is out. A click only returns true: the caller,
    // activityPage, sends the request.
    switch (p.buttons({"Refresh", "Back"}, {!busy_, true})) {
    case 0: return true;
    case 1: close(); break;
    default: break;
    }
    return false;
}

}  // namespace desk
