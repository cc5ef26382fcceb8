// The requests of the screens before play whose answers land on a view, as the
// guide's table lists them: each answer held back at the local servers while
// the player moves on, then let go, and what the screens show checked.
#include <atomic>
#include <memory>
#include <string>

#include "common/answer_sites.hpp"
#include "common/road_rig.hpp"
#include "core/game/http.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "desk/screens/worlds_scene.hpp"
#include "fake/world_routes.hpp"
#include "platform/context.hpp"

namespace {

using namespace roadtest;

class RoadAnswers : public Road {
protected:
    void SetUp() override {
        Road::SetUp();
        if (HasFatalFailure()) return;
        fake::worldListRoutes(srv, store, worlds);
        fake::worldRoutes(world, "w1", store, worlds);
        ASSERT_TRUE(world.start());
        worlds->addWorld({.id = "w1", .name = "Avalon", .url = world.url()});
        g->sess = {srv.url(), sessionFor("alice"), "alice"};
    }
    void TearDown() override {
        world.stop();
        Road::TearDown();
    }

    // Holds back the first request to path at server from now on (the next ones pass).
    [[nodiscard]] static std::function<void()> holdFirst(fake::Server& server, const std::string& path) {
        auto first = std::make_shared<std::atomic<const fake::Request*>>(nullptr);
        return server.holdBack([first, path](const fake::Request* r, const std::string*) {
            if (!r || r->path != path) return false;
            const fake::Request* none = nullptr;
            first->compare_exchange_strong(none, r);
            return first->load() == r;
        });
    }
    // Ticks until every call the screens started has ended and its answer was taken.
    void settled() {
        ASSERT_TRUE(until([&] { return platform::runningTasks() == 0 && g->events->queued() == 0; }));
        tick();
    }
    // The account as the login server has it now.
    std::shared_ptr<const auth::Account> account() {
        auto a = auth::Me(g->client(), platform::Context::background().withTimeout(std::chrono::seconds(10)),
                          g->sess.Token);
        EXPECT_TRUE(a) << a.error().text();
        return a ? std::make_shared<const auth::Account>(*a) : nullptr;
    }
    // The login server's answer about the account, as it is now.
    nlohmann::json rawAccount() {
        nlohmann::json out;
        const auto st = game::Do(platform::Context::background().withTimeout(std::chrono::seconds(10)), "GET",
                                 srv.url() + "/api/me", g->sess.Token, nullptr, [&](std::string_view text) {
                                     out = nlohmann::json::parse(text);
                                     return platform::Status{};
                                 });
        EXPECT_TRUE(st) << st.error().text();
        return out;
    }
    // The world list of a super admin with a persona, loaded.
    std::shared_ptr<worldsScene> personaList() {
        store->editAccount("alice", [](fake::LoginAccount& a) { a.superAdmin = true; });
        const auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(10));
        if (!game::GetPersona(ctx, srv.url(), g->sess.Token).value_or(std::nullopt)) {
            EXPECT_TRUE(game::CreatePersona(ctx, srv.url(), g->sess.Token, "Wanderer"));
        }
        g->me = account();
        g->show(newWorldsScene(*g));
        auto list = at<worldsScene>();
        EXPECT_TRUE(until([&] { return list->persona.has_value() && !list->loading && !list->worlds.empty(); }));
        tick();
        return list;
    }
    rect card(int i) const {
        const double cw = g->w < 680 ? g->w - 40 : 640;
        return {(g->w - cw) / 2, 150 + 92.0 * i, cw, 80};
    }
    // The buttons of the "How do you want to enter?" picker.
    rect asAdmin() const { return {(g->w - 460) / 2.0 + 30, (g->h - 250) / 2.0 + 92, 400, 44}; }
    rect asPersona() const { return {(g->w - 460) / 2.0 + 30, (g->h - 250) / 2.0 + 146, 400, 44}; }
    // The first world's card, then the picker's button b: the request to path goes out to server.
    void enterBy(const std::shared_ptr<worldsScene>& list, const rect& b, fake::Server& server, const std::string& path) {
        clickIn(card(0));
        ASSERT_TRUE(list->asPick);
        clickIn(b);
        ASSERT_TRUE(list->busy);
        ASSERT_TRUE(until([&] { return !server.requests(path).empty(); }));
    }
    // The out-of-date notice's Update button.
    rect updateButton() const { return {(g->w - 520) / 2.0 + 366, (g->h - 230) / 2.0 + 176, 130, 36}; }

    fake::Server world;
    std::shared_ptr<fake::WorldStore> worlds = std::make_shared<fake::WorldStore>();
};

TEST_F(RoadAnswers, EachAnswerLandsOnlyOnTheViewItWasAskedFor) {
    std::shared_ptr<homeScene> home;
    std::shared_ptr<worldsScene> list;
    nlohmann::json stale, fresh;
    // The screens' update checks stay off: the notice's Update leads home at once.
    g->cfg.NoUpdate = true;
    const std::vector<qvtest::answerSite> sites = {
        {"home_scene.cpp and account_scene.cpp: the account, asked again by another screen meanwhile",
         [&] {
             // The login server's account as it reads before and after the e-mail is verified.
             store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = true; });
             fresh = rawAccount();
             store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = false; });
             stale = rawAccount();
             g->me = account();
             ASSERT_FALSE(g->me->Verified);
         },
         // Home's load is answered as the account was when it was asked, but comes last.
         [&] {
             auto go = std::make_shared<std::atomic<bool>>(false);
             auto n = std::make_shared<std::atomic<int>>(0);
             srv.route("GET", "/api/me", [go, n, old = stale, now = fresh](const fake::Request&) {
                 if ((*n)++ > 0) return fake::Reply::json(200, now);
                 qvtest::until([&] { return go->load(); }, std::chrono::seconds(30));
                 return fake::Reply::json(200, old);
             });
             return std::function<void()>([this, go] {
                 *go = true;
                 fake::loginRoutes(srv, store);
             });
         },
         [&] {
             home = newHomeScene(*g);
             g->show(home);
         },
         [&] {
             store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = true; });
             clickIn(homeRow(1));
             ASSERT_TRUE(at<accountScene>());
             ASSERT_TRUE(until([&] { return g->me->Verified; }));
         },
         [&] {
             ASSERT_TRUE(until([&] { return !home->loading; }));
             ASSERT_NO_FATAL_FAILURE(settled());
             EXPECT_TRUE(g->me->Verified) << "the older load does not undo the newer one";
             g->show(newHomeScene(*g));
             ASSERT_NO_FATAL_FAILURE(settled());
             EXPECT_TRUE(at<homeScene>()->worldsOpen(*g));
         }},
        {"form_scene.cpp: a form's step, after the player has left the form",
         [&] {
             g->me = account();
             g->show(startTwoFactorForm(*g, *g->me));
         },
         [&] { return srv.holdBack([](const fake::Request* r, const std::string*) { return r && r->path == "/api/2fa/setup"; }); },
         [&] {
             auto f = at<formScene>();
             ASSERT_TRUE(f);
             f->fields[0].value = alicePassword;
             f->onSubmit(*g, *f);
             ASSERT_TRUE(until([&] { return !srv.requests("/api/2fa/setup").empty(); }));
         },
         [&] {
             // The out-of-date notice's Update leaves the form (with update checks off, for home).
             g->showOutdated();
             clickIn(updateButton());
             ASSERT_TRUE(at<homeScene>());
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(settled());
             EXPECT_TRUE(at<homeScene>()) << "the form's next page does not take the player back";
         }},
        {"worlds_scene.cpp: who-am-I, with another world's picker opened meanwhile",
         [&] { list = personaList(); },
         [&] { return world.holdBack([](const fake::Request* r, const std::string*) { return r && r->path == "/api/me"; }); },
         [&] {
             enterBy(list, asAdmin(), world, "/api/me");
         },
         [&] {
             clickIn(card(0));
             ASSERT_TRUE(list->asPick) << "the picker opens over the list";
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(settled());
             EXPECT_EQ(g->scene, list);
             EXPECT_FALSE(list->pick) << "no race picker under the picker shown";
             EXPECT_TRUE(list->asPick);
             EXPECT_FALSE(list->busy);
             EXPECT_EQ(list->status, "");
             // Its buttons act again: Admin asks who the admin is in that world.
             const auto asked = world.requests("/api/me").size();
             clickIn(asAdmin());
             ASSERT_TRUE(until([&] { return world.requests("/api/me").size() == asked + 1; }));
             ASSERT_NO_FATAL_FAILURE(settled());
             EXPECT_TRUE(list->pick);
         }},
        {"worlds_persona.cpp: the persona's sign-in, after the player backed out of the picker",
         [&] { list = personaList(); },
         [&] { return holdFirst(srv, "/api/persona/session"); },
         [&] {
             enterBy(list, asPersona(), srv, "/api/persona/session");
         },
         [&] {
             tap(gfx::Key::Escape);
             ASSERT_FALSE(list->asPick);
         },
         [&] {
             const auto whoAmI = world.requests("/api/me").size();
             ASSERT_NO_FATAL_FAILURE(settled());
             EXPECT_FALSE(g->superSess) << "the admin stays the one signed in";
             EXPECT_EQ(g->sess.Username, "alice");
             EXPECT_EQ(g->me->Username, "alice");
             EXPECT_EQ(world.requests("/api/me").size(), whoAmI) << "no world is entered";
             EXPECT_EQ(g->scene, list);
             EXPECT_FALSE(list->busy);
             EXPECT_EQ(list->status, "");
         }},
    };
    qvtest::runAnswerSites(sites);
}

}  // namespace
