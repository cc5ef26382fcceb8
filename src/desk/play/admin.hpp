// The records and rules behind the recent-activity page, the super admin's
// tools and the feedback overlay; the drawing lives in activity.cpp,
// admin_tools.cpp and feedback.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/game/answers.hpp"
#include "core/game/result.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"

namespace auth {
struct Account;
}

namespace desk {

// The role level of a world's administrator in an account's per-world roles.
inline constexpr std::int64_t activityRoleServerAdmin = 2;

// The open activity page; all zero when closed.
struct activityState {
    std::int64_t open = 0;     // the entity whose page is open
    std::uint64_t frame = 0;   // the tick the page was last drawn
    std::int64_t for_ = 0;     // the entity the last request went out for
    std::optional<game::Activity> view;
    std::string err;
    platform::Clock::time_point at{};
    bool busy = false;
};

// Whether the account reads as staff in the world: two-factor sign-in on, and
// a super admin or the world's administrator.
bool staffReaderOf(const auth::Account* a, const std::string& worldID);
// An activity line's time of day in the computer's zone: "13:05:09".
std::string activityClock(std::int64_t unixMs);
// The amount typed into the grant dialog: a whole number of 1 or more, white
// space around it allowed; none otherwise.
std::optional<std::int64_t> grantAmount(std::string_view typed);
// The fields of an "admin_finish": "energy" carries no position.
game::Fields finishFields(std::int64_t entity, std::string_view kind, int n);

// The player's feedback overlay; touched on the frame loop only.
struct feedbackState {
    static constexpr int limit = 3500;  // characters of a report
    bool on = false;    // the world takes reports
    bool open = false;
    std::string kind;   // "bug", "feedback" or "" before the player chose
    textArea text;
    std::string status;
    bool bad = false;
    bool busy = false;
};

// The line shown when a report could not be sent.
std::string feedbackError(const platform::Error& e);
// The body of a report: the world, its kind, the trimmed text and the device.
platform::json feedbackBody(const std::string& world, const std::string& kind, const std::string& text,
                            const std::string& device);

}  // namespace desk
