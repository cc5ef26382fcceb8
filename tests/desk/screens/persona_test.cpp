// The super admin's player account: its creation form, the "How do you want
// to enter?" picker, the session swap and the way back to the admin.
#include <string>

#include "common/road_rig.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "desk/screens/persona.hpp"
#include "desk/screens/worlds_scene.hpp"
#include "core/game/http.hpp"
#include "fake/world_routes.hpp"
#include "fake/world_ws.hpp"

namespace {

using namespace roadtest;

// Runs two servers: srv for the login side and world for the game world. Both work on the same
// store and world list, so what one changes the other sees.
class Personas : public Road {
protected:
    void SetUp() override {
        Road::SetUp();
        // A fatal failure in the base's SetUp returns only from that function. Without this check
        // the lines below would go on with a rig that is half set up.
        if (HasFatalFailure()) return;
        store->editAccount("alice", [](fake::LoginAccount& a) { a.superAdmin = true; });
        fake::worldListRoutes(srv, store, worlds);
        fake::servePlay(world, {.village = true});
        fake::worldRoutes(world, "w1", store, worlds);
        ASSERT_TRUE(world.start());
        // The world is listed after its server has started, because its address is part of the
        // entry.
        worlds->addWorld({.id = "w1", .name = "Avalon", .url = world.url()});
        g->sess = {srv.url(), sessionFor("alice"), "alice"};
    }
    // Closes an open play scene before the world's server stops, so that the client's side ends
    // first. g is tested because this also runs after a failed set-up.
    void TearDown() override {
        if (g)
            if (auto p = at<playScene>()) p->close();
        world.stop();
        Road::TearDown();
    }
    fake::Server world;
    std::shared_ptr<fake::WorldStore> worlds = std::make_shared<fake::WorldStore>();
};

TEST_F(Personas, TheAdminCreatesAPlayerAccountOnce) {
    g->scene = newAccountScene(*g);
    auto page = at<accountScene>();
    ASSERT_TRUE(until([&] { return page->personaIn; }));
    EXPECT_TRUE(page->offersPersona(*g));
    personaForm(*g);
    auto f = at<formScene>();
    ASSERT_TRUE(f);
    f->fields[0].value = "   ";
    f->onSubmit(*g, *f);
    EXPECT_EQ(f->status, "Choose a username.");
    // The account page has already asked whether there is a persona, so the path alone proves
    // nothing; only the method tells reading from creating.
    for (const auto& r : srv.requests("/api/persona")) EXPECT_EQ(r.method, "GET") << "nothing was sent";

    f->fields[0].value = " Wanderer ";
    f->onSubmit(*g, *f);
    ASSERT_TRUE(until([&] { return !f->busy; }));
    EXPECT_EQ(f->status, "Your player account \"Wanderer\" is ready. Choose a world and pick \"Join as Wanderer\".");
    // The form stays on the screen as a plain notice: no boxes, no submit button, only the way
    // back.
    EXPECT_TRUE(f->fields.empty());
    EXPECT_TRUE(f->submit.empty());
    EXPECT_EQ(f->cancel, "Back");

    // Opens the form directly, past the page that would decide whether to offer it, so that the
    // server's own refusal of a second account is seen.
    personaForm(*g);
    f = at<formScene>();
    f->fields[0].value = "Another";
    f->onSubmit(*g, *f);
    ASSERT_TRUE(until([&] { return !f->busy; }));
    EXPECT_EQ(f->status, "You already have a player account.");
    EXPECT_TRUE(f->bad);
}

TEST(PersonaWords, CreationErrors) {
    auto err = [](std::string code, std::string msg) {
        return platform::Error::of<game::Error>(409, std::move(code), std::move(msg));
    };
    // For these two codes the sentence is fixed, and the server's message is ignored.
    EXPECT_EQ(personaError(err("persona_exists", "whatever")), "You already have a player account.");
    EXPECT_EQ(personaError(err("username_taken", "")), "That username is already taken. Choose another.");
    EXPECT_EQ(personaError(err("bad_name", "names need letters")), "Names need letters");
    // The first letter is raised also when it takes more than one byte in UTF-8, as "ä" does.
    EXPECT_EQ(personaError(err("bad_name", "ärger im namen")), "Ärger im namen");
    // With neither a known code nor a message, the error's whole text follows a general opening,
    // as it does for errors that did not come from the server.
    EXPECT_EQ(personaError(err("bad_name", "")), "Could not create it: " + err("bad_name", "").text());
    EXPECT_EQ(personaError(platform::Error::make("timeout")), "Could not create it: timeout");
}

TEST_F(Personas, EnteringAsThePersonaSwapsTheSessionUntilTheWorldListIsMadeAgain) {
    // The admin has a persona.
    auth::Client c{.BaseURL = srv.url()};
    // Created through the API, not the form, which has its own test. The ten seconds keep a
    // hanging server from blocking the run.
    ASSERT_TRUE(game::CreatePersona(platform::Context::background().withTimeout(std::chrono::seconds(10)), srv.url(),
                                    g->sess.Token, "Wanderer"));
    g->me = std::make_shared<const auth::Account>(auth::Account{.Username = "alice", .Roles = {.SuperAdmin = true}});
    // A copy, since g->sess is overwritten when the persona enters.
    const session admin = g->sess;
    g->scene = newWorldsScene(*g);
    auto list = at<worldsScene>();
    ASSERT_TRUE(until([&] { return list->persona.has_value() && !list->worlds.empty(); }));
    // A click on the card opens the picker instead of entering.
    list->asPick = list->worlds.front();
    tick();
    shoot("persona_picker.png");
    EXPECT_EQ(asLabel(list->worlds.front(), "Wanderer"), "Join as Wanderer");
    list->enterAsPersona(*g, list->worlds.front());
    ASSERT_TRUE(until([&] { return g->superSess.has_value(); })) << list->status;
    EXPECT_EQ(g->sess.Username, "Wanderer");
    EXPECT_NE(g->sess.Token, admin.Token);
    // The admin's session is parked here for as long as the persona plays.
    EXPECT_EQ(g->superSess->Token, admin.Token);
    EXPECT_EQ(g->me->Username, "Wanderer");

    // The way back: a new world list restores the admin.
    g->scene = newWorldsScene(*g);
    // No frame runs in between: making the list is itself what restores the admin, so its first
    // requests can already use the admin's token.
    EXPECT_FALSE(g->superSess.has_value());
    EXPECT_EQ(g->sess.Token, admin.Token);
    EXPECT_EQ(g->me->Username, "alice");
    // The new list's own loads finish before the test ends.
    auto again = at<worldsScene>();
    ASSERT_TRUE(until([&] { return again->persona.has_value() && !again->loading; }));
}

}  // namespace
