// The side panel's links into the social pieces: the report mark on another
// player's building name and the owner's name as a link to their profile.
#include "desk/play/dialog.hpp"
#include "desk/play/part_side.hpp"
#include "desk/play/session.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_rankings.hpp"

namespace desk {

void sideWiring::sideNameMark(Image& dst, double x, const game::Entity& e) {
    if (e.Class != "building" || e.DisplayName().empty() || e.Owner == 0) return;
    auto me = session_.player();
    if (!me || e.Owner == me->ID) return;
    if (win_.social.reportMarkAt(dst, {x + 274, 98, 18, 18}, {x + 18, 60, 274, 70}, {x, 54, 310, 90}))
        win_.social.askReport("castle name (" + e.DisplayName() + ")", {{"kind", "castle_name"}, {"entity", e.ID}});
}

void sideWiring::sideOwnerLink(Image& dst, double x, double rowY, const game::Entity& e, const std::string& name) {
    if (e.Owner <= 0 || name.empty()) return;
    const rect r = nameRect("", name, x + 120, rowY, 14);
    if (nameLinkMark(dst, r, {x, rowY - 2, 310, 24}) && !win_.dlg.isOpen())
        win_.social.rankings().openProfile(e.Owner, name);
}

}  // namespace desk
