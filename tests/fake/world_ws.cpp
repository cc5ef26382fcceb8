#include <array>
#include "fake/images.hpp"
#include "fake/world_population.hpp"
#include "fake/world_admin.hpp"
#include "fake/world_markers.hpp"
#include "fake/world_ws.hpp"
#include "fake/world_army.hpp"

#include "fake/util.hpp"
#include "fake/world_minimap.hpp"
#include "fake/world_works.hpp"
#include "fake/world_settlers.hpp"

#include <chrono>
#include <cstdlib>
#include <vector>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace fake {

using nlohmann::json;

namespace {

json entity(std::int64_t id, const char* cls, int type, int x, int y, std::int64_t owner) {
    return {{"id", id}, {"class", cls}, {"type", type}, {"x", x}, {"y", y}, {"owner", owner}, {"zone", zoneAt(x, y)}};
}

// The fake world's map: a castle with a gold mine, a king and some nature.
json entities() {
    json castle = entity(1, "building", 100, 10, 10, 7);
    castle["level"] = 1;
    castle["hp"] = castle["max_hp"] = 1000;
    castle["name"] = "Stonehold";
    castle["techs"] = {500};
    json mine = entity(2, "building", 103, 12, 10, 7);
    mine["workers"] = 2;
    mine["bonus"] = 1;
    mine["water"] = true;
    json king = entity(3, "unit", 110, 11, 10, 7);
    king["energy"] = 5;
    king["max_energy"] = 10;
    king["energy_rate"] = 0.5;
    return {castle, mine, king, entity(4, "nature", 187, 12, 11, 0), entity(5, "nature", 194, 13, 13, 0),
            entity(6, "nature", 1, 9, 9, 0)};
}

json visionFrame(int x0, int y0, int x1, int y1) {
    return {{"type", "vision"}, {"rect", {x0, y0, x1, y1}}, {"visible", {{x0, y0, x1, y1}}}};
}

// The answer to a view: the player sees only the part of it inside the area it sees.
json visionOf(int x0, int y0, int x1, int y1, const std::array<int, 4>& seen) {
    json f = visionFrame(x0, y0, x1, y1);
    const int a = std::max(x0, seen[0]), b = std::max(y0, seen[1]), c = std::min(x1, seen[2]),
              d = std::min(y1, seen[3]);
    f["visible"] = a <= c && b <= d ? json::array({{a, b, c, d}}) : json::array();
    return f;
}

// The village: the player's castle with houses, a farm and a gold mine; a
// forest, ore and a lake; a neighbour's stronghold with a damaged war band.
json village() {
    json out = json::array();
    std::int64_t id = 100;
    auto add = [&](const char* cls, int type, int x, int y, std::int64_t owner) -> json& {
        out.push_back(entity(id++, cls, type, x, y, owner));
        return out.back();
    };
    json& castle = add("building", 2, 10, 10, 7);
    castle["level"] = 1;
    castle["hp"] = castle["max_hp"] = 1000;
    castle["name"] = "Stonehold";
    add("building", 3, 8, 11, 7);
    add("building", 3, 8, 9, 7);
    json& farm = add("building", 12, 12, 8, 7);
    farm["level"] = 1;
    farm["workers"] = 1;
    farm["bonus"] = 1;  // the berries at 13,7
    farm["water"] = true;
    json& mine = add("building", 14, 13, 11, 7);
    mine["ready_at"] = nowMs() + 3600000;  // still being built
    json& king = add("unit", 32, 11, 9, 7);
    king["energy"] = king["max_energy"] = 100;
    king["energy_rate"] = 0.2, king["energy_at"] = nowMs();
    json& guard = add("unit", 19, 9, 12, 7);
    guard["hp"] = 40, guard["max_hp"] = 100;
    guard["upkeep"] = 12;
    // Tired: a walk leaves it under a third of its energy.
    guard["energy"] = 36, guard["max_energy"] = 100;
    guard["energy_rate"] = 0.2, guard["energy_at"] = nowMs();
    for (auto [x, y] : {std::pair{3, 14}, {4, 15}, {3, 16}, {5, 17}, {2, 13}, {4, 13}, {6, 16}, {2, 17}})
        add("nature", 1, x, y, 0);
    add("nature", 187, 14, 12, 0);
    add("nature", 187, 15, 12, 0);
    add("nature", 186, 6, 5, 0);
    add("nature", 188, 13, 7, 0);
    for (int x = 15; x <= 18; ++x)
        for (int y = 4; y <= 6; ++y) add("nature", 194, x, y, 0);
    json& rival = add("building", 39, 20, 15, 8);
    rival["hp"] = rival["max_hp"] = 900;
    for (auto [x, y] : {std::pair{18, 13}, {19, 13}, {18, 12}}) {
        json& u = add("unit", 56, x, y, 8);
        u["hp"] = 30, u["max_hp"] = 60;
    }
    add("unit", 60, 17, 14, 8);
    // Last, so the ids above stay as they were: an armory and a barracks in the territory.
    add("building", 9, 7, 8, 7)["level"] = 1;
    add("building", 5, 7, 12, 7)["level"] = 1;
    json& bunker = add("building", 55, 21, 12, 8);
    bunker["hp"] = bunker["max_hp"] = 400;
    return out;
}

// What each race starts with, numbered as the embedded object list numbers them.
struct RaceKit {
    int castle, house, windmill, goldMine, soldier, king;
};
constexpr RaceKit raceKits[] = {
    {2, 3, 12, 14, 19, 32}, {39, 40, 49, 51, 56, 69}, {76, 77, 86, 88, 93, 108},
    {113, 114, 123, 125, 130, 143}, {150, 151, 160, 162, 167, 179},
};
const RaceKit& kitOf(int race) { return raceKits[race >= 1 && race <= 5 ? race - 1 : 0]; }

// Another player than the seeded one: its record and what its orders keep.
struct Holding {
    json record;
    Works works;
    Settling settling;
    std::int64_t since = 0;  // when its start was founded (Unix ms)
};

struct Play final : PlayState {
    PlayOptions opt;
    // The world as it stands: made from the starting map on first use, then
    // changed by the orders that succeed.
    json ents, me;
    bool seeded = false;
    std::int64_t nextEntity = 1000;
    Server* srv = nullptr;
    mutable std::mutex mu;
    int refusal = 0;
    bool quiet = false;
    std::size_t sockets = 0;
    std::unique_ptr<WorldChat> talk = std::make_unique<WorldChat>(playerJSON());
    WorldChat& chat() override { return *talk; }
    void rename(const std::string& handle) override {
        {
            std::lock_guard l(mu);
            seed();
            me["handle"] = handle;
        }
        // By that name it is found, written to and ranked.
        talk->rename(seededPlayer, handle);
        realm->rename(seededPlayer, handle);
    }
    void amendPlayer(const json& fields) override {
        std::lock_guard l(mu);
        seed();
        me.update(fields);
    }
    std::string handleOf(std::int64_t id) override {
        {
            std::lock_guard l(mu);
            seed();
            if (me.value("id", std::int64_t(0)) == id) return me.value("handle", std::string());
            if (auto h = holdings.find(id); h != holdings.end()) return h->second.record.value("handle", "");
        }
        return realm->nameOf(id);
    }
    void nameBuilding(std::int64_t id, const std::string& name) override {
        json changed;
        {
            std::lock_guard l(mu);
            seed();
            for (auto& e : ents)
                if (e.value("id", std::int64_t(0)) == id) {
                    e["name"] = name;
                    changed = e;
                }
        }
        if (changed.is_object()) srv->push(json{{"type", "change"}, {"kind", "update"}, {"entity", changed}}.dump());
    }
    std::unique_ptr<WorldEmpires> realm = std::make_unique<WorldEmpires>();
    WorldEmpires& empires() override { return *realm; }
    std::unique_ptr<WorldRankings> ranks = std::make_unique<WorldRankings>(*realm, *talk);
    WorldRankings& rankings() override { return *ranks; }
    std::unique_ptr<WorldReports> reps = std::make_unique<WorldReports>(*talk);
    WorldReports& reports() override { return *reps; }
    std::unique_ptr<WorldMail> post = std::make_unique<WorldMail>(seededPlayer, [this] {
        std::vector<WorldMail::Player> out;
        for (auto& [id, handle] : realm->players()) out.push_back({id, handle});
        return out;
    });
    WorldMail& mail() override { return *post; }
    // The bearer token behind a socket ("" when none is known).
    std::string tokenOf(const WsConn& c) {
        std::lock_guard l(mu);
        auto tok = ticketTokens.find(c.upgrade().param("ticket"));
        return tok == ticketTokens.end() ? std::string() : tok->second;
    }

    void refuse(int status) override {
        std::lock_guard l(mu);
        refusal = status;
    }
    void drop() override { srv->closeClients(); }
    void silence(bool on) override {
        std::lock_guard l(mu);
        quiet = on;
    }
    std::size_t opened() const override {
        std::lock_guard l(mu);
        return sockets;
    }
    std::optional<Reply> refused() {
        std::lock_guard l(mu);
        if (refusal == 0) return std::nullopt;
        if (refusal == 401) return Reply::json(401, {{"error", "unauthorized"}, {"message", "Sign in again."}});
        if (refusal == 403)
            return Reply::json(403, {{"error", "forbidden"}, {"message", "You are banned from this world."}});
        return Reply::json(refusal, {{"error", "unavailable"}});
    }
    json world() const { return opt.village ? village() : entities(); }
    // Built once: every frame reads them, and building them anew was most of the
    // world's work for a frame (too slow for a burst of orders under a sanitizer).
    const json& catalog() const {
        static const json plain = catalogJSON(), lived = villageCatalogJSON();
        return opt.village ? lived : plain;
    }
    const json& rules() const {
        static const json plain = rulesJSON(), lived = villageRulesJSON();
        return opt.village ? lived : plain;
    }
    // Upgrades, workers, training, research and income (world_works.cpp).
    Works works;
    // Every player's works come to now; the socket hears the map's changes and
    // only its own player's record (the others ask for theirs).
    std::vector<json> advance(const WsConn& c) {
        std::lock_guard l(mu);
        const Side own = side(c);
        const json &cat = catalog(), &book = rules();
        std::vector<json> out;
        auto bring = [&](Works& w, json& rec) {
            for (auto& f : advanceWorks(w, {ents, rec, nextEntity, cat, book}, nowMs()))
                if (f.value("type", "") != "me" || &rec == &own.me) out.push_back(std::move(f));
        };
        bring(works, me);
        for (auto& [id, h] : holdings) bring(h.works, h.record);
        return out;
    }
    std::optional<std::vector<json>> worksOrders(const WsConn& c, const json& m) {
        std::lock_guard l(mu);
        const Side who = side(c);
        const json &cat = catalog(), &book = rules();
        return worksOrder(who.works, {ents, who.me, nextEntity, cat, book}, m, nowMs());
    }
    // Demolitions, settlers and terrain (world_settlers.cpp).
    Settling settling;
    std::optional<std::vector<json>> settlingOrders(const WsConn& c, const json& m) {
        std::lock_guard l(mu);
        const Side who = side(c);
        const json &cat = catalog(), &book = rules();
        return settlingOrder(who.settling, who.works, {ents, who.me, nextEntity, cat, book}, m, nowMs());
    }
    // The players who joined, by id; the seeded player is not among them.
    std::map<std::int64_t, Holding> holdings;
    std::function<std::optional<Seat>(const std::string&)> seatOf;
    std::map<std::string, Seat> ticketSeats;  // ticket -> the player its socket plays
    std::map<std::int64_t, Seat> accounts;  // the players accounts play: known by name, ranked
    std::set<std::int64_t> greeted;   // ... and those the neighbours have greeted
    std::function<void(const Seat&)> visited;
    void seats(std::function<std::optional<Seat>(const std::string&)> fn) override {
        std::lock_guard l(mu);
        seatOf = std::move(fn);
    }
    void visits(std::function<void(const Seat&)> fn) override {
        std::lock_guard l(mu);
        visited = std::move(fn);
    }
    json recordOf(const Seat& seat) override {
        newcomer(seat);
        std::lock_guard l(mu);
        return side(&seat).me;
    }
    // The player behind a bearer token: its seat's, or the seeded one while every socket plays it;
    // none without a token.
    std::optional<std::int64_t> callerOf(const std::string& token) {
        if (token.empty()) return std::nullopt;
        auto seating = [this] {
            std::lock_guard l(mu);
            return seatOf;
        }();
        if (!seating) return seededPlayer;
        auto seat = seating(token);
        if (!seat) return std::nullopt;
        newcomer(*seat);
        return seat->id;
    }
    // Known from now on: found by name, written to, ranked. The world's other
    // parts are told without its lock held (they call back under theirs).
    void addPlayer(const Seat& seat) override {
        {
            std::lock_guard l(mu);
            if (!accounts.emplace(seat.id, seat).second) return;
        }
        realm->addPlayer(seat.id, seat.handle, 0);
        talk->addPlayer(seat.id, seat.handle);
    }
    void addPlayers(const std::vector<Seat>& seats) override {
        std::vector<std::pair<std::int64_t, std::string>> added;
        {
            std::lock_guard l(mu);
            for (const auto& seat : seats)
                if (accounts.emplace(seat.id, seat).second) added.emplace_back(seat.id, seat.handle);
        }
        realm->addPlayers(added, 0);
        talk->addPlayers(added);
    }
    void newcomer(const Seat& seat) override {
        addPlayer(seat);
        {
            std::lock_guard l(mu);
            if (seat.id == seededPlayer || !greeted.insert(seat.id).second) return;
        }
        // What the neighbours offered the seeded player they offer every newcomer.
        realm->inviteNewcomer(seat.id);
        talk->greet(seat.id);
        post->greet(seat.id);
        const std::int64_t score = realm->scoreOf(seat.id);
        std::lock_guard l(mu);
        side(&seat).me["score"] = score;
    }
    std::size_t castlesOf(std::int64_t player) override {
        std::lock_guard l(mu);
        seed();
        const std::set<int> castles = castleTypesOf(catalog());
        return std::size_t(std::ranges::count_if(ents, [&](const json& e) {
            return e.value("owner", std::int64_t(0)) == player && e.value("class", "") == "building" &&
                   castles.contains(e.value("type", 0));
        }));
    }
    // A profile's race, age in the world and level, for the players accounts play.
    void describe(json& prof) {
        const std::int64_t who = prof.value("id", std::int64_t(0));
        std::lock_guard l(mu);
        if (auto h = holdings.find(who); h != holdings.end()) {
            prof["race"] = h->second.record.value("race", 1);
            prof["joined"] = h->second.since / 1000;
            prof["level"] = 1;
        } else if (auto s = accounts.find(who); s != accounts.end()) {
            prof["race"] = s->second.race;
        }
    }
    // The handle of the player whose socket opened last; the seeded one's before any.
    std::string newestVisitor() override {
        std::lock_guard l(mu);
        seed();
        return lastVisitor.empty() ? me.value("handle", "") : lastVisitor;
    }
    std::string lastVisitor;
    bool playedByAccount(std::int64_t player) {
        std::lock_guard l(mu);
        return accounts.contains(player);
    }
    // The zones a player has castles in, by its record.
    std::vector<int> zonesOf(std::int64_t player) {
        std::lock_guard l(mu);
        seed();
        const json* rec = &me;
        if (player != me.value("id", std::int64_t(0))) {
            auto h = holdings.find(player);
            if (h == holdings.end()) return {};
            rec = &h->second.record;
        }
        std::vector<int> out;
        for (const auto& k : rec->value("castles", json::array()))
            if (int z = k.value("zone", 0); z > 0 && !std::ranges::count(out, z)) out.push_back(z);
        return out;
    }
    // The player a socket plays.
    std::int64_t playerOf(const WsConn& c) {
        std::lock_guard l(mu);
        auto s = ticketSeats.find(c.upgrade().param("ticket"));
        return s == ticketSeats.end() ? seededPlayer : s->second.id;
    }
    // A frame to the sockets whose players may read it (asked without the world's lock).
    void deliver(const std::string& frame, const std::function<bool(std::int64_t)>& hears) {
        for (const auto& c : srv->clients())
            if (hears(playerOf(*c))) c->send(frame);
    }
    struct Side {
        json& me;
        Works& works;
        Settling& settling;
    };
    // The player a seat plays, founded on first sight. Call with mu held.
    Side side(const Seat* seat) {
        seed();
        if (!seat || seat->id == me.value("id", std::int64_t(0))) return {me, works, settling};
        auto h = holdings.find(seat->id);
        if (h == holdings.end()) h = holdings.emplace(seat->id, found(*seat)).first;
        return {h->second.record, h->second.works, h->second.settling};
    }
    Side side(const WsConn& c) {
        auto s = ticketSeats.find(c.upgrade().param("ticket"));
        return side(s == ticketSeats.end() ? nullptr : &s->second);
    }
    // A new player's start in a free place of its zone: its race's castle, a
    // house, a windmill at work, a gold mine going up, its king and a tired
    // soldier. In the village's zone it settles east of the neighbour's
    // stronghold, near enough for a first fight. Call with mu held.
    Holding found(const Seat& seat) {
        const std::int64_t zone = seat.zone >= 1 && seat.zone <= 6 ? seat.zone : 1;
        int before = 0;
        for (const auto& [id, h] : holdings)
            if (h.record["castles"][0].value("zone", std::int64_t(0)) == zone) ++before;
        const int gx = int(zone - 1) % 3, gy = int(zone - 1) / 3;
        // In the village's zone the first three stand one above another, each
        // soldier within a fight's reach of the neighbour's grunts.
        static constexpr int villageRows[] = {12, 4, 20};
        const int cx = gx * minimapSpan + (zone == 1 ? 30 : 20) + 12 * (before / 3),
                  cy = zone == 1 ? villageRows[before % 3] + 24 * (before / 3)
                                 : gy * minimapSpan + 20 + 12 * (before % 3);
        const RaceKit& kit = kitOf(seat.race);
        auto add = [&](const char* cls, int type, int x, int y) -> json& {
            ents.push_back(entity(nextEntity++, cls, type, x, y, seat.id));
            ents.back()["zone"] = zone;
            return ents.back();
        };
        json& castle = add("building", kit.castle, cx, cy);
        castle["level"] = 1;
        castle["hp"] = castle["max_hp"] = 1000;
        const std::int64_t castleID = castle["id"];
        add("building", kit.house, cx - 2, cy + 1)["level"] = 1;
        json& mill = add("building", kit.windmill, cx + 2, cy - 2);
        mill["level"] = 1;
        mill["workers"] = 1;
        add("building", kit.goldMine, cx + 3, cy + 1)["ready_at"] = nowMs() + 3600000;
        // The soldier first: it is the player's first unit.
        json& guard = add("unit", kit.soldier, cx - 4, cy + 1);
        guard["hp"] = guard["max_hp"] = 100;
        guard["upkeep"] = 12;
        guard["energy"] = 36, guard["max_energy"] = 100;
        guard["energy_rate"] = 0.2, guard["energy_at"] = nowMs();
        json& king = add("unit", kit.king, cx + 1, cy - 1);
        king["energy"] = king["max_energy"] = 100;
        king["energy_rate"] = 0.2, king["energy_at"] = nowMs();
        Holding h;
        h.since = nowMs();
        h.record = playerJSON();
        h.record["id"] = seat.id;
        h.record["handle"] = seat.handle;
        h.record["race"] = seat.race;
        h.record["castles"] = json::array({{{"x", cx}, {"y", cy}, {"zone", zone}}});
        h.record["castle_techs"] =
            json::array({{{"x", cx}, {"y", cy}, {"techs", json::array()}, {"researching", json::array()}}});
        h.record["idle_workers"] = {2, 0, 0, 0};
        h.record["working_workers"] = {1, 0, 0, 0};
        h.record["unread_messages"] = post->unread(seat.id);
        log.note(castleID, nowMs(), "Founded.");
        return h;
    }
    // Call with mu held.
    void seed() {
        if (seeded) return;
        ents = world();
        me = playerJSON();
        me["unread_messages"] = post->unread(me["id"].get<std::int64_t>());
        // The score the rankings and the empire's roster give the player.
        me["score"] = WorldEmpires::seededScore(me["id"].get<std::int64_t>());
        if (opt.village) addMarchers(ents);
        // The village's castle has researched nothing yet; its record says the same.
        if (opt.village) me["castle_techs"][0]["techs"] = json::array();
        // The castle's log has a little in it from the start.
        const std::int64_t castle = opt.village ? 100 : 1;
        log.note(castle, nowMs() - 3'600'000, "Founded.");
        log.note(castle, nowMs() - 600'000, "Stocks collected.");
        seeded = true;
    }
    json worldNow() {
        std::lock_guard l(mu);
        seed();
        return ents;
    }
    json meNow() {
        std::lock_guard l(mu);
        seed();
        return me;
    }
    // The record of the player a socket plays.
    json meNow(const WsConn& c) {
        std::lock_guard l(mu);
        return side(c).me;
    }
    // The area a socket's player sees: the village's, or the land around its castles.
    std::array<int, 4> seenBy(const WsConn& c) {
        std::lock_guard l(mu);
        const json& who = side(c).me;
        if (&who == &me) return seenArea();
        std::array<int, 4> box{0, 0, -1, -1};
        bool any = false;
        for (const auto& k : who["castles"]) {
            const int x = k.value("x", 0), y = k.value("y", 0);
            box = any ? std::array{std::min(box[0], x - 12), std::min(box[1], y - 12), std::max(box[2], x + 12),
                                   std::max(box[3], y + 12)}
                      : std::array{x - 12, y - 12, x + 12, y + 12};
            any = true;
        }
        return box;
    }

    // "build": checks the rule book, the territory, the cell and the stocks as
    // the real world does; the frames to send on success.
    std::vector<json> build(const WsConn& c, const json& m) {
        std::lock_guard l(mu);
        json& who = side(c).me;
        const json& id = m["id"];
        const int type = m.value("type", 0), x = m.value("x", 0), y = m.value("y", 0);
        const json &cat = catalog(), &rules = this->rules();
        const json* obj = nullptr;
        for (const auto& o : cat["objects"])
            if (o["id"] == type) obj = &o;
        if (!obj || (*obj)["kind"] != "building" || !(*obj)["buildable"].get<bool>() ||
            (*obj)["race"] != who["race"])
            return {refusedFrame(id, "forbidden", "You cannot build that.")};
        const int radius = rules["castle"]["radius"];
        bool inside = false;
        for (const auto& k : who["castles"])
            if (std::abs(k["x"].get<int>() - x) <= radius && std::abs(k["y"].get<int>() - y) <= radius) inside = true;
        if (!inside) return {refusedFrame(id, "outside_territory", "You can only build inside your territory.")};
        for (const auto& e : ents)
            if (e["x"] == x && e["y"] == y && e["class"] != "reservation")
                return {refusedFrame(id, "occupied", "Something is in the way there.")};
        const std::string role = (*obj)["role"];
        const json& freeFirst = rules["buildings"]["free_first_build"];
        const bool free = freeFirst.contains(role) &&
                          who["free_builds"].get<std::string>().find(freeFirst[role].get<std::string>()) ==
                              std::string::npos;
        json cost = free || !obj->contains("cost") ? json::object() : (*obj)["cost"];
        for (const auto& [res, amount] : cost.items())
            if (who[res].get<std::int64_t>() < amount.get<std::int64_t>())
                return {refusedFrame(id, "not_enough_resources", "You do not have enough " + res + ".")};
        for (const auto& [res, amount] : cost.items())
            who[res] = who[res].get<std::int64_t>() - amount.get<std::int64_t>();
        if (free) who["free_builds"] = who["free_builds"].get<std::string>() + freeFirst[role].get<std::string>() + ",";
        json e = entity(nextEntity++, "building", type, x, y, who["id"]);
        e["level"] = 1;
        e["hp"] = e["max_hp"] = 200;
        if (!free) e["ready_at"] = nowMs() + rules["economy"]["build_seconds"].get<std::int64_t>() * 1000;
        if (auto [nodes, water] = siteBonus(ents, rules, role, x, y); nodes > 0 || water) {
            e["bonus"] = nodes;
            e["water"] = water;
        }
        ents.push_back(e);
        // A house built at once (the free first one) raises the limit at once.
        if (auto limit = populationLimit({ents, who, nextEntity, cat, rules}, nowMs())) who["max_pop"] = *limit;
        log.note(e["id"].get<std::int64_t>(), nowMs(), "Construction started.");
        return {json{{"type", "result"}, {"id", id}, {"ok", true}, {"data", {{"entity", e["id"]}}}},
                json{{"type", "change"}, {"kind", "add"}, {"entity", e}}, json{{"type", "me"}, {"player", who}}};
    }
    // Activity logs and the super admin's orders (world_admin.cpp).
    ActivityLog log;
    std::function<bool(const std::string&)> isSuper;
    std::map<std::string, std::string> ticketTokens;  // ticket -> the bearer token that took it
    void superAdmins(std::function<bool(const std::string&)> fn) override {
        std::lock_guard l(mu);
        isSuper = std::move(fn);
    }
    std::function<bool(const std::string&)> isStaff;
    void moderators(std::function<bool(const std::string&)> fn) override {
        std::lock_guard l(mu);
        isStaff = std::move(fn);
    }
    std::unique_ptr<WorldWelcome> greet = std::make_unique<WorldWelcome>();
    WorldWelcome& welcome() override { return *greet; }
    std::function<bool(const std::string&)> isAdmin;
    void worldAdmins(std::function<bool(const std::string&)> fn) override {
        std::lock_guard l(mu);
        isAdmin = std::move(fn);
    }
    bool adminToken(const std::string& token) {
        std::lock_guard l(mu);
        return isAdmin && isAdmin(token);
    }
    bool adminSocket(const WsConn& c) {
        std::lock_guard l(mu);
        auto tok = ticketTokens.find(c.upgrade().param("ticket"));
        return isAdmin && tok != ticketTokens.end() && isAdmin(tok->second);
    }
    bool staffSocket(const WsConn& c) {
        std::lock_guard l(mu);
        if (!isStaff) return true;
        auto tok = ticketTokens.find(c.upgrade().param("ticket"));
        return tok != ticketTokens.end() && isStaff(tok->second);
    }
    std::optional<std::vector<json>> adminOrders(const WsConn& c, const json& m) {
        std::lock_guard l(mu);
        const Side who = side(c);
        const json &cat = catalog(), &book = rules();
        auto tok = ticketTokens.find(c.upgrade().param("ticket"));
        const Sender from{.superAdmin = isSuper && tok != ticketTokens.end() && isSuper(tok->second)};
        return adminOrder(log, who.works, {ents, who.me, nextEntity, cat, book}, m, from, nowMs());
    }
    // Troops on their way: "marker", "goto" and an admin's arrival.
    std::optional<std::vector<json>> marching(const WsConn& c, const std::string& op, const json& m) {
        std::lock_guard l(mu);
        return markerOrder(op, m, ents, side(c).me);
    }
    // The army's orders, and the walks that have ended by now.
    std::optional<std::vector<json>> army(const WsConn& c, const json& m) {
        const std::int64_t player = meNow(c).value("id", std::int64_t(0));
        // Read before the world's lock: the empires tell the world of a new tag under theirs.
        const json marks = realm->marksOf(player);
        std::lock_guard l(mu);
        return armyOrder(m, ents, side(c).me, catalog(), nowMs(), marks);
    }
    std::vector<json> arrivals() {
        std::lock_guard l(mu);
        seed();
        return armyArrivals(ents, nowMs());
    }
    bool silent() {
        std::lock_guard l(mu);
        return quiet;
    }
    std::map<std::string, int> places;  // place token -> waits given
    std::set<std::string> tickets;
    std::string last;
    int next = 0;

    std::size_t openTickets() const override {
        std::lock_guard l(mu);
        return tickets.size();
    }
    std::string lastTicket() const override {
        std::lock_guard l(mu);
        return last;
    }

    Reply line(const Request& r) {
        if (auto no = refused()) return *no;
        if (!opt.token.empty() && r.header("Authorization") != "Bearer " + opt.token)
            return Reply::json(401, {{"error", "unauthorized"}, {"message", "Sign in again."}});
        const std::string token = bearerOf(r);
        // Asked without the world's lock: the seats read the login server's and the world list's stores.
        auto seating = [this] {
            std::lock_guard l(mu);
            return seatOf;
        }();
        std::optional<Seat> seat;
        if (seating && !(seat = seating(token)))
            return Reply::json(403, {{"error", "not_joined"}, {"message", "Join this world first."}});
        if (seat) newcomer(*seat);
        std::lock_guard l(mu);
        std::string place = r.header("X-QV-Ticket");
        if (!places.contains(place)) {
            place = "place-" + std::to_string(++next);
            places[place] = 0;
        }
        int& given = places[place];
        if (given < opt.waits) {
            ++given;
            int ahead = opt.waits - given + 1;
            return Reply::json(202, {{"ticket", place},
                                     {"position", ahead},
                                     {"eta_seconds", ahead * opt.retryAfter},
                                     {"retry_after", opt.retryAfter}});
        }
        places.erase(place);
        // Characters that must be escaped in the socket's address.
        last = "tk+" + std::to_string(++next) + "/a=";
        tickets.insert(last);
        ticketTokens[last] = token;
        if (seat) ticketSeats[last] = *seat;
        return Reply::json(200, {{"ticket", last}});
    }

    std::optional<Reply> admit(const Request& r) {
        std::lock_guard l(mu);
        if (tickets.erase(r.param("ticket")) == 1) return std::nullopt;
        return Reply::json(401, {{"error", "bad_ticket"}, {"message", "That ticket is not valid."}});
    }

    const std::array<int, 4>& seenArea() const {
        static const std::array<int, 4> village{-10, -10, 40, 40}, plain{0, 0, 29, 29};
        return opt.village ? village : plain;
    }

    void open(WsConn& c) {
        {
            std::lock_guard l(mu);
            ++sockets;
        }
        // A player new to the world founds its start first, so the snapshot shows it.
        const json who = meNow(c);
        auto [seat, tell] = [&] {
            std::lock_guard l(mu);
            auto s = ticketSeats.find(c.upgrade().param("ticket"));
            return std::pair{s == ticketSeats.end() ? std::optional<Seat>() : s->second, visited};
        }();
        if (seat) {
            {
                std::lock_guard l(mu);
                lastVisitor = seat->handle;
            }
            if (tell) tell(*seat);
        }
        c.send(json{{"type", "snapshot"}, {"server_time", nowMs()}, {"entities", worldNow()}}.dump());
        const auto v = seenBy(c);
        c.send(visionFrame(v[0], v[1], v[2], v[3]).dump());
        c.send(json{{"type", "me"}, {"player", who}}.dump());
    }

    void text(WsConn& c, const std::string& t) {
        json m = json::parse(t, nullptr, false);
        if (!m.is_object()) return;
        for (const auto& f : advance(c)) c.send(f.dump());
        std::string op = m.value("op", "");
        for (const auto& f : arrivals()) c.send(f.dump());
        if (op == "me") return c.send(json{{"type", "me"}, {"player", meNow(c)}}.dump());
        if (op == "full_vision") return;
        if (op == "view") {
            int x0 = m.value("x", 0), y0 = m.value("y", 0), x1 = m.value("x2", 0), y1 = m.value("y2", 0);
            json inside = json::array();
            for (const auto& e : worldNow())
                if (e["x"] >= x0 && e["x"] <= x1 && e["y"] >= y0 && e["y"] <= y1) inside.push_back(e);
            c.send(json{{"type", "region"}, {"rect", {x0, y0, x1, y1}}, {"entities", inside}}.dump());
            return c.send(visionOf(x0, y0, x1, y1, seenBy(c)).dump());
        }
        if (!m.contains("id") || silent()) return;
        const bool staff = staffSocket(c);
        const json who = meNow(c);
        const std::int64_t player = who.value("id", std::int64_t(0));
        if (talk->order(*srv, c, m, who, staff)) return;
        if (op == "castle_name") {
            std::vector<json> out;
            {
                std::lock_guard l(mu);
                out = castleNameOrder(ents, side(c).me["id"].get<std::int64_t>(), m, castleTypesOf(catalog()));
            }
            for (const auto& f : out) c.send(f.dump());
            return;
        }
        if (auto res = reps->order(m, worldNow(), player, staff)) {
            // A profile tells the player's standing among the empires, and what the world knows of them.
            if (op == "profile" && res->value("ok", false)) {
                ranks->dress((*res)["data"], player);
                describe((*res)["data"]);
            }
            return c.send(res->dump());
        }
        if (auto res = post->order(m, tokenOf(c))) return c.send(res->dump());
        if (auto res = greet->order(m, adminSocket(c), meNow(c).value("handle", ""))) return c.send(res->dump());
        if (op == "build") {
            for (const auto& f : build(c, m)) c.send(f.dump());
            return;
        }
        if (auto frames = adminOrders(c, m)) {
            for (const auto& f : *frames) c.send(f.dump());
            return;
        }
        if (auto frames = marching(c, op, m)) {
            for (const auto& f : *frames) c.send(f.dump());
            return;
        }
        if (op == "minimap") {
            const auto v = seenBy(c);
            json seen = {v[0], v[1], v[2], v[3]};
            return c.send(minimapResult(m, worldNow(), meNow(c), catalog(), seen,
                                        [this](std::int64_t id) { return realm->nameOf(id); })
                              .dump());
        }
        if (auto out = worksOrders(c, m)) {
            for (const auto& f : *out) c.send(f.dump());
            return;
        }
        if (auto frames = army(c, m)) {
            for (const auto& f : *frames) c.send(f.dump());
            return;
        }
        if (auto out = settlingOrders(c, m)) {
            for (const auto& f : *out) c.send(f.dump());
            return;
        }
        json res = {{"type", "result"}, {"id", m["id"]}, {"ok", true}};
        if (op.empty()) res = {{"type", "result"}, {"id", m["id"]}, {"ok", false}, {"error", "unknown_op"}};
        else res["data"] = json::object();
        c.send(res.dump());
    }
};

}  // namespace

json villageJSON() { return village(); }

json playerJSON() {
    return {{"id", 7},
            {"handle", "Tester"},
            {"race", 1},
            {"castles", {{{"x", 10}, {"y", 10}, {"zone", 1}}}},
            {"castle_techs", {{{"x", 10}, {"y", 10}, {"techs", {500}}, {"researching", json::array()}}}},
            {"food", 500},
            {"iron", 200},
            {"gold", 1000},
            {"wood", 800},
            {"max_storage", 5000},
            {"pop", 3},
            {"max_pop", 20},
            {"idle_workers", {1, 0, 2, 1}},
            {"working_workers", {1, 0, 2, 0}},
            {"free_builds", ""},
            {"next_scout_tower_cost", {{"gold", 300}, {"wood", 300}}}};
}

json villageCatalogJSON() {
    auto obj = [](int id, const char* name, const char* kind, const char* role, int race, bool buildable,
                  json cost = nullptr) {
        json o = {{"id", id}, {"name", name}, {"kind", kind}, {"role", role}, {"race", race},
                  {"slug", role}, {"buildable", buildable}, {"description", ""}};
        if (!cost.is_null()) o["cost"] = cost;
        return o;
    };
    // The ids, names and roles of the embedded object list, so sprites and rules agree.
    json book = {{"objects",
             {obj(2, "Sylvan Citadel", "building", "castle", 1, false),
              obj(3, "Leafhome", "building", "house", 1, true, {{"wood", 50}}),
              obj(5, "Warden Hall", "building", "barracks", 1, true, {{"wood", 150}, {"gold", 50}}),
              obj(9, "Elven Armory", "building", "armory", 1, true, {{"wood", 200}, {"iron", 50}}),
              obj(11, "Grove Barn", "building", "barn", 1, true, {{"wood", 120}}),
              obj(12, "Elven Windmill", "building", "windmill", 1, true, {{"wood", 80}}),
              obj(13, "Elven Sawmill", "building", "sawmill", 1, true, {{"wood", 60}, {"gold", 20}}),
              obj(14, "Elven Gold Mine", "building", "gold_mine", 1, true, {{"wood", 80}}),
              obj(15, "Elven Iron Mine", "building", "iron_mine", 1, true, {{"wood", 80}, {"gold", 40}}),
              obj(16, "Glade Market", "building", "market", 1, true, {{"wood", 300}, {"gold", 200}}),
              obj(19, "Glade Warden", "unit", "soldier", 1, true, {{"food", 20}, {"iron", 10}}),
              obj(20, "Thornspear", "unit", "soldier", 1, true, {{"food", 30}, {"iron", 20}}),
              obj(21, "Bladedancer", "unit", "soldier", 1, true, {{"food", 40}, {"iron", 30}, {"gold", 20}}),
              obj(35, "Leafshade Thief", "unit", "thief", 1, true, {{"gold", 60}}),
              obj(32, "Sylvan King", "unit", "king", 1, false),
              obj(39, "Goblin Stronghold", "building", "castle", 2, false),
              obj(55, "Goblin Bunker", "building", "bunker", 2, true, {{"wood", 200}, {"iron", 50}}),
              obj(56, "Goblin Grunt", "unit", "soldier", 2, true, {{"food", 20}}),
              obj(1, "Tree", "nature", "tree", 0, false), obj(186, "Iron", "nature", "iron_node", 0, false),
              obj(187, "Gold", "nature", "gold_node", 0, false), obj(188, "Berries", "nature", "berry_node", 0, false),
              obj(194, "Water", "nature", "water", 0, false)}},
            {"techs", villageTechsJSON()},
            {"upgrades", villageUpgradesJSON()}};
    // Every race the join offers can play: its castle, a house, a windmill, a
    // gold mine, a soldier and its king (the goblins' stronghold, bunker and
    // grunt are above, for the neighbour).
    struct start {
        int race;
        std::array<std::pair<int, const char*>, 6> named;  // castle, house, windmill, gold mine, soldier, king
    };
    static constexpr start others[] = {
        {2, {{{39, ""}, {40, "Goblin Hut"}, {49, "Goblin Windmill"}, {51, "Goblin Gold Mine"}, {56, ""},
              {69, "Goblin Warboss"}}}},
        {3, {{{76, "Human Castle"}, {77, "House"}, {86, "Windmill"}, {88, "Gold Mine"}, {93, "Footman"},
              {108, "King"}}}},
        {4, {{{113, "Ogre Fortress"}, {114, "Ogre Hut"}, {123, "Ogre Windmill"}, {125, "Ogre Gold Mine"},
              {130, "Ogre Brute"}, {143, "Ogre Overlord"}}}},
        {5, {{{150, "Moon Palace"}, {151, "Night Dwelling"}, {160, "Night Elf Windmill"},
              {162, "Night Elf Gold Mine"}, {167, "Moonblade"}, {179, "Moon Queen"}}}},
    };
    static constexpr const char* roles[] = {"castle", "house", "windmill", "gold_mine", "soldier", "king"};
    const json costs[] = {nullptr,          {{"wood", 50}}, {{"wood", 80}}, {{"wood", 80}},
                          {{"food", 20}, {"iron", 10}}, nullptr};
    for (const auto& o : others)
        for (std::size_t i = 0; i < o.named.size(); ++i) {
            const auto [id, name] = o.named[i];
            if (!*name) continue;  // listed above already
            const bool building = i < 4;
            book["objects"].push_back(obj(id, name, building ? "building" : "unit", roles[i], o.race,
                                          i != 0 && i != 5, costs[i]));
        }
    return book;
}

json catalogJSON() {
    auto obj = [](int id, const char* name, const char* kind, const char* role, int race, bool buildable,
                  json cost = nullptr) {
        json o = {{"id", id}, {"name", name}, {"kind", kind}, {"role", role}, {"race", race},
                  {"slug", role}, {"buildable", buildable}, {"description", std::string(name) + "."}};
        if (!cost.is_null()) o["cost"] = cost;
        return o;
    };
    return {{"objects",
             {obj(100, "Castle", "building", "castle", 1, false), obj(101, "House", "building", "house", 1, true,
                                                                       {{"wood", 50}}),
              obj(102, "Barracks", "building", "barracks", 1, true, {{"wood", 100}, {"gold", 50}}),
              obj(103, "Gold mine", "building", "gold_mine", 1, true, {{"wood", 80}}),
              obj(110, "King", "unit", "king", 1, true), obj(111, "Thief", "unit", "thief", 1, true, {{"gold", 40}}),
              obj(112, "Spearman", "unit", "spear", 1, true, {{"food", 20}, {"iron", 10}}),
              obj(113, "Knight", "unit", "knight", 1, true, {{"food", 40}, {"iron", 40}, {"gold", 20}}),
              obj(187, "Gold ore", "nature", "gold_ore", 0, false), obj(194, "Water", "nature", "water", 0, false),
              obj(1, "Tree", "nature", "tree", 0, false)}},
            {"techs",
             {{{"id", 500}, {"name", "Military science"}, {"cost", {{"gold", 100}}}, {"seconds", 600},
               {"needs", json::array()}, {"armory_level", 1}, {"effect", "Trains knights."}}}},
            {"upgrades",
             {{"house",
               {{{"cost", {{"wood", 100}}}, {"seconds", 120}, {"tech", 0}},
                {{"cost", {{"wood", 200}}}, {"seconds", 240}, {"tech", 500}}}}}}};
}

json rulesJSON() {
    return {{"economy",
             {{"build_seconds", 60},
              {"collection",
               {{"interval_seconds", 600},
                {"base_per_worker", 10},
                {"divisor", 1},
                {"bonus_multiplier", {{"gold", 5}, {"iron", 4}, {"food", 6}, {"wood", 3}}},
                {"water_bonus_pct", 10},
                {"water_bonus_radius", 3},
                {"water_bonus_roles", {"gold_mine", "windmill"}}}},
              {"workers",
               {{"cost", {{"farmer", {{"food", 30}}}, {"gold_miner", {{"food", 30}, {"gold", 10}}}}},
                {"starting_workers", 3},
                {"base_seconds", 60},
                {"flat_count", 2},
                {"step_seconds", 30},
                {"cap_count", 10},
                {"cap_seconds", 600}}}}},
            {"buildings", {{"work_slots", {2, 4, 6}}, {"free_first_build", {{"house", "house"}}}}},
            {"training",
             {{"trainable_at", {{"barracks", {112, 113}}}},
              {"seconds_default", 60},
              {"seconds_by_kind", {{"knight", 300}}},
              {"max_queue", 5},
              {"max_castle_queue", 2},
              {"require_military_science", true},
              {"tier_techs", {500}}}},
            {"settlers", {{"cost", {{"food", 500}, {"gold", 500}}}, {"seconds", 3600}, {"max_castles", 5}}},
            {"terrain", {{"clear_tree_tech", 0}, {"dig_water_tech", 0}, {"dig_connected_tech", 0}, {"dug_water_max", 3}}},
            {"castle", {{"radius", 4}}}};
}

std::shared_ptr<PlayState> servePlay(Server& s, PlayOptions opt) {
    auto play = std::make_shared<Play>();
    play->opt = std::move(opt);
    play->srv = &s;
    play->talk->setModerator(play->opt.moderator);
    play->reps->castleTypes(castleTypesOf(play->catalog()));
    if (play->opt.welcome) play->greet->seed();
    s.route("POST", "/api/ws-ticket", [play](const Request& r) { return play->line(r); });
    serveImages(s);
    // The store's own pictures beside the fixed ones; its changes for the world's admins.
    play->greet->routes(s, [weak = std::weak_ptr<Play>(play)](const std::string& token) {
        auto p = weak.lock();
        return p && p->adminToken(token);
    });
    // Every answer of the world's HTTP parts is for the player behind the bearer token.
    auto caller = [weak = std::weak_ptr<Play>(play)](const Request& r) -> std::optional<std::int64_t> {
        auto p = weak.lock();
        return p ? p->callerOf(bearerOf(r)) : std::nullopt;
    };
    play->talk->callers(caller);
    play->realm->callers(caller);
    play->ranks->callers(caller);
    play->post->callers([weak = std::weak_ptr<Play>(play)](const std::string& token) -> std::optional<std::int64_t> {
        auto p = weak.lock();
        return p ? p->callerOf(token) : std::nullopt;
    });
    // A line reaches the sockets of the players who may read it: the zones and
    // empire it is for, and the two ends of a direct one.
    play->talk->zonesOf([weak = std::weak_ptr<Play>(play)](std::int64_t player) {
        auto p = weak.lock();
        return p ? p->zonesOf(player) : std::vector<int>{};
    });
    play->talk->empireOf([weak = std::weak_ptr<Play>(play)](std::int64_t player) -> std::uint64_t {
        auto p = weak.lock();
        return p ? p->realm->idOf(p->realm->tagOf(player)) : 0;
    });
    play->talk->deliverer([weak = std::weak_ptr<Play>(play)](const std::string& frame,
                                                              const std::function<bool(std::int64_t)>& hears) {
        if (auto p = weak.lock()) p->deliver(frame, hears);
    });
    play->talk->routes(s);
    play->realm->routes(s);
    play->ranks->routes(s);
    // Every player of the world may be named in the chat and have a profile.
    for (const auto& [id, handle] : play->realm->players()) play->talk->addPlayer(id, handle);
    play->post->routes(s);
    // The world's own players answer their mail; the players of accounts answer theirs themselves.
    play->post->answering([weak = std::weak_ptr<Play>(play)](std::int64_t player) {
        auto p = weak.lock();
        return p && !p->playedByAccount(player);
    });
    // A player's record counts its unread mail; one block list serves the mailbox, the chat and profiles.
    play->post->onUnread = [weak = std::weak_ptr<Play>(play)](std::int64_t player, std::int64_t n) {
        auto p = weak.lock();
        if (!p) return;
        if (player == seededPlayer) return p->amendPlayer({{"unread_messages", n}});
        std::lock_guard l(p->mu);
        if (auto h = p->holdings.find(player); h != p->holdings.end()) h->second.record["unread_messages"] = n;
    };
    play->post->onBlock = [weak = std::weak_ptr<Play>(play)](std::int64_t owner, std::int64_t target, bool on) {
        if (auto p = weak.lock()) p->reps->setBlocked(owner, target, on);
    };
    play->reps->onBlock = [weak = std::weak_ptr<Play>(play)](std::int64_t owner, std::int64_t target, bool on) {
        if (auto p = weak.lock()) p->post->setBlock(owner, target, on);
    };
    play->post->empires([weak = std::weak_ptr<Play>(play)](std::int64_t player) {
        std::vector<WorldMail::Fellow> out;
        if (auto p = weak.lock())
            for (const auto& r : p->realm->ranksOf(player)) out.push_back({r.player, r.leader, r.officer});
        return out;
    });
    // A player's record names the empire the player is in.
    play->realm->onTag = [weak = std::weak_ptr<Play>(play)](std::int64_t player, const std::string& tag) {
        auto p = weak.lock();
        if (!p) return;
        std::lock_guard l(p->mu);
        p->seed();
        if (player == seededPlayer) p->me["empire"] = tag;
        else if (auto h = p->holdings.find(player); h != p->holdings.end()) h->second.record["empire"] = tag;
    };
    s.websocket("/ws", {.accept = [play](const Request& r) { return play->admit(r); },
                        .onOpen = [play](WsConn& c) { play->open(c); },
                        .onText = [play](WsConn& c, const std::string& t) { play->text(c, t); }});
    if (play->opt.village)
        s.route("GET", "/api/me", [play](const Request&) {
            if (auto no = play->refused()) return *no;
            return Reply::json(200, {{"account", {{"id", 1}, {"username", "tester"}, {"role", "player"}}},
                                     {"world", "w1"},
                                     {"joined", true},
                                     {"player", playerJSON()}});
        });
    s.reply("GET", "/api/catalog", Reply::json(200, play->catalog()));
    s.route("GET", "/api/rules", [play](const Request& r) {
        // The bare rule book only; other forms are not served here.
        if (r.param("bare") != "1") return Reply::json(400, {{"error", "bare_only"}});
        return Reply::json(200, play->rules());
    });
    return play;
}

}  // namespace fake
