#include <gtest/gtest.h>

#include <limits>

#include "core/game/http.hpp"
#include "core/game/worlds.hpp"
#include "fake/roles.hpp"
#include "fake/server.hpp"

namespace {

// The local game answers a player's name for the world's own players too
// (the signed-in player and the neighbours), not only for accounts that joined
// through its pages, so owners read by name on the map.
TEST(LocalGameNames, TheWorldsOwnPlayersAreNamed) {
    fake::Server login, world;
    auto game = fake::serveLocalGame(login, world);
    ASSERT_TRUE(login.start());
    ASSERT_TRUE(world.start());
    fake::listLocalWorld(game, world.url());
    game.logins->with([](fake::LoginState& st) {
        auto& s = st.sessions["tok"];
        s.id = "s1", s.token = "tok", s.account = st.accounts.begin()->first;
        s.expires = std::numeric_limits<decltype(s.expires)>::max();
        return 0;
    });
    game::World w;
    w.ID = fake::localWorldID;
    w.URL = world.url();
    auto ctx = platform::Context::background();
    game.play->rename("Wren");
    struct Case {
        std::int64_t id;
        const char* name;  // null: refused
    } cases[] = {{7, "Wren"}, {9, "Oswin"}, {8, "Mira"}, {4242, nullptr}};
    for (const auto& c : cases) {
        auto got = game::PlayerHandle(ctx, w, "tok", c.id);
        if (!c.name) {
            ASSERT_FALSE(got) << c.id;
            EXPECT_EQ(got.error().as<game::Error>()->Status, 404);
            continue;
        }
        ASSERT_TRUE(got) << c.id << ": " << got.error().text();
        EXPECT_EQ(*got, c.name);
    }
    // Without a session the world answers nobody's name.
    EXPECT_FALSE(game::PlayerHandle(ctx, w, "not-a-token", 7));
}

}  // namespace
