#include "fake/roles.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "fake/admin_routes.hpp"
#include "fake/login_routes.hpp"
#include "fake/world_minimap.hpp"
#include "fake/world_routes.hpp"
#include "fake/util.hpp"
#include "fake/world_ws.hpp"

namespace fake {

void basicRoutes(Server& s, const std::string& role) {
    s.reply("GET", "/health", Reply::json(200, {{"status", "ok"}, {"role", role}}));
}

void serveLogin(Server& s) {
    basicRoutes(s, "login");
    loginRoutes(s, std::make_shared<LoginStore>());
}

void serveWorld(Server& s) {
    basicRoutes(s, "world");
    servePlay(s);  // ticket line, socket with state frames, rule book
}

std::string addStaffAccount(LoginStore& logins, const std::string& worldID) {
    logins.addAccount(staffUser, staffEmail, staffPassword);
    std::string key = logins.enableTwoFactor(staffUser);
    // Its world's administrator too: it keeps the welcome message.
    logins.editAccount(staffUser, [&](LoginAccount& a) { a.worlds[worldID] = 2; });
    return key;
}

namespace {
// The local world as the console knows it; none once it was listed under another id.
AdminWorld* localAdminWorld(LoginState& st) {
    for (auto& w : st.admin.worlds)
        if (w.id == localWorldID) return &w;
    return nullptr;
}

// Castles of players now stand on n more sites of a zone of the console's map.
void takeSites(AdminWorld& w, std::int64_t zone, std::int64_t n) {
    if (!w.zoneMap.is_object()) return;
    for (auto& z : w.zoneMap["zones"])
        if (z.value("number", std::int64_t(0)) == zone) z["taken"] = z.value("taken", std::int64_t(0)) + n;
}

// How full a zone of the console's map is, in percent of its sites (the join list says the same).
std::optional<double> populated(const AdminWorld& w, std::int64_t zone) {
    if (!w.zoneMap.is_object()) return std::nullopt;
    for (const auto& z : w.zoneMap["zones"])
        if (z.value("number", std::int64_t(0)) == zone && z.value("sites", 0.0) > 0)
            return 100.0 * z.value("taken", 0.0) / z.value("sites", 0.0);
    return std::nullopt;
}

// The join list's share of a zone, as the console's map has it.
void shareZone(WorldStore& worlds, std::int64_t zone, double percent) {
    worlds.with([&](WorldsState& st) {
        for (auto& w : st.worlds)
            if (w.id == localWorldID)
                for (auto& z : w.zones)
                    if (z.number == zone) z.percent = percent;
        return 0;
    });
}

// Whether a bearer token belongs to staff of worldID at level or above: the
// same test as the client's (a role without two-factor login counts for nothing).
std::function<bool(const std::string&)> staffAt(std::shared_ptr<LoginStore> logins, std::string worldID,
                                                int level) {
    return [logins = std::move(logins), worldID = std::move(worldID), level](const std::string& token) {
        return logins->with([&](LoginState& st) {
            auto s = st.sessions.find(token);
            if (s == st.sessions.end()) return false;
            auto a = st.accounts.find(s->second.account);
            if (a == st.accounts.end() || !a->second.twoFactor) return false;
            auto role = a->second.worlds.find(worldID);
            return a->second.superAdmin || (role != a->second.worlds.end() && role->second >= level);
        });
    };
}
}  // namespace

void moderatorsFrom(PlayState& play, std::shared_ptr<LoginStore> logins, const std::string& worldID) {
    play.moderators(staffAt(std::move(logins), worldID, 1));
}

std::optional<Seat> seatIn(LoginStore& logins, WorldStore& worlds, const std::string& worldID,
                           const std::string& token) {
    const auto account = logins.with([&](LoginState& st) -> std::optional<std::uint64_t> {
        auto s = st.sessions.find(token);
        if (s == st.sessions.end() || s->second.expires < nowMs()) return std::nullopt;
        return s->second.account;
    });
    if (!account) return std::nullopt;
    return worlds.with([&](WorldsState& st) -> std::optional<Seat> {
        for (const auto& w : st.worlds)
            if (w.id == worldID)
                if (auto p = w.players.find(*account); p != w.players.end())
                    return Seat{p->second.id, p->second.handle, p->second.race, p->second.zone};
        return std::nullopt;
    });
}

void announcersFrom(WorldMail& mail, std::shared_ptr<LoginStore> logins, const std::string& worldID) {
    // Writing to everyone is for the world's admins (a role of 2).
    mail.announcers(staffAt(std::move(logins), worldID, 2));
}

void worldAdminsFrom(PlayState& play, std::shared_ptr<LoginStore> logins, const std::string& worldID) {
    play.worldAdmins(staffAt(std::move(logins), worldID, 2));
}

LocalGame serveLocalGame(Server& login, Server& world) {
    LocalGame game;
    game.logins->addAccount(demoUser, demoEmail, demoPassword);
    game.staffKey = addStaffAccount(*game.logins, localWorldID);
    game.superKey = addSuperAccount(*game.logins);
    addAdminDataSet(*game.logins);
    basicRoutes(login, "login");
    loginRoutes(login, game.logins);
    worldListRoutes(login, game.logins, game.worlds);
    basicRoutes(world, "world");
    // The lived-in map; its own who-am-I gives way to the world's, which knows who joined.
    game.play = servePlay(world, {.village = true, .welcome = true});
    // The world asks the login server's sessions who is a super admin.
    game.play->superAdmins([logins = game.logins](const std::string& token) {
        return logins->with([&](LoginState& st) {
            auto s = st.sessions.find(token);
            if (s == st.sessions.end()) return false;
            auto a = st.accounts.find(s->second.account);
            return a != st.accounts.end() && a->second.superAdmin && a->second.twoFactor;
        });
    });
    // Each account plays the player it joined with.
    game.play->seats([logins = game.logins, worlds = game.worlds](const std::string& token) {
        return seatIn(*logins, *worlds, localWorldID, token);
    });
    moderatorsFrom(*game.play, game.logins, localWorldID);
    announcersFrom(game.play->mail(), game.logins, localWorldID);
    game.play->mail().fillDemo();
    // Enough empires for a few pages of the directory.
    game.play->rankings().crowd(46);
    worldAdminsFrom(*game.play, game.logins, localWorldID);
    game.feedback = std::make_shared<FeedbackStore>();
    game.feedback->enable("local", true);
    feedbackRoutes(login, game.feedback, [logins = game.logins](const std::string& token) {
        return logins->with([&](LoginState& st) { return st.sessions.contains(token); });
    });
    adminRoutes(login, game.logins, game.feedback);
    // What happens in the world reaches the console's figures: a join (the
    // account's worlds, the world's players, its zone's castles) and each visit.
    auto play = std::weak_ptr<PlayState>(game.play);
    worldRoutes(world, localWorldID, game.logins, game.worlds,
                [play](std::int64_t id) {
                    auto p = play.lock();
                    return p ? p->handleOf(id) : std::string();
                },
                [play](const WorldPlayer& joined) {
                    auto p = play.lock();
                    return p ? p->recordOf(seatOf(joined)) : nlohmann::json();
                },
                [play, logins = game.logins, worlds = game.worlds](const WorldPlayer& joined) {
                    auto p = play.lock();
                    if (!p) return;
                    p->newcomer(seatOf(joined));
                    const std::size_t castles = p->castlesOf(joined.id);
                    const auto share = logins->with([&](LoginState& st) {
                        adminLog(st, nowMs(), "world.character", joined.account, localWorldID,
                                 {{{"key", "race"}, {"value", std::to_string(joined.race)}, {"confidential", false}}});
                        recordLocalPlayer(st, joined, castles, nowMs());
                        const AdminWorld* w = localAdminWorld(st);
                        return w ? populated(*w, joined.zone) : std::nullopt;
                    });
                    if (share) shareZone(*worlds, joined.zone, *share);
                });
    // A visit dates the player's last action, and a start founded since (a
    // player kept from another start comes back to a fresh world) takes its sites.
    game.play->visits([play, logins = game.logins, worlds = game.worlds](const Seat& seat) {
        auto p = play.lock();
        if (!p) return;
        const std::int64_t castles = std::int64_t(p->castlesOf(seat.id));
        const auto share = logins->with([&](LoginState& st) -> std::optional<double> {
            AdminWorld* w = localAdminWorld(st);
            if (!w) return std::nullopt;
            for (auto& row : w->roster)
                if (row.value("player", std::int64_t(0)) == seat.id) {
                    row["last_active"] = nowMs();
                    const std::int64_t more = castles - row.value("castles", std::int64_t(0));
                    if (more == 0) return std::nullopt;
                    row["castles"] = castles;
                    takeSites(*w, seat.zone, more);
                    return populated(*w, seat.zone);
                }
            return std::nullopt;
        });
        if (share) shareZone(*worlds, seat.zone, *share);
    });
    return game;
}

void recordLocalPlayer(LoginState& st, const WorldPlayer& p, std::size_t castles, std::int64_t lastActive) {
    st.admin.users[p.account].worlds.insert(localWorldID);
    AdminWorld* w = localAdminWorld(st);
    if (!w) return;
    w->roster.push_back({{"account", p.account}, {"handle", p.handle}, {"player", p.id}, {"last_active", lastActive},
                         {"castles", castles}, {"warned", 0}});
    takeSites(*w, p.zone, std::int64_t(castles));
}

void listLocalWorld(LocalGame& game, const std::string& worldURL) {
    // Every player of the world counts once, wherever the count shows: the
    // world list and its zones, the console's players and zones, the rankings.
    // The world's own players: the seeded one and its neighbours in the
    // village's zone, the crowd spread over the three zones that take players.
    const std::int64_t now = nowMs();
    std::map<std::int64_t, std::int64_t> perZone, castlesIn;
    std::vector<nlohmann::json> roster;
    std::size_t crowd = 0;
    for (const auto& [id, handle] : game.play->empires().players()) {
        const std::int64_t zone = id < 100 ? 1 : 1 + std::int64_t(crowd++ % 3);
        const std::size_t castles = game.play->castlesOf(id);
        ++perZone[zone];
        castlesIn[zone] += std::int64_t(castles);
        // They are about: the neighbours talk, the crowd keeps its empires.
        roster.push_back({{"account", 0}, {"handle", handle}, {"player", id},
                          {"last_active", now - (1 + id % 50) * 60000}, {"castles", castles}, {"warned", 0}});
    }
    // The accounts the console knows in the world play there too, in the second and third zones.
    FakeWorld local{.id = localWorldID, .name = "Local World", .url = worldURL};
    auto joining = [](const nlohmann::json& row) {
        return row.value("account", std::uint64_t(0)) != 0 && !row.contains("player");
    };
    const std::size_t wanted = game.logins->with([&](LoginState& st) {
        const AdminWorld* w = localAdminWorld(st);
        return w ? std::size_t(std::count_if(w->roster.begin(), w->roster.end(), joining)) : std::size_t(0);
    });
    // Their ids come from the worlds' own counter, taken under its lock: one
    // handed out meanwhile is never handed out twice.
    std::vector<std::int64_t> ids = game.worlds->with([&](WorldsState& st) {
        std::vector<std::int64_t> out;
        for (std::size_t i = 0; i < wanted; ++i) {
            auto id = st.newPlayerID();
            if (!id) break;
            out.push_back(*id);
        }
        return out;
    });
    std::vector<Seat> seats;
    std::map<std::int64_t, double> shares;
    game.logins->with([&](LoginState& st) {
        AdminWorld* w = localAdminWorld(st);
        if (!w) return 0;
        std::size_t taken = 0;
        for (auto& row : w->roster) {
            if (!joining(row)) continue;
            if (taken == ids.size()) break;
            const std::uint64_t account = row.value("account", std::uint64_t(0));
            const WorldPlayer p{ids[taken++], account, row.value("handle", ""), 1, 2 + std::int64_t(seats.size() % 2)};
            row["player"] = p.id;
            // Its start is founded when it comes; till then it holds no castle.
            row["castles"] = 0;
            local.players[account] = p;
            seats.push_back(seatOf(p));
            ++perZone[p.zone];
        }
        w->roster.insert(w->roster.begin(), roster.begin(), roster.end());
        w->rosterCounts = true;
        for (const auto& [zone, castles] : castlesIn) takeSites(*w, zone, castles);
        for (std::int64_t zone = 1; zone <= 3; ++zone) shares[zone] = populated(*w, zone).value_or(0);
        return 0;
    });
    for (const auto& seat : seats) game.play->addPlayer(seat);
    local.zones = {{.number = 1, .name = zoneNameOf(1), .players = perZone[1], .percent = shares[1], .recommended = true},
                   {.number = 2, .name = zoneNameOf(2), .players = perZone[2], .percent = shares[2]},
                   {.number = 3, .name = zoneNameOf(3), .players = perZone[3], .percent = shares[3]}};
    game.worlds->addWorld(std::move(local));
}

void neighbourSays(LocalGame& game, Server& world, int n) {
    if (!game.play) return;
    struct line {
        const char* channel;
        std::int64_t from;
        const char* text;
    };
    static constexpr line lines[] = {
        {"global", 9, "Anyone seen the goblins near {18,13} today?"},
        {"help", 11, "Does the windmill need water close by?"},
        {"global", 8, "@{visitor}, care to trade wood for iron?"},
        {"zone", 11, "Northreach, keep your gates shut tonight."},
    };
    const line& l = lines[std::size_t(n) % std::size(lines)];
    // Mira offers her trade to whoever came last.
    std::string text = l.text;
    if (auto at = text.find("{visitor}"); at != std::string::npos) text.replace(at, 9, game.play->newestVisitor());
    game.play->chat().say(world, l.channel, l.from, std::string(l.channel) == "zone" ? "1" : "", text);
}

}  // namespace fake
