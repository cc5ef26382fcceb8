// The Rankings tab's road to the world: the three lists, an empire's public
// profile and the empire's mark on a player, and the rules of which view
// shows and where "Back" leads.
#include "desk/social/rankings.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/json.hpp"

#include "desk/social/moderation.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/ui/aside.hpp"
#include "desk/ui/formats.hpp"
#include "platform/encode.hpp"
#include "platform/utf8.hpp"

namespace desk {

// Decides which Rankings view is on screen, loads the lists and empire profiles, and turns profile
// records into rows and offers. All of it works on the rankTab in st_: rankShow sets the view and
// loads a list through that list's own slot, while profiles of both kinds share one slot, so a
// newer request outdates the older. leaving() has to run before a profile replaces the view, so
// that back keeps naming a list. Here everything except "player" and "empire" counts as a list,
// even the empty string, which is why empty values are tested separately.
bool rankIsList(std::string_view view) { return view != "player" && view != "empire"; }

void rankTab::showPlayer(nlohmann::json profile) {
    // Keeps "Back" from leading to a profile or to nothing; a valid list already noted by
    // leaving() is kept.
    if (!rankIsList(back) || back.empty()) back = "players";
    prof = std::move(profile);
    view = "player";
}

void rankTab::showEmpire(nlohmann::json profile) {
    if (!rankIsList(back) || back.empty()) back = "players";
    ep = std::move(profile);
    view = "empire";
}

// Only the directory is paged: page 0 is asked for as "page=1&per_page=20". The empty result for
// other views tells rankShow that there is nothing to load.
std::string rankListPath(std::string_view view, int page) {
    if (view == "players") return "/api/ranking?limit=" + std::to_string(rankLimit);
    if (view == "empires") return "/api/ranking/empires?limit=" + std::to_string(rankLimit);
    if (view == "directory")
        return "/api/empires?page=" + std::to_string(page < 1 ? 1 : page) + "&per_page=" + std::to_string(rankDirPerPage);
    return {};
}

std::string rankEmpirePath(std::string_view tag) {
    return "/api/empires/" + platform::percentEncode(tag, platform::UrlPart::PathSegment);
}

std::string relationWords(std::string_view rel) {
    if (rel == "self") return "This is you.";
    if (rel == "member") return "A member of your empire.";
    if (rel == "ally") return "In an alliance with your empire.";
    if (rel == "nap") return "In a non-aggression pact with your empire.";
    if (rel == "enemy") return "Your empire has declared war on theirs.";
    // Also the answer for an empty or unknown relation, so a new value from the world still gives
    // a full sentence.
    return "No special relation.";
}

std::string rankMarkSaid(std::string_view name, std::string_view mark) {
    return std::string(name) + " is marked " + platform::utf8::quote(mark) + ".";
}

std::string rankEmpireName(const nlohmann::json& row) { return "[" + js(row, "tag") + "] " + js(row, "name"); }

namespace {
std::string rankDecimals0(double v) {
    char buf[64];
    // Rounds to a whole number without an exponent, 1234.6 giving "1235". snprintf cuts off a
    // value too long for the buffer instead of writing past it.
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}
std::string rankWhole(const json& v, std::string_view key) { return std::to_string(ji(v, key)); }
// An empty mark and "none" both mean unmarked. The mark's row and the "Remove mark" offer share
// this test, so they agree.
bool rankMarked(std::string_view mark) { return !mark.empty() && mark != "none"; }
}  // namespace

std::vector<profileRow> playerProfileRows(const json& prof, std::string_view race, std::int64_t now) {
    const std::string tag = js(prof, "empire"), mark = js(prof, "mark");
    std::vector<profileRow> rows{{"Level", rankWhole(prof, "level")},
                                 {"In this world", memberFor(ji(prof, "joined"), now)},
                                 {"Race", std::string(race)},
                                 {"Score", rankWhole(prof, "score")},
                                 {"Power", rankDecimals0(jn(prof, "power"))},
                                 {"Attack tier", rankWhole(prof, "tier")},
                                 {"Empire", tag.empty() ? "none" : "[" + tag + "]"},
                                 {"To you", relationWords(js(prof, "relation"))}};
    if (rankMarked(mark)) {
        std::string words = mark;
        // Turns a mark's code into words: "do_not_attack" reads "do not attack".
        std::replace(words.begin(), words.end(), '_', ' ');
        rows.push_back({"Your empire's mark", words});
    }
    return rows;
}

profileOffers playerProfileOffers(const json& prof, std::string_view myEmpire, bool mayMark) {
    const bool self = js(prof, "relation") == "self";
    profileOffers o;
    o.report = o.write = o.chat = !self;
    // The three flags build on each other: unmark needs mark, and mark needs marks. For another
    // player marked "none", a viewer with an empire and the power gets marks and mark but not
    // unmark.
    o.marks = !self && !myEmpire.empty();
    o.mark = o.marks && mayMark;
    o.unmark = o.mark && rankMarked(js(prof, "mark"));
    return o;
}

std::vector<profileRow> empireProfileRows(const json& ep) {
    std::vector<profileRow> rows{{"Leader", js(ep, "leader")},
                                 {"Members", rankWhole(ep, "members")},
                                 {"Score", rankWhole(ep, "score")},
                                 {"Power", rankDecimals0(jn(ep, "power"))}};
    if (jb(ep, "private")) rows.push_back({"Joining", "by invitation only"});
    return rows;
}

bool empireReportable(const json& ep, std::string_view myEmpire) {
    // A viewer without an empire may report any; the test for empty also keeps an empty tag from
    // being compared with the record's.
    return myEmpire.empty() || !platform::utf8::equalFold(myEmpire, js(ep, "tag"));
}

// Names the exact thing on screen, so two players or two directory pages give different strings,
// such as "directory 2", while the rankings give just their view's name.
std::string socialRankings::shownItem() const {
    const auto& rank = st_;
    if (rank.view == "player") return "player " + std::to_string(ji(rank.prof, "id"));
    if (rank.view == "empire") return "empire " + js(jm(rank.ep), "tag");
    if (rank.view == "directory") return "directory " + std::to_string(rank.dirPage);
    return rank.view;
}

// start() makes this the newest profile request, and the present view is noted with it. stillAsked
// later requires both to hold, so an answer is dropped after a newer request or a change of view.
rankAsk socialRankings::askProfile() { return {st_.profileReq.start(), win.viewNow()}; }

bool socialRankings::stillAsked(const rankAsk& a) const { return a.t.current() && win.viewNow() == a.from; }

void socialRankings::rankOpened() {
    auto& rank = st_;
    if (rank.view.empty()) rank.view = "players";
    // Coming back to a tab that shows a list loads it again; with a profile shown, rankShow finds
    // no path and sends nothing.
    rankShow(rank.view);
}

void socialRankings::rankShow(const std::string& view) {
    auto& rank = st_;
    rank.view = view;
    if (view == "directory" && rank.dirPage < 1) rank.dirPage = 1;
    const std::string path = rankListPath(view, rank.dirPage);
    if (path.empty()) return;
    // Each answer fills only its own list; the one held stays on screen
    // meanwhile. Of a list's requests (the directory's pages), the newest counts.
    restLatest(rank.listReq(view), "GET", path, std::nullopt,
               [view](socialRankings& self, json& answer, const platform::Error& err) {
                   // On a failure the list held before is left as it was.
                   if (err) return self.rankErr(err);
                   auto& r = self.st_;
                   json& list = view == "players" ? r.players : view == "empires" ? r.empires : r.dir;
                   // The answer replaced goes on a task of its own: a list of many
                   // thousands freed here, at once or a piece a frame, would hold up a frame.
                   if (!list.is_null()) letGoAside(std::exchange(list, json()));
                   list = std::move(answer);
                   // Counted once the list is in place, so a changed number means that new content
                   // is ready to build rows from.
                   ++r.answers;
               });
}

void socialRankings::rankEmpire(const std::string& tag) {
    // Only the list to return to is noted here; the view itself stays until the answer arrives.
    st_.leaving();
    // A failure is told whenever it comes; the profile shows only where it was asked.
    restFor(latestSlot::whenever(), "GET", rankEmpirePath(tag), std::nullopt,
            [asked = askProfile()](socialRankings& self, const json& answer, const platform::Error& err) {
                if (err) return self.rankErr(err);
                if (self.stillAsked(asked)) self.st_.showEmpire(answer);
            });
}

// The id alone identifies the player, so the name stays empty; with an id of 0 or less openProfile
// then asks for nothing.
void socialRankings::rankPlayer(std::int64_t id) { openProfile(id, ""); }

void socialRankings::rankMark(std::int64_t id, const std::string& name, const std::string& mark) {
    restFor(latestSlot::whenever(), "POST", "/api/empire/mark", json{{"player_id", id}, {"mark", mark}},
            [id, name, mark, from = win.viewNow()](socialRankings& self, const json&, const platform::Error& err) {
                if (err) return self.rankErr(err);
                self.soc.say(rankMarkSaid(name, mark));
                // The profile comes back with its new mark, where the player still looks at it.
                if (self.win.viewNow() == from) self.rankPlayer(id);
            });
}

void socialRankings::rankErr(const platform::Error& err) { soc.sayBad(restMsg(err)); }

}  // namespace desk
