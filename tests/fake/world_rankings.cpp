/*
 * Serves the player and empire rankings, the empire directory and single empire profiles, and can
 * fill the world with made-up empires. Scores and empires are read from the realm on each request,
 * so nothing here needs refreshing after a change. crowd writes new players to both the realm and
 * the chat, and its two counters carry on from one call to the next. dress puts the same score,
 * power and tier on a profile that the ranking shows.
 */
#include "fake/world_rankings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "fake/ids.hpp"
#include "fake/util.hpp"
#include "platform/encode.hpp"
#include "platform/utf8.hpp"

namespace fake {

using nlohmann::json;

namespace {

// The list's length a request asks for, within what the world serves.
std::size_t rankingLimit(const Request& r) {
    // Text that is no number reads as 0 and, like a negative, means 100. A limit of 250 is cut to
    // 100.
    const int n = std::atoi(r.param("limit").c_str());
    return std::size_t(std::clamp(n <= 0 ? 100 : n, 1, 100));
}

std::int64_t rankingScore(const json& e) { return e.value("score", std::int64_t(0)); }

// The empires from the highest score down; ties keep the world's order.
json rankingByScore(json list) {
    // Works on its own copy, so the realm's list keeps its order. The comparison must stay strict:
    // with >= the sort would have no valid order for equal scores.
    std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) { return rankingScore(a) > rankingScore(b); });
    return list;
}

}  // namespace

// Derived from the score alone: 3000 gives 3750.4.
double WorldRankings::powerOf(std::int64_t player) const { return double(realm_.scoreOf(player)) * 1.25 + 0.4; }
// Depends on the id only, so it stays the same as the score changes: player 7 gets 1 + 3 = 4. The
// range is 1 to 4 for ids from 0 up.
int WorldRankings::tierOf(std::int64_t player) { return 1 + int(player % 4); }

Reply WorldRankings::players(std::int64_t viewer, const Request& r) const {
    struct ranked {
        std::int64_t id, score;
        std::string handle;
    };
    std::vector<ranked> all;
    for (const auto& [id, handle] : realm_.players()) all.push_back({id, realm_.scoreOf(id), handle});
    std::stable_sort(all.begin(), all.end(), [](const ranked& a, const ranked& b) { return a.score > b.score; });
    json rows = json::array();
    // The rank comes from the place in the full sorted list, not from the row count. With a limit
    // of 100, a viewer in place 150 is row 101 but still has rank 150. Equal scores get different
    // ranks.
    auto row = [&](std::size_t i) {
        const ranked& p = all[i];
        rows.push_back({{"rank", i + 1},
                        {"handle", p.handle},
                        {"score", p.score},
                        {"power", powerOf(p.id)},
                        {"tier", tierOf(p.id)},
                        {"player", p.id}});
    };
    const std::size_t limit = rankingLimit(r);
    for (std::size_t i = 0; i < all.size() && i < limit; ++i) row(i);
    // Players further down still find their own place.
    for (std::size_t i = limit; i < all.size(); ++i)
        if (all[i].id == viewer) row(i);
    return Reply::json(200, {{"ranking", rows}});
}

Reply WorldRankings::empires(const Request& r) const {
    const json all = rankingByScore(realm_.listing());
    json rows = json::array();
    for (std::size_t i = 0; i < all.size() && i < rankingLimit(r); ++i) {
        const json& e = all[i];
        // At least 1, so that an empire listed with no members does not divide by zero. The
        // average drops its fraction: 100 points among 3 members give 33.
        const std::int64_t members = std::max<std::int64_t>(1, e.value("members", std::int64_t(1)));
        rows.push_back({{"rank", i + 1},
                        {"tag", e["tag"]},
                        {"name", e["name"]},
                        {"leader", e["leader"]},
                        {"members", e["members"]},
                        {"score", e["score"]},
                        {"average", rankingScore(e) / members}});
    }
    return Reply::json(200, {{"ranking", rows}});
}

// Private empires are dropped before the pages are counted, so they leave no gaps in a page.
Reply WorldRankings::directory(const Request& r) const {
    json open = json::array();
    for (const auto& e : rankingByScore(realm_.listing()))
        if (!e.value("private", false))
            open.push_back({{"tag", e["tag"]}, {"name", e["name"]}, {"leader", e["leader"]}, {"members", e["members"]},
                            {"score", e["score"]}});
    // Zero, negatives and text that is no number become 1 entry a page.
    const int per = std::clamp(std::atoi(r.param("per_page").c_str()), 1, 100);
    // Rounds up: 45 empires at 20 a page give (45 + 19) / 20 = 3. An empty list still has one
    // page, which also keeps the clamp below valid.
    const int pages = std::max(1, int((open.size() + std::size_t(per) - 1) / std::size_t(per)));
    // A page past the end gives the last one, and the answer names the page really served.
    const int page = std::clamp(std::atoi(r.param("page").c_str()), 1, pages);
    json rows = json::array();
    for (std::size_t i = std::size_t((page - 1) * per); i < open.size() && i < std::size_t(page * per); ++i)
        rows.push_back(open[i]);
    return Reply::json(200, {{"empires", rows}, {"page", page}, {"pages", pages}});
}

// The path must begin with the prefix, as the route for it ensures. The tag is decoded after the
// prefix is cut, so "N/S" can be asked for as N%2FS. Case does not matter, and private empires are
// found here too.
Reply WorldRankings::profile(const Request& r) const {
    const std::string_view prefix = "/api/empires/";
    const std::string tag = platform::percentDecode(std::string_view(r.path).substr(prefix.size()),
                                                    platform::UrlPart::PathSegment);
    for (const auto& e : realm_.listing())
        if (platform::utf8::equalFold(e.value("tag", ""), tag)) return Reply::json(200, e);
    return refuse(404, "not_found", "world: there is no empire with that tag");
}

void WorldRankings::callers(Caller who) { who_ = std::move(who); }

// The handlers hold this object's address, so it must outlive their use by the server. who_ is
// read at each request, so callers may be set after the routes. Only the player ranking needs a
// signed-in caller, to find the viewer's own row.
void WorldRankings::routes(Server& s) {
    s.route("GET", "/api/ranking", [this](const Request& r) {
        auto viewer = callerOf(who_, r);
        return viewer ? players(*viewer, r) : refuse(401, "unauthorized", "Sign in again.");
    });
    s.route("GET", "/api/ranking/empires", [this](const Request& r) { return empires(r); });
    s.route("GET", "/api/empires", [this](const Request& r) { return directory(r); });
    s.route("GET", "/api/empires/*", [this](const Request& r) { return profile(r); });
}

// Founds n more empires with their players. Names, tags and sizes follow from the running number,
// so the same calls on a fresh world give the same crowd.
void WorldRankings::crowd(int n) {
    static const char* lands[] = {"Amber", "Black", "Cold", "Dawn", "Elder", "Frost", "Gold", "High", "Iron", "Jade",
                                  "Kings", "Long", "Moon", "Oak", "Pine", "Red", "Salt", "Thorn", "Wolf", "Ash",
                                  "Storm", "Sun", "Willow"};
    static const char* ends[] = {"hold", "mark", "fall", "gate", "wood", "ford"};
    static const char* firsts[] = {"Ael", "Bor", "Cyn", "Dun", "Eri", "Fal", "Gor", "Hil", "Isk", "Jor", "Kel", "Lun"};
    static const char* lasts[] = {"wen", "rik", "mar", "dis", "tan", "ova", "lek"};
    // The crowd's ids stand far above those the world list hands out, and are
    // taken as every other one is: through takeID; 0 once none is left.
    auto newPlayer = [&]() -> std::int64_t {
        auto taken = takeID(nextPlayer_, ErrWorldFull);
        if (!taken) return 0;
        const std::int64_t id = *taken;
        // Counts from id 100000; a lower id would wrap round to a huge number.
        const std::size_t k = std::size_t(id - 100000);
        // There are 12 * 7 = 84 handles before a number is needed: k 13 is "Borrik", and k 84
        // starts over as "Aelwen1".
        std::string handle = std::string(firsts[k % 12]) + lasts[(k / 12) % 7];
        if (k >= 84) handle += std::to_string(k / 84);
        realm_.addPlayer(id, handle, 3000 + 10 * std::int64_t(k));
        chat_.addPlayer(id, handle);
        return id;
    };
    for (int i = 0; i < n; ++i, ++founded_) {
        const std::size_t k = std::size_t(founded_);
        // 23 * 6 = 138 pairs: k 25 is "Coldmark" with the tag COMA. From k 138 the names repeat
        // and a number on the tag tells them apart, as in AMHO1.
        std::string name = std::string(lands[k % 23]) + ends[(k / 23) % 6], tag;
        // Two empires get a slash or an ampersand in name and tag, characters that need escaping
        // in a URL.
        if (k == 3) name = "Rivers North/South", tag = "N/S";
        else if (k == 5) name = "Tinkers & Diggers", tag = "R&D";
        else tag = std::string(lands[k % 23]).substr(0, 2) + std::string(ends[(k / 23) % 6]).substr(0, 2) +
                   (k < 138 ? "" : std::to_string(k / 138));
        // The cast matters because toupper is undefined for negative char values.
        for (auto& c : tag) c = char(std::toupper(static_cast<unsigned char>(c)));
        // The leader is made first because founding needs their id. When ids run out the crowd
        // ends here, before an empire without a leader is founded.
        const std::int64_t leader = newPlayer();
        if (leader == 0) return;
        realm_.found(tag, name, name + " keeps to itself and to its {" + std::to_string(5 + int(k % 20)) + "," +
                                    std::to_string(5 + int(k % 13)) + "} hills.",
                     k % 7 == 6, leader);
        // Up to two members join besides the leader: k 5 gives 5 % 3 = 2, three players in all. A
        // member who gets no id is left out.
        for (std::size_t m = 0; m < k % 3; ++m)
            if (const std::int64_t member = newPlayer(); member != 0) realm_.join(member, tag, "", false);
    }
}

// Adds to prof in place what viewer should see of that player. Anything but an object is left
// alone, and a missing id is looked up as 0.
void WorldRankings::dress(json& prof, std::int64_t viewer) const {
    if (!prof.is_object()) return;
    const std::int64_t who = prof.value("id", std::int64_t(0));
    prof["empire"] = realm_.tagOf(who);
    // A profile already marked "self" keeps that word; otherwise the realm's relation replaces
    // what was there.
    if (prof.value("relation", "") != "self") prof["relation"] = realm_.relationOf(viewer, who);
    prof["mark"] = realm_.markOn(viewer, who);
    prof["score"] = realm_.scoreOf(who);
    prof["power"] = powerOf(who);
    prof["tier"] = tierOf(who);
}

}  // namespace fake
