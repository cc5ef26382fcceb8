#include "fake/roles.hpp"

#include <functional>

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

void mailFrom(WorldMail& mail, std::shared_ptr<LoginStore> logins, std::shared_ptr<WorldStore> worlds,
              const std::string& worldID) {
    // Each account that joined reads its own player's mail; the rest are refused.
    mail.callers([logins, worlds, worldID](const std::string& token) -> std::optional<std::int64_t> {
        auto seat = seatIn(*logins, *worlds, worldID, token);
        if (!seat) return std::nullopt;
        return seat->id;
    });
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
    mailFrom(game.play->mail(), game.logins, game.worlds, localWorldID);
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
    worldRoutes(world, localWorldID, game.logins, game.worlds,
                [play = std::weak_ptr<PlayState>(game.play)](std::int64_t id) {
                    auto p = play.lock();
                    return p ? p->handleOf(id) : std::string();
                },
                [play = std::weak_ptr<PlayState>(game.play)](const WorldPlayer& joined) {
                    auto p = play.lock();
                    return p ? p->recordOf({joined.id, joined.handle, joined.race, joined.zone}) : nlohmann::json();
                });
    return game;
}

void listLocalWorld(LocalGame& game, const std::string& worldURL) {
    game.worlds->addWorld({.id = localWorldID,
                           .name = "Local World",
                           .url = worldURL,
                           .zones = {{.number = 1, .name = zoneNameOf(1), .players = 1, .percent = 12, .recommended = true},
                                     {.number = 2, .name = zoneNameOf(2), .players = 0, .percent = 3},
                                     {.number = 3, .name = zoneNameOf(3), .players = 4, .percent = 41}}});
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
        {"global", 8, "@Tester, care to trade wood for iron?"},
        {"zone", 11, "Northreach, keep your gates shut tonight."},
    };
    const line& l = lines[std::size_t(n) % std::size(lines)];
    game.play->chat().say(world, l.channel, l.from, std::string(l.channel) == "zone" ? "1" : "", l.text);
}

}  // namespace fake
