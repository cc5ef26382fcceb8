// Every console request whose answer lands on a view, as the guide's table
// lists them: the view brought to its item, the answer held back, the view
// moved on (another account, world, report, entry, page, or a dialog opened),
// the answer let go; then what is drawn and what the next button sends.
#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/answer_sites.hpp"
#include "common/console_rig.hpp"
#include "desk/console/feedback_switch.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/modal.hpp"

using namespace consoletest;

namespace {

using qvtest::answerSite;

// Each row of the site lists holds, in order: its name, the step that brings the view to its item,
// a function that sets up the hold and returns its release, the step that sends the request, the
// step that moves the view on, and the checks. All rows run in one test on one console and one
// server, so what a row leaves behind is the next row's start. Some rows rely on that and others
// undo their changes, so take care when reordering them.
class AnswersTest : public Console {
protected:
    void SetUp() override {
        Console::SetUp();
        // A failed ASSERT in the base only leaves the base's own SetUp, so without this check the
        // code below would go on with a half-built console.
        if (HasFatalFailure()) return;
        demo = idOf(fake::demoUser);
        goldie = idOf("goldie");
        // Demo has 27 notes, goldie a note and a warning; none is a commendation.
        local.logins->with([&](fake::LoginState& st) {
            auto note = [&](std::int64_t about, const std::string& kind, const std::string& text) {
                auto& notes = st.admin.users[std::uint64_t(about)].notes;
                // Ids count up from 1 within each account, since the size is read before the new
                // note is added.
                notes.push_back({{"id", int(notes.size()) + 1}, {"kind", kind}, {"at", fake::nowMs()},
                                 {"author", 1}, {"author_name", "steward"}, {"text", text}});
            };
            // Warnings fall on 0, 4, 8 and so on up to 24: seven warnings and twenty notes. 27 is
            // chosen against the page of 25 the notes rows expect, so the total and the rows shown
            // differ.
            for (int i = 0; i < 27; ++i) note(demo, i % 4 == 0 ? "warning" : "note", "about demo");
            note(goldie, "note", "about goldie");
            note(goldie, "warning", "about goldie");
            return 0;
        });
        // The remembered feedback switches live outside the fixture, so they are emptied before
        // the console opens and again in TearDown; otherwise one test's switches would show in the
        // next.
        fbWorldOn.clear();
        open();
    }
    void TearDown() override {
        fbWorldOn.clear();
        // The rule views are also kept outside the console, by world id, and have to be emptied by
        // hand.
        ruleViews() = json::object();
        Console::TearDown();
    }

    // Gives 0 when no account has the name. The server state keys accounts by unsigned id, while
    // the console's calls take a signed one, hence the casts.
    std::int64_t idOf(const std::string& name) {
        return std::int64_t(local.logins->with([&](fake::LoginState& st) {
            for (auto& [id, a] : st.accounts)
                if (a.username == name) return id;
            return std::uint64_t(0);
        }));
    }
    // The reference points into the server state passed in, so use it inside the logins->with
    // callback that supplied that state. An unknown id throws, since there is no world to refer
    // to.
    fake::AdminWorld& worldIn(fake::LoginState& st, const std::string& id) {
        for (auto& w : st.admin.worlds)
            if (w.id == id) return w;
        throw std::runtime_error("no world " + id);
    }
    usersTab& u() { return console->users; }
    worldsTab& w() { return console->worlds; }
    reviewTab& r() { return console->review; }
    feedbackTab& fb() { return console->feedback; }

    // The site's held answer, by the method and a part of its path.
    std::function<std::function<void()>()> holding(std::string method, std::string part) {
        // The hold is set up when the row runs, not when the list is built, so method and part are
        // copied into the closure. Storing it in held lets heldIn() watch the current row's hold.
        return [this, method, part] {
            held = holdAnswer(method, part);
            return held.release;
        };
    }
    // The same for a path exactly (query and all).
    std::function<std::function<void()>()> holdingExactly(std::string method, std::string path) {
        // Needed where the path is also the beginning of others: a partial match on
        // /api/admin/worlds would catch the requests for a single world as well.
        return [this, method, path] {
            held = holdAnswer([method, path](const std::string& m, const std::string& p) { return m == method && p == path; });
            return held.release;
        };
    }
    // The held request went and its answer waits; every other answer is in
    // (the page stands still for the next click).
    void heldIn() {
        // Two conditions, because a pending count of 1 alone could be some other request still
        // under way, and a reached hold alone could leave other answers to change the page during
        // the next click.
        ASSERT_TRUE(until([&] { return held.reached() && console->pending == 1; })) << "the held request never went";
    }
    // Every answer but the held one is in.
    void restIn() { ASSERT_TRUE(until([&] { return console->pending == 1; })); }
    // Every answer is in, and drawn.
    void allIn() {
        // Drawing can send requests of its own, so the page is settled, drawn once, and settled
        // again. While an answer is held this cannot finish; use restIn() there.
        ASSERT_TRUE(settled());
        tick();
        ASSERT_TRUE(settled());
    }
    // The open dialog answered, with text in its field when it has one; no answer awaited.
    void reply(bool ok, const std::string& text = "") {
        ASSERT_TRUE(ui().kit.modal) << "no dialog";
        // The text has to be in the field before finish(), because the dialog's action uses it.
        if (ui().kit.modal->input) ui().kit.setValue(modalInputID, text);
        ui().kit.modal->finish(ok);
        tick();
    }
    void onTab(adminTab t) {
        // The tab is clicked only when another one is shown, but the wait below happens either
        // way, so a caller starts from a still page.
        if (console->tab != t) {
            ASSERT_NO_FATAL_FAILURE(tab(t));
        }
        ASSERT_NO_FATAL_FAILURE(allIn());
    }
    void showUser(std::int64_t id) {
        ASSERT_NO_FATAL_FAILURE(onTab(adminTab::users));
        // The account is opened directly and not through a row of the list, so it need not be on
        // the page of users shown.
        u().open(*console, id);
        ASSERT_NO_FATAL_FAILURE(allIn());
        ASSERT_TRUE(u().prof);
    }
    void showWorld(const std::string& id) {
        ASSERT_NO_FATAL_FAILURE(onTab(adminTab::worlds));
        w().open(*console, id, true);
        ASSERT_NO_FATAL_FAILURE(allIn());
        ASSERT_TRUE(w().detail);
    }
    void showReport(std::int64_t id) {
        ASSERT_NO_FATAL_FAILURE(onTab(adminTab::feedback));
        // A report already selected is not clicked again; only its answers are waited for.
        if (fb().sel != id) {
            ASSERT_NO_FATAL_FAILURE(pick(id));
        }
        ASSERT_NO_FATAL_FAILURE(allIn());
    }
    // The world's side panel open, its answers in when settle.
    void openPanel(const std::string& panel, const std::string& button, bool settle = true) {
        // The button is a toggle: pressed while its panel is open it would close it, so it is
        // pressed only when another panel or none is shown.
        if (w().panel != panel) press("w.det", button);
        ASSERT_EQ(w().panel, panel);
        // Pass settle as false while an answer is held, since allIn() would wait for that one too.
        if (settle) {
            ASSERT_NO_FATAL_FAILURE(allIn());
        }
    }
    // The local world's feedback switch off at the server and as shown.
    void switchOff() {
        // Both sides are reset: the server says off, and the console's entry is removed rather
        // than set to false, so it has no remembered value for the world.
        local.feedback->enable("local", false);
        fbWorldOn.erase("local");
    }
    // A report selected by a click on its row.
    void pick(std::int64_t id) {
        // Rows are pressed by their report number. The tick draws the new selection, so fields set
        // afterwards belong to this report.
        press("fb", std::to_string(id));
        tick();
        ASSERT_EQ(fb().sel, id);
    }
    // The last request to path (query left out), and its query value or body.
    fake::Request last(const std::string& path) {
        auto rs = login.requests(path);
        // With no request on record an empty one is returned, as back() on an empty list is
        // undefined.
        return rs.empty() ? fake::Request{} : rs.back();
    }
    std::string user(std::int64_t id) { return "/api/admin/users/" + std::to_string(id); }

    // The steps rows share: a step whose answer is the one held (a click on a
    // button, its dialog answered yes with text when given); a step taken
    // while it is held, then every other answer in (another account or world).
    std::function<void()> asking(std::function<void()> send) {
        // The steps run long after these helpers have returned, so they hold copies of what they
        // were given.
        return [=, this] {
            send();
            heldIn();
        };
    }
    std::function<void()> clicking(std::string pane, std::string label, bool dialog = false, std::string text = "") {
        return asking([=, this] {
            press(pane, label);
            // With dialog set, the press only opens a question and the request goes out on the
            // yes; without it, the press itself sends.
            if (dialog) {
                ASSERT_NO_FATAL_FAILURE(reply(true, text));
            }
        });
    }
    std::function<void()> then(std::function<void()> step) {
        return [=, this] {
            step();
            // Waits for a pending count of 1, the held answer being the one left. A step that
            // sends nothing passes at once.
            restIn();
        };
    }
    std::function<void()> toUser(std::int64_t id) {
        return then([=, this] { u().open(*console, id); });
    }
    std::function<void()> toWorld(std::string id) {
        return then([=, this] { w().open(*console, id, true); });
    }

    std::vector<answerSite> usersSites();
    std::vector<answerSite> worldsSites();
    std::vector<answerSite> reviewSites();
    std::vector<answerSite> otherSites();

    StandingClocks clocks;
    // One hold at a time: each row's setup replaces the one before.
    heldAnswer held;
    std::int64_t demo = 0, goldie = 0;
};

// The steps below capture by reference and run after this function has returned. That works
// because they use only members of the fixture; a local variable added here would have to be
// captured by value, as reviewSites() does.
std::vector<answerSite> AnswersTest::usersSites() {
    return {
        {"users_list.cpp GET /api/admin/users?...: the newest query's page",
         [&] {
             ASSERT_NO_FATAL_FAILURE(onTab(adminTab::users));
         },
         holding("GET", "q=gold"),
         [&] {
             // The search for "gold" is the held one and "ranger" is answered first. If the late
             // page landed, the list would no longer be the one row that fits the newest search.
             ui().kit.setValue("u.q", "gold");
             press("u.list", "Search");
             heldIn();
         },
         [&] {
             ui().kit.setValue("u.q", "ranger");
             press("u.list", "Search");
             restIn();
         },
         [&] {
             allIn();
             ASSERT_EQ(u().rows.size(), 1u);
             EXPECT_EQ(js(u().rows[0], "username"), "ranger");
             EXPECT_EQ(u().total, 1);
             // The search is cleared and the list loaded again, so that later rows start without a
             // filter.
             ui().kit.setValue("u.q", "");
             u().load(*console);
             allIn();
         }},
        {"users_profile.cpp GET /api/admin/users/{id}: the account selected last",
         [&] { showUser(demo); },
         holdingExactly("GET", user(goldie)),
         asking([&] { u().open(*console, goldie); }),
         toUser(demo),
         [&] {
             allIn();
             ASSERT_TRUE(u().prof);
             EXPECT_EQ(js(*u().prof, "username"), "demo");
             ASSERT_TRUE(u().logs);
             // The log panel is made for an account, so its request parameters show whose it is
             // even where the entries look alike.
             EXPECT_EQ(u().logs->params.at("account"), std::vector<std::string>{std::to_string(demo)});
         }},
        {"users_worlds.cpp GET /api/admin/users/{id}/worlds: the account selected's",
         [&] { showUser(demo); },
         holding("GET", user(goldie) + "/worlds"),
         asking([&] { u().open(*console, goldie); }),
         toUser(demo),
         [&] {
             allIn();
             // Demo plays in one world, so both the count and the name would give away goldie's
             // worlds.
             ASSERT_EQ(u().worldsOf.size(), 1u);
             EXPECT_EQ(js(u().worldsOf[0], "world"), "frostmere");
         }},
        {"log_panel.cpp GET /api/admin/logs?...: the panel of the account shown",
         [&] { showUser(demo); },
         holding("GET", "account=" + std::to_string(goldie)),
         asking([&] { u().open(*console, goldie); }),
         toUser(demo),
         [&] {
             allIn();
             ASSERT_TRUE(u().logs);
             EXPECT_EQ(u().logs->params.at("account"), std::vector<std::string>{std::to_string(demo)});
             // A late answer could also be added to the entries instead of replacing them, which
             // the parameters alone would not show; the count does.
             EXPECT_EQ(u().logs->entries.size(), 7u) << "demo's log alone";
         }},
        {"users_notes.cpp GET /api/admin/users/{id}/notes?...: the account selected's",
         [&] { showUser(goldie); },
         holding("GET", user(demo) + "/notes"),
         asking([&] { u().open(*console, demo); }),
         toUser(goldie),
         [&] {
             allIn();
             // Goldie has the two notes from SetUp and demo has 27, so a late page of demo's would
             // show in the count as well as in the text.
             ASSERT_EQ(u().notes.rows.size(), 2u);
             for (const auto& n : u().notes.rows) EXPECT_EQ(js(n, "text"), "about goldie");
         }},
        // The note typed, its kind and the Show filter were goldie's: demo, with 27
        // notes, shows them all, and goldie's draft comes back with goldie.
        {"users_notes.cpp GET .../notes: the note typed and the filter stay with their account",
         [&] {
             showUser(goldie);
             // No note is a commendation, so this filter gives the empty-list line. That line, the
             // filter, the kind and the text are four things that must not follow to demo.
             ui().kit.setChoice("n.filter", "commendation");
             u().notes.load(*console, goldie, true);
             allIn();
             EXPECT_EQ(u().notes.msg, "No notes about this user yet.");
             ui().kit.setChoice("n.kind", "warning");
             ui().kit.setValue("n.text", "typed for goldie");
             tick();
         },
         holding("GET", user(demo) + "/notes"),
         asking([&] { u().open(*console, demo); }),
         {},
         [&] {
             // This row has no step that moves on: the held answer is the one of the account now
             // shown, and it is meant to land. The checks are about what the change of account did
             // to the fields.
             allIn();
             EXPECT_EQ(ui().kit.value("n.text"), "") << "goldie's note is not demo's";
             EXPECT_EQ(ui().kit.choice("n.kind"), "note");
             EXPECT_EQ(ui().kit.choice("n.filter"), "");
             // The filter must be gone from the request too, not only from the control, or demo's
             // list would come back filtered.
             EXPECT_EQ(last(user(demo) + "/notes").param("kind"), "");
             // One page of 25 is shown out of the 27 notes.
             EXPECT_EQ(u().notes.rows.size(), 25u);
             EXPECT_EQ(u().notes.total, 27);
             EXPECT_NE(u().notes.msg, "No notes about this user yet.");
             // Reading and posting notes use the same path, so any request beyond this count would
             // mean that the empty draft was sent.
             const auto posts = login.requests(user(demo) + "/notes").size();
             press("u.prof", "Post note");
             tick();
             EXPECT_EQ(u().notes.msg, "Write something first.");
             EXPECT_FALSE(ui().kit.modal);
             EXPECT_EQ(login.requests(user(demo) + "/notes").size(), posts);
             // Going back also sets up the next row, which expects goldie's draft to be still
             // there.
             showUser(goldie);
             EXPECT_EQ(ui().kit.value("n.text"), "typed for goldie");
             EXPECT_EQ(ui().kit.choice("n.kind"), "warning");
         }},
        {"users_notes.cpp POST /api/admin/users/{id}/notes: told with its account; its draft done",
         [&] {
             showUser(demo);
             ui().kit.setValue("n.text", "posted for demo");
             tick();
         },
         holding("POST", user(demo) + "/notes"),
         clicking("u.prof", "Post note", true),
         toUser(goldie),
         [&] {
             allIn();
             // The view has moved to goldie, so the outcome goes to the console's status line with
             // demo's name in front, and the profile's own line stays empty.
             EXPECT_EQ(console->status, "demo: Posted.");
             EXPECT_EQ(u().notes.msg, "");
             EXPECT_EQ(ui().kit.value("n.text"), "typed for goldie") << "goldie's own draft";
             showUser(demo);
             EXPECT_EQ(ui().kit.value("n.text"), "") << "the note went";
             // The list starts with the newest note, so the one just posted is in row 0.
             EXPECT_EQ(js(u().notes.rows[0], "text"), "posted for demo");
         }},
        {"users_actions.cpp POST /api/admin/users/{id}/force-2fa (ban, sessions, devices): told with its account",
         [&] {
             showUser(demo);
             // Emptied first, so that the text read at the end can come only from the held answer.
             console->setStatus("", false);
         },
         holding("POST", user(demo) + "/force-2fa"),
         clicking("u.prof", "Force 2FA", true),
         toUser(goldie),
         [&] {
             allIn();
             EXPECT_EQ(console->status, "demo: Done: demo must turn two-factor login on.");
             EXPECT_EQ(u().msg, "");
             EXPECT_EQ(js(*u().prof, "username"), "goldie");
         }},
        {"users_actions.cpp POST /api/admin/support-access: told with its account",
         [&] { showUser(goldie); },
         holding("POST", "/api/admin/support-access"),
         clicking("u.prof", "Give support access", true),
         toUser(demo),
         [&] {
             allIn();
             // The name in front is the account the request was made for, although demo is the one
             // shown by now.
             EXPECT_EQ(console->status, "goldie: Done: goldie now has support access.");
             EXPECT_EQ(u().msg, "");
         }},
        // The balance typed and the level chosen were goldie's: demo's "Set" has nothing to send.
        {"users_premium.cpp POST /api/admin/users/{id}/qvc (premium-level, premium-lock): told; the fields stay with "
         "their account",
         [&] {
             showUser(goldie);
             // Only the balance is sent here. The level is chosen but never saved, so it shows
             // whether an unsent choice stays with its account.
             ui().kit.setValue("u.qvc", "500");
             ui().kit.setChoice("u.plevel", "5");
             tick();
         },
         holding("POST", user(goldie) + "/qvc"),
         clicking("u.prof", "Set", true),
         toUser(demo),
         [&] {
             allIn();
             EXPECT_EQ(console->status, "goldie: Done: QVC 12,500 -> 500.");
             EXPECT_EQ(u().msg, "");
             EXPECT_EQ(ui().kit.value("u.qvc"), "");
             EXPECT_EQ(ui().kit.choice("u.plevel"), "0") << "demo's own level";
             // With demo's field empty this press must end in the range message. A dialog would
             // mean that goldie's 500 was still there to be sent.
             press("u.prof", "Set");
             tick();
             // The result is kept and the dialog closed before the check, so a failure here does
             // not leave an open question in the way of later rows.
             const bool asked = bool(ui().kit.modal);
             if (asked) reply(false);
             EXPECT_FALSE(asked) << "a balance typed for goldie set on demo";
             EXPECT_EQ(u().msg, "Type a whole number from 0 up to 1,000,000,000,000.");
             showUser(goldie);
             // Unlike a posted note, a balance stays in its account's draft after it has been
             // sent.
             EXPECT_EQ(ui().kit.value("u.qvc"), "500");
         }},
        {"users_worlds.cpp POST /api/admin/users/{id}/premium: told with its account",
         [&] { showUser(goldie); },
         holding("POST", user(goldie) + "/premium"),
         clicking("u.prof", "Premium: On", true),
         toUser(demo),
         [&] {
             allIn();
             // The button named "Premium: On" shows the present state, so pressing it turns
             // premium off. The name of the world at the end is left open.
             EXPECT_TRUE(console->status.starts_with("goldie: Done: premium is OFF in ")) << console->status;
             EXPECT_EQ(u().msg, "");
         }},
    };
}

std::vector<answerSite> AnswersTest::worldsSites() {
    return {
        {"worlds_tab.cpp GET /api/admin/worlds: the newest list",
         [&] { showWorld("local"); },
         holdingExactly("GET", "/api/admin/worlds"),
         asking([&] { w().loadList(*console); }),
         [&] {
             // The name changes between the two requests, so the older list and the newer one can
             // be told apart.
             local.logins->with([&](fake::LoginState& st) { return worldIn(st, "local").name = "Local Renamed"; });
             w().loadList(*console);
             restIn();
         },
         [&] {
             allIn();
             EXPECT_EQ(js(w().list[0], "name"), "Local Renamed");
             // The old name is put back because later rows expect status lines that begin with
             // "Local World".
             local.logins->with([&](fake::LoginState& st) { return worldIn(st, "local").name = "Local World"; });
             w().loadList(*console);
             allIn();
         }},
        {"worlds_tab.cpp GET /api/admin/worlds/{id}: the world selected last",
         [&] { showWorld("local"); },
         holdingExactly("GET", "/api/admin/worlds/frostmere"),
         asking([&] { w().open(*console, "frostmere", true); }),
         toWorld("local"),
         [&] {
             allIn();
             // Both the detail shown and the selection are checked, since a late answer could
             // change one without the other.
             EXPECT_EQ(js(w().world(), "id"), "local");
             EXPECT_EQ(w().sel, "local");
         }},
        {"worlds_tab.cpp (act) POST /api/admin/worlds/{id}/max-castles (state, limits, queue, hunger, access): told "
         "with its world",
         [&] {
             showWorld("local");
             console->setStatus("", false);
         },
         holding("POST", "/api/admin/worlds/local/max-castles"),
         clicking("w.det", "Set max castles...", true, "7"),
         toWorld("frostmere"),
         [&] {
             allIn();
             // The limit stays at 7 on the server, and the next row counts on that number.
             EXPECT_EQ(console->status, "Local World: Done: Local World now lets a player hold up to 7 castles.");
             EXPECT_EQ(w().msg, "");
             EXPECT_EQ(w().sel, "frostmere");
         }},
        // A question opened after the change was sent keeps the page it asks about.
        {"worlds_tab.cpp (act) POST .../max-castles: waits while a dialog opened since is open",
         [&] { showWorld("local"); },
         holding("POST", "/api/admin/worlds/local/max-castles"),
         clicking("w.det", "Set max castles...", true, "8"),
         [&] { press("w.det", "Set inactivity limit..."); },
         [&] {
             // The answer has been received by now but is not applied: the line stays empty and
             // the limit still reads 7 while the question is open.
             ASSERT_TRUE(settled());
             tick();
             EXPECT_EQ(w().msg, "") << "nothing changes under the open question";
             EXPECT_EQ(ji(w().world(), "max_castles"), 7);
             // Answering no drops the second question only. The change sent before it then shows:
             // its line appears and the limit reads 8.
             reply(false);
             allIn();
             EXPECT_EQ(w().msg, "Done: Local World now lets a player hold up to 8 castles.");
             EXPECT_EQ(ji(w().world(), "max_castles"), 8);
         }},
        {"world_detail.cpp GET /api/admin/worlds/{id}/plan: the world selected's",
         [&] { showWorld("ember/2"); },
         holding("GET", "/plan"),
         clicking("w.det", "Launch plan"),
         toWorld("local"),
         [&] {
             allIn();
             // Choosing another world closes the panel, and the late plan must neither fill it nor
             // open it again.
             EXPECT_FALSE(w().plan);
             EXPECT_EQ(w().panel, "");
         }},
        // A world's view: the newest load wins, not the answer that comes last.
        {"world_rules.cpp GET /api/admin/worlds/{id}/rules: the newest view of the world",
         [&] {
             showWorld("local");
             openPanel("rules", "Rules...");
         },
         holding("GET", "/api/admin/worlds/local/rules"),
         [&] {
             // The panel is open, so the first press closes it and the second opens it again,
             // which asks for the rules anew. That request is the one held.
             press("w.det", "Rules...");
             press("w.det", "Rules...");
             heldIn();
         },
         [&] {
             // Changed between the two loads, so only the newer view lists this rule as a
             // difference.
             local.logins->with(
                 [&](fake::LoginState& st) { return (*worldIn(st, "local").rules)["settlers.max_castles"] = 9; });
             press("w.det", "Rules...");
             press("w.det", "Rules...");
             restIn();
         },
         [&] {
             allIn();
             ASSERT_EQ(w().panel, "rules");
             std::vector<std::string> paths;
             // The views are kept by world id. Both answers are for the same world, so the id
             // alone cannot tell the older from the newer.
             for (const auto& d : ja(ruleViews()["local"], "saved_differences")) paths.push_back(js(d, "path"));
             EXPECT_NE(std::find(paths.begin(), paths.end(), "settlers.max_castles"), paths.end())
                 << "an older view came last and stayed";
             // Back to 5, so that later rows do not meet the changed rule.
             local.logins->with(
                 [&](fake::LoginState& st) { return (*worldIn(st, "local").rules)["settlers.max_castles"] = 5; });
         }},
        // The rule typed belongs to its world: another world's panel starts empty, and the
        // value saved is gone from its own when it comes back.
        {"world_rules.cpp POST /api/admin/worlds/{id}/rules: told with its world; the fields are its drafts",
         [&] {
             showWorld("local");
             openPanel("rules", "Rules...");
             // Path and value are two drafts with different ends: after a save the path stays for
             // the next change, while the value is cleared.
             ui().kit.setValue("w.rule.path", "techs[0].cost.gold");
             ui().kit.setValue("w.rule.value", "150");
             tick();
         },
         holding("POST", "/api/admin/worlds/local/rules"),
         clicking("w.det", "Save this rule", true),
         toWorld("frostmere"),
         [&] {
             allIn();
             EXPECT_EQ(console->status,
                       "Local World: Saved: techs[0].cost.gold. The world plays by it after its next start.");
             EXPECT_EQ(w().msg, "");
             EXPECT_EQ(ui().kit.value("w.rule.path"), "") << "the local world's rule shown as frostmere's";
             EXPECT_EQ(ui().kit.value("w.rule.value"), "");
             showWorld("local");
             openPanel("rules", "Rules...");
             EXPECT_EQ(ui().kit.value("w.rule.path"), "techs[0].cost.gold");
             EXPECT_EQ(ui().kit.value("w.rule.value"), "") << "the value went";
         }},
        // The switch's read, sent before a flip, comes last: the flip stands.
        {"feedback_switch.cpp GET /api/feedback/config?world=: the newest read or flip of the world",
         [&] {
             // The button's label carries the state, so the switch must be off for the press on
             // "OFF (turn on)" to find it.
             switchOff();
             showWorld("local");
         },
         holding("GET", "/api/feedback/config?world=local"),
         asking([&] { w().open(*console, "local", true); }),
         then([&] { press("w.det", "Alpha feedback: OFF (turn on)"); }),
         [&] {
             allIn();
             // The held read was sent while the switch was off. Had it been applied after the
             // flip, the entry would be false again.
             EXPECT_TRUE(fbWorldOn["local"]) << "an older read came last and stayed";
             // Turned off again through the console, which also shows that the button followed the
             // flip.
             press("w.det", "Alpha feedback: ON (turn off)");
             allIn();
         }},
        {"feedback_switch.cpp POST /api/admin/worlds/{id}/feedback: told with its world",
         [&] {
             switchOff();
             showWorld("local");
             console->setStatus("", false);
         },
         holding("POST", "/api/admin/worlds/local/feedback"),
         clicking("w.det", "Alpha feedback: OFF (turn on)"),
         toWorld("frostmere"),
         [&] {
             allIn();
             EXPECT_EQ(console->status, "Local World: Players in this world now see a Feedback button.");
             EXPECT_EQ(w().msg, "");
             // The switch is remembered by world, so the flip is recorded for the local world even
             // though frostmere is shown.
             EXPECT_TRUE(fbWorldOn["local"]);
             switchOff();
         }},
        {"world_inactive.cpp GET /api/admin/worlds/{id}/inactive?limit=1: the world selected's summary",
         [&] { showWorld("frostmere"); },
         holding("GET", "/api/admin/worlds/local/inactive?limit=1&"),
         asking([&] { w().open(*console, "local", true); }),
         toWorld("frostmere"),
         [&] {
             allIn();
             ASSERT_TRUE(w().inact);
             // The summary's expected text is not written out here. What is shown after the late
             // answer is kept, frostmere is opened afresh, and the two have to agree.
             const auto got = w().inact->summary;
             w().open(*console, "frostmere", true);
             allIn();
             ASSERT_TRUE(w().inact);
             EXPECT_EQ(got, w().inact->summary) << "frostmere's own summary";
         }},
        {"world_inactive.cpp GET .../inactive?limit=50&offset=: the page asked last",
         [&] {
             showWorld("local");
             // Opens the list at its first page, so that "Next" asks for offset 50, the request
             // held in this row.
             press("w.det", "Show inactive players");
             allIn();
         },
         holding("GET", "inactive?limit=50&offset=50"),
         clicking("w.det", "Next"),
         toWorld("local"),
         [&] {
             allIn();
             ASSERT_TRUE(w().inact);
             // The world is the same before and after, so comparing ids would let the late page
             // in. Opening the world again starts a new view at offset 0 with no list, and the
             // page belongs to the view before it.
             EXPECT_EQ(w().inact->offset, 0);
             EXPECT_TRUE(w().inact->list.empty()) << "a page of the view before";
         }},
        // The search typed for one world's players is not another world's.
        {"staff_picker.cpp GET /api/admin/users?...&world=: the picker's world's; its search is a draft of the world",
         [&] {
             showWorld("local");
             openPanel("staff", "Add or change staff...");
             // The tick draws the field once with the text in it before the search is pressed.
             ui().kit.setValue("w.sp.q", "ranger");
             tick();
         },
         holding("GET", "q=ranger"),
         clicking("w.det", "Search"),
         [&] {
             w().open(*console, "frostmere", true);
             restIn();
             // The panel is opened without settling, because the local world's search is still
             // held; restIn() then waits for the rest.
             openPanel("staff", "Add or change staff...", false);
             restIn();
         },
         [&] {
             allIn();
             EXPECT_EQ(w().picker.world, "frostmere");
             EXPECT_EQ(ui().kit.value("w.sp.q"), "");
             const auto search = last("/api/admin/users");
             // The request itself is checked, since an empty field on the screen does not prove
             // that an empty search was sent.
             EXPECT_EQ(search.param("world"), "frostmere");
             EXPECT_EQ(search.param("q"), "") << "the local world's search sent for frostmere";
             showWorld("local");
             openPanel("staff", "Add or change staff...");
             EXPECT_EQ(ui().kit.value("w.sp.q"), "ranger");
         }},
        {"staff_picker.cpp POST /api/admin/worlds/{id}/role: told with its world, its second question only over it",
         [&] {
             showWorld("local");
             openPanel("staff", "Add or change staff...");
             ui().kit.setValue("w.sp.q", "ranger");
             press("w.det", "Search");
             allIn();
             // Exactly one row is needed, as the code below takes row 0 as the person to promote.
             ASSERT_EQ(w().picker.rows.size(), 1u);
             // The staff list above names ranger too: the picker's row is the one chosen.
             w().picker.chosen = w().picker.rows[0];
             console->setStatus("", false);
         },
         holding("POST", "/api/admin/worlds/local/role"),
         clicking("w.det", "Promote to Server Admin", true),
         toWorld("frostmere"),
         [&] {
             allIn();
             // Ranger never logged in: the server asks for a second word, which is not asked
             // over another world's detail.
             EXPECT_EQ(console->status, "Local World: ranger has never logged in.");
             // The second question would name a person of the local world while frostmere is on
             // the screen, so the answer is told in the status line and nothing is opened.
             EXPECT_FALSE(ui().kit.modal);
             EXPECT_EQ(w().picker.msg, "");
         }},
        {"world_zones.cpp GET /api/admin/worlds/{id}/zones: the world selected's",
         [&] { showWorld("frostmere"); },
         holding("GET", "/api/admin/worlds/local/zones"),
         asking([&] { w().open(*console, "local", true); }),
         toWorld("frostmere"),
         [&] {
             allIn();
             // The zones carry the id of the world they were loaded for, which tells whose answer
             // was kept.
             EXPECT_EQ(w().zones.world, "frostmere");
         }},
        {"world_zones.cpp POST /api/admin/worlds/{id}/zones: told with its world; its zones only if newest",
         [&] {
             showWorld("local");
             console->setStatus("", false);
         },
         holding("POST", "/api/admin/worlds/local/zones"),
         clicking("w.det", "On", true),
         toWorld("frostmere"),
         [&] {
             allIn();
             // Which zone the first "On" button belongs to is left open, so only the beginning of
             // the line is compared.
             EXPECT_TRUE(console->status.starts_with("Local World: Done: zone ")) << console->status;
             EXPECT_EQ(w().msg, "");
             EXPECT_EQ(w().zones.world, "frostmere");
         }},
    };
}

std::vector<answerSite> AnswersTest::reviewSites() {
    // These values and the two helpers are locals, and the steps run after this function has
    // returned. So the steps copy them; capturing by reference would leave them dangling.
    const std::string home = "198.51.100.23", shared = "203.0.113.45", pc = "dev-7f3a9c2e41b85d06";
    // Gives an empty text when no entry is shown, so a comparison fails with a message instead of
    // reading an empty optional.
    auto entry = [=, this] { return r().detail ? js(jm(*r().detail, "entry"), "value") : std::string(); };
    auto show = [=, this](const std::string& kind, const std::string& value) {
        // An ASSERT leaves only the function it stands in, so each step is wrapped to stop this
        // helper once one of them has failed.
        ASSERT_NO_FATAL_FAILURE(onTab(adminTab::review));
        r().openEntry(*console, kind, value);
        ASSERT_NO_FATAL_FAILURE(allIn());
    };
    return {
        {"review_list.cpp GET /api/admin/review-list?...: the newest query's page",
         [=, this] { ASSERT_NO_FATAL_FAILURE(onTab(adminTab::review)); },
         holding("GET", "q=203"),
         [=, this] {
             // The first search fits addresses and the second devices, so the kind of each row
             // tells which page was kept.
             ui().kit.setValue("r.q", "203");
             press("r.list", "Search");
             heldIn();
         },
         [=, this] {
             ui().kit.setValue("r.q", "dev-");
             press("r.list", "Search");
             restIn();
         },
         [=, this] {
             allIn();
             EXPECT_EQ(r().rows.size(), 2u);
             for (const auto& e : r().rows) EXPECT_EQ(js(e, "kind"), "device");
             ui().kit.setValue("r.q", "");
             r().load(*console);
             allIn();
         }},
        {"review_entry.cpp GET .../activity?kind=&value=: the entry selected last",
         [=, this] { show("address", shared); },
         holding("GET", "value=198.51"),
         asking([=, this] { r().openEntry(*console, "address", home); }),
         then([=, this] { r().openEntry(*console, "address", shared); }),
         [=, this] {
             allIn();
             // The entry drawn and the entry selected are kept apart, and both have to be the
             // shared address.
             EXPECT_EQ(entry(), shared);
             EXPECT_EQ(r().selVal, shared);
         }},
        {"review_entry.cpp GET .../activity?...&cursor=: a further page of the entry's newest load",
         [=, this] { show("device", pc); },
         holding("GET", "cursor="),
         clicking("r.det", "Load more"),
         then([=, this] { r().openEntry(*console, "address", shared); }),
         [=, this] {
             allIn();
             EXPECT_EQ(entry(), shared);
             // A further page is added to the events already there, so a late one would take the
             // list past one page of 25. The loop below also catches a mixture that stays under
             // that number.
             EXPECT_LE(r().events.size(), 25u) << "the device's page among the address's events";
             for (const auto& ev : r().events) EXPECT_EQ(js(ev, "ip"), shared);
         }},
        // The decision is the entry's it was made on; the entry shown by then keeps its
        // line and is not asked for again.
        {"review_list.cpp POST /api/admin/review-list/decide: told; its reload only for the entry decided",
         [=, this] {
             show("address", home);
             console->setStatus("", false);
             // The tab's line is emptied along with the status, so that any text found there later
             // was put there by this answer.
             r().msg.clear();
         },
         holding("POST", "/api/admin/review-list/decide"),
         clicking("r.det", "Fine", true),
         then([=, this] { r().openEntry(*console, "address", shared); }),
         [=, this] {
             // Counted before the waits below, so that a reload set off by the decision would show
             // as one request more.
             const auto entries = login.requests("/api/admin/review-list/activity").size();
             allIn();
             EXPECT_EQ(console->status, "Done: the address 198.51.100.23 is now \"fine\".");
             EXPECT_EQ(r().msg, "") << "said on another entry";
             EXPECT_EQ(entry(), shared);
             EXPECT_EQ(login.requests("/api/admin/review-list/activity").size(), entries)
                 << "the entry shown asked for again";
             // The next press has to ask about the entry now shown. The dialog's text must hold
             // the shared address, and answering no leaves that entry undecided.
             press("r.det", "Fine");
             ASSERT_TRUE(ui().kit.modal);
             EXPECT_NE(ui().kit.modal->text.find(shared), std::string::npos) << ui().kit.modal->text;
             reply(false);
         }},
    };
}

std::vector<answerSite> AnswersTest::otherSites() {
    return {
        {"admin_scene.cpp GET /api/admin/alerts: the newest list",
         [&] { ASSERT_NO_FATAL_FAILURE(onTab(adminTab::users)); },
         holding("GET", "/api/admin/alerts"),
         asking([&] { console->loadAlerts(); }),
         [&] {
             // The alert is added between the two requests, so only the newer list has it.
             local.logins->with([&](fake::LoginState& st) {
                 st.admin.alerts.push_back({{"kind", "zone_failed"}, {"world", "local"}, {"world_name", "Local World"},
                                            {"attempts", 3}, {"since", fake::nowMs()}, {"last", fake::nowMs()}});
                 return 0;
             });
             console->loadAlerts();
             restIn();
         },
         [&] {
             allIn();
             const bool zone = std::any_of(console->alerts.begin(), console->alerts.end(),
                                           [](const json& a) { return js(a, "kind") == "zone_failed"; });
             EXPECT_TRUE(zone) << "an older list came last and stayed";
             // clear() returns nothing, so the comma gives the callback a value to return, as the
             // others here do.
             local.logins->with([&](fake::LoginState& st) { return st.admin.alerts.clear(), 0; });
             console->loadAlerts();
             allIn();
         }},
        {"feedback_tab.cpp GET /api/admin/feedback: the newest list",
         [&] { showReport(1); },
         holdingExactly("GET", "/api/admin/feedback"),
         asking([&] { fb().load(*console); }),
         [&] {
             // Index 1 is the second report in the server's list, the one found below as number 2.
             // Its status changes between the two loads.
             local.logins->with([&](fake::LoginState& st) { return st.admin.feedback[1]["status"] = "roadmap"; });
             fb().load(*console);
             restIn();
         },
         [&] {
             allIn();
             ASSERT_TRUE(fb().find(2));
             EXPECT_EQ(js(*fb().find(2), "status"), "roadmap");
         }},
        // The outcome is report 1's: said under report 2 it would name the wrong one.
        {"feedback_tab.cpp POST /api/admin/feedback/{id}: told with its report",
         [&] {
             showReport(1);
             console->setStatus("", false);
         },
         holding("POST", "/api/admin/feedback/1"),
         clicking("fb", "Move to Feedback"),
         then([&] { pick(2); }),
         [&] {
             allIn();
             EXPECT_EQ(console->status, "Report #1 is now feedback.");
             EXPECT_EQ(fb().msg, "") << "said on report 2";
             // A note is sent next to prove that the tab still works for report 2: the path must
             // carry its number, and the outcome appears in the tab's own line because nothing was
             // moved on this time.
             ui().kit.setValue("fb.note", "for two");
             press("fb", "Add note");
             allIn();
             EXPECT_EQ(last("/api/admin/feedback/2").json().value("note", ""), "for two");
             EXPECT_EQ(fb().msg, "Note added.");
         }},
        {"feedback_tab.cpp POST /api/admin/feedback/{id} (note): told with its report; its draft done",
         [&] {
             showReport(1);
             console->setStatus("", false);
             ui().kit.setValue("fb.note", "noted for one");
             tick();
         },
         holding("POST", "/api/admin/feedback/1"),
         clicking("fb", "Add note"),
         then([&] { pick(2); }),
         [&] {
             allIn();
             // The line names its report because another one is shown. Compare "Note added." in
             // the row above, said under the report it belongs to.
             EXPECT_EQ(console->status, "Report #1: Note added.");
             EXPECT_EQ(fb().msg, "");
             // Checked twice: the draft must not turn up under report 2, and it must be gone from
             // report 1, since it was sent.
             EXPECT_EQ(ui().kit.value("fb.note"), "");
             showReport(1);
             EXPECT_EQ(ui().kit.value("fb.note"), "") << "the note went";
         }},
        {"feedback_tab.cpp: the note typed stays with its report",
         [&] {
             showReport(1);
             ui().kit.setValue("fb.note", "half a thought");
             tick();
         },
         holdingExactly("GET", "/api/admin/feedback"),
         asking([&] { fb().load(*console); }),
         then([&] { pick(2); }),
         [&] {
             allIn();
             // The late list arrives after the move to report 2; neither of them may carry the
             // text over, and going back must bring it out again unsent.
             EXPECT_EQ(ui().kit.value("fb.note"), "") << "report 1's note under report 2";
             showReport(1);
             EXPECT_EQ(ui().kit.value("fb.note"), "half a thought");
         }},
        {"security_tab.cpp GET /api/admin/security: the newest policy fills the fields",
         [&] { ASSERT_NO_FATAL_FAILURE(onTab(adminTab::security)); },
         holdingExactly("GET", "/api/admin/security"),
         asking([&] { console->security.load(*console); }),
         [&] {
             // Set between the two loads, so a 5 in the field means the newer policy filled it.
             local.logins->with([&](fake::LoginState& st) { return st.admin.rememberDays["player"] = 5; });
             console->security.load(*console);
             restIn();
         },
         [&] {
             allIn();
             EXPECT_EQ(ui().kit.value("sec.player"), "5");
             // Set to 7 and loaded again, so that neither the server nor the field keeps this
             // row's value.
             local.logins->with([&](fake::LoginState& st) { return st.admin.rememberDays["player"] = 7; });
             console->security.load(*console);
             allIn();
         }},
        // A second Save's question keeps the fields it names until it is answered.
        {"security_tab.cpp POST /api/admin/security/remember-device: told; waits while a dialog opened since is open",
         [&] {
             ASSERT_NO_FATAL_FAILURE(onTab(adminTab::security));
             console->security.msg.clear();
             ui().kit.setValue("sec.player", "6");
             tick();
         },
         holding("POST", "/api/admin/security/remember-device"),
         clicking("sec", "Save", true),
         [&] {
             // The 6 is on its way while 4 is typed and Save pressed again. The second dialog asks
             // about the 4, so the first answer must not reload the field yet.
             ui().kit.setValue("sec.player", "4");
             press("sec", "Save");
             ASSERT_TRUE(ui().kit.modal);
         },
         [&] {
             ASSERT_TRUE(settled());
             tick();
             EXPECT_EQ(console->security.msg, "") << "said under the open question";
             EXPECT_EQ(ui().kit.value("sec.player"), "4") << "the field the question names, reloaded under it";
             // Answering no means the 4 is never sent. The outcome held back until now is told,
             // and the field is filled from the server, which has 6.
             reply(false);
             allIn();
             EXPECT_EQ(console->security.msg, "Saved.");
             EXPECT_EQ(ui().kit.value("sec.player"), "6");
         }},
        {"new_world_tab.cpp GET /api/admin/world-options: the newest form",
         [&] { ASSERT_NO_FATAL_FAILURE(onTab(adminTab::newWorld)); },
         holding("GET", "/api/admin/world-options"),
         asking([&] { console->newworld.load(*console); }),
         then([&] { console->newworld.load(*console); }),
         [&] {
             allIn();
             // Both loads bring the same form, so the two cannot be told apart here. The check is
             // that the dropped answer leaves the form and its fields in place.
             EXPECT_TRUE(console->newworld.opt);
             EXPECT_FALSE(console->newworld.fields.empty());
         }},
        // The key of a world made is shown once: its answer is never dropped.
        {"new_world_tab.cpp POST /api/admin/worlds: told on its tab whatever is shown",
         [&] {
             ASSERT_NO_FATAL_FAILURE(onTab(adminTab::newWorld));
             // The id is one that no other row uses, as the world made here stays on the server.
             ui().kit.setValue("nw.world_id", "answers");
             ui().kit.setValue("nw.name", "Answers");
             ui().kit.setValue("nw.address", "wss://answers.quorvane.test");
             tick();
         },
         holdingExactly("POST", "/api/admin/worlds"),
         clicking("nw", "Create world", true),
         then([&] { clickIn(console->tabButton(adminTab::users)); }),
         [&] {
             // The tab was changed by a plain click and not through onTab(), which waits for all
             // answers and would not get past the held one.
             allIn();
             ASSERT_TRUE(console->newworld.created);
             // The users tab is on the screen when the answer arrives, yet the result has to be
             // stored with the tab that asked, key included.
             EXPECT_EQ(js(*console->newworld.created, "world"), "answers");
             EXPECT_FALSE(js(*console->newworld.created, "key").empty());
         }},
        {"servers_tab.cpp GET /api/admin/monitor/events?kind=: the newest filter's",
         [&] { ASSERT_NO_FATAL_FAILURE(onTab(adminTab::servers)); },
         holding("GET", "/api/admin/monitor/events?kind="),
         [&] {
             // The request with "slow" is held, and the one without a filter is answered first.
             ui().kit.setChoice("sv.evkind", "slow");
             console->servers.load(*console);
             heldIn();
         },
         [&] {
             ui().kit.setChoice("sv.evkind", "");
             console->servers.load(*console);
             restIn();
         },
         [&] {
             allIn();
             EXPECT_EQ(last("/api/admin/monitor/events").param("kind"), "");
             std::set<std::string> kinds;
             for (const auto& m : console->servers.events)
                 for (const auto& e : ja(m, "events")) kinds.insert(js(e, "type"));
             // Events without a filter are of several types. If the late answer had replaced them,
             // "slow" would be the only one left.
             EXPECT_GT(kinds.size(), 1u) << "the slow events alone";
         }},
        {"servers_tab.cpp GET /api/admin/monitor/instance?id=: the card selected last",
         [&] {
             ASSERT_NO_FATAL_FAILURE(onTab(adminTab::servers));
             // The row moves from card 0 to card 1, so both must exist before they are indexed.
             ASSERT_GE(console->servers.cards.size(), 2u);
         },
         [&] {
             // Written out instead of using holding(), because the card's id is known only once
             // the tab has loaded, while the arguments of holding() are worked out when the list
             // is built.
             held = holdAnswer("GET", "/api/admin/monitor/instance?id=" + console->servers.cards[0].first);
             return held.release;
         },
         asking([&] { console->servers.select(*console, console->servers.cards[0].first); }),
         then([&] { console->servers.select(*console, console->servers.cards[1].first); }),
         [&] {
             allIn();
             ASSERT_TRUE(console->servers.detail);
             EXPECT_EQ(console->servers.sel, console->servers.cards[1].first);
             // The detail names its own machine, so it can be compared with the selection; a late
             // answer for card 0 would make them differ.
             EXPECT_EQ(js(jm(*console->servers.detail, "instance"), "id"), console->servers.cards[1].first);
         }},
        {"servers_tab.cpp GET /api/admin/monitor/overview: the newest",
         [&] { ASSERT_NO_FATAL_FAILURE(onTab(adminTab::servers)); },
         holding("GET", "/api/admin/monitor/overview"),
         asking([&] { console->servers.load(*console); }),
         then([&] { console->servers.load(*console); }),
         [&] {
             allIn();
             EXPECT_TRUE(console->servers.overview);
             // Both loads bring an overview, so this checks that dropping the older one neither
             // empties the view nor leaves a message.
             EXPECT_EQ(console->servers.note, "");
         }},
    };
}

TEST_F(AnswersTest, EveryAnswerLandsOnlyOnTheViewItWasAskedFor) {
    std::vector<answerSite> sites;
    // The lists are joined in this order and keep their own, which the rows that build on earlier
    // ones depend on.
    for (auto more : {usersSites(), worldsSites(), reviewSites(), otherSites()})
        sites.insert(sites.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    qvtest::runAnswerSites(sites);
}

}  // namespace
