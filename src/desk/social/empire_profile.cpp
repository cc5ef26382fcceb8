// An empire's public profile in the Rankings tab: its figures, its own
// words, a letter to its leader and the members, each a way to their profile.
#include "platform/json.hpp"

#include "desk/social/moderation.hpp"
#include "desk/social/rankings.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_mail.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"

namespace desk {

void socialRankings::drawEmpireProfile(Image& dst, pane& p) {
    auto& rank = st_;
    // Leaves at once, so nothing more of this profile is drawn after rankShow has changed the
    // view.
    if (p.link("Back")) return rankShow(rank.back);
    const json& ep = jm(rank.ep);
    const std::string tag = js(ep, "tag"), name = js(ep, "name");
    rect strip = profileHeading(p, "[" + tag + "] " + name);
    // The tests run from left to right: the report mark is drawn only for a reportable empire
    // whose heading is in view. It paints straight onto dst, so it is given the pane's clip.
    if (empireReportable(ep, myEmpire()) && p.shows(strip) && win.reportMark(dst, strip, p.clip))
        win.askReport("empire name (" + name + ")", {{"kind", "empire_name"}, {"ref", tag}});
    for (const auto& row : empireProfileRows(ep)) p.kv(row.key, row.value);
    if (const std::string words = js(ep, "profile"); !words.empty()) {
        p.gap(6);
        p.text(words, 14, colText);
    }
    p.gap(6);
    const std::string leader = js(ep, "leader");
    // Disabled when the answer names no leader, as the letter would have no recipient.
    if (p.button("Write to the leader", !leader.empty())) {
        win.setSocialTab(socMail);
        // Returns because the window has moved to the mail tab; the roster is not drawn any more.
        return win.mail().mailWrite(leader, "", 0);
    }
    const json& roster = ja(ep, "roster");
    if (roster.empty()) return;
    p.h3("Members");
    std::vector<trow> rows;
    // One row per entry, in roster order, because the click below uses its row number as the
    // roster index.
    for (const auto& el : roster) {
        const json& m = jm(el);
        rows.push_back({{ct(js(m, "handle") + (jb(m, "leader") ? "  (leader)" : "")), ct(std::to_string(ji(m, "score")))}});
    }
    static const std::string heads[] = {"Member", "Score"};
    static const double fr[] = {0.7, 0.3};
    auto click = p.table(heads, fr, rows);
    if (click.row >= 0 && std::size_t(click.row) < roster.size()) rankPlayer(ji(jm(roster[std::size_t(click.row)]), "player"));
}

}  // namespace desk
