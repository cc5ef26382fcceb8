// The Review list tab: its query, rows and wording, and against the local
// login server the list, an entry's activity page by page, decisions, and
// the way to an account in the Users tab.
#include <future>
#include <set>

#include "common/console_rig.hpp"
#include "desk/ui/modal.hpp"
#include "desk/ui/context.hpp"
#include "platform/gfx/text.hpp"

using namespace consoletest;

namespace {

// limit and offset are in the path even at 0, the parameters stand in alphabetical order, and a
// blank search or filter adds nothing.
TEST(ReviewWords, QueryFromTheFieldAndFilters) {
    struct row {
        const char* search;
        std::vector<std::pair<std::string, std::string>> filters;
        int offset;
        const char* want;
    };
    // The search text is trimmed and then encoded for a query: "a&b c" becomes "a%26b+c", so its
    // ampersand does not start a new parameter.
    const row cases[] = {
        {"", {}, 0, "/api/admin/review-list?limit=50&offset=0"},
        {"   ", {{"kind", ""}}, 100, "/api/admin/review-list?limit=50&offset=100"},
        {" 10.0.0.1 ", {{"status", "block"}}, 0, "/api/admin/review-list?limit=50&offset=0&q=10.0.0.1&status=block"},
        {"a&b c", {{"kind", "device"}, {"activity", "recent"}, {"status", "pending"}}, 50,
         "/api/admin/review-list?activity=recent&kind=device&limit=50&offset=50&q=a%26b+c&status=pending"},
    };
    for (const auto& c : cases) {
        // Without the reset, a filter set by one row would still be in the next row's path.
        ui().kit = kitState{};
        ui().kit.setValue("r.q", c.search);
        for (const auto& [k, v] : c.filters) ui().kit.setChoice("r." + k, v);
        EXPECT_EQ(reviewListPath(c.offset, 50), c.want) << c.search;
    }
    ui().kit = kitState{};
}

// A name of up to 14 bytes stays whole, because 12 bytes plus the three dots would be longer than
// it. Above that the cut is at byte 12, moved back to the start of a character if it falls inside
// one. Ten "ä" are 20 bytes, so six of them, exactly 12 bytes, are kept.
TEST(ReviewWords, ShortDevCutsWholeCharacters) {
    struct row {
        std::string in, want;
    };
    const row cases[] = {
        {"abcdefghijklmno", "abcdefghijkl..."},  // 15 bytes
        {"abcdefghijklmn", "abcdefghijklmn"},    // 14 bytes: whole
        {"", ""},
        {"Wohnzimmer-Küche-PC", "Wohnzimmer-K..."},  // byte 12 starts "ü"
        {"Wohnzimme-Küche-PC", "Wohnzimme-K..."},    // byte 12 is inside "ü": cut before it
        {"abcdefghijk€xyz", "abcdefghijk..."},        // inside a three-byte character
        {"ääääääääää", "ääääää..."},
    };
    for (const auto& c : cases) EXPECT_EQ(shortDev(c.in), c.want) << c.in;
}

// A name is shown when there is one, otherwise the number from account, or from id if account is 0
// or missing, marked as deleted. Entries with neither, and ones that are not objects such as the
// 5, are skipped; when nothing remains, or the value is no list, the result is "-".
TEST(ReviewWords, AccountNamesLabelsAndDecisions) {
    struct row {
        json list;
        std::string want;
    };
    const std::vector<row> cases = {
        {json::array(), "-"},
        {"oops", "-"},
        {{{{"name", ""}, {"account", 12}}, {{"name", ""}, {"id", 0}}}, "#12 (deleted)"},
        {{{{"account", 0}, {"id", 7}}, {{"name", "brute"}, {"account", 3}}, 5}, "#7 (deleted), brute"},
        {{{{"name", "ann"}}, {{"name", "bo"}, {"id", "9"}}}, "ann, bo"},
        {{{{"account", "0"}, {"id", "0"}}}, "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(accountNames(c.list), c.want) << c.list.dump();

    // An address is written in full, while a device goes through the same cut as shortDev: 20
    // bytes become the first 12 and three dots.
    EXPECT_EQ(entryLabel({{"kind", "address"}, {"value", "203.0.113.45"}}), "the address 203.0.113.45");
    EXPECT_EQ(entryLabel({{"kind", "device"}, {"value", "dev-7f3a9c2e41b85d06"}}), "the device dev-7f3a9c2e...");
    struct dec {
        const char* status;
        const char* label;
        std::optional<Color> colour;
    };
    // An unknown status gives an empty label and no colour, which lets the caller tell it from the
    // three known ones.
    const dec decisions[] = {{"pending", "needs review", colDim}, {"block", "should be blocked", colBad},
                             {"clear", "fine", colGood}, {"maybe", "", std::nullopt}};
    for (const auto& d : decisions) {
        EXPECT_EQ(statusLabel(d.status), d.label);
        EXPECT_EQ(statusColor(d.status), d.colour) << d.status;
    }
}

// The headings between recent and quiet runs, and the cells of a row.
TEST(ReviewWords, RowsWithHeadings) {
    auto entry = [](const char* value, bool recent) {
        return json{{"kind", "address"}, {"value", value}, {"recent", recent}, {"status", "pending"}};
    };
    // entry maps a table row back to its place in the answer's list; a heading has no entry and
    // holds -1.
    struct row {
        json rows;
        std::vector<int> entry;  // per table row, -1 for a heading
    };
    // The rows keep the order they came in, and a heading goes in wherever the recent flag
    // changes, so alternating rows get a heading each. An item that is not an object still takes a
    // row and counts as quiet, which is why "odd" follows "a" without a new heading.
    const std::vector<row> cases = {
        {json::array({entry("a", true), entry("b", true), entry("c", true)}), {-1, 0, 1, 2}},
        {json::array({entry("a", true), entry("b", false), entry("c", true), entry("d", false)}),
         {-1, 0, -1, 1, -1, 2, -1, 3}},
        {json::array({entry("a", false), json("odd")}), {-1, 0, 1}},
        {json::array(), {}},
    };
    for (const auto& c : cases) {
        const reviewTable t = reviewRows(c.rows, 7, "", "");
        EXPECT_EQ(t.entry, c.entry) << c.rows.dump();
        ASSERT_EQ(t.rows.size(), c.entry.size());
        // Headings, and no other rows, span the table.
        for (std::size_t i = 0; i < t.rows.size(); ++i) EXPECT_EQ(t.rows[i].span, c.entry[i] < 0);
    }
    // The kind and value name the selected entry. "c" is entry 2, which the three headings before
    // it move to table row 5.
    const reviewTable mixed = reviewRows(cases[1].rows, 7, "address", "c");
    EXPECT_EQ(mixed.rows[0].cells[0].t, "Recent activity (used again in the last 7 days, since the ban)");
    EXPECT_TRUE(mixed.rows[0].hot);
    EXPECT_EQ(mixed.rows[2].cells[0].t, "No recent activity");
    EXPECT_FALSE(mixed.rows[2].hot);
    EXPECT_TRUE(mixed.rows[5].sel);
    EXPECT_FALSE(mixed.rows[1].sel);

    // None of these has a recent flag, so they share one quiet heading and entry i is table row i
    // + 1.
    const json rows = json::array({
        {{"kind", "device"}, {"value", "dev-7f3a9c2e41b85d06"}, {"status", "maybe"}, {"last_seen", 0},
         {"sources", {{{"name", "brute"}, {"account", 3}}}}},
        {{"kind", "address"}, {"value", "10.1.2.3"}, {"status", "block"}, {"last_seen", 1.7e12},
         {"last_account_name", "ranger"}},
        {{"kind", "address"}, {"value", "10.1.2.4"}, {"status", "clear"}, {"last_seen", 1.7e12}},
    });
    const reviewTable t = reviewRows(rows, 7, "", "");
    ASSERT_EQ(t.rows.size(), 4u);
    // The device has an unknown status and was not seen since the ban: the raw status text stands
    // in its cell, and a last_seen of 0 is put into words instead of being shown as a time in
    // 1970.
    const auto& dev = t.rows[1].cells;
    EXPECT_EQ(dev[0].t, "Device");
    EXPECT_EQ(dev[1].t, "dev-7f3a9c2e...");
    EXPECT_EQ(dev[2].t, "brute");
    EXPECT_EQ(dev[3].t, "not since the ban");
    EXPECT_EQ(dev[4].t, "maybe");
    EXPECT_FALSE(dev[4].c.has_value()) << "an unknown decision in the default colour";
    // This entry has no sources, so the accounts cell is "-". The account last seen goes on a
    // second line under the time, and the entry after it, without such a name, has the time alone.
    EXPECT_EQ(t.rows[2].cells[1].t, "10.1.2.3");
    EXPECT_EQ(t.rows[2].cells[2].t, "-");
    EXPECT_EQ(t.rows[2].cells[3].t, fmtMs(1.7e12) + "\nby ranger");
    EXPECT_EQ(t.rows[2].cells[4].t, "should be blocked");
    EXPECT_EQ(t.rows[2].cells[4].c, colBad);
    EXPECT_EQ(t.rows[3].cells[3].t, fmtMs(1.7e12));
}

// Checks what the tab shows against the server's own records, which stored and countOf read
// directly.
class ReviewTest : public Console {
protected:
    reviewTab& r() { return console->review; }
    void openReview() {
        open();
        tab(adminTab::review);
        ASSERT_TRUE(r().list);
    }
    // Waits for the answer, so a test can use detail and events right after the call.
    void openEntry(const std::string& kind, const std::string& value) {
        r().openEntry(*console, kind, value);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(r().detail) << r().detErr;
    }
    // The selected entry's events until no page is left.
    void loadAll() {
        // The bound of 20 pages makes a more flag that does not clear fail the check below instead
        // of looping forever.
        for (int i = 0; r().more && i < 20; ++i) {
            r().loadMore(*console);
            ASSERT_TRUE(settled());
        }
        ASSERT_FALSE(r().more);
    }
    // Returns a copy taken inside with; a value that is not on the list gives a default entry.
    fake::ReviewEntry stored(const std::string& value) {
        return local.logins->with([&](fake::LoginState& st) {
            for (const auto& e : st.admin.review)
                if (e.value == value) return e;
            return fake::ReviewEntry{};
        });
    }
    // An event counts once even if both its address and its device were equal to the value, as the
    // two tests are joined before they are added.
    std::size_t countOf(const std::string& value) {
        return local.logins->with([&](fake::LoginState& st) {
            std::size_t n = 0;
            for (const auto& ev : st.admin.activity) n += ev.ip == value || ev.device == value;
            return n;
        });
    }
    // Every event's time and account once: a duplicate shows as a repeat.
    static bool distinct(const json& events) {
        // Time and account together stand for an event here, so the server's test data must not
        // hold two events of one account at the same time under one entry.
        std::set<std::pair<std::int64_t, std::int64_t>> seen;
        for (const auto& ev : events)
            if (!seen.emplace(ji(ev, "time"), ji(ev, "account")).second) return false;
        return true;
    }
};

// The server starts with seven entries, three of them recent, so the headings stand at table rows
// 0 and 4.
TEST_F(ReviewTest, ListsRecentFirstFiltersAndPages) {
    openReview();
    ASSERT_EQ(r().rows.size(), 7u);
    EXPECT_EQ(r().total, 7);
    EXPECT_EQ(ji(*r().list, "recent_total"), 3);
    const reviewTable t = reviewRows(r().rows, ji(*r().list, "recent_days"), "", "");
    EXPECT_EQ(t.entry, (std::vector<int>{-1, 0, 1, 2, -1, 3, 4, 5, 6}));
    EXPECT_EQ(t.rows[0].cells[0].t, "Recent activity (used again in the last 7 days, since the ban)");
    shoot("review_list.png");

    struct row {
        const char* search;
        const char* kind;
        const char* status;
        const char* activity;
        std::size_t want;
    };
    // Filters add up, and the search ignores case: "DEV-" finds a "dev-" device. The quiet filter
    // leaves 4, the seven entries less the three recent ones.
    const row cases[] = {
        {"", "device", "", "", 3}, {"203.0", "", "", "", 1}, {"", "", "block", "", 1},
        {"", "", "", "quiet", 4},  {"DEV-", "device", "pending", "recent", 1}, {"nothing", "", "", "", 0},
    };
    for (const auto& c : cases) {
        // All four inputs are set on each round, blank ones too, so nothing stays from the case
        // before.
        ui().kit.setValue("r.q", c.search);
        ui().kit.setChoice("r.kind", c.kind);
        ui().kit.setChoice("r.status", c.status);
        ui().kit.setChoice("r.activity", c.activity);
        r().load(*console);
        ASSERT_TRUE(settled());
        EXPECT_EQ(r().rows.size(), c.want) << c.search << c.kind << c.status << c.activity;
        // total counts the entries that match, while size stays at the seven on the whole list.
        EXPECT_EQ(r().total, std::int64_t(c.want));
        EXPECT_EQ(ji(*r().list, "size"), 7);
    }
    // Clears the filters, so that the page is cut from the full list: with a limit of 3, offset 6
    // leaves the seventh entry alone on the last page.
    ui().kit = kitState{};
    r().limit = 3;
    r().offset = 6;
    r().load(*console);
    ASSERT_TRUE(settled());
    ASSERT_EQ(r().rows.size(), 1u);
    EXPECT_EQ(login.requests("/api/admin/review-list").back().param("offset"), "6");
}

TEST_F(ReviewTest, DropsAnOlderListAnswer) {
    openReview();
    // The answer to the first search is kept waiting until the gate opens, so it arrives after the
    // answer to the later search and must not replace it.
    holdBack("q=203");
    ui().kit.setValue("r.q", "203");
    r().load(*console);
    ui().kit.setValue("r.q", "dev-");
    r().load(*console);
    // Waits for the second answer alone; settled() comes after the gate is opened, when the held
    // request can finish too.
    ASSERT_TRUE(until([&] { return r().rows.size() == 2; }));
    gate.set_value();
    ASSERT_TRUE(settled());
    EXPECT_EQ(r().rows.size(), 2u);
    EXPECT_EQ(r().total, 2);
}

// 62 events in three pages; each page once, in order, whatever the clicks.
TEST_F(ReviewTest, LoadsEveryEventOncePageByPage) {
    openReview();
    const std::string pc = "dev-7f3a9c2e41b85d06";
    openEntry("device", pc);
    EXPECT_EQ(r().events.size(), 25u);
    EXPECT_TRUE(r().more);
    // A double click asks once.
    r().loadMore(*console);
    // The second call finds a page already on its way and sends nothing. The two requests counted
    // below are the first page from opening the entry and this one, which brings 25 events to 50.
    r().loadMore(*console);
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/review-list/activity"), 2u);
    EXPECT_EQ(r().events.size(), 50u);
    loadAll();
    // The server's own count and the check for repeats are both needed: a page lost and another
    // loaded twice could still give the right number.
    EXPECT_EQ(r().events.size(), countOf(pc));
    EXPECT_TRUE(distinct(r().events));
    // Events with equal times may stand side by side, so neighbours are compared with "not older
    // than".
    for (std::size_t i = 1; i < r().events.size(); ++i)
        EXPECT_GE(ji(r().events[i - 1], "time"), ji(r().events[i], "time")) << "newest first, at " << i;
    ui().kit.scroll("r.det").y = 1e6;
    shoot("review_entry_all.png");

    // A reload of the entry while a page is out: the page is for the old view.
    openEntry("device", pc);
    // A further page is asked for with a cursor and the first page is not, so this holds the page
    // but lets the reopened entry through.
    holdBack("cursor=");
    r().loadMore(*console);
    r().openEntry(*console, "device", pc);
    ASSERT_TRUE(until([&] { return r().events.size() == 25; }));
    gate.set_value();
    // The held page arrives now. Added to the new view it would give more than 25 events, and if
    // paging stayed set, the loadAll below could not ask for the rest.
    ASSERT_TRUE(settled());
    EXPECT_EQ(r().events.size(), 25u);
    EXPECT_FALSE(r().paging);
    loadAll();
    EXPECT_EQ(r().events.size(), countOf(pc));
    EXPECT_TRUE(distinct(r().events));
}

TEST_F(ReviewTest, AnswersForAnotherEntryAreDropped) {
    openReview();
    openEntry("address", "198.51.100.23");
    // Holds the answer for the first address while the second one is opened, so the answers arrive
    // in the reverse order of the clicks.
    holdBack("value=198.51");
    r().openEntry(*console, "address", "198.51.100.23");
    r().openEntry(*console, "address", "203.0.113.45");
    ASSERT_TRUE(until([&] { return js(jm(*r().detail, "entry"), "value") == "203.0.113.45"; }));
    gate.set_value();
    ASSERT_TRUE(settled());
    EXPECT_EQ(js(jm(*r().detail, "entry"), "value"), "203.0.113.45");
    // Opening an entry brings one page, at most 25 events, so the server's count is capped at
    // that.
    EXPECT_EQ(r().events.size(), std::min<std::size_t>(25, countOf("203.0.113.45")));
    EXPECT_TRUE(distinct(r().events));
    const json& acc = ja(*r().detail, "accounts");
    ASSERT_EQ(acc.size(), 2u);
    EXPECT_EQ(js(acc[0], "name"), "ranger");
    EXPECT_TRUE(jb(acc[1], "banned"));
    shoot("review_entry.png");
}

// The three decisions run one after the other on the same device and end at "pending", the status
// it is put back to. Wording, stored status, detail and list row are compared after each.
TEST_F(ReviewTest, DecidesAndKeepsTheOutcomeThroughTheReload) {
    openReview();
    const std::string pc = "dev-7f3a9c2e41b85d06";
    openEntry("device", pc);
    struct row {
        const char* status;
        const char* ok;
        const char* question;
        const char* done;
    };
    const row cases[] = {
        {"block", "Mark as should be blocked",
         "Mark the device dev-7f3a9c2e... as SHOULD BE BLOCKED?\n\nNothing is blocked today; this records your "
         "decision for when new accounts are checked against the list.",
         "Done: the device dev-7f3a9c2e... is now \"should be blocked\"."},
        {"clear", "Mark as fine",
         "Mark the device dev-7f3a9c2e... as FINE?\n\nUse this for a shared computer, an office or a carrier address.",
         "Done: the device dev-7f3a9c2e... is now \"fine\"."},
        {"pending", "Back to review", "Put the device dev-7f3a9c2e... back to \"needs review\"?",
         "Done: the device dev-7f3a9c2e... is now \"needs review\"."},
    };
    for (const auto& c : cases) {
        // The entry is read from detail on each round, because the reload after the last decision
        // has replaced it.
        r().decide(*console, jm(*r().detail, "entry"), c.status);
        ASSERT_TRUE(ui().kit.modal);
        EXPECT_EQ(ui().kit.modal->text, c.question);
        EXPECT_EQ(ui().kit.modal->ok, c.ok);
        if (std::string(c.status) == "block") shoot("review_decide.png");
        ui().kit.modal->finish(true);
        ASSERT_TRUE(settled());
        // Checked after settled(), when the reloads are over, so a reload that cleared the message
        // would fail here.
        EXPECT_EQ(r().msg, c.done);
        EXPECT_FALSE(r().bad);
        EXPECT_EQ(stored(pc).status, c.status);
        EXPECT_EQ(js(jm(*r().detail, "entry"), "status"), c.status) << "the detail reloaded";
        // Putting an entry back to review is a decision too and also records who made it.
        EXPECT_GT(ji(jm(*r().detail, "entry"), "decided_by"), 0);
        for (const auto& e : r().rows) {
            if (js(e, "value") == pc) {
                EXPECT_EQ(js(e, "status"), c.status) << "the list reloaded";
            }
        }
    }
    // Cancelled: nothing is sent.
    const auto posts = asked("/api/admin/review-list/decide");
    // The request count is taken before the question, so a request sent on opening it would be
    // noticed as well as one sent on cancelling.
    r().decide(*console, jm(*r().detail, "entry"), "block");
    ui().kit.modal->finish(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/review-list/decide"), posts);
    // Refused: the error shows, nothing reloads.
    const auto lists = asked("/api/admin/review-list");
    // The entry is made up, so the question appears as usual and the refusal comes from the
    // server.
    r().decide(*console, json{{"kind", "device"}, {"value", "no-such-device"}}, "block");
    ui().kit.modal->finish(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(r().msg, "That address or device is not on the review list.");
    EXPECT_TRUE(r().bad);
    EXPECT_EQ(asked("/api/admin/review-list"), lists);
}

TEST_F(ReviewTest, AnAccountLinkOpensItInTheUsersTab) {
    openReview();
    openEntry("address", "198.51.100.23");
    tick();
    // The links are looked up by account number, here that of the entry's first source. The tick
    // above draws the detail, and a link needs a drawn place before it can be clicked.
    const std::int64_t brute = ji(jm(ja(jm(*r().detail, "entry"), "sources")[0]), "account");
    ASSERT_TRUE(r().openLinks.contains(brute));
    clickIn(r().openLinks.at(brute));
    // The click changes the tab at once; the profile is filled by an answer that comes later.
    EXPECT_EQ(console->tab, adminTab::users);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(console->users.prof);
    EXPECT_EQ(js(*console->users.prof, "username"), "brute");
}

// The list's rows and the detail's texts are made once per answer (the list's
// also per selection), not every frame; an event's text of about a megabyte is
// drawn, and a steady frame then lays out hardly any text.
TEST_F(ReviewTest, RowsAndDetailAreMadeOncePerAnswerAndAHugeTextStaysCheap) {
    openReview();
    // Frames without an answer make nothing; returns the builds so far.
    auto steady = [&](const char* after) {
        // The first frame may still build for the answer or selection just made, so it is drawn
        // before the counters are read. The five frames after it must leave both unchanged.
        tick();
        const auto rows = r().listRows.builds, texts = r().texts.builds;
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(r().listRows.builds, rows) << "frames after " << after;
        EXPECT_EQ(r().texts.builds, texts) << "frames after " << after;
        return rows;
    };
    const auto first = steady("the first answer");
    EXPECT_GE(first, 1u);
    r().load(*console);
    ASSERT_TRUE(settled());
    const auto reloaded = steady("a new answer");
    // Comparing the build counts shows that the rows were made anew; with counts that merely
    // stayed steady, a list still showing the old answer would pass.
    EXPECT_GT(reloaded, first);
    openEntry("address", "198.51.100.23");
    EXPECT_GT(steady("a new selection"), reloaded);
    EXPECT_GE(r().texts.builds, 1u);

    // As long as a login server's answer may be with the rest of it: short of 1 MiB.
    std::string words;
    while (words.size() < (1u << 20) - (32u << 10)) words += "details ";
    // The text is 1,015,808 bytes, "details " repeated 126,976 times. It goes into a copy of the
    // last event, moved to the opened address, with a new id and a later time that puts it first
    // in the newest-first order.
    local.logins->with([&](fake::LoginState& st) {
        auto ev = st.admin.activity.back();
        ev.ip = "198.51.100.23";
        ev.details = words;
        ev.id += 1;
        ev.time += 1;
        st.admin.activity.push_back(ev);
    });
    openEntry("address", "198.51.100.23");
    // Stops the test on an empty list, since the next line reads the first event.
    ASSERT_FALSE(r().events.empty());
    ASSERT_EQ(js(r().events[0], "details"), words);
    // The first frame with the new detail may lay out the long text and is left out of the
    // measurement.
    tick();
    for (int f = 0; f < 3; ++f) {
        const auto at = gfx::runesLaidOut();
        tick();
        // The text has one rune per byte, so laying it out again would cost over a million, about
        // fifty times this limit. The limit leaves room for the small texts of a normal frame.
        EXPECT_LT(gfx::runesLaidOut() - at, 20000u) << "a steady frame";
    }
    shoot("review_huge_texts.png");
}

// A ban lists the account's addresses and devices; only a super admin sees the list.
TEST_F(ReviewTest, ABanListsTheAccountsAddressesAndDevices) {
    open();
    // The account number is looked up by name, so the test does not depend on how the server
    // numbers its accounts; 0 means it was not found.
    const std::int64_t goldie = local.logins->with([&](fake::LoginState& st) {
        for (auto& [id, a] : st.accounts)
            if (a.username == "goldie") return std::int64_t(id);
        return std::int64_t(0);
    });
    console->users.open(*console, goldie);
    ASSERT_TRUE(settled());
    console->users.change(*console, "/ban", {{"banned", true}, {"reason", "test"}}, nullptr);
    ASSERT_TRUE(settled());
    tab(adminTab::review);
    // The seven entries from the start and two new ones, from the banned account's address and
    // device.
    EXPECT_EQ(r().total, 9);
    ui().kit.setValue("r.q", "goldie");
    r().load(*console);
    ASSERT_TRUE(settled());
    ASSERT_EQ(r().rows.size(), 1u);
    EXPECT_EQ(js(r().rows[0], "status"), "pending");
    EXPECT_EQ(accountNames(jat(r().rows[0], "sources")), "goldie");
    // The server keeps the account's number as the source, while the tab shows the name that
    // belongs to it.
    EXPECT_EQ(stored("192.0.2.200").sources, std::vector<std::uint64_t>{std::uint64_t(goldie)});

    // From here the session is an ordinary user's. The call is made directly with that token, so
    // it is the server's own check that is tested and not what the console offers.
    signIn(fake::demoUser);
    auth::Client c{.BaseURL = login.url(), .Version = clientVersion};
    // The time limit turns a server that does not answer into a failed check instead of a test
    // that hangs.
    auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(10));
    auto refused = auth::AdminCall(c, ctx, g->sess.Token, "POST", "/api/admin/review-list/decide",
                                   json{{"kind", "address"}, {"value", "192.0.2.200"}, {"status", "clear"}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(adminStatus(refused.error()), 403);
    // The status is read from the server again, because a 403 alone would not show that the entry
    // was left as it was.
    EXPECT_EQ(stored("192.0.2.200").status, "pending");
}

}  // namespace
