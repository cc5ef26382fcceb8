/*
 * Keeps an in-memory world of empires, with their members, invitations, wars, marks, pacts and
 * forums, and answers the /api/empire and /api/forum requests on it. A request enters through
 * routes, which settles who asks, and goes on to a page builder (get, forumPage, topicPage) or an
 * order handler (act, forumAct); act hands pact orders to pactAct. The shared state is guarded by
 * mu_: entry points lock it, and the lookups they share (of, byTag, memberOf, handle, score)
 * expect it held. Wars, pacts and forums name an empire by its tag text, not by pointer. Changes
 * of a player's tag are announced through onTag.
 */
#include "fake/world_empires.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "fake/util.hpp"
#include "platform/utf8.hpp"

namespace fake {

using nlohmann::json;

namespace {
constexpr const char* letters = "IDKRFPX";
std::int64_t nowS() { return nowMs() / 1000; }
// A missing key and a value that is not a string both read as empty, like blank text, so callers
// need a single empty() test.
std::string text(const json& b, const char* key) {
    auto it = b.find(key);
    return it != b.end() && it->is_string() ? platform::utf8::trimSpace(it->get<std::string>()) : std::string();
}
// A missing key, a negative number, a fraction and digits sent as a string give 0, which callers
// treat as not found. The number 5000000001 finds [NR]; the string "5000000001" does not.
std::uint64_t id(const json& b, const char* key) {
    auto it = b.find(key);
    return it != b.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}
// Compares exactly, whereas byTag ignores case. Tag lists are therefore filled with the empire's
// own spelling (o->tag) and not with what a request typed: a stored "nr" would not match [NR]
// here.
bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
Reply ok(json data = json::object()) { return Reply::json(200, {{"ok", true}, {"data", std::move(data)}}); }
Reply lacking() { return refuse(403, "forbidden", "world: you lack the power to do that"); }
// Rounds the page count up and keeps it at 1 or more, so an empty list answers page 1 of 1. 45
// posts at 20 a page give (45 + 19) / 20 = 3 pages.
int pageOf(const Request& r, std::size_t count, int per, int* pages) {
    *pages = std::max(1, int((count + std::size_t(per) - 1) / std::size_t(per)));
    // Text that is no number parses as 0 and becomes page 1; page 9 of 3 becomes page 3.
    int page = std::atoi(r.param("page").c_str());
    return std::clamp(page, 1, *pages);
}
// The lower bound keeps pageOf from dividing by zero: text that is no number gives 1 item a page,
// and 500 is cut to 100.
int perOf(const Request& r) { return std::clamp(std::atoi(r.param("per_page").c_str()), 1, 100); }
}  // namespace

// The seeded player starts outside the empires, with an invitation from [NR] and one from [GV], so
// accepting, declining and founding can be tried at once.
WorldEmpires::WorldEmpires() {
    players_ = {{seededPlayer, "Tester"}, {8, "Mira"}, {9, "Oswin"}, {11, "Brann"}, {12, "Edda"}, {13, "Hale"}, {14, "Ivo"}};
    for (const auto& [id, h] : players_) scores_[id] = seededScore(id);
    const std::int64_t now = nowS();
    // An id above 32 bits, as the real world hands out.
    empire nr{5000000001ULL, "NR", "Northreach", "Fishers and farmers of the north.", "Hold the river.", false,
              {{8, "IDKRFPX", true}, {9, "I", false}, {11, "D", false}}, {{seededPlayer, "Mira", now - 3600}}, {}, {}, {}};
    // Oldest first, the order in which note appends: Entry 1 is 45 * 600 = 27000 seconds old,
    // Entry 45 is 600 seconds old.
    for (int i = 1; i <= 45; ++i)
        nr.log.push_back({{"at", now - (46 - i) * 600}, {"text", "Entry " + std::to_string(i)}});
    // An entry with "player" marks one player, one without it marks a whole empire. Hale falls
    // under both of these, and marksOf lets the player's own mark win.
    nr.marks.push_back({{"mark", "friendly"}, {"handle", "Hale"}, {"player", 13}, {"tag", "SH"}, {"name", "Stonehold"}});
    nr.marks.push_back({{"mark", "do_not_attack"}, {"tag", "SH"}, {"name", "Stonehold"}});
    // The war stands in the list of [GV] alone. relationOf still calls the two enemies from either
    // side, and empireJSON shows it to [NR] under "at_war_with_us".
    empire gv{4, "GV", "Greyvale", "", "", true, {{12, "IDKRFPX", true}}, {{seededPlayer, "Edda", now - 7200}}, {"NR"}, {}, {}};
    empire sh{6, "SH", "Stonehold", "", "", false, {{13, "IDKRFPX", true}}, {}, {}, {}, {}};
    empires_ = {nr, gv, sh};
    // A formed alliance with an open invitation to [GV], approved by [SH] but not yet by [NR], so
    // [GV] cannot accept it for now.
    pacts_.push_back({6000000007ULL, "alliance", false, "Mira", {"NR", "SH"}, {}, {}, {{"GV", {"SH"}}}});
    // Still forming: it waits for the answer of [NR].
    pacts_.push_back({6000000008ULL, "nap", true, "Edda", {"GV"}, {}, {"NR"}, {}});
    // The forum of [NR]: two forums under the root, one with pages of topics, one topic with pages of posts.
    forums_ = {{1, 0, "NR", "General", "Anything at all"}, {2, 0, "NR", "War room", "Plans"},
               {3, 1, "NR", "Trade", "Iron for wood"}, {4, 0, "GV", "Greyvale hall", ""}};
    // Opening posts go in before the replies below. posts_ keeps the order of writing, and that
    // order is how the first post of a topic is told from the rest.
    for (int i = 0; i < 25; ++i) {
        topics_.push_back({std::uint64_t(1000 + i), 1, "Topic " + std::to_string(i + 1), "", 8 + i % 2});
        posts_.push_back({nextPost_++, std::uint64_t(1000 + i), 8 + i % 2, now - 86400 + i * 60, 0, "Opening words."});
    }
    // With its opening post, topic 1000 has 45 posts, the last called "Post number 45". "Post
    // number 5" (i == 3) bears an edit time; 0 there means not edited.
    for (int i = 0; i < 44; ++i)
        posts_.push_back({nextPost_++, 1000, i % 3 == 0 ? 9 : 8, now - 80000 + i * 60, i == 3 ? now - 100 : 0,
                          "Post number " + std::to_string(i + 2)});
    posts_.push_back({nextPost_++, 1001, 0, now - 50000, 0, "A word from nobody in particular."});
}

// The pointer leads into empires_ and may dangle once an empire is added or erased, so look the
// empire up again after such a change.
WorldEmpires::empire* WorldEmpires::byTag(const std::string& tag) {
    for (auto& e : empires_)
        if (platform::utf8::equalFold(e.tag, tag)) return &e;
    return nullptr;
}
const WorldEmpires::empire* WorldEmpires::byTag(const std::string& tag) const {
    // The borrowed search writes nothing, which is what lets a const method use it; it has to stay
    // that way.
    return const_cast<WorldEmpires*>(this)->byTag(tag);
}
// Returns the first empire that lists the player, so a player must not sit in two. act refuses to
// accept or create while this finds one, and join removes the old membership first.
WorldEmpires::empire* WorldEmpires::of(std::int64_t player) {
    for (auto& e : empires_)
        for (const auto& m : e.members)
            if (m.player == player) return &e;
    return nullptr;
}
const WorldEmpires::empire* WorldEmpires::of(std::int64_t player) const {
    return const_cast<WorldEmpires*>(this)->of(player);
}
// Null for a player without an empire. The pointer leads into the member list and must not be used
// after that list changes.
const WorldEmpires::member* WorldEmpires::memberOf(std::int64_t player) const {
    if (const auto* e = of(player))
        for (const auto& m : e->members)
            if (m.player == player) return &m;
    return nullptr;
}
// For use with mu_ held. An unknown id still gets a name fit to show: 99 becomes "player99".
std::string WorldEmpires::handle(std::int64_t player) const {
    for (const auto& [id, h] : players_)
        if (id == player) return h;
    return "player" + std::to_string(player);
}
// Takes the lock itself and, unlike handle, answers an unknown id with an empty string, so the
// caller can tell.
std::string WorldEmpires::nameOf(std::int64_t player) const {
    std::lock_guard l(mu_);
    for (const auto& [id, h] : players_)
        if (id == player) return h;
    return {};
}
// Rosters look names up by id for each answer and so follow the change. Names already copied as
// text, such as the sender of an invitation or a pact and the lines of a log, stay as they were.
void WorldEmpires::rename(std::int64_t player, const std::string& h) {
    std::lock_guard l(mu_);
    for (auto& [id, known] : players_)
        if (id == player) known = h;
}

std::vector<std::pair<std::int64_t, std::string>> WorldEmpires::players() const {
    std::lock_guard l(mu_);
    return players_;
}
// The last value is true for a member who holds some power but does not lead: in [NR] for Oswin
// ("I") and Brann ("D"), not for Mira.
std::vector<WorldEmpires::rank> WorldEmpires::ranksOf(std::int64_t player) const {
    std::lock_guard l(mu_);
    std::vector<rank> out;
    if (const empire* e = of(player))
        for (const auto& m : e->members) out.push_back({m.player, m.leader, !m.leader && !m.powers.empty()});
    return out;
}
// 0 means that no player goes by that name; case is ignored.
std::int64_t WorldEmpires::byName(const std::string& name) const {
    for (const auto& [id, h] : players_)
        if (platform::utf8::equalFold(h, name)) return id;
    return 0;
}
void WorldEmpires::note(empire& e, const std::string& t) { e.log.push_back({{"at", nowS()}, {"text", t}}); }
// Looks the tag up at the time of the call, so it must come after the membership or tag has
// changed; someone who just left is reported with an empty tag. Its callers hold mu_, so the hook
// runs under the lock, and a hook that called tagOf would lock mu_ a second time on the same
// thread.
void WorldEmpires::tagChanged(std::int64_t player) {
    const empire* e = of(player);
    if (onTag) onTag(player, e ? e->tag : std::string());
}
// A leader moderates even without the letter F.
bool WorldEmpires::moderates(std::int64_t player) const {
    const auto* m = memberOf(player);
    return m && (m->leader || m->powers.find('F') != std::string::npos);
}

// The variant for code that already holds mu_; scoreOf is the locking one. A player without an
// entry counts 0.
std::int64_t WorldEmpires::score(std::int64_t player) const {
    auto it = scores_.find(player);
    return it == scores_.end() ? 0 : it->second;
}

std::int64_t WorldEmpires::scoreOf(std::int64_t player) const {
    std::lock_guard l(mu_);
    return score(player);
}

std::string WorldEmpires::tagOf(std::int64_t player) const {
    std::lock_guard l(mu_);
    const auto* e = of(player);
    return e ? e->tag : std::string();
}

std::uint64_t WorldEmpires::idOf(const std::string& tag) const {
    std::lock_guard l(mu_);
    const auto* e = byTag(tag);
    return e ? e->id : 0;
}

// Two passes, and their order is the rule: marks on single players come first, then marks on
// empires are spread over their members. add skips a player already listed, so Mira sees Hale
// once, as "friendly" and not as "do_not_attack".
json WorldEmpires::marksOf(std::int64_t player) const {
    std::lock_guard l(mu_);
    json out = json::array();
    const empire* mine = of(player);
    if (!mine) return out;
    auto add = [&](std::int64_t who, const json& mk) {
        for (const auto& o : out)
            if (o["player"] == who) return;
        out.push_back({{"player", who}, {"mark", mk.value("mark", "")}, {"empire", mine->name}});
    };
    for (const auto& mk : mine->marks)
        if (mk.contains("player")) add(mk["player"].get<std::int64_t>(), mk);
    // Members are looked up when asked, so somebody who joins the marked empire later is covered
    // too. A tag that names no empire adds nothing.
    for (const auto& mk : mine->marks)
        if (!mk.contains("player"))
            if (const empire* o = byTag(mk.value("tag", "")))
                for (const auto& m : o->members) add(m.player, mk);
    return out;
}

// Sets the mark without asking for a power. The old mark on the player goes first, so one at most
// is left, and "none" amounts to a removal.
void WorldEmpires::markPlayer(const std::string& tag, std::int64_t player, const std::string& mark) {
    std::lock_guard l(mu_);
    empire* e = byTag(tag);
    if (!e) return;
    std::erase_if(e->marks, [&](const json& x) { return x.value("player", std::int64_t(0)) == player; });
    if (mark != "none") e->marks.push_back({{"mark", mark}, {"handle", handle(player)}, {"player", player}});
}

// Puts a player straight into an empire, with no invitation needed. An invitation from that empire
// is used up by it; those from other empires stay.
void WorldEmpires::join(std::int64_t player, const std::string& tag, const std::string& powers, bool leader) {
    std::lock_guard l(mu_);
    for (auto& e : empires_) std::erase_if(e.members, [&](const member& m) { return m.player == player; });
    empire* e = byTag(tag);
    if (!e) return;
    // The old leader gives up the flag but keeps the power letters, so the empire is left with one
    // leader.
    if (leader)
        for (auto& m : e->members) m.leader = false;
    e->members.push_back({player, powers, leader});
    std::erase_if(e->invites, [&](const invite& i) { return i.player == player; });
    tagChanged(player);
}

// Does nothing when the id is known or the name differs from a known one only by case, since
// byName could then reach just the earlier of the two.
void WorldEmpires::addPlayer(std::int64_t player, const std::string& h, std::int64_t points) {
    std::lock_guard l(mu_);
    for (const auto& [id, known] : players_)
        if (id == player || platform::utf8::equalFold(known, h)) return;
    players_.push_back({player, h});
    scores_[player] = points;
}

// The known ids and folded names go into sets once, so a large batch does not scan players_ again
// for each newcomer.
void WorldEmpires::addPlayers(const std::vector<std::pair<std::int64_t, std::string>>& more, std::int64_t points) {
    std::lock_guard l(mu_);
    std::set<std::int64_t> ids;
    std::set<std::string> names;  // folded
    for (const auto& [id, known] : players_) {
        ids.insert(id);
        names.insert(platform::utf8::fold(known));
    }
    for (const auto& [id, h] : more) {
        std::string name = platform::utf8::fold(h);
        if (ids.contains(id) || names.contains(name)) continue;
        // Noted at once, so that repeats within the batch are dropped too: {20, "Ada"} followed by
        // {21, "ADA"} adds player 20 alone.
        ids.insert(id);
        names.insert(std::move(name));
        players_.push_back({id, h});
        scores_[id] = points;
    }
}

// Copies the offers the seeded player still has open. An empire whose invitation that player has
// accepted or declined no longer holds it, and so does not ask the newcomer.
void WorldEmpires::inviteNewcomer(std::int64_t player) {
    std::lock_guard l(mu_);
    if (player == seededPlayer || of(player)) return;
    // Who asked the seeded player asks the newcomer too.
    for (auto& e : empires_) {
        // Collected apart because adding to e.invites while looping over it could invalidate the
        // loop. The none_of test below leaves one invitation per empire, even when this is called
        // twice.
        std::vector<invite> offers;
        for (const auto& i : e.invites)
            if (i.player == seededPlayer) offers.push_back({player, i.sender, nowS()});
        for (const auto& o : offers)
            if (std::none_of(e.invites.begin(), e.invites.end(), [&](const invite& i) { return i.player == player; }))
                e.invites.push_back(o);
    }
}

void WorldEmpires::found(const std::string& tag, const std::string& name, const std::string& profile, bool priv,
                         std::int64_t leader) {
    {
        // The inner scope gives mu_ back before join, which takes it itself. A taken tag ends the
        // call here, and the leader is then not moved.
        std::lock_guard l(mu_);
        if (byTag(tag)) return;
        empires_.push_back({nextEmpire_++, tag, name, profile, "", priv, {}, {}, {}, {}, {}});
    }
    join(leader, tag, letters, true);
}

json WorldEmpires::listing() const {
    std::lock_guard l(mu_);
    json out = json::array();
    for (const auto& e : empires_) {
        json roster = json::array();
        std::string leader;
        std::int64_t score = 0;
        for (const auto& m : e.members) {
            if (m.leader) leader = handle(m.player);
            // The local total hides the method of the same name, hence this->.
            score += this->score(m.player);
            roster.push_back({{"handle", handle(m.player)}, {"leader", m.leader}, {"score", this->score(m.player)},
                              {"player", m.player}});
        }
        out.push_back({{"tag", e.tag},
                       {"name", e.name},
                       {"leader", leader},
                       {"members", e.members.size()},
                       {"score", score},
                       {"power", double(score) * 1.5},
                       {"private", e.priv},
                       {"profile", e.profile},
                       {"roster", roster}});
    }
    return out;
}

// The order of the tests ranks the answers: own empire, then war declared by either side, then a
// pact. War thus outweighs a shared pact. With the seed, Mira and Edda are "enemy", Mira and Hale
// are "ally".
std::string WorldEmpires::relationOf(std::int64_t viewer, std::int64_t player) const {
    std::lock_guard l(mu_);
    const empire *mine = of(viewer), *theirs = of(player);
    if (!mine || !theirs) return "none";
    if (mine == theirs) return "member";
    if (has(mine->wars, theirs->tag) || has(theirs->wars, mine->tag)) return "enemy";
    // A pact still forming does not count, and the first formed one with both empires in it
    // decides.
    for (const auto& p : pacts_)
        if (!p.forming && has(p.members, mine->tag) && has(p.members, theirs->tag))
            return p.kind == "alliance" ? "ally" : "nap";
    return "none";
}

// Finds marks on the player alone. A mark on the player's whole empire, which marksOf would
// spread, gives an empty string here.
std::string WorldEmpires::markOn(std::int64_t viewer, std::int64_t player) const {
    std::lock_guard l(mu_);
    if (const empire* mine = of(viewer))
        for (const auto& mk : mine->marks)
            if (mk.value("player", std::int64_t(0)) == player) return mk.value("mark", "");
    return {};
}

// Describes e for the player me, on whom my_powers and is_leader depend. Needs mu_ held.
json WorldEmpires::empireJSON(const empire& e, std::int64_t me) const {
    const member* mine = memberOf(me);
    json roster = json::array(), invites = json::array(), wars = json::array(), us = json::array(),
         offers = json::array(), pacts = json::array();
    std::string leader;
    for (const auto& m : e.members) {
        if (m.leader) leader = handle(m.player);
        roster.push_back({{"player", m.player}, {"handle", handle(m.player)}, {"leader", m.leader},
                          {"powers", m.powers}, {"score", score(m.player)}});
    }
    for (const auto& i : e.invites)
        invites.push_back({{"player", i.player}, {"handle", handle(i.player)}, {"sender", i.sender}, {"at", i.at}});
    for (const auto& t : e.wars)
        if (const auto* o = byTag(t)) wars.push_back({{"tag", o->tag}, {"name", o->name}});
    // A war is stored with the empire that declared it, so the ones against e have to be searched
    // for in the lists of the others.
    for (const auto& o : empires_)
        if (has(o.wars, e.tag)) us.push_back({{"tag", o.tag}});
    for (const auto& p : pacts_) {
        if (p.forming && has(p.invited, e.tag))
            offers.push_back({{"pact", p.id}, {"kind", p.kind}, {"forming", true}, {"sender", p.sender},
                              {"members", p.members}, {"invited", p.invited}});
        // For a formed pact "invited" carries the members whose approval is still missing, not the
        // empires asked: for [GV] with the seed that is ["NR"].
        for (const auto& inv : p.invites)
            if (inv.tag == e.tag) {
                std::vector<std::string> waiting;
                for (const auto& t : p.members)
                    if (!has(inv.approved, t)) waiting.push_back(t);
                offers.push_back({{"pact", p.id}, {"kind", p.kind}, {"forming", false}, {"sender", p.sender},
                                  {"members", p.members}, {"invited", waiting}});
            }
        // Stands after the offers because an invited empire is not a member yet and would
        // otherwise miss them.
        if (!has(p.members, e.tag)) continue;
        json members = json::array(), pinv = json::array();
        for (const auto& t : p.members) members.push_back({{"tag", t}, {"leaving", has(p.leaving, t) ? nowS() : 0}});
        for (const auto& inv : p.invites) {
            std::vector<std::string> waiting;
            for (const auto& t : p.members)
                if (!has(inv.approved, t)) waiting.push_back(t);
            const auto* o = byTag(inv.tag);
            pinv.push_back({{"tag", inv.tag}, {"name", o ? o->name : ""}, {"waiting", waiting},
                            {"mine_approved", has(inv.approved, e.tag)}});
        }
        // A pact whose invited empires all declined is no longer forming but has just its founder,
        // hence the test for more than one member.
        pacts.push_back({{"id", p.id}, {"kind", p.kind}, {"forming", p.forming},
                         {"active", !p.forming && p.members.size() > 1}, {"members", members}, {"invites", pinv}});
    }
    std::int64_t total = 0;
    for (const auto& m : e.members) total += score(m.player);
    return {{"tag", e.tag},
            {"name", e.name},
            {"leader", leader},
            {"members", e.members.size()},
            {"score", total},
            {"power", double(total) * 1.5},
            {"my_powers", mine ? mine->powers : ""},
            {"is_leader", mine && mine->leader},
            {"message", e.message},
            {"profile", e.profile},
            {"log", e.log},
            {"roster", roster},
            {"invites", invites},
            {"diplomacy", wars},
            {"at_war_with_us", us},
            {"pact_offers", offers},
            {"pacts", pacts},
            {"marks", e.marks}};
}

// A member gets the empire and an empty invitation list, anyone else an empty object and their
// invitations. The "empire" id in an invitation is what accept and decline expect back.
Reply WorldEmpires::get(std::int64_t me) const {
    std::lock_guard l(mu_);
    if (const auto* e = of(me)) return Reply::json(200, {{"empire", empireJSON(*e, me)}, {"invitations", json::array()}});
    json invs = json::array();
    for (const auto& e : empires_)
        for (const auto& i : e.invites)
            if (i.player == me)
                invs.push_back({{"empire", e.id}, {"tag", e.tag}, {"name", e.name}, {"members", e.members.size()},
                                {"sender", i.sender}});
    return Reply::json(200, {{"empire", json::object()}, {"invitations", invs}});
}

// Orders are tried in stages: those for players without an empire, those for members, and behind
// the D check the diplomatic ones. An unknown order therefore answers "not_found" just to a member
// who holds D; others are refused earlier.
Reply WorldEmpires::act(std::int64_t me, const std::string& what, const json& b) {
    std::lock_guard l(mu_);
    empire* mine = of(me);
    if (what == "accept" || what == "decline") {
        if (mine) return refuse(409, "in_empire", "world: you are in an empire already");
        std::uint64_t want = id(b, "empire");
        for (auto& e : empires_) {
            if (e.id != want) continue;
            // Accepting and declining both use the invitation up, and the count tells whether
            // there was one. Invitations from other empires stay.
            auto n = std::erase_if(e.invites, [&](const invite& i) { return i.player == me; });
            if (n == 0) break;
            if (what == "accept") {
                e.members.push_back({me, "", false});
                note(e, handle(me) + " joined.");
                tagChanged(me);
            }
            return ok();
        }
        return refuse(404, "not_found", "world: there is no such invitation");
    }
    if (what == "create") {
        if (mine) return refuse(409, "in_empire", "world: you are in an empire already");
        std::string name = text(b, "name"), tag = text(b, "tag");
        if (name.empty() || tag.empty() || platform::utf8::count(tag) > 6)
            return refuse(400, "bad_request", "world: a name and a tag of at most 6 letters are needed");
        if (byTag(tag)) return refuse(409, "tag_taken", "world: that tag is taken");
        empire e{nextEmpire_++, tag, name, "", "", b.value("private", false), {{me, letters, true}}, {}, {}, {}, {}};
        note(e, "Founded by " + handle(me) + ".");
        // Growing the vector may move the empires, so older pointers into it are void from here
        // on. tagChanged has to wait for this line, as it finds the tag through empires_.
        empires_.push_back(std::move(e));
        tagChanged(me);
        return ok();
    }
    if (!mine) return refuse(403, "no_empire", "world: you are not in an empire");
    const member* m = memberOf(me);
    // Goes by letters alone: a leader whose powers lack K cannot kick.
    auto can = [&](char c) { return m->powers.find(c) != std::string::npos; };
    if (what == "leave") {
        // Otherwise the empire would go on without a leader; disband is the order that remains for
        // one.
        if (m->leader) return refuse(409, "leader", "world: the leader cannot leave");
        std::erase_if(mine->members, [&](const member& x) { return x.player == me; });
        tagChanged(me);
        return ok();
    }
    if (what == "disband") {
        if (!m->leader) return lacking();
        // Tag and members are copied because mine points into the vector that is about to lose
        // this empire. tagChanged then runs after the removal, so the former members are reported
        // with an empty tag.
        std::string tag = mine->tag;
        const std::vector<member> gone = mine->members;
        std::erase_if(forums_, [&](const forum& f) { return f.tag == tag; });
        std::erase_if(empires_, [&](const empire& e) { return e.tag == tag; });
        for (const auto& x : gone) tagChanged(x.player);
        return ok();
    }
    if (what == "edit") {
        if (!can('R')) return lacking();
        std::string name = text(b, "name"), tag = text(b, "tag");
        if (name.empty() || tag.empty()) return refuse(400, "bad_request", "world: a name and a tag are needed");
        // The empire's own tag is let through, so an edit may keep it or change just its case.
        if (const auto* o = byTag(tag); o && o != mine) return refuse(409, "tag_taken", "world: that tag is taken");
        // Forums belong to an empire by tag text, so they move along while the old tag is still
        // there to compare; left behind, they would vanish from the members' pages.
        for (auto& f : forums_)
            if (f.tag == mine->tag) f.tag = tag;
        mine->name = name;
        mine->tag = tag;
        mine->profile = text(b, "profile");
        for (const auto& x : mine->members) tagChanged(x.player);
        return ok();
    }
    if (what == "message") {
        if (!m->leader) return lacking();
        mine->message = text(b, "message");
        return ok();
    }
    if (what == "kick" || what == "powers") {
        std::uint64_t who = id(b, "player_id");
        auto it = std::find_if(mine->members.begin(), mine->members.end(),
                               [&](const member& x) { return std::uint64_t(x.player) == who; });
        if (it == mine->members.end()) return refuse(404, "not_found", "world: no such member");
        if (what == "kick") {
            if (!can('K') || it->leader) return lacking();
            // The note and the copied id come before the erase, after which the iterator no longer
            // stands for this member.
            note(*mine, handle(it->player) + " was removed.");
            const std::int64_t kicked = it->player;
            mine->members.erase(it);
            tagChanged(kicked);
            return ok();
        }
        // Only the leader hands out powers, and the leader's own set cannot be changed here.
        if (!m->leader || it->leader) return lacking();
        std::string p = text(b, "powers");
        // The text replaces the old set instead of adding to it: "IK" given to a member with "D"
        // leaves "IK", and an empty text takes the powers away.
        if (p.find_first_not_of(letters) != std::string::npos)
            return refuse(400, "bad_powers", "world: powers are letters from IDKRFPX");
        it->powers = p;
        return ok();
    }
    if (what == "invite" || what == "invite/cancel") {
        if (!can('I')) return lacking();
        if (what == "invite/cancel") {
            std::uint64_t who = id(b, "player_id");
            auto n = std::erase_if(mine->invites, [&](const invite& i) { return std::uint64_t(i.player) == who; });
            return n ? ok() : refuse(404, "not_found", "world: there is no such invitation");
        }
        std::int64_t who = byName(text(b, "player"));
        if (who == 0) return refuse(404, "not_found", "world: no player of that name");
        if (of(who)) return refuse(409, "in_empire", "world: that player is in an empire already");
        mine->invites.push_back({who, handle(me), nowS()});
        return ok();
    }
    // Guards the orders below, the pact orders included, so pactAct does not check for D again.
    if (!can('D')) return lacking();
    if (what == "relation") {
        std::string tag = text(b, "tag"), rel = text(b, "relation");
        const empire* o = byTag(tag);
        if (!o || o == mine) return refuse(404, "not_found", "world: no empire with that tag");
        // Removing first means that a repeated "enemy" leaves one entry, and that any other
        // relation ends the war. A war declared by the other side is not touched.
        std::erase(mine->wars, o->tag);
        if (rel == "enemy") mine->wars.push_back(o->tag);
        return ok();
    }
    if (what == "mark") {
        std::string kind = text(b, "mark");
        if (kind != "none" && kind != "friendly" && kind != "do_not_attack")
            return refuse(400, "bad_mark", "world: no such mark");
        json entry = {{"mark", kind}};
        if (b.contains("player_id") || b.contains("player")) {
            std::int64_t who = b.contains("player_id") ? std::int64_t(id(b, "player_id")) : byName(text(b, "player"));
            if (who == 0) return refuse(404, "not_found", "world: no player of that name");
            std::erase_if(mine->marks, [&](const json& x) { return x.value("player", std::int64_t(0)) == who; });
            entry["handle"] = handle(who);
            entry["player"] = who;
        } else {
            const empire* o = byTag(text(b, "tag"));
            if (!o) return refuse(404, "not_found", "world: no empire with that tag");
            // A player's mark can carry a tag too, as Hale's carries "SH". Asking for an empty
            // handle spares it when the mark on the whole of [SH] is replaced or taken off.
            std::erase_if(mine->marks, [&](const json& x) {
                return x.value("handle", std::string()).empty() && x.value("tag", std::string()) == o->tag;
            });
            entry["tag"] = o->tag;
            entry["name"] = o->name;
        }
        // The old entry is gone by now, so for "none" the work is done.
        if (kind != "none") mine->marks.push_back(entry);
        return ok();
    }
    if (what.starts_with("pact/")) return pactAct(me, what.substr(5), b, *mine);
    return refuse(404, "not_found");
}

// Runs under the lock act holds and must not take it again. mine has to be the element in empires_
// itself, since it is compared by address.
Reply WorldEmpires::pactAct(std::int64_t me, const std::string& what, const json& b, empire& mine) {
    if (what == "create") {
        std::string kind = text(b, "kind");
        if (kind != "alliance" && kind != "nap") return refuse(400, "bad_kind", "world: no such pact");
        std::vector<std::string> tags;
        if (b.contains("tags") && b["tags"].is_array())
            for (const auto& t : b["tags"]) {
                // One unknown tag, or the asker's own, refuses the order before anything is
                // stored.
                const empire* o = t.is_string() ? byTag(t.get<std::string>()) : nullptr;
                if (!o || o == &mine) return refuse(404, "not_found", "world: no empire with the tag " + t.dump());
                tags.push_back(o->tag);
            }
        if (tags.empty()) return refuse(400, "bad_request", "world: name the empires to invite");
        pacts_.push_back({nextPact_++, kind, true, handle(me), {mine.tag}, {}, tags, {}});
        return ok();
    }
    std::uint64_t want = id(b, "pact");
    auto it = std::find_if(pacts_.begin(), pacts_.end(), [&](const pact& p) { return p.id == want; });
    if (it == pacts_.end()) return refuse(404, "not_found", "world: there is no such pact");
    pact& p = *it;
    if (what == "accept" || what == "decline") {
        bool accept = what == "accept";
        // Each answer takes the empire off the invited list, and the last one, yes or no, ends the
        // forming. If [NR] accepts the seeded nap its members are GV and NR; if it declines, GV is
        // alone in a formed pact that empireJSON shows as not active.
        if (p.forming && has(p.invited, mine.tag)) {
            std::erase(p.invited, mine.tag);
            if (accept) p.members.push_back(mine.tag);
            if (p.invited.empty()) p.forming = false;
            return ok();
        }
        auto inv = std::find_if(p.invites.begin(), p.invites.end(), [&](const pactInvite& i) { return i.tag == mine.tag; });
        if (inv == p.invites.end()) return refuse(404, "not_found", "world: there is no such offer");
        // Approvals are entered once per tag, so comparing sizes is enough. [GV] has 1 approval
        // against 2 members and must wait until [NR] approves; declining needs no approval.
        if (accept && inv->approved.size() < p.members.size())
            return refuse(409, "waiting", "world: the pact's members have not all approved yet");
        p.invites.erase(inv);
        if (accept) p.members.push_back(mine.tag);
        return ok();
    }
    if (!has(p.members, mine.tag)) return refuse(403, "forbidden", "world: your empire is not in that pact");
    if (what == "leave") {
        // Notes the wish once and leaves the empire among the members, so relationOf goes on
        // counting the pact.
        if (!has(p.leaving, mine.tag)) p.leaving.push_back(mine.tag);
        return ok();
    }
    std::string tag = text(b, "tag");
    const empire* o = byTag(tag);
    if (what == "invite") {
        if (!o || has(p.members, o->tag)) return refuse(404, "not_found", "world: no empire with that tag");
        // The inviting empire counts as the first approval.
        p.invites.push_back({o->tag, {mine.tag}});
        return ok();
    }
    // An unknown tag leaves o null; testing it first avoids reading through it, and the search
    // ends in the 404 below.
    auto inv = std::find_if(p.invites.begin(), p.invites.end(), [&](const pactInvite& i) { return o && i.tag == o->tag; });
    if (inv == p.invites.end()) return refuse(404, "not_found", "world: there is no such invitation");
    if (what == "approve") {
        if (!has(inv->approved, mine.tag)) inv->approved.push_back(mine.tag);
    } else if (what == "reject" || what == "invite/cancel") {
        p.invites.erase(inv);
    } else {
        return refuse(404, "not_found");
    }
    return ok();
}

Reply WorldEmpires::forumPage(std::int64_t me, const Request& r) const {
    std::lock_guard l(mu_);
    const empire* mine = of(me);
    if (!mine) return refuse(403, "no_empire", "world: you are not in an empire");
    std::uint64_t fid = std::strtoull(r.param("forum").c_str(), nullptr, 10);
    const forum* here = nullptr;
    // The tag test makes another empire's forum look the same as a missing one.
    for (const auto& f : forums_)
        if (f.id == fid && f.tag == mine->tag) here = &f;
    if (fid != 0 && !here) return refuse(404, "not_found", "world: there is no such forum");
    json path = json::array();
    // Climbs from parent to parent and inserts in front, so the path reads from the top: forum 3
    // gives General, then Trade. It stops when no forum has the parent's id.
    for (const forum* f = here; f;) {
        path.insert(path.begin(), json{{"id", f->id}, {"title", f->title}});
        const forum* up = nullptr;
        for (const auto& g : forums_)
            if (g.id == f->parent) up = &g;
        f = up;
    }
    json subs = json::array(), list = json::array();
    for (const auto& f : forums_) {
        if (f.parent != fid || f.tag != mine->tag) continue;
        int nt = 0, np = 0;
        // Counts the topics directly in the subforum and their posts; deeper forums are not added
        // in.
        for (const auto& t : topics_)
            if (t.forum == f.id) {
                ++nt;
                np += int(std::count_if(posts_.begin(), posts_.end(), [&](const post& p) { return p.topic == t.id; }));
            }
        subs.push_back({{"id", f.id}, {"title", f.title}, {"desc", f.desc}, {"topics", nt}, {"posts", np}});
    }
    std::vector<const topic*> ts;
    for (const auto& t : topics_)
        if (t.forum == fid && fid != 0) ts.push_back(&t);
    int per = perOf(r), pages = 1, page = pageOf(r, ts.size(), per, &pages);
    // Page 3 of 25 topics at 10 a page covers indexes 20 to 24; the test against size() ends a
    // short last page.
    for (std::size_t i = std::size_t((page - 1) * per); i < ts.size() && i < std::size_t(page * per); ++i) {
        const topic& t = *ts[i];
        std::int64_t last = 0;
        int n = 0;
        for (const auto& p : posts_)
            if (p.topic == t.id) {
                last = std::max(last, p.created);
                ++n;
            }
        list.push_back({{"id", t.id}, {"title", t.title}, {"author", t.author}, {"posts", n}, {"last", {{"at", last}}}});
    }
    return Reply::json(200, {{"path", path},
                             {"title", here ? here->title : "Forums"},
                             {"can_moderate", moderates(me)},
                             {"forums", subs},
                             {"topics", list},
                             {"page", page},
                             {"pages", pages}});
}

Reply WorldEmpires::topicPage(std::int64_t me, const Request& r) const {
    std::lock_guard l(mu_);
    const empire* mine = of(me);
    if (!mine) return refuse(403, "no_empire", "world: you are not in an empire");
    // The id is the last part of the path; text without digits parses as 0.
    std::uint64_t tid = std::strtoull(r.path.substr(r.path.rfind('/') + 1).c_str(), nullptr, 10);
    const topic* t = nullptr;
    for (const auto& x : topics_)
        if (x.id == tid) t = &x;
    if (!t) return refuse(404, "not_found", "world: there is no such topic");
    std::vector<const post*> ps;
    for (const auto& p : posts_)
        if (p.topic == tid) ps.push_back(&p);
    int per = perOf(r), pages = 1, page = pageOf(r, ps.size(), per, &pages);
    json list = json::array();
    const bool mod = moderates(me);
    for (std::size_t i = std::size_t((page - 1) * per); i < ps.size() && i < std::size_t(page * per); ++i) {
        const post& p = *ps[i];
        // Editing is for the author alone, deleting for moderators too, the same rules forumAct
        // applies. "first" counts from the start of the topic and not of the page, so it can be
        // true on page 1 only.
        list.push_back({{"id", p.id}, {"author", p.author}, {"created", p.created}, {"edited", p.edited},
                        {"body", p.body}, {"can_edit", p.author == me}, {"can_delete", p.author == me || mod},
                        {"first", i == 0}});
    }
    return Reply::json(200, {{"forum", t->forum},
                             {"topic", {{"title", t->title}, {"desc", t->desc}}},
                             {"posts", list},
                             {"page", page},
                             {"pages", pages}});
}

Reply WorldEmpires::forumAct(std::int64_t me, const std::string& what, const json& b) {
    std::lock_guard l(mu_);
    const empire* mine = of(me);
    if (!mine) return refuse(403, "no_empire", "world: you are not in an empire");
    auto forumOf = [&](std::uint64_t fid) -> const forum* {
        for (const auto& f : forums_)
            if (f.id == fid && f.tag == mine->tag) return &f;
        return nullptr;
    };
    // Goes through forumOf, so a topic in another empire's forum is not found. Replies, edits and
    // deletions of posts depend on this to stay within the asker's empire.
    auto topicOf = [&](std::uint64_t tid) -> topic* {
        for (auto& t : topics_)
            if (t.id == tid && forumOf(t.forum)) return &t;
        return nullptr;
    };
    const std::int64_t now = nowS();
    if (what == "topic") {
        std::uint64_t fid = id(b, "forum");
        if (!forumOf(fid)) return refuse(404, "not_found", "world: topics live in a forum, not at the root");
        std::string title = text(b, "title"), body = text(b, "body");
        if (title.empty() || body.empty()) return refuse(400, "bad_request", "world: a title and a text are needed");
        topics_.push_back({nextTopic_, fid, title, text(b, "desc"), me});
        // The opening post needs the same topic id, so nextTopic_ moves on only in the answer
        // below, when both records are stored.
        posts_.push_back({nextPost_++, nextTopic_, me, now, 0, body});
        return ok({{"id", nextTopic_++}});
    }
    if (what == "forum") {
        if (!moderates(me)) return lacking();
        std::uint64_t parent = id(b, "parent");
        if (parent != 0 && !forumOf(parent)) return refuse(404, "not_found", "world: there is no such forum");
        if (text(b, "title").empty()) return refuse(400, "bad_request", "world: a forum needs a title");
        forums_.push_back({nextForum_, parent, mine->tag, text(b, "title"), text(b, "desc")});
        return ok({{"id", nextForum_++}});
    }
    if (what == "reply") {
        topic* t = topicOf(id(b, "topic"));
        if (!t) return refuse(404, "not_found", "world: there is no such topic");
        if (text(b, "body").empty()) return refuse(400, "bad_request", "world: write something first");
        posts_.push_back({nextPost_, t->id, me, now, 0, text(b, "body")});
        return ok({{"id", nextPost_++}});
    }
    std::uint64_t pid = id(b, "id");
    if (what == "edit") {
        for (auto& p : posts_)
            if (p.id == pid && topicOf(p.topic)) {
                if (p.author != me) return lacking();
                if (text(b, "body").empty()) return refuse(400, "bad_request", "world: a post cannot be empty");
                p.body = text(b, "body");
                p.edited = now;
                return ok();
            }
        return refuse(404, "not_found", "world: there is no such post");
    }
    if (what == "delete") {
        // The same "id" field names a forum or a post, and forums are tried first.
        if (const forum* f = forumOf(pid)) {
            if (!moderates(me)) return lacking();
            std::vector<std::uint64_t> gone{f->id};
            // The list grows while it is walked: subforums join at the end and get their own turn,
            // so any depth is reached. Deleting forum 1 gathers 1, then 3. The index stays good
            // when the vector moves, which an iterator would not.
            for (std::size_t i = 0; i < gone.size(); ++i)
                for (const auto& g : forums_)
                    if (g.parent == gone[i]) gone.push_back(g.id);
            auto inGone = [&](std::uint64_t x) { return std::find(gone.begin(), gone.end(), x) != gone.end(); };
            // Posts go first because they know their forum only through their topic; with the
            // topics gone they would match nothing and stay behind.
            std::erase_if(posts_, [&](const post& p) {
                for (const auto& t : topics_)
                    if (t.id == p.topic && inGone(t.forum)) return true;
                return false;
            });
            std::erase_if(topics_, [&](const topic& t) { return inGone(t.forum); });
            std::erase_if(forums_, [&](const forum& x) { return inGone(x.id); });
            return ok();
        }
        for (auto& p : posts_)
            if (p.id == pid && topicOf(p.topic)) {
                if (p.author != me && !moderates(me)) return lacking();
                // Copied because p refers into posts_, where the erasing below shifts or destroys
                // elements. The return after it also keeps the loop from going on over the changed
                // vector.
                std::uint64_t tid = p.topic;
                auto first = std::find_if(posts_.begin(), posts_.end(), [&](const post& x) { return x.topic == tid; });
                // Deleting the opening post takes the whole topic with its replies; any other post
                // goes alone.
                if (first->id == pid) {
                    std::erase_if(posts_, [&](const post& x) { return x.topic == tid; });
                    std::erase_if(topics_, [&](const topic& t) { return t.id == tid; });
                } else {
                    std::erase_if(posts_, [&](const post& x) { return x.id == pid; });
                }
                return ok();
            }
        return refuse(404, "not_found", "world: there is nothing of that id");
    }
    return refuse(404, "not_found");
}

// Set this before requests arrive: the handlers read who_ without taking mu_.
void WorldEmpires::callers(Caller who) { who_ = std::move(who); }

// The handlers keep a plain this, so the object must live for as long as the server may call them.
void WorldEmpires::routes(Server& s) {
    // Each route acts for the caller; a request that names none is refused.
    auto as = [this](auto answer) {
        return [this, answer](const Request& r) {
            auto me = callerOf(who_, r);
            return me ? answer(*me, r) : refuse(401, "unauthorized", "Sign in again.");
        };
    };
    // Wrapped inside as, so an unknown caller gets 401 before the body is looked at. The object
    // test matters to act, whose b.value call throws on other kinds of JSON.
    auto body = [](auto answer) {
        return [answer](std::int64_t me, const Request& r) {
            json b = r.json();
            if (!b.is_object()) return refuse(400, "bad_request", "world: the body is not a JSON object");
            return answer(me, r, b);
        };
    };
    s.route("GET", "/api/empire", as([this](std::int64_t me, const Request&) { return get(me); }));
    // What follows the prefix is the order: "/api/empire/pact/create" reaches act as "pact/create"
    // and pactAct as "create".
    s.route("POST", "/api/empire/*", as(body([this](std::int64_t me, const Request& r, const json& b) {
                return act(me, r.path.substr(std::string("/api/empire/").size()), b);
            })));
    s.route("GET", "/api/forum", as([this](std::int64_t me, const Request& r) { return forumPage(me, r); }));
    s.route("GET", "/api/forum/topic/*", as([this](std::int64_t me, const Request& r) { return topicPage(me, r); }));
    s.route("POST", "/api/forum/*", as(body([this](std::int64_t me, const Request& r, const json& b) {
                return forumAct(me, r.path.substr(std::string("/api/forum/").size()), b);
            })));
}

}  // namespace fake
