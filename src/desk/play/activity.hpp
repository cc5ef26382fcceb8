// The "Recent activity" page of a unit or building in the side panel: the
// world's short log of what happened to it, read on opening and every 10
// seconds while it shows; and who may read another's log.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/game/answers.hpp"
#include "core/game/catalog.hpp"
#include "core/game/orders/refusal.hpp"
#include "desk/ui/latest.hpp"
#include "platform/clock.hpp"

namespace auth {
struct Account;
}

namespace desk {

struct panel;

// The role level of a world's administrator in an account's per-world roles.
inline constexpr std::int64_t activityRoleServerAdmin = 2;

// Whether the account reads as staff in the world: two-factor sign-in on, and
// a super admin or the world's administrator.
bool staffReaderOf(const auth::Account* a, const std::string& worldID);
// An activity line's time of day in the computer's zone: "13:05:09".
std::string activityClock(std::int64_t unixMs);

class recentActivity {
public:
    // The entity whose page is open, 0 when closed.
    std::int64_t entity() const { return open_; }
    // Shows entity's page, drawn at tick frame; what was read stays, shown only for its own entity.
    void open(std::int64_t entity, std::uint64_t frame) {
        open_ = entity;
        frame_ = frame;
    }
    // Closes it and forgets what was read.
    void close() { *this = {}; }
    // Drawn again at tick frame for entity: true while the page is that
    // entity's and was drawn within the last 3 ticks. A page left longer (another
    // selection, the panel closed or covered) closes.
    bool keep(std::int64_t entity, std::uint64_t frame);
    // The log is to be read: never read for entity, or the last read is over 10 s old and none is out.
    bool due(std::int64_t entity) const;
    // A read of entity's log went out: its ticket, made stale by the next read
    // or by the page closing, so only the newest read's answer is shown.
    latestSlot::ticket reading(std::int64_t entity);
    // Its answer; dropped when the page has closed or moved on since.
    void answered(std::int64_t entity, game::orders::Answered<game::Activity> got);
    const std::optional<game::Activity>& view() const { return view_; }
    const std::string& error() const { return err_; }
    bool busy() const { return busy_; }
    // The page's rows for entity e (its kind o, null when unknown); true when Refresh was clicked.
    bool draw(panel& p, const game::Entity& e, const game::CatObject* o);

private:
    std::int64_t open_ = 0;    // the entity whose page is open
    std::uint64_t frame_ = 0;  // the tick the page was last drawn
    std::int64_t for_ = 0;     // the entity the last request went out for
    std::optional<game::Activity> view_;
    std::string err_;
    platform::Clock::time_point at_{};
    bool busy_ = false;
    latestSlot reads_;
};

}  // namespace desk
