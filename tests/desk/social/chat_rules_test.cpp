// The chat's rules without a screen: filing, keys, frames, times, the tab
// bar's fit, the wording of failed calls and the emoji codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "common/fake_clock.hpp"
#include "core/game/http.hpp"
#include "desk/game.hpp"
#include "desk/social/chat.hpp"
#include "desk/social/rest.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"
#include "platform/gfx/input.hpp"
#include "platform/gfx/text.hpp"
#include "stub_port.hpp"
#include "desk/social/social_peek.hpp"

namespace {

using namespace desk;
using nlohmann::json;

chatMsg line(std::uint64_t id, std::string text = "") {
    chatMsg m;
    m.ID = id;
    m.Text = std::move(text);
    return m;
}

std::vector<std::uint64_t> ids(const chatTab& c, const std::string& key) {
    std::vector<std::uint64_t> out;
    for (const auto& m : c.msgs.at(key)) out.push_back(m.ID);
    return out;
}

TEST(ChatFiling, KeepsOneCopyOfEachNonzeroIdInIdOrder) {
    chatTab c;
    EXPECT_TRUE(c.put("global", line(5)));
    EXPECT_TRUE(c.put("global", line(3)));
    EXPECT_FALSE(c.put("global", line(5, "again")));  // by frame and by history
    EXPECT_TRUE(c.put("global", line(4)));
    EXPECT_EQ(ids(c, "global"), (std::vector<std::uint64_t>{3, 4, 5}));
    EXPECT_EQ(c.msgs.at("global")[2].Text, "");  // the first copy stays
    // The same id under another key is another line.
    EXPECT_TRUE(c.put("help", line(5)));
    EXPECT_EQ(c.key, "global");
}

TEST(ChatFiling, LinesWithoutIdAreAllKeptInArrivalOrder) {
    chatTab c;
    c.put("global", line(0, "a"));
    c.put("global", line(2, "b"));
    c.put("global", line(0, "c"));
    c.put("global", line(0, "a"));
    std::string order;
    for (const auto& m : c.msgs.at("global")) order += m.Text;
    EXPECT_EQ(order, "acab");  // stable: equal ids keep their arrival order
}

// A history page and live lines, filed in any order, end as one list in
// unsigned id order; ids of 2^63 and more sort above every smaller one.
TEST(ChatFiling, PagesAndLiveLinesMergeTheSameInAnyOrder) {
    const std::uint64_t top = 1ULL << 63, max = ~0ULL;
    using ids_t = std::vector<std::uint64_t>;
    struct row {
        const char* what;
        std::vector<ids_t> batches;  // filed one batch after the other
        ids_t want;
        int fresh;  // how many filings were new
    };
    const row rows[] = {
        {"page first", {{10, 11, 12}, {11, 13}}, {10, 11, 12, 13}, 4},
        {"live first", {{11, 13}, {10, 11, 12}}, {10, 11, 12, 13}, 4},
        {"an older page after a newer one", {{20, 21}, {18, 19, 20}}, {18, 19, 20, 21}, 4},
        {"the same page twice", {{5, 6}, {5, 6}}, {5, 6}, 2},
        {"ids past 2^63 stay above", {{max, 7}, {top, 9}}, {7, 9, top, max}, 4},
        {"id 0 is never a copy", {{0, 4}, {0}}, {0, 0, 4}, 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        chatTab c;
        int fresh = 0;
        for (const auto& b : r.batches)
            for (auto id : b) fresh += c.put("global", line(id)) ? 1 : 0;
        EXPECT_EQ(ids(c, "global"), r.want);
        EXPECT_EQ(fresh, r.fresh);
    }
}

TEST(ChatFiling, KeepsTheFourHundredHighestIds) {
    chatTab c;
    for (std::uint64_t i = 1; i <= 400; ++i) c.put("global", line(i + 1));
    c.put("global", line(1));  // older than all: dropped at once
    ASSERT_EQ(c.msgs.at("global").size(), 400u);
    EXPECT_EQ(c.msgs.at("global").front().ID, 2u);
    c.put("global", line(1000));  // the 401st drops the lowest id
    EXPECT_EQ(c.msgs.at("global").size(), 400u);
    EXPECT_EQ(c.msgs.at("global").front().ID, 3u);
    EXPECT_EQ(c.msgs.at("global").back().ID, 1000u);
}

// A long visit through thousands of zones and conversations keeps a bounded
// number of channels: the one filed into longest ago goes, never the shown
// channel nor the standing ones.
TEST(ChatFiling, ChannelsAreBounded) {
    chatTab c;
    c.key = "zone:1";
    c.put("zone:1", line(1));
    c.put("global", line(1));
    c.put("help", line(1));
    for (int z = 2; z < 3000; ++z) {
        c.put("zone:" + std::to_string(z), line(1));
        c.dmIDs["dm:p" + std::to_string(z)] = z;
        c.put("dm:p" + std::to_string(z), line(1));
    }
    EXPECT_EQ(c.msgs.size(), chatChannelsKept);
    EXPECT_LE(c.dmIDs.size(), chatChannelsKept);
    EXPECT_LE(c.filedAt.size(), chatChannelsKept);
    for (const char* k : {"zone:1", "global", "help", "zone:2999", "dm:p2999"}) EXPECT_TRUE(c.msgs.contains(k)) << k;
    EXPECT_FALSE(c.msgs.contains("zone:2"));
    EXPECT_FALSE(c.dmIDs.contains("dm:p2"));
    EXPECT_EQ(c.dmIDs.at("dm:p2999"), 2999);
}

// A batch filed at once ends as its lines filed one after the other: the same
// lists (copies, arrival order of equal ids, the highest ids kept), the same
// lines new, the same channels and remembered ids.
TEST(ChatFiling, ABatchFilesAsItsLinesOneByOne) {
    auto at = [](std::string key, std::uint64_t id, std::string text = "", std::int64_t dm = 0) {
        return chatFiled{std::move(key), line(id, std::move(text)), dm};
    };
    auto run = [&](std::string key, std::uint64_t from, std::uint64_t n, std::int64_t step = 1) {
        std::vector<chatFiled> out;
        for (std::uint64_t i = 0; i < n; ++i) out.push_back(at(key, std::uint64_t(std::int64_t(from) + step * std::int64_t(i))));
        return out;
    };
    auto join = [](std::vector<std::vector<chatFiled>> parts) {
        std::vector<chatFiled> out;
        for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Lines in more channels than are kept, a direct one with its id each;
    // the first comes back after it was forgotten.
    std::vector<chatFiled> crowd;
    for (int i = 0; i < 80; ++i) crowd.push_back(at("dm:p" + std::to_string(i), 1, "", 100 + i));
    crowd.push_back(at("dm:p0", 2, "back", 100));
    crowd.push_back(at("zone:1", 3));
    const std::uint64_t top = 1ULL << 63;
    struct row {
        const char* what;
        std::vector<chatFiled> held, batch;
    };
    const row rows[] = {
        {"copies inside the batch", {}, {at("global", 5, "a"), at("global", 3), at("global", 5, "b"), at("global", 4)}},
        {"copies of held lines", run("global", 1, 3), {at("global", 2, "x"), at("global", 4), at("global", 1, "y")}},
        {"lines without id keep their arrival",
         {at("global", 0, "a"), at("global", 2, "b")},
         {at("global", 0, "c"), at("global", 1, "d"), at("global", 0, "e"), at("global", 2, "f")}},
        // An older line is new but cut at once, so its copy is new again; a
        // held line pushed out comes back as new too.
        {"a full channel",
         run("global", 401, 400),
         {at("global", 5, "old"), at("global", 5, "old again"), at("global", 900), at("global", 401, "back"),
          at("global", 1000)}},
        {"a full channel of lines without id", run("global", 0, 400, 0), {at("global", 0, "z"), at("global", 0, "y")}},
        {"a batch longer than a channel, newest first, with copies",
         run("help", 1, 10), join({run("help", 2000, 900, -2), run("help", 1999, 900, -2), run("help", 1900, 50)})},
        {"ids past 2^63 stay above", run("global", 1, 399), {at("global", top), at("global", 7, "x"), at("global", top + 1)}},
        {"channels past the bound are forgotten on the way", {at("zone:1", 1), at("help", 1)}, crowd},
        // A flood in ascending ids is filed without gathering its ids until a copy comes.
        {"an ascending flood, then copies of a line it holds and of one it cut",
         run("global", 1, 10),
         join({run("global", 11, 600), {at("global", 590, "copy"), at("global", 100, "cut copy"), at("global", 611)}})},
        {"above the held lines, then a copy of a held one",
         run("global", 1, 10), {at("global", 11), at("global", 12), at("global", 5, "copy"), at("global", 13)}},
        {"several channels interleaved",
         run("empire", 10, 3),
         {at("empire", 11, "x"), at("global", 11), at("empire", 13), at("dm:ann", 1, "", 7), at("global", 11, "y"),
          at("dm:ann", 1, "", 8)}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        chatTab one, all;
        one.key = all.key = "zone:1";
        for (const auto& f : r.held) {
            one.put(f.key, f.m);
            all.put(f.key, f.m);
        }
        std::vector<char> fresh;
        for (const auto& f : r.batch) {
            if (f.dm > 0) one.dmIDs[f.key] = f.dm;
            fresh.push_back(one.put(f.key, f.m) ? 1 : 0);
        }
        EXPECT_EQ(all.putAll(r.batch), fresh);
        auto seen = [](const chatTab& c) {
            std::vector<std::string> out;
            for (const auto& [k, list] : c.msgs)
                for (const auto& m : list) out.push_back(k + " " + std::to_string(m.ID) + " " + m.Text);
            return out;
        };
        EXPECT_EQ(seen(all), seen(one));
        EXPECT_EQ(all.dmIDs, one.dmIDs);
        EXPECT_EQ(all.filedAt, one.filedAt);
    }
}

// A batch and the same lines as single frames count, scroll and tell alike.
class ChatBatch : public socialtest::StubWindow {};

TEST_F(ChatBatch, CountsAndMentionsAsSingleFrames) {
    auto frameLine = [](std::uint64_t id, const std::string& channel, const std::string& from, const std::string& text,
                        int zone = 0) {
        return json{{"id", id}, {"channel", channel}, {"from", {{"id", 8}, {"handle", from}}},
                    {"to", {{"id", 7}, {"handle", "Tester"}}}, {"text", text}, {"zone", zone}};
    };
    const json lines = json::array({
        frameLine(10, "global", "Mira", "hi @tester"),
        frameLine(10, "global", "Mira", "hi @tester"),  // a copy: nothing more
        frameLine(11, "global", "tester", "mine, tester"),
        frameLine(3, "zone", "Oswin", "zone nine", 9),
        frameLine(4, "direct", "Oswin", "psst Tester"),
        frameLine(12, "global", "Oswin", "TESTER!"),
        frameLine(0, "help", "Mira", "no id"),
        frameLine(0, "help", "Mira", "no id"),
    });
    struct result {
        int unseen;
        bool bottom;
        bool zoneAsked;
        std::vector<std::string> told;
        std::map<std::string, std::int64_t> dmIDs;
    };
    auto play = [&](bool batch, bool looking) {
        auto me = std::make_shared<game::Player>();
        me->Handle = "Tester";
        port.me = me;
        port.told.clear();
        desk::socialPeek::soc(*win) = {};
        desk::socialPeek::chat(*win) = {};
        desk::socialPeek::chat(*win).zoneAt = platform::Clock::time_point{} + std::chrono::hours(1);
        desk::socialPeek::soc(*win).open = looking;
        if (batch) {
            win->chat().onChat("chat_batch", json{{"type", "chat_batch"}, {"messages", lines}}.dump());
        } else {
            for (const auto& l : lines) win->chat().onChat("chat", json{{"type", "chat"}, {"message", l}}.dump());
        }
        const auto& c = desk::socialPeek::chat(*win);
        return result{c.unseen, c.bottom, c.zoneAt == platform::Clock::time_point{}, port.told, c.dmIDs};
    };
    for (bool looking : {false, true}) {
        SCOPED_TRACE(looking ? "looking at global" : "window closed");
        auto single = play(false, looking), batch = play(true, looking);
        EXPECT_EQ(batch.unseen, single.unseen);
        EXPECT_EQ(batch.bottom, single.bottom);
        EXPECT_EQ(batch.zoneAsked, single.zoneAsked);
        EXPECT_EQ(batch.told, single.told);
        EXPECT_EQ(batch.dmIDs, single.dmIDs);
    }
    auto closed = play(true, false);
    EXPECT_EQ(closed.unseen, 6);
    // The direct line names the player too, but it is no mention.
    EXPECT_EQ(closed.told,
              (std::vector<std::string>{"Mira mentioned you in the chat.", "Oswin mentioned you in the chat."}));
    EXPECT_TRUE(closed.zoneAsked);
    EXPECT_EQ(closed.dmIDs.at("dm:oswin"), 8);
}

// A line of megabytes is worked once, not in every frame: it is drawn cut to
// a few lines, its mention (past the cut) still lights its ground, and a right
// click still copies the whole line.
class ChatDraw : public socialtest::StubWindow {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        StubWindow::SetUp();
    }
    Image img{1280, 720};
    void frame() {
        ui().kit.update();
        img.fill(colBG);
        win->drawSocial(*g, img);
        endFrame();
    }
};

TEST_F(ChatDraw, ALineOfMegabytesIsDrawnCutAndCopiedWhole) {
    auto me = std::make_shared<game::Player>();
    me->Handle = "Tester";
    port.me = me;
    std::string text = "hi";
    while (text.size() < (1u << 20)) text += " word";
    text += " @tester";
    win->openSocial(socChat);
    win->chat().onChat("chat", json{{"type", "chat"},
                                    {"message", {{"id", 5}, {"channel", "global"},
                                                 {"from", {{"id", 8}, {"handle", "Mira"}}}, {"text", text}}}}
                                   .dump());
    frame();
    frame();
    const rect r = win->socialRect(*g);
    const rect lines = desk::socialChat::linesIn(desk::socialWindow::socialBody(r));
    const double rx = lines.x, paneBottom = lines.y + lines.h;
    EXPECT_LT(ui().kit.scroll("soc.chat.msgs").h, 1000) << "the line is drawn cut";
    EXPECT_EQ(img.at(int(rx + 11), int(paneBottom - 25)), colHotRow) << "it names the player";
    const auto at = platform::gfx::runesLaidOut();
    frame();
    EXPECT_LT(platform::gfx::runesLaidOut() - at, 5000u) << "a steady frame";

    std::string copied;
    ui().clipSet = [&](std::string_view s) { copied = s; };
    const auto clicked = rightClicked;
    rightClicked = [] { return true; };
    platform::gfx::input().mouseX = int(rx + 100);
    platform::gfx::input().mouseY = int(paneBottom - 30);
    frame();
    rightClicked = clicked;
    EXPECT_EQ(copied.size(), std::string("[-] Mira: ").size() + text.size());
    EXPECT_TRUE(copied == "[-] Mira: " + text);
}

TEST(ChatKeys, ChannelsAndDirectLinesBothWays) {
    struct Case {
        std::string channel, me, from, to, key;
    } cases[] = {
        {"global", "Tester", "Mira", "", "global"},
        {"help", "Tester", "Tester", "", "help"},
        {"empire", "", "Mira", "", "empire"},
        {"direct", "Tester", "Mira", "Tester", "dm:mira"},
        {"direct", "Tester", "tester", "MIRA", "dm:mira"},  // own line, any case
        {"direct", "Ärger", "ärger", "Öde", "dm:öde"},       // beyond ASCII
        {"direct", "Ärger", "ÖDE", "Ärger", "dm:öde"},
        {"direct", "", "Mira", "Tester", "dm:mira"},          // no player record yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(chatKey(c.channel, c.me, c.from, c.to), c.key) << c.channel << " " << c.from << "->" << c.to;
    chatMsg z;
    z.Zone = 4;
    EXPECT_EQ(chatKeyOf("zone", "Tester", z), "zone:4");
    EXPECT_EQ(chatParts("zone:4"), (std::pair<std::string, std::string>{"zone", "4"}));
    EXPECT_EQ(chatParts("dm:öde"), (std::pair<std::string, std::string>{"direct", "öde"}));
    EXPECT_EQ(chatParts("help"), (std::pair<std::string, std::string>{"help", ""}));
}

TEST(ChatFrames, ReadLinesAndRefuseAFrameWithOneBadElement) {
    struct Case {
        std::string kind, raw;
        int lines;  // -1: the frame is ignored
    } cases[] = {
        {"chat", R"({"type":"chat","message":{"id":1,"text":"hi"}})", 1},
        {"chat", R"({"type":"chat","MESSAGE":{"id":1}})", 1},  // keys in any case
        {"chat", R"({"type":"chat","message":null})", 0},
        {"chat", R"({"type":"chat","message":"hi"})", -1},
        {"chat_batch", R"({"type":"chat_batch","messages":[{"id":1},null,{"id":2}]})", 2},
        {"chat_batch", R"({"type":"chat_batch","messages":[{"id":1},7,{"id":2}]})", -1},
        {"chat_batch", R"({"type":"chat_batch","messages":{"id":1}})", -1},
        {"chat_batch", R"({"type":"chat_batch"})", 0},
        {"chat", R"([{"id":1}])", -1},
        {"chat", "not json", -1},
    };
    for (const auto& c : cases) {
        auto got = chatFrameLines(c.kind, c.raw);
        int n = got ? int(got->size()) : -1;
        EXPECT_EQ(n, c.lines) << c.raw;
    }
}

TEST(ChatFrames, ALineReadsLooselyIntoItsRecord) {
    auto [m, channel] = chatMsgOf(json::parse(
        R"({"id":18446744073709551615,"channel":"direct","from":{"id":8,"handle":"Mira"},"to":"x","text":"hi","at":1700000000123,"zone":"3"})"));
    EXPECT_EQ(channel, "direct");
    EXPECT_EQ(m.ID, 18446744073709551615u);
    EXPECT_EQ(m.From, "Mira");
    EXPECT_EQ(m.FromID, 8);
    EXPECT_EQ(m.To, "");  // "to" that is no object reads as an empty one
    EXPECT_EQ(m.At, 1700000000123);
    EXPECT_EQ(m.Zone, 3);
    auto [empty, none] = chatMsgOf(json::object());
    EXPECT_EQ(empty.ID, 0u);
    EXPECT_EQ(none, "");
}

// A line's head, read without its texts, files it where its whole would go:
// the key (zone, standing channels, a direct line either way, handles that
// are numbers, an unknown channel) and a direct line's other player.
TEST(ChatFrames, ALineHeadFilesItAsItsWholeWould) {
    const char* rows[] = {
        R"({"id":4,"channel":"zone","zone":"12","text":"x"})",
        R"({"id":5,"channel":"zone","zone":1e12})",
        R"({"id":-3,"channel":"help"})",
        R"({"channel":"global","from":{"handle":"Tester"}})",
        R"({"id":6,"channel":"direct","from":{"id":8,"handle":"MIRA"},"to":{"id":9,"handle":"tester"}})",
        R"({"id":7,"channel":"direct","from":{"id":9,"handle":"Tester"},"to":{"id":8,"handle":"Mira"}})",
        R"({"id":8,"channel":"direct","from":{"id":-2,"handle":1234},"to":{"handle":"Tester"}})",
        R"({"id":9,"channel":"direct","from":"Mira"})",
        R"({"id":10,"channel":7,"from":{"handle":"Ann"}})",
        R"({})",
    };
    for (const char* raw : rows) {
        auto line = json::parse(raw);
        auto whole = chatFiledOf(line, "Tester");
        auto head = chatHeadOf(line, "Tester");
        EXPECT_EQ(head.key, whole.key) << raw;
        EXPECT_EQ(head.id, whole.m.ID) << raw;
        EXPECT_EQ(head.dm, whole.dm) << raw;
        EXPECT_EQ(head.direct, whole.direct) << raw;
    }
}

// A flood into a full channel reads whole only the lines that stay: the
// newest of the channel, once each, never the lines cut or the copies.
TEST(ChatFiling, AFloodIsReadOnlyAsFarAsItIsKept) {
    chatTab c;
    for (std::uint64_t id = 1; id <= chatKeep; ++id) c.put("global", line(id, "held"));
    std::vector<json> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back({{"id", 5000 + i}, {"channel", "global"}, {"text", "new"}});
    for (int i = 0; i < 300; ++i) lines.push_back({{"id", 5500 + i}, {"channel", "global"}, {"text", "copy"}});
    for (int i = 0; i < 300; ++i) lines.push_back({{"id", 1000 + i}, {"channel", "help"}});
    std::vector<chatHead> heads;
    for (const auto& l : lines) heads.push_back(chatHeadOf(l, "Tester"));
    std::vector<int> asked(lines.size(), 0);
    auto fresh = c.putAll(heads, [&](std::size_t i) {
        ++asked[i];
        return chatMsgOf(lines[i]).first;
    });
    // Of the repeated ids, those already cut are new again (and cut at once).
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), 1), 1400);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool kept = (i >= 600 && i < 1000) || i >= 1300;
        EXPECT_EQ(asked[i], kept ? 1 : 0) << i;
    }
    EXPECT_EQ(ids(c, "global").front(), 5600u);
    EXPECT_EQ(c.msgs.at("global").back().Text, "new");
    EXPECT_EQ(c.msgs.at("help").size(), 300u);
}

TEST(SocialTime, RecentShowsTheTimeAndFromTwentyHoursBackTheDate) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    qvtest::FakeClock clock;
    const std::int64_t now = 1741338300;  // 7 Mar 2025 09:05 UTC
    clock.setWallSeconds(now);
    struct Case {
        std::int64_t at;
        std::string shown;
    } cases[] = {
        {0, "-"},
        {-5, "-"},
        {now, "09:05"},
        {now - 20 * 3600 + 1, "13:05"},
        {now - 20 * 3600, "6 Mar 13:05"},  // exactly 20 hours ago
        {now - 40 * 86400, "26 Jan 09:05"},
        {now + 3600, "10:05"},  // the future
    };
    for (const auto& c : cases) EXPECT_EQ(socTime(c.at), c.shown) << c.at;
    EXPECT_EQ(socTimeMs(now * 1000 + 999), "09:05");
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(SocialTabs, TheBarTakesTheLargestSizeThenMarginThatFits) {
    ASSERT_TRUE(loadFontOnce());
    std::array<std::string, socTabs> labels{"Chat (3)", "Messages", "", "Rankings", "Empire", ""};
    auto need = [&](double size, double margin) {
        double t = 0;
        for (const auto& l : labels)
            if (!l.empty()) t += textWidth(l, size) + margin;
        return t + 6 * 3;  // three gaps between four buttons
    };
    // Just short of size 15 at the least margin: size 14 at the widest margin that fits there.
    double m14 = 28;
    while (m14 > 10 && need(14, m14) > need(15, 10) - 0.5) m14 -= 2;
    ASSERT_LE(need(14, m14), need(15, 10) - 0.5);
    struct Case {
        double space, size, margin;
    } cases[] = {
        {need(15, 28), 15, 28},
        {need(15, 28) - 1, 15, 26},
        {need(15, 10), 15, 10},
        {need(15, 10) - 0.5, 14, m14},
        {need(13, 10), 13, 10},
        {10, 13, 10},  // nothing fits
    };
    for (const auto& c : cases) {
        auto [size, margin] = socTabFit(c.space, labels);
        EXPECT_EQ(size, c.size) << c.space;
        EXPECT_EQ(margin, c.margin) << c.space;
    }
    // Hidden tabs take no room and no gap.
    std::array<std::string, socTabs> one{"Chat", "", "", "", "", ""};
    EXPECT_EQ(socTabFit(textWidth("Chat", 15) + 28, one), (std::pair<double, double>{15, 28}));
}

TEST(RestWording, OneSentencePerFailure) {
    auto server = [](int status, std::string code, std::string message) {
        return platform::Error::of<game::Error>(status, std::move(code), std::move(message));
    };
    struct Case {
        platform::Error err;
        std::string said;
    } cases[] = {
        {server(403, "forbidden", "world: you may not do that"), "You may not do that"},
        {server(403, "forbidden", "world: "), "Forbidden"},
        {server(429, "too_many_requests", ""), "Too many requests"},
        {server(502, "", ""), "The world answered 502"},
        {server(400, "bad", "élan required."), "Élan required."},
        {platform::Error::wrap("history", server(404, "not_found", "")), "Not found"},  // wrapped: still the server's
        {platform::Error::make("connection refused"), "The world could not be reached: connection refused"},
    };
    for (const auto& c : cases) EXPECT_EQ(restMsg(c.err), c.said);
}

TEST(RestWording, AddressesLoseTrailingSlashesAndQueriesAreEscaped) {
    EXPECT_EQ(restURL("https://w.example//", "/api/chat/zones"), "https://w.example/api/chat/zones");
    EXPECT_EQ(restURL("https://w.example", "/api/x"), "https://w.example/api/x");
    EXPECT_EQ(chatHistoryPath("global", 0), "/api/chat/history?channel=global&limit=60");
    EXPECT_EQ(chatHistoryPath("zone:3", 41), "/api/chat/history?channel=zone&limit=60&with=3&before=41");
    EXPECT_EQ(chatHistoryPath("dm:anna lee&co", 0), "/api/chat/history?channel=direct&limit=60&with_name=anna+lee%26co");
}

TEST(Emoji, CodesInOrderAndLabelsWithoutColons) {
    auto codes = emojiCodes(json::parse(R"({"emoji":[{"code":":gg:"},7,{"code":""},{"code":"😀"},{"x":1},{"code":"::"}]})"));
    EXPECT_EQ(codes, (std::vector<std::string>{":gg:", "😀", "::"}));
    EXPECT_TRUE(emojiCodes(json::parse(R"({"emoji":"no"})")).empty());
    EXPECT_EQ(emojiLabel(":gg:"), "gg");
    EXPECT_EQ(emojiLabel("::"), "");
    EXPECT_EQ(emojiLabel(":a:b:"), "a:b");
    EXPECT_EQ(emojiLabel("😀"), "😀");
}

}  // namespace

namespace {

// The pager's buttons at their places on a pane of 600 by 200: one frame, one click.
struct pagerRun {
    int went = 0;
    double height = 0;
    void frame(int page, int pages, std::optional<std::pair<int, int>> at) {
        desk::ui().kit = desk::kitState{};
        desk::ui().pendingClick = at ? desk::click{at->first, at->second, true} : desk::click{};
        Image img(600, 200);
        auto p = desk::beginPane(img, "pager", {0, 0, 600, 200});
        double before = p.y;
        desk::pager(p, page, pages, [this](int n) { went = n; });
        height = p.y - before;
        p.end();
        desk::ui().pendingClick = {};
    }
};

TEST(Pager, NothingBelowTwoPagesAndTheEndsDisabled) {
    ASSERT_TRUE(loadFontOnce());
    pagerRun run;
    for (int pages : {0, 1}) {
        run.frame(1, pages, std::nullopt);
        EXPECT_EQ(run.height, 0) << pages;
    }
    // The row: "Previous" from x 14, then the label, then "Next"; 30 high and 6 below.
    const int prevX = 20, rowY = 20;
    const int nextX = int(14 + textWidth("Previous", 14) + 26 + 8 + textWidth("page 1 of 3", 14) + 4 + 8 + 10);
    run.frame(1, 3, std::nullopt);
    EXPECT_EQ(run.height, 36);
    struct Case {
        int page, x, went;
    } cases[] = {
        {1, prevX, 0},  // no page before the first
        {1, nextX, 2},
        {2, prevX, 1},
        {3, nextX, 0},  // no page after the last
    };
    for (const auto& c : cases) {
        run.went = 0;
        run.frame(c.page, 3, std::pair{c.x, rowY});
        EXPECT_EQ(run.went, c.went) << c.page << " at " << c.x;
    }
}

}  // namespace

namespace {

TEST(SocialButton, ShortensItsLabelWhenTheSlotIsNarrow) {
    ASSERT_TRUE(loadFontOnce());
    const double social = textWidth("Social", 16) + 16, counted = textWidth("Social (12)", 16) + 16,
                 bare = textWidth("Social 12", 16) + 16;
    struct Case {
        double width;
        int unread;
        std::string label;
    } cases[] = {
        {social, 0, "Social"},
        {social - 1, 0, "Soc"},
        {counted, 12, "Social (12)"},
        {counted - 1, 12, "Social 12"},
        {bare, 12, "Social 12"},
        {bare - 1, 12, "Soc 12"},
    };
    for (const auto& c : cases) EXPECT_EQ(desk::socialButtonLabel(c.width, c.unread), c.label) << c.width;
}

}  // namespace

namespace {

// A channel's history pages: of two asked for at once, the later one gives the
// channel its next page, whichever answers last; a failure of a channel left
// meanwhile says nothing over the one shown.
class ChatHistoryPages : public socialtest::StubWindow {
protected:
    const desk::chatTab& c() { return desk::socialPeek::chat(*win); }
    void answer(std::size_t i, std::uint64_t next) {
        port.calls.at(i).done(json{{"messages", json::array()}, {"more", true}, {"next", next}}, platform::Error());
    }
};

TEST_F(ChatHistoryPages, TheNewestPageOfAChannelGivesItsNextPage) {
    win->setSocialTab(desk::socChat);
    const std::size_t first = port.calls.size() - 1;  // global's first page
    win->chat().chatLoad("global", 500);
    win->chat().chatLoad("global", 400);
    answer(first + 2, 300);
    answer(first + 1, 450);
    answer(first, 900);
    EXPECT_EQ(c().next.at("global"), 300u) << "an older page answered last";

    win->chat().chatLoad("help", 0);
    win->chat().chatShow("global");
    port.calls.back().done(json::object(), platform::Error::make("connection refused"));
    EXPECT_EQ(c().err, "") << "help's failure said over global";
    EXPECT_FALSE(c().loaded.contains("help")) << "asked again when shown";
}

}  // namespace
