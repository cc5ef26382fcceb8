#include <set>

#include "common/fixed_tz.hpp"
#include "desk/console/log_panel.hpp"
#include "common/console_rig.hpp"
#include "desk/ui/context.hpp"

using namespace consoletest;

namespace {

TEST(LogDateTest, ALocalDayBecomesItsFirstOrLastMomentInUTC) {
    qvtest::FixedTZ tz("XXX-1");  // one hour east of UTC all year
    struct Case {
        const char* typed;
        bool end;
        const char* want;
    } cases[] = {
        {"2026-03-05", false, "2026-03-04T23:00:00Z"},
        {"2026-03-05", true, "2026-03-05T22:59:59.999Z"},
        {"  2026-03-05 ", false, "2026-03-04T23:00:00Z"},
        {"2024-02-29", false, "2024-02-28T23:00:00Z"},
        {"2026-01-01", false, "2025-12-31T23:00:00Z"},
        {"", false, ""},
        {"   ", true, ""},
        {"2026-02-29", false, ""},
        {"2026-13-01", false, ""},
        {"2026-3-5", false, ""},
        {"05.03.2026", false, ""},
        {"2026-03-05x", false, ""},
        {"yesterday", true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(dateParam(c.typed, c.end), c.want) << '"' << c.typed << '"' << c.end;
    qvtest::FixedTZ west("XXX+5");
    EXPECT_EQ(dateParam("2026-03-05", false), "2026-03-05T05:00:00Z");
    EXPECT_EQ(logTime("2026-03-05T05:00:00Z"), "2026-03-05 00:00:00");
    EXPECT_EQ(logTime("2026-03-05T06:30:00.25+01:00"), "2026-03-05 00:30:00");
    EXPECT_EQ(logTime("5 March"), "");
}

class LogQueryTest : public ::testing::Test {
protected:
    void SetUp() override { ui().kit = kitState{}; }
    void TearDown() override { ui().kit = kitState{}; }
};

TEST_F(LogQueryTest, TheQueryHasSortedKeysEscapedValuesAndTheCursorOnlyAfterTheFirstPage) {
    qvtest::FixedTZ tz("UTC0");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> fields, choices;
        std::int64_t cursor;
        std::string want;
        bool filtered;
    } cases[] = {
        {"nothing set", {}, {}, 0, "account=7&limit=50&order=newest", false},
        {"a typed kind beats the group", {{".kind", "chat.say"}}, {{".group", "chat.*"}}, 0,
         "account=7&kind=chat.say&limit=50&order=newest", true},
        {"the group", {}, {{".group", "admin.*"}, {".order", "oldest"}}, 0,
         "account=7&kind=admin.%2A&limit=50&order=oldest", true},
        {"a world chosen, escaped", {}, {{".where", "a&b=c+d e"}}, 120,
         "account=7&cursor=120&limit=50&order=newest&world=a%26b%3Dc%2Bd+e", true},
        {"Login server sends no world", {}, {{".where", ""}}, 0, "account=7&limit=50&order=newest", false},
        {"fields and days", {{".source", " login "}, {".field", "ip:10.0.0.7"}, {".from", "2026-03-05"},
                             {".to", "2026-03-06"}}, {}, 0,
         "account=7&field=ip%3A10.0.0.7&from=2026-03-05T00%3A00%3A00Z&limit=50&order=newest&source=login&"
         "to=2026-03-06T23%3A59%3A59.999Z", true},
        {"a date that is no day is left out but counts", {{".from", "soon"}}, {}, 0,
         "account=7&limit=50&order=newest", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui().kit = kitState{};
        auto p = newLogPanel("u.log", {{"account", {"7"}}}, {"local", "a&b=c+d e"});
        for (const auto& [k, v] : c.fields) ui().kit.setValue("u.log" + k, v);
        for (const auto& [k, v] : c.choices) ui().kit.setChoice("u.log" + k, v);
        EXPECT_EQ(encodeQuery(p->query(c.cursor)), c.want);
        EXPECT_EQ(p->filtered(), c.filtered);
    }
    // A world's panel has no "Log" choice: a kept choice of that id is not sent, and its own world always is.
    ui().kit = kitState{};
    ui().kit.setChoice("w.log.where", "elsewhere");
    auto w = newLogPanel("w.log", {{"world", {"local"}}}, {});
    EXPECT_EQ(encodeQuery(w->query(0)), "limit=50&order=newest&world=local");
    EXPECT_FALSE(w->filtered());
}

class LogPanelTest : public Console {
protected:
    // Draws panel p in a pane over the content area, as an owner would.
    void drawPanel(const std::shared_ptr<logPanel>& p) {
        pane pn = beginPane(screen, "logtest", console->content);
        p->draw(*console, pn);
        pn.end();
    }
    std::uint64_t idOf(const std::string& user) {
        return local.logins->with([&](fake::LoginState& st) {
            for (auto& [id, a] : st.accounts)
                if (a.username == user) return id;
            return std::uint64_t(0);
        });
    }
};

TEST_F(LogPanelTest, PagesThroughAnAccountsLogAndWordsAnEmptyFirstPage) {
    open();
    const auto demo = idOf("demo");
    local.logins->with([&](fake::LoginState& st) {
        for (int i = 0; i < 60; ++i)
            st.admin.logs.push_back({{"time", "2026-01-01T10:00:00Z"}, {"kind", "chat.message"}, {"source", "local"},
                                     {"account", demo}, {"world", "local"}, {"fields", json::array()}});
        return 0;
    });
    auto p = newLogPanel("u.log", {{"account", {std::to_string(demo)}}}, {"local"});
    drawPanel(p);
    ASSERT_TRUE(settled());
    EXPECT_EQ(p->entries.size(), 50u);
    EXPECT_TRUE(p->more);
    EXPECT_EQ(login.requests("/api/admin/logs").back().param("cursor"), "");
    drawPanel(p);
    const auto builds = p->rows.builds;
    p->load(*console, false);
    ASSERT_TRUE(settled());
    EXPECT_GT(p->entries.size(), 60u);
    EXPECT_FALSE(p->more);
    EXPECT_EQ(login.requests("/api/admin/logs").back().param("cursor"), "50");
    EXPECT_EQ(p->msg, "");
    // A further page adds its own rows to those built; a first page builds them afresh.
    drawPanel(p);
    EXPECT_EQ(p->rows.rows.size(), p->entries.size());
    EXPECT_EQ(p->rows.builds, builds);
    p->load(*console, true);
    ASSERT_TRUE(settled());
    drawPanel(p);
    EXPECT_EQ(p->rows.rows.size(), 50u);
    EXPECT_EQ(p->rows.builds, builds + 1);

    // Nothing for an account without a log, then nothing for a filter.
    auto empty = newLogPanel("u.log", {{"account", {std::to_string(idOf("ranger"))}}}, {});
    drawPanel(empty);
    ASSERT_TRUE(settled());
    EXPECT_EQ(empty->msg, "Nothing logged yet.");
    ui().kit.setValue("u.log.kind", "mail.*");
    empty->load(*console, true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(empty->msg, "No entries match this filter.");
    // A later page without entries adds nothing and says nothing.
    p->cursor = 1000;
    p->load(*console, false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(p->msg, "");
}

TEST_F(LogPanelTest, OnlyTheNewestRequestsAnswerCounts) {
    open();
    const auto demo = idOf("demo");
    auto p = newLogPanel("u.log", {{"account", {std::to_string(demo)}}}, {});
    // Two first pages out at once: only the second's answer lands.
    p->load(*console, true);
    p->load(*console, true);
    EXPECT_EQ(console->pending, 2) << "both requests are out";
    ASSERT_TRUE(settled());
    const std::size_t page = p->entries.size();
    ASSERT_GT(page, 0u);
    p->entries = json::array();
    p->load(*console, true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(p->entries.size(), page) << "one page, not two";
    // A failure keeps the rows and hides "Load more".
    login.reply("GET", "/api/admin/logs", fake::refuse(503, "down", "The log is resting."));
    p->more = true;
    p->load(*console, false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(p->msg, "The log is resting.");
    EXPECT_FALSE(p->more);
    EXPECT_EQ(p->entries.size(), page);
    // So does a page that does not read, told as such rather than as a lost connection.
    login.reply("GET", "/api/admin/logs",
                fake::Reply::text(200, R"({"entries":[{"kind":"x"}],"next":"later"})", "application/json"));
    p->more = true;
    p->load(*console, false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(p->msg.rfind("The server's answer could not be read: field \"next\"", 0), 0u) << p->msg;
    EXPECT_FALSE(p->more);
    EXPECT_EQ(p->entries.size(), page);
    // A dropped panel's answer changes nothing else.
    std::weak_ptr<logPanel> weak = p;
    p->load(*console, true);
    p.reset();
    EXPECT_TRUE(weak.expired());
    ASSERT_TRUE(settled());
}

// A further page continues only the table it was asked for. While the first
// page of a new filter is out, "Load more" is gone and asks nothing, so no
// page of the new filter lands on the old filter's rows.
TEST_F(LogPanelTest, NothingToContinueWhileAFirstPageIsOut) {
    open();
    const auto demo = idOf("demo");
    local.logins->with([&](fake::LoginState& st) {
        for (int i = 0; i < 60; ++i)
            st.admin.logs.push_back({{"time", "2026-01-01T10:00:00Z"},
                                     {"kind", i % 2 ? "chat.message" : "world.build"},
                                     {"source", "local"},
                                     {"account", demo},
                                     {"world", "local"},
                                     {"fields", json::array()}});
        return 0;
    });
    auto p = newLogPanel("u.log", {{"account", {std::to_string(demo)}}}, {});
    drawPanel(p);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(p->more);
    auto kinds = [&] {
        std::set<std::string> out;
        for (const auto& e : p->entries) out.insert(e.value("kind", ""));
        return out;
    };
    ASSERT_TRUE(kinds().contains("world.build"));

    // Enter in the kind field restarts, as Filter does; its answer comes late.
    holdBack("kind=chat");
    ui().kit.setValue("u.log.kind", "chat.*");
    ui().kit.enterID = "u.log.kind";
    drawPanel(p);
    ui().kit.enterID.clear();
    EXPECT_FALSE(p->more) << "no \"Load more\" under a table on its way out";
    EXPECT_EQ(console->pending, 1);
    p->load(*console, false);
    EXPECT_EQ(console->pending, 1) << "a further page asks for nothing";
    gate.set_value();
    ASSERT_TRUE(settled());
    ASSERT_FALSE(p->entries.empty());
    for (const auto& k : kinds()) EXPECT_TRUE(k.starts_with("chat.")) << k << ": the old filter's rows stayed";
    EXPECT_EQ(login.requests("/api/admin/logs").back().param("cursor"), "");
}

// A page's entries are taken out of the answer apart from the rest of it:
// the record still reads as one, its keys in any case, null as none.
TEST_F(LogPanelTest, APageReadsWhateverShapeItsEntriesCome) {
    open();
    auto p = newLogPanel("u.log", {{"account", {std::to_string(idOf("demo"))}}}, {});
    struct Case {
        const char* body;
        std::size_t entries;  // one stands there before
        bool more;
        const char* msg;  // how it starts
    } cases[] = {
        {R"({"entries":[{"kind":"a"},{"kind":"b"}],"next":7})", 2, true, ""},
        {R"({"Entries":[{"kind":"a"}],"next":0})", 1, false, ""},
        {R"({"entries":[3,"x",null]})", 3, false, ""},
        {R"({"entries":null,"next":0})", 0, false, "Nothing logged yet."},
        {R"({"entries":"many"})", 1, false, "The server's answer could not be read: field \"entries\""},
        {R"({"entries":[{"kind":"a"}],"next":"later"})", 1, false,
         "The server's answer could not be read: field \"next\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        p->entries = json::array({{{"kind", "before"}}});
        p->more = !c.more;
        login.reply("GET", "/api/admin/logs", fake::Reply::text(200, c.body, "application/json"));
        p->load(*console, true);
        ASSERT_TRUE(settled());
        EXPECT_EQ(p->entries.size(), c.entries);
        EXPECT_EQ(p->more, c.more);
        EXPECT_EQ(p->msg.rfind(c.msg, 0), 0u) << p->msg;
        drawPanel(p);
        EXPECT_EQ(p->rows.rows.size(), c.entries);
    }
}

// A first page over a table of many thousands, all its rows built: the
// table starts again with the page's own rows.
TEST_F(LogPanelTest, AFirstPageReplacesALongTableWhole) {
    open();
    auto p = newLogPanel("u.log", {{"account", {std::to_string(idOf("demo"))}}}, {});
    drawPanel(p);
    ASSERT_TRUE(settled());
    p->entries = json::array();
    for (int i = 0; i < 5000; ++i) p->entries.push_back({{"kind", "old." + std::to_string(i)}});
    ASSERT_TRUE(until([&] {
        drawPanel(p);
        return p->rows.done();
    }));
    ASSERT_EQ(p->rows.rows.size(), 5000u);
    p->load(*console, true);
    ASSERT_TRUE(settled());
    drawPanel(p);
    ASSERT_GT(p->entries.size(), 0u);
    ASSERT_LT(p->entries.size(), 5000u);
    ASSERT_EQ(p->rows.rows.size(), p->entries.size());
    for (std::size_t i = 0; i < p->entries.size(); ++i)
        EXPECT_EQ(p->rows.rows[i].cells[1].t, p->entries[i].value("kind", "")) << i;
}

TEST_F(LogPanelTest, EnterInADateFieldRestartsTheList) {
    open();
    auto p = newLogPanel("u.log", {{"account", {std::to_string(idOf("demo"))}}}, {"local"});
    drawPanel(p);
    ASSERT_TRUE(settled());
    const std::size_t loads = asked("/api/admin/logs");
    ui().kit.setValue("u.log.to", "2030-01-01");
    ui().kit.enterID = "u.log.to";
    drawPanel(p);
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/logs"), loads + 1) << "Enter in a field restarts like Filter";
    EXPECT_NE(login.requests("/api/admin/logs").back().param("to"), "");
    ui().kit.enterID.clear();
    shoot("console_log_panel.png");
}

}  // namespace
