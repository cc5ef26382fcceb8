#include "desk/console/feedback_switch.hpp"

#include "desk/console/admin_scene.hpp"
#include "platform/encode.hpp"

namespace desk {

std::map<std::string, bool> fbWorldOn;

void loadFeedbackSwitch(adminScene& s, const std::string& world) {
    // A query value: an id holding "&", "=" or "+" must not change the query.
    s.call("GET", "/api/feedback/config?world=" + platform::percentEncode(world, platform::UrlPart::QueryValue),
           std::nullopt, [world](const adminResult& res) {
               if (res) fbWorldOn[world] = jb(*res, "enabled");
           });
}

void feedbackSwitchButton(pane& p, adminScene& s, const std::string& world, bool known, feedbackSwitched done) {
    const auto it = fbWorldOn.find(world);
    const bool on = it != fbWorldOn.end() && it->second;
    if (!p.button(on ? "Alpha feedback: ON (turn off)" : "Alpha feedback: OFF (turn on)", known, on ? "good" : ""))
        return;
    // A change of the world like any other: its status line starts empty.
    s.worlds.msg.clear();
    s.worlds.msgBad = false;
    s.call("POST", "/api/admin/worlds/" + platform::percentEncode(world, platform::UrlPart::PathSegment) + "/feedback",
           json{{"enabled", !on}}, [world, done = std::move(done)](const adminResult& res) {
               if (!res) {
                   if (done) done(adminError(res.error()), true);
                   return;
               }
               const bool now = jb(*res, "enabled");
               fbWorldOn[world] = now;
               if (done)
                   done(now ? "Players in this world now see a Feedback button."
                            : "Players in this world no longer see a Feedback button.",
                        false);
           });
}

}  // namespace desk
