/*
 * Exercises the user administration view of the console: the query, paging and balance helpers on
 * their own, then the list, profile, actions, notes and log panel against a fake login server. The
 * server-backed tests share one path: fill the keyed widget state in ui().kit, start a load or
 * change, wait with settled(), then look at the fields of console->users and at the requests the
 * server recorded. Seeding goes straight into the fake server's state, before the view asks for
 * it. Tests about late answers hold a reply with holdBack(), start something newer, and release
 * the reply through gate. Because the widget state is global, a value left in it carries over into
 * later loads.
 */
#include <future>

#include "common/console_rig.hpp"
#include "common/fixed_tz.hpp"
#include "desk/ui/context.hpp"
#include "platform/gfx/text.hpp"

using namespace consoletest;

namespace {

// The list's query as the search field and filters make it.
TEST(UsersQuery, BuildsTheQueryFromTheFieldAndFilters) {
    struct row {
        const char* search;
        std::vector<std::pair<std::string, std::string>> filters;
        int offset;
        const char* want;
    };
    // Parameters come out sorted by key, whatever order the filters were set in. The search text
    // is trimmed and encoded, so "  ann smith " becomes ann+smith and "a&b" becomes a%26b. An
    // empty search still sends q=, while a filter with an empty choice, such as online here, is
    // left out.
    const row cases[] = {
        {"", {}, 0, "/api/admin/users?limit=50&offset=0&q="},
        {"  ann smith ", {}, 100, "/api/admin/users?limit=50&offset=100&q=ann+smith"},
        {"a&b", {{"banned", "yes"}, {"role", "staff"}}, 0, "/api/admin/users?banned=yes&limit=50&offset=0&q=a%26b&role=staff"},
        {"", {{"world", "local"}, {"sort", "name"}, {"online", ""}}, 50,
         "/api/admin/users?limit=50&offset=50&q=&sort=name&world=local"},
    };
    for (const auto& c : cases) {
        // A fresh kit for each case, or the banned and role choices of the third case would turn
        // up in the fourth one's path.
        ui().kit = kitState{};
        ui().kit.setValue("u.q", c.search);
        for (const auto& [k, v] : c.filters) ui().kit.setChoice("u.f." + k, v);
        EXPECT_EQ(usersListPath(c.offset, 50), c.want) << c.search;
    }
    // The kit outlives the test, so the last case's search and filters are cleared for whatever
    // runs next.
    ui().kit = kitState{};
}

TEST(UsersQuery, PagingSteps) {
    struct row {
        int offset, limit;
        std::int64_t total;
        int prev;
        bool prevOn, nextOn;
    };
    // The previous offset stops at zero: from 30 with a limit of 50 it is 0, not -20, and the step
    // back is still on because 30 is above 0. A next page exists while offset + limit is below the
    // total, so 100 + 50 against 150 is already the last page.
    const row cases[] = {
        {0, 50, 120, 0, false, true}, {30, 50, 120, 0, true, true}, {100, 50, 150, 50, true, false},
        {50, 50, 100, 0, true, false}, {0, 50, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usersPrevOffset(c.offset, c.limit), c.prev) << c.offset;
        EXPECT_EQ(c.offset > 0, c.prevOn);
        EXPECT_EQ(c.offset + c.limit < c.total, c.nextOn) << c.offset << "/" << c.total;
    }
}

TEST(UsersQuery, BalanceParse) {
    struct row {
        const char* text;
        std::optional<std::int64_t> want;
    };
    // The upper limit, 1,000,000,000,000, is itself accepted and one more is refused. Commas are
    // dropped wherever they stand, so "1,0,0" is 100, and blanks around the number are ignored.
    // Signs, fractions and blank text give no value, and neither does a number too long for 64
    // bits, which must not wrap into a valid one.
    const row cases[] = {
        {"1,000,000,000,000", 1'000'000'000'000}, {"1000000000000", 1'000'000'000'000},
        {"1,000,000,000,001", std::nullopt},      {"-5", std::nullopt},
        {"12.5", std::nullopt},                   {"abc", std::nullopt},
        {"", std::nullopt},                       {"  ", std::nullopt},
        {"1,0,0", 100},                           {" 0 ", 0},
        {"99999999999999999999", std::nullopt},   {"+5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseBalance(c.text), c.want) << c.text;
    // The largest balance written with its commas takes 17 characters, 13 digits and 4 commas, and
    // the field has to have room for all of them.
    EXPECT_GE(balanceFieldMax, int(std::string("1,000,000,000,000").size()));
}

// Adds lookups by account name and the open-and-wait steps that the profile tests repeat. The
// helpers returning void use ASSERT, which leaves just the helper: the calling test runs on after
// such a failure.
class UsersTest : public Console {
protected:
    // Searches the fake server's accounts through with(), by user name and not by id. The result
    // depends on the name at the time of the call, so a test that renames an account must take the
    // id first.
    std::int64_t idOf(const std::string& name) {
        return std::int64_t(local.logins->with([&](fake::LoginState& st) {
            for (auto& [id, a] : st.accounts)
                if (a.username == name) return id;
            // Zero stands for a name that was not found. It is spelled as a 64-bit unsigned value
            // because all returns of a lambda without a declared type must have the same type as
            // the key returned above.
            return std::uint64_t(0);
        }));
    }
    // Gives the body of the newest request to the path. With no request it gives a null value, so
    // the comparison in the test fails plainly instead of back() being called on an empty list.
    json lastBody(const std::string& path) {
        auto rs = login.requests(path);
        return rs.empty() ? json() : rs.back().json();
    }
    // Opens name's profile and waits for it.
    void openProfile(const std::string& name) {
        console->users.open(*console, idOf(name));
        ASSERT_TRUE(settled());
        ASSERT_TRUE(console->users.prof) << console->users.profErr;
    }
    // Confirms the open question (with text in its box).
    void confirmWith(const std::string& text = "") {
        ASSERT_TRUE(ui().kit.modal);
        // The text has to be in the box before finish(true), which takes the question as answered
        // and sets off the request that settled() then waits for.
        ui().kit.setValue(modalInputID, text);
        ui().kit.modal->finish(true);
        ASSERT_TRUE(settled());
    }
};

TEST_F(UsersTest, TitlesCellsAndTags) {
    open();
    // Only "local" gets a display name, so the cases below also show the fallback: a role in
    // "zeta" is printed with the bare world id.
    console->worldName.replace(worldNames::fromWorlds, {{"local", "Local World"}});
    struct row {
        json account;
        std::vector<std::string> titles;
        std::string cell;
        Color colour;
    };
    // The cell is the name, then a second line with the titles followed by BANNED and unverified,
    // and no second line when there is nothing to say. A premium level of 0.9 shows no star, while
    // 3 gives "*3 ". The ban colour wins over the super admin's gold. World roles are listed with
    // local before zeta although written the other way round, and roles that are not an object are
    // ignored.
    const std::vector<row> cases = {
        {{{"username", "ann"}, {"email_verified", true}, {"premium_level", 0.9}}, {}, "ann", colText},
        {{{"username", "bo"}, {"email_verified", true}, {"premium_level", 3}}, {}, "*3 bo", colText},
        {{{"username", "cy"}, {"super_admin", true}, {"banned", true}, {"email_verified", true}},
         {"SuperAdmin"}, "cy\nSuperAdmin, BANNED", colBad},
        {{{"username", "di"}, {"super_admin", true}, {"support_access", true}, {"email_verified", true},
          {"roles", {{"zeta", "server_admin"}, {"local", "server_moderator"}}}},
         {"SuperAdmin", "Support", "World Moderator - Local World", "World Admin - zeta"},
         "di\nSuperAdmin, Support, World Moderator - Local World, World Admin - zeta", colGold},
        {{{"username", "ed"}, {"roles", {{"local", "builder"}}}}, {"builder - Local World"},
         "ed\nbuilder - Local World, unverified", colText},
        {{{"username", "fi"}, {"roles", "oops"}, {"email_verified", true}}, {}, "fi", colText},
        {json::object(), {}, "\nunverified", colText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titlesOf(*console, c.account), c.titles) << c.account.dump();
        const trow r = userRow(*console, c.account, false);
        ASSERT_EQ(r.cells.size(), 3u);
        EXPECT_EQ(r.cells[0].t, c.cell);
        // A cell may carry no colour of its own, which counts as the default text colour.
        EXPECT_EQ(r.cells[0].c.value_or(colText), c.colour) << c.cell;
    }
    // Being online takes precedence over the stored login time, and a login time of 0 reads as
    // never having logged in.
    const json times[] = {{{"online", true}, {"last_login", 5}}, {{"last_login", 0}}};
    EXPECT_EQ(userRow(*console, times[0], false).cells[2].t, "current");
    EXPECT_EQ(userRow(*console, times[1], false).cells[2].t, "never");
}

TEST_F(UsersTest, ListsFiltersAndPages) {
    open();
    auto& u = console->users;
    EXPECT_TRUE(u.loaded);
    EXPECT_GE(u.total, 6);
    EXPECT_EQ(console->worldName.name("frostmere"), "Frostmere");
    ui().kit.setChoice("u.f.banned", "yes");
    u.load(*console);
    ASSERT_TRUE(settled());
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(js(u.rows[0], "username"), "brute");
    EXPECT_EQ(login.requests("/api/admin/users").back().param("banned"), "yes");
    shoot("users_filtered.png");
    // The ban filter has to go before the search is tried. Both are sent together, and the banned
    // list held nobody but brute, so "gold" would find no row.
    ui().kit.setChoice("u.f.banned", "");
    ui().kit.setValue("u.q", "gold");
    u.load(*console);
    ASSERT_TRUE(settled());
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(ji(u.rows[0], "id"), idOf("goldie")) << "ids stay whole numbers";
}

// Only the answer to the query shown counts, whichever arrives last.
TEST_F(UsersTest, DropsAnOlderListAnswer) {
    open();
    // Holds the first search's answer until gate is set, which makes the older answer the last one
    // to arrive.
    holdBack("q=gold");
    auto& u = console->users;
    ui().kit.setValue("u.q", "gold");
    u.load(*console);
    ui().kit.setValue("u.q", "brute");
    u.load(*console);
    // Waits for the second answer by its content, since the first request is still out and cannot
    // settle yet.
    ASSERT_TRUE(until([&] { return u.rows.size() == 1 && js(u.rows[0], "username") == "brute"; }));
    gate.set_value();
    ASSERT_TRUE(settled());
    // Looked at again after the release: the late answer for "gold" also has one row, so the name
    // and not the count tells whether it replaced the list.
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(js(u.rows[0], "username"), "brute");
}

// The list's rows are built once per answer and per selection, not every
// frame; an account named with about a megabyte is drawn, and a
// steady frame then lays out hardly any text.
TEST_F(UsersTest, ListRowsAreBuiltOncePerAnswerAndAHugeNameStaysCheap) {
    open();
    auto& u = console->users;
    // Frames without an answer build nothing; returns the builds so far.
    auto steady = [&](const char* after) {
        // One frame first, so that rows owed to the latest answer or selection are built before
        // the counter is read. The five frames after it must then leave the counter alone.
        tick();
        const auto was = u.listRows.builds;
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(u.listRows.builds, was) << "frames after " << after;
        return was;
    };
    const auto first = steady("the first answer");
    EXPECT_GE(first, 1u);
    u.load(*console);
    ASSERT_TRUE(settled());
    const auto reloaded = steady("a new answer");
    EXPECT_GT(reloaded, first);
    // Opening a profile changes the selected row. The selection is part of the built rows, so they
    // have to be built again even though the list's answer is the same.
    u.open(*console, idOf("goldie"));
    ASSERT_TRUE(settled());
    EXPECT_GT(steady("a new selection"), reloaded);
    EXPECT_TRUE(std::any_of(u.listRows.rows.begin(), u.listRows.rows.end(), [](const trow& r) { return r.sel; }));

    // Taken before the rename below, after which idOf("brute") would find nothing and return 0.
    const auto brute = std::uint64_t(idOf("brute"));
    // As long as a login server's answer may be with the rest of it: short of 1 MiB.
    const std::string huge((1 << 20) - (16 << 10), 'b');
    local.logins->with([&](fake::LoginState& st) { st.accounts[brute].username = huge; });
    ui().kit.setChoice("u.f.banned", "yes");
    u.load(*console);
    ASSERT_TRUE(settled());
    ASSERT_EQ(u.rows.size(), 1u);
    ASSERT_EQ(js(u.rows[0], "username"), huge);
    // The first frame after the answer may build and lay out the new row. It is left out of the
    // measurement, which is about the frames that follow.
    tick();
    for (int f = 0; f < 3; ++f) {
        const auto at = gfx::runesLaidOut();
        tick();
        // The name is 1,032,192 letters long (1,048,576 less 16,384), so laying it out whole even
        // once in a frame would pass this bound about fifty times over.
        EXPECT_LT(gfx::runesLaidOut() - at, 20000u) << "a steady frame";
    }
    shoot("users_huge_name.png");
    ui().kit.setChoice("u.f.banned", "");
}

TEST_F(UsersTest, ProfileAnswerForAnotherAccountIsDropped) {
    open();
    const std::string slow = "/api/admin/users/" + std::to_string(idOf("goldie"));
    // Compares the whole path, so that the profile request alone is held and not requests below
    // it, such as the account's notes.
    holdBack([slow](const std::string& path) { return path == slow; });
    auto& u = console->users;
    u.open(*console, idOf("goldie"));
    u.open(*console, idOf("brute"));
    // With goldie's answer held, the first profile to appear is brute's. The release then lets
    // goldie's arrive late, and it must not replace what is shown.
    ASSERT_TRUE(until([&] { return u.prof.has_value(); }));
    gate.set_value();
    ASSERT_TRUE(settled());
    EXPECT_EQ(js(*u.prof, "username"), "brute");
    EXPECT_EQ(ji(*u.prof, "id"), idOf("brute"));
    shoot("users_profile.png");
}

// Each action's question, then its request's path and body, as the server got them.
TEST_F(UsersTest, ActionsPostTheirRequests) {
    open();
    openProfile("goldie");
    auto& u = console->users;
    const std::string base = "/api/admin/users/" + std::to_string(idOf("goldie"));
    struct row {
        std::function<void()> ask;
        std::string box, path;
        json body;
        std::string outcome;
    };
    // The order matters, because each action is worked out from the profile the one before it left
    // behind. Asking about two-factor login first turns the requirement on and, after the reload,
    // off again; the two ban cases work the same way. The lambdas read *u.prof when called, so
    // they see the reloaded profile. The reason is trimmed, from "  spam  " to "spam".
    const std::vector<row> cases = {
        {[&] { u.askForce(*console, *u.prof); }, "", "/force-2fa", {{"enabled", true}},
         "Done: goldie must turn two-factor login on."},
        {[&] { u.askForce(*console, *u.prof); }, "", "/force-2fa", {{"enabled", false}},
         "Done: two-factor login is no longer required of goldie."},
        {[&] { u.askLogout(*console, *u.prof, nullptr); }, "", "/sessions/revoke", {{"all", true}},
         "Done: 0 session(s) ended."},
        {[&] { u.askBan(*console, *u.prof); }, "  spam  ", "/ban", {{"banned", true}, {"reason", "spam"}},
         "Done: goldie is banned."},
        {[&] { u.askBan(*console, *u.prof); }, "", "/ban", {{"banned", false}, {"reason", ""}},
         "Done: goldie is no longer banned."},
        {[&] { u.change(*console, "/qvc", {{"add", -100}}, nullptr); }, "", "/qvc", {{"add", -100}}, ""},
    };
    for (const auto& c : cases) {
        c.ask();
        // Not each case puts a question first: a direct change(), like the balance one, posts at
        // once and opens no box.
        if (ui().kit.modal) confirmWith(c.box);
        ASSERT_TRUE(settled());
        EXPECT_EQ(lastBody(base + c.path), c.body) << c.path;
        EXPECT_FALSE(u.msgBad) << u.msg;
        // A change given no outcome function has no text to compare, and then the check that the
        // message is not an error has to do.
        if (!c.outcome.empty()) {
            EXPECT_EQ(u.msg, c.outcome);
        }
    }
    // The balance after the last case took 100 off, read from the profile that was loaded again
    // after the change.
    EXPECT_EQ(jn(jm(*u.prof, "premium_global"), "qvc"), 12400);
}

// A ban ends the account's sessions and keeps it from signing in.
TEST_F(UsersTest, BanEndsSessionsAndSignIn) {
    open();
    signIn(fake::demoUser);  // a session of demo's
    // Puts the super user's token back, found through the server's own session list. The profile
    // and ban requests below must be sent as the administrator and not as demo, who has just
    // signed in.
    g->sess.Token = local.logins->with([&](fake::LoginState& st) {
        for (auto& [t, s] : st.sessions)
            if (st.accounts[s.account].username == fake::superUser) return t;
        return std::string();
    });
    openProfile(fake::demoUser);
    // This is the session made by signIn above. It gives the ban something to end, and is the one
    // counted in the outcome text below.
    EXPECT_EQ(ja(*console->users.prof, "sessions").size(), 1u);
    console->users.askBan(*console, *console->users.prof);
    ASSERT_TRUE(ui().kit.modal);
    EXPECT_EQ(ui().kit.modal->ok, "Ban account");
    shoot("users_ban_question.png");
    confirmWith("cheating");
    // The ended sessions are mentioned because there was one. For an account without sessions the
    // outcome is just that it is banned, as with goldie in the test of the requests.
    EXPECT_EQ(console->users.msg, "Done: demo is banned and 1 session(s) were ended.");
    EXPECT_TRUE(jb(*console->users.prof, "banned"));
    EXPECT_TRUE(ja(*console->users.prof, "sessions").empty());
    auth::Client c{.BaseURL = login.url(), .Version = clientVersion};
    // The sign-in goes through a client of its own, with a time limit so that a server that does
    // not answer fails the test instead of hanging it.
    auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(10));
    auto signed_ = auth::login(c, ctx, fake::demoUser, fake::demoPassword, "", std::nullopt);
    ASSERT_FALSE(signed_);
    // Name and password are demo's right ones, so the refusal comes from the ban.
    EXPECT_EQ(adminStatus(signed_.error()), 403);
}

// A change's outcome and reload belong to the account it was for.
TEST_F(UsersTest, OutcomeForAnotherAccountIsDropped) {
    open();
    openProfile("goldie");
    auto& u = console->users;
    // There is no wait between the change and the next open(), so the change's answer comes in
    // when brute is already selected. Its outcome text must then be dropped, and the reload must
    // not bring goldie back.
    u.change(*console, "/force-2fa", {{"enabled", true}}, [](const json&) { return std::string("Done: x"); });
    u.open(*console, idOf("brute"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(u.msg, "");
    EXPECT_EQ(js(*u.prof, "username"), "brute");
}

TEST_F(UsersTest, PremiumWorldsAndNotes) {
    open();
    openProfile("goldie");
    auto& u = console->users;
    ASSERT_EQ(u.worldsOf.size(), 1u);
    EXPECT_TRUE(jb(u.worldsOf[0], "premium"));
    // Turning premium off keeps the world in the list with its flag cleared; the entry itself does
    // not go away.
    u.change(*console, "/premium", {{"world", "local"}, {"enabled", false}}, nullptr);
    ASSERT_TRUE(settled());
    ASSERT_EQ(u.worldsOf.size(), 1u);
    EXPECT_FALSE(jb(u.worldsOf[0], "premium"));
    u.change(*console, "/premium-level", {{"level", 5}}, nullptr);
    ASSERT_TRUE(settled());
    u.change(*console, "/premium-lock", {{"locked", true}}, nullptr);
    ASSERT_TRUE(settled());
    EXPECT_EQ(ji(*u.prof, "premium_level"), 5);
    EXPECT_TRUE(jb(*u.prof, "premium_locked"));

    // Notes: the first draw loads them; a post reloads the first page.
    tick();
    ASSERT_TRUE(settled());
    EXPECT_EQ(u.notes.msg, "No notes about this user yet.");
    EXPECT_FALSE(u.notes.bad);
    ui().kit.setValue("n.text", "Helpful in chat.");
    ui().kit.setChoice("n.kind", "commendation");
    u.notes.load(*console, u.sel, true);  // a load before the post...
    ASSERT_TRUE(settled());
    // Sent directly and with no handler for the answer, so the notes have to be loaded again below
    // before the new one can show.
    console->call("POST", "/api/admin/users/" + std::to_string(u.sel) + "/notes",
                  json{{"kind", "commendation"}, {"text", "Helpful in chat."}}, nullptr);
    ASSERT_TRUE(settled());
    u.notes.load(*console, u.sel, true);
    ASSERT_TRUE(settled());
    ASSERT_EQ(u.notes.rows.size(), 1u);
    // The posted body names no author, so the name comes from the server, which takes it from the
    // signed-in account.
    EXPECT_EQ(js(u.notes.rows[0], "author_name"), fake::superUser);
    // The single note is a commendation, so a list filtered by "ban" must be empty. The request is
    // checked as well, to show that the filter went to the server as kind.
    ui().kit.setChoice("n.filter", "ban");
    u.notes.load(*console, u.sel, true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(login.requests("/api/admin/users/" + std::to_string(u.sel) + "/notes").back().param("kind"), "ban");
    EXPECT_TRUE(u.notes.rows.empty());
}

// A page of one account's notes still out when another account is opened:
// the new profile's answer comes first, the old page right after it, in one
// tick. The notes shown are the new account's own, and its first page is asked.
TEST_F(UsersTest, NotesOfTheAccountLeftNeverShowOnTheNextOne) {
    const auto demo = idOf(fake::demoUser), goldie = idOf("goldie"), steward = idOf(fake::superUser);
    local.logins->with([&](fake::LoginState& st) {
        auto& admin = st.accounts[std::uint64_t(steward)];
        auto note = [&](std::int64_t about, int id, const char* kind) {
            // The text names the account the note is about, which lets the loop at the end tell
            // whose notes are on screen.
            st.admin.users[std::uint64_t(about)].notes.push_back(
                {{"id", id}, {"kind", kind}, {"at", fake::nowMs()}, {"author", admin.id},
                 {"author_name", admin.username}, {"text", "about #" + std::to_string(about)}});
        };
        // Thirty notes make one full page of 25 and leave 5 to continue with. Those with i
        // divisible by 3 are warnings, 10 in all.
        for (int i = 0; i < 30; ++i) note(demo, i + 1, i % 3 == 0 ? "warning" : "note");
        // One note of each kind, so that a "warning" filter carried over from demo would show one
        // row instead of the two expected.
        note(goldie, 31, "warning");
        note(goldie, 32, "note");
        return 0;
    });
    open();
    auto& u = console->users;
    const std::string demoNotes = "/api/admin/users/" + std::to_string(demo) + "/notes";
    const std::string goldieNotes = "/api/admin/users/" + std::to_string(goldie) + "/notes";
    struct Case {
        const char* what;
        std::function<void()> ask;  // another page of demo's notes
        std::size_t rows;           // goldie's notes that then show
    };
    const Case cases[] = {
        {"Load more", [&] { u.notes.load(*console, demo, false); }, 2},
        // Another account's notes start with all of them shown.
        {"a change of Show",
         [&] {
             ui().kit.setChoice("n.filter", "warning");
             u.notes.load(*console, demo, true);
         },
         2},
    };
    for (const auto& c : cases) {
        ui().kit.setChoice("n.filter", "");
        u.open(*console, demo);
        ASSERT_TRUE(settled());
        tick();  // the first draw asks for the notes
        ASSERT_TRUE(settled());
        ASSERT_EQ(u.notes.rows.size(), 25u) << c.what;
        ASSERT_TRUE(u.notes.more) << c.what;

        // A promise can be set only once, so each round needs a new one before holdBack() ties the
        // next answer to it.
        gate = {};
        holdBack(demoNotes);
        c.ask();
        // Just the held page of demo's notes is out at this point, so the next answer to reach the
        // queue is goldie's profile.
        ASSERT_EQ(console->pending, 1) << c.what;
        u.open(*console, goldie);
        // Goldie's profile waits for the frame loop; then demo's page, behind it.
        ASSERT_TRUE(qvtest::until([&] { return g->events->queued() >= 1; })) << c.what;
        // Released once goldie's profile is already queued, which fixes the order: profile first,
        // old notes page second.
        gate.set_value();
        // Waits on the queue's length without running a frame, so both answers pile up and the
        // single tick() below handles them one after the other.
        ASSERT_TRUE(qvtest::until([&] { return g->events->queued() >= 2; })) << c.what;
        tick();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(u.prof) << c.what;
        EXPECT_EQ(js(*u.prof, "username"), "goldie") << c.what;
        ASSERT_EQ(u.notes.rows.size(), c.rows) << c.what;
        for (const auto& r : u.notes.rows)
            EXPECT_EQ(js(r, "text"), "about #" + std::to_string(goldie)) << c.what;
        EXPECT_FALSE(u.notes.more) << c.what << ": nothing of demo's to continue";
        ASSERT_FALSE(login.requests(goldieNotes).empty()) << c.what << ": goldie's first page was never asked";
        // An empty cursor means the page was asked from the start and not from where demo's notes
        // had left off.
        EXPECT_EQ(login.requests(goldieNotes).back().param("before"), "") << c.what;
    }
}

// Which action buttons a profile shows, enabled or not, by the account's state.
TEST_F(UsersTest, ActionButtonsFollowTheVisibilityRules) {
    adminScene s(*g);
    // Makes account 42 the administrator's own, for the two rows below that use that id.
    s.selfID = 42;
    const userAction ban{"ban", "Ban account", true, "danger"}, unban{"ban", "Unban account", true, "good"},
        force{"force", "Force 2FA", true, "danger"}, lift{"force", "Stop requiring 2FA", true, "good"},
        forgetOff{"forget", "Forget remembered devices", false, ""},
        forgetOn{"forget", "Forget remembered devices", true, ""},
        give{"support", "Give support access", true, ""}, take{"support", "Remove support access", true, "danger"};
    struct row {
        const char* what;
        json prof;
        std::vector<userAction> want;
    };
    // One's own account cannot be banned, but a ban on it can be lifted. Staff, by a world role or
    // by support access, get no button to force two-factor login, yet an existing requirement can
    // still be removed. Forgetting devices stays visible and is enabled from one whole device up,
    // so 0.5 counts as none.
    const row rows[] = {
        {"a player", {{"id", 7}}, {ban, force, forgetOff, give}},
        {"the admin's own account", {{"id", 42}}, {{"ban", "Ban account", false, "danger"}, force, forgetOff, give}},
        {"the admin's own account, banned", {{"id", 42}, {"banned", true}}, {unban, force, forgetOff, give}},
        {"staff without the requirement", {{"id", 7}, {"roles", {{"local", "server_admin"}}}}, {ban, forgetOff, give}},
        {"staff with the requirement", {{"id", 7}, {"support_access", true}, {"two_factor_forced", true}},
         {ban, lift, forgetOff, take}},
        {"remembered devices", {{"id", 7}, {"trusted_devices", 2}}, {ban, force, forgetOn, give}},
        {"a fraction of a device", {{"id", 7}, {"trusted_devices", 0.5}}, {ban, force, forgetOff, give}},
    };
    for (const auto& r : rows) {
        const auto got = userActions(s, r.prof);
        // Stops here when the counts differ, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(got.size(), r.want.size()) << r.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].label, r.want[i].label) << r.what;
            EXPECT_EQ(got[i].enabled, r.want[i].enabled) << r.what << ": " << got[i].label;
            EXPECT_EQ(got[i].kind, r.want[i].kind) << r.what << ": " << got[i].label;
        }
    }
}

TEST_F(UsersTest, ProfileSectionsReadAsTheirTexts) {
    // Times are printed in the local zone, so it is pinned to UTC for the expected dates to hold
    // on any machine.
    qvtest::FixedTZ tz("UTC0");
    adminScene s(*g);
    s.worldName.replace(worldNames::fromWorlds, {{"local", "Local World"}});
    const double at = 1767225600000.0;  // 2026-01-01 00:00 UTC

    EXPECT_EQ(profileHeading({{"username", "ann"}, {"premium_level", 0}}), "ann");
    EXPECT_EQ(profileHeading({{"username", "ann"}, {"premium_level", 2}}), "ann   (premium 2)");

    using tags = std::vector<std::pair<std::string, Color>>;
    // The order is fixed: ban, two-factor requirement, online, titles, email, two-factor state.
    // "not set up yet" is added to the requirement while two-factor login itself is off.
    EXPECT_EQ(profileTags(s, {{"two_factor_forced", true}}),
              (tags{{"2FA REQUIRED, not set up yet", colGold}, {"email NOT verified", colBad}, {"2FA off", colDim}}));
    EXPECT_EQ(profileTags(s, {{"banned", true}, {"two_factor_forced", true}, {"two_factor", true}, {"online", true},
                              {"super_admin", true}, {"email_verified", true}}),
              (tags{{"BANNED", colBad},
                    {"2FA required", colGold},
                    {"current", colGood},
                    {"SuperAdmin", colGold},
                    {"email verified", colGood},
                    {"2FA on", colGood}}));

    struct banRow {
        json ban;
        std::string want;
    };
    // The account and the reason are each added when present. A ban entry without a time, or one
    // that is not an object, gives an empty line.
    const banRow bans[] = {
        {{{"at", at}}, "Banned 2026-01-01 00:00"},
        {{{"at", at}, {"by", 3}, {"reason", "spam"}}, "Banned 2026-01-01 00:00 by account #3: spam"},
        {json::object(), ""},
        {"yesterday", ""},
    };
    for (const auto& b : bans) EXPECT_EQ(profileBanLine({{"ban", b.ban}}), b.want) << b.ban.dump();

    using rows = std::vector<std::pair<std::string, std::string>>;
    // An empty profile still gets all ten rows, with a placeholder or a blank where the value is
    // missing. An eleventh row is added when two-factor setup is pending, as the full profile
    // below shows.
    EXPECT_EQ(profileRows(json::object()), (rows{{"Account id", ""},
                                                 {"Email", ""},
                                                 {"Joined", "-"},
                                                 {"Last login", "never"},
                                                 {"Last seen", "- (not since the login server started)"},
                                                 {"Worlds", "none"},
                                                 {"Known devices", ""},
                                                 {"Addresses used", "none recorded yet"},
                                                 {"Recovery codes left", ""},
                                                 {"Remembered devices", "none"}}));
    // The id is 2^53 + 1, the first whole number a double cannot hold: passed through one, it
    // would end in 992. The second address has no time and reads "(last -)".
    const auto full = profileRows({{"id", 9007199254740993LL},
                                   {"online", true},
                                   {"last_seen", at},
                                   {"worlds", {"local", "frostmere"}},
                                   {"addresses", {{{"ip", "10.0.0.7"}, {"last", at}}, {{"ip", "10.0.0.8"}}}},
                                   {"trusted_devices", 2},
                                   {"two_factor_setup_pending", true}});
    EXPECT_EQ(full[0].second, "9007199254740993") << "an id above 2^53 stays whole";
    EXPECT_EQ(full[3].second, "current (active now)");
    EXPECT_EQ(full[4].second, "2026-01-01 00:00");
    EXPECT_EQ(full[5].second, "local, frostmere");
    EXPECT_EQ(full[7].second, "10.0.0.7 (last 2026-01-01 00:00)\n10.0.0.8 (last -)");
    EXPECT_EQ(full[9].second, "2 (skip the 2FA code until their days are up)");
    ASSERT_EQ(full.size(), 11u);
    EXPECT_EQ(full[10], (std::pair<std::string, std::string>{"2FA setup", "started, not finished"}));

    struct noticeRow {
        json notice;
        std::string want;
    };
    // A town count appears in the text when it is above zero, and the days of grace are 14 unless
    // the notice brings its own number.
    const noticeRow notices[] = {
        {{{"kind", "towns_reclaimed"}, {"towns", 0}}, "towns deleted: Towns deleted: invited to come back and start a new town"},
        {{{"kind", "towns_reclaimed"}, {"towns", 3}},
         "towns deleted: Towns deleted (3): invited to come back and start a new town"},
        {{{"kind", "inactive"}}, "warning: Inactivity warning: towns will be deleted in 14 days unless they come back"},
        {{{"kind", "inactive"}, {"grace_days", 7}, {"time", at}},
         "warning: Inactivity warning: towns will be deleted in 7 days unless they come back"},
    };
    for (const auto& n : notices) EXPECT_EQ(profileNotice(n.notice).second, n.want) << n.notice.dump();
    EXPECT_EQ(profileNotice(notices[3].notice).first, "2026-01-01 00:00");
}

// The profile on screen: its log panel made for the account on the first
// answer, its Reset, and the notes paged by "Load more".
TEST_F(UsersTest, ProfileLogPanelAndNotesPagesOnScreen) {
    const auto demo = idOf(fake::demoUser), steward = idOf(fake::superUser);
    local.logins->with([&](fake::LoginState& st) {
        auto& admin = st.accounts[std::uint64_t(steward)];
        for (int i = 0; i < 30; ++i)
            st.admin.users[std::uint64_t(demo)].notes.push_back({{"id", i + 1}, {"kind", "note"}, {"at", fake::nowMs()},
                                                                  {"author", admin.id}, {"author_name", admin.username},
                                                                  {"text", "note " + std::to_string(i + 1)}});
        return 0;
    });
    open();
    auto& u = console->users;
    u.open(*console, demo);
    EXPECT_FALSE(u.logs) << "made on the profile's first answer";
    ASSERT_TRUE(settled());
    ASSERT_TRUE(u.logs);
    EXPECT_EQ(u.logs->id, "u.log");
    // The account is a fixed parameter of the panel and not one of its filters, so Reset leaves it
    // in place.
    EXPECT_EQ(u.logs->params, (queryValues{{"account", {std::to_string(demo)}}}));
    EXPECT_EQ(u.logs->worlds, (std::vector<std::string>{"frostmere"})) << "the profile's worlds";
    tick();  // the first draw asks for the notes and the log's first page
    ASSERT_TRUE(settled());
    EXPECT_EQ(login.requests("/api/admin/logs").back().param("account"), std::to_string(demo));
    EXPECT_EQ(u.logs->entries.size(), 7u);

    // A reload of the same account keeps the panel.
    const auto panel = u.logs;
    // The panel is compared by identity, so one rebuilt with the same contents would fail here.
    u.open(*console, demo);
    ASSERT_TRUE(settled());
    EXPECT_EQ(u.logs, panel);

    // Reset: every filter back to its start, the order to newest, the first page again.
    ui().kit.setValue("u.log.kind", "chat.*");
    ui().kit.setValue("u.log.to", "2030-01-01");
    ui().kit.setChoice("u.log.order", "oldest");
    ui().kit.setChoice("u.log.where", "local");
    // Counted before the press, to show that Reset sends one request although it puts several
    // filters back.
    const auto loads = asked("/api/admin/logs");
    press("u.prof", "Reset");
    ASSERT_TRUE(settled());
    EXPECT_EQ(ui().kit.value("u.log.kind"), "");
    EXPECT_EQ(ui().kit.value("u.log.to"), "");
    EXPECT_EQ(ui().kit.choice("u.log.order"), "newest");
    EXPECT_EQ(ui().kit.choice("u.log.where"), "");
    EXPECT_EQ(asked("/api/admin/logs"), loads + 1);
    const auto sent = login.requests("/api/admin/logs").back();
    EXPECT_EQ(sent.param("order"), "newest");
    EXPECT_EQ(sent.param("kind"), "");
    EXPECT_EQ(sent.param("world"), "");
    EXPECT_EQ(u.logs->entries.size(), 7u);

    // Notes: 25, then "Load more" asks before the last cursor and appends.
    EXPECT_EQ(u.notes.rows.size(), 25u);
    EXPECT_TRUE(u.notes.more);
    EXPECT_EQ(u.notes.total, 30);
    // While the first page of another Show filter is out, there is nothing to continue.
    holdBack("kind=note");
    // All of demo's notes are of this kind, so the filter finds the same 30 and its first page is
    // full again.
    ui().kit.setChoice("n.filter", "note");
    u.notes.load(*console, demo, true);
    // Starting a first page clears the flag at once, before the answer. The old cursor belongs to
    // the unfiltered list and must not be used to continue the filtered one.
    EXPECT_FALSE(u.notes.more);
    u.notes.load(*console, demo, false);
    EXPECT_EQ(console->pending, 1) << "a further page asks for nothing";
    gate.set_value();
    ASSERT_TRUE(settled());
    // The held answer replaces the 25 rows already there; appended to them it would make 50.
    EXPECT_EQ(u.notes.rows.size(), 25u) << "the filter's first page, alone";
    EXPECT_TRUE(u.notes.more);
    shoot("users_profile_notes.png");
    press("u.prof", "Load more");
    ASSERT_TRUE(settled());
    const auto more = login.requests("/api/admin/users/" + std::to_string(demo) + "/notes").back();
    // Notes come newest first, so the first page holds ids 30 down to 6. The last id shown is the
    // cursor, and the next page starts below it, with 5 down to 1.
    EXPECT_EQ(more.param("before"), "6");
    EXPECT_EQ(more.param("limit"), "25");
    ASSERT_EQ(u.notes.rows.size(), 30u);
    EXPECT_EQ(js(u.notes.rows[0], "text"), "note 30");
    EXPECT_EQ(js(u.notes.rows[29], "text"), "note 1");
    // All 30 are now shown, so there is no further page to offer.
    EXPECT_FALSE(u.notes.more);
    EXPECT_EQ(u.notes.msg, "");

    // Another account drops the panel until its own first answer.
    u.open(*console, idOf("goldie"));
    EXPECT_FALSE(u.logs);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(u.logs);
    EXPECT_NE(u.logs, panel);
    EXPECT_EQ(u.logs->params.at("account"), std::vector<std::string>{std::to_string(idOf("goldie"))});
}

}  // namespace
