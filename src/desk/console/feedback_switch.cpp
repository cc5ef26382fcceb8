#include "desk/console/feedback_switch.hpp"

#include "desk/console/admin_scene.hpp"
#include "platform/encode.hpp"

namespace desk {

std::map<std::string, bool> fbWorldOn;

namespace {
// Each world's reads and flips of its switch: the answer of the newest sent sets it.
latestSlot& fbSwitchAsked(const std::string& world) {
    static std::map<std::string, latestSlot> asked;
    return asked[world];
}
}  // namespace

void loadFeedbackSwitch(adminScene& s, const std::string& world) {
    // A query value: an id holding "&", "=" or "+" must not change the query.
    s.call("GET", "/api/feedback/config?world=" + platform::percentEncode(world, platform::UrlPart::QueryValue),
           std::nullopt,
           latestSlot::guard(fbSwitchAsked(world).start(), s.weak_from_this(),
                             [world](adminScene&, const adminResult& res) {
                                 if (res) fbWorldOn[world] = jb(*res, "enabled");
                             }));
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
           json{{"enabled", !on}},
           s.outcome([world, mine = fbSwitchAsked(world).start(), here = s.about(&adminScene::worlds),
                      done = std::move(done)](adminScene&, const adminResult& res) {
               if (!res) {
                   if (done) done(here, adminError(res.error()), true);
                   return;
               }
               const bool now = jb(*res, "enabled");
               if (mine.current()) fbWorldOn[world] = now;
               if (done)
                   done(here,
                        now ? "Players in this world now see a Feedback button."
                            : "Players in this world no longer see a Feedback button.",
                        false);
           }));
}

}  // namespace desk
