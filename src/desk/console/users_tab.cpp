// The Users tab's frame: the split of its area, the selection and its keys.
#include "desk/console/users_tab.hpp"

#include <algorithm>

#include "desk/console/admin_scene.hpp"
#include "desk/ui/context.hpp"

namespace desk {

void usersTab::tick(adminScene& s) {
    if (ui().kit.submitted("u.q")) {
        offset = 0;
        load(s);
    }
}

namespace {
// A dropdown back to the choice its view starts it with.
void usersChoiceAnew(std::string_view id) {
    if (auto it = ui().kit.sel.find(id); it != ui().kit.sel.end()) ui().kit.sel.erase(it);
}
}  // namespace

itemDrafts profileDrafts() {
    // The note's kind counts as typed only when it is not the plain note every profile starts with.
    itemDrafts::place kind{[] {
                               std::string k = ui().kit.choice("n.kind");
                               return k == "note" ? std::string() : k;
                           },
                           [](const std::string& k) { ui().kit.setChoice("n.kind", k.empty() ? "note" : k); }};
    return itemDrafts({itemDrafts::field("n.text"), std::move(kind), itemDrafts::field("u.qvc")});
}

void usersTab::open(adminScene& s, std::int64_t account) {
    if (account != sel) {
        // Nothing of the account shown so far may act on the next one: its
        // notes start with all of them shown, the level chooser at its own
        // level (what was typed stays with its account, drafts).
        usersChoiceAnew("n.filter");
        usersChoiceAnew("u.plevel");
        ui().kit.resetScroll("u.prof");
        notes.clear();
        // A page of the last account's notes still out would land as this one's.
        notes.req.drop();
        worldsOf = json::array();
        worldsEr.clear();
        msg.clear();
        msgBad = false;
        prof.reset();
        profErr.clear();
        logs.reset();
        // The worlds of the account shown so far come from its profile's answer, which is dropped now.
        worldsReq.drop();
    }
    sel = account;
    reloadProfile(s);
}

void usersTab::draw(adminScene& s, Image& dst, const rect& r) {
    const double L = std::min(0.48 * r.w, 620.0);
    drawList(s, dst, {r.x + 1, r.y + 1, L, r.h - 2});
    fillRect(dst, r.x + L + 4, r.y + 1, 1, r.h - 2, colLine);
    drawProfile(s, dst, {r.x + L + 8, r.y + 1, r.w - L - 9, r.h - 2});
}

}  // namespace desk
