// The Forum tab's pages without a world: of a forum's pages and a topic's,
// only the newest one asked for shows, whatever order the world answers in.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "desk/social/social_peek.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_forum.hpp"
#include "platform/error.hpp"
#include "stub_port.hpp"

namespace {

using nlohmann::json;

class ForumWindow : public socialtest::StubWindow {};

TEST_F(ForumWindow, OfTwoPagesAskedForOnlyTheNewestShows) {
    auto& f = desk::socialPeek::forum(*win);
    auto markOf = [](const std::shared_ptr<const json>& d) { return d ? d->value("mark", "") : std::string(); };
    struct Case {
        const char* what;
        std::function<void(std::uint64_t)> ask;
        std::function<std::string()> shown;
    };
    const Case cases[] = {
        {"a forum's page", [&](std::uint64_t id) { win->forum().forumShow(id, 1); }, [&] { return markOf(f.data); }},
        {"a topic's page", [&](std::uint64_t id) { win->forum().forumTopic(id, 1); }, [&] { return markOf(f.tdata); }},
    };
    for (const auto& c : cases) {
        const std::size_t first = port.calls.size();
        c.ask(1);
        c.ask(2);
        ASSERT_EQ(port.calls.size(), first + 2) << c.what;
        port.calls[first + 1].done({{"mark", "newer"}}, platform::Error());
        port.calls[first].done({{"mark", "older"}}, platform::Error());
        EXPECT_EQ(c.shown(), "newer") << c.what << ": the older answer came last and was dropped";
        // Nor does an older request's failure say anything.
        c.ask(3);
        c.ask(4);
        port.calls[first + 2].done(json::object(), platform::Error::make("timed out"));
        EXPECT_EQ(desk::socialPeek::soc(*win).msg, "") << c.what;
        port.calls[first + 3].done({{"mark", "newest"}}, platform::Error());
        EXPECT_EQ(c.shown(), "newest") << c.what;
    }
}

// What the tab shows, and its buttons act on, moves only with an answer: a
// topic asked for and then a forum, the topic's answer coming last, leaves the
// forum shown; a page that fails leaves the one shown before.
TEST_F(ForumWindow, ThePageShownMovesOnlyWithTheNewestAnswer) {
    const auto& f = desk::socialPeek::forum(*win);
    auto& tab = win->forum();
    const platform::Error good;
    tab.forumShow(1, 1);
    port.calls.back().done({{"title", "General"}}, good);
    ASSERT_EQ(f.forum, 1u);
    const std::size_t at = port.calls.size();
    tab.forumTopic(1001, 1);
    tab.forumShow(3, 2);
    EXPECT_EQ(f.topic, 0u) << "nothing answered yet";
    EXPECT_EQ(f.forum, 1u) << "nothing answered yet";
    port.calls[at + 1].done({{"title", "Trade"}}, good);
    port.calls[at].done({{"topic", {{"title", "Topic 2"}}}}, good);
    EXPECT_EQ(f.topic, 0u);
    EXPECT_EQ(f.forum, 3u);
    EXPECT_EQ(f.page, 2);
    EXPECT_EQ(f.data->value("title", ""), "Trade");
    EXPECT_EQ(f.tdata, nullptr) << "the topic asked before the forum never shows";
    tab.forumTopic(1000, 1);
    port.calls.back().done(json::object(), platform::Error::make("timed out"));
    tab.forumShow(1, 1);
    port.calls.back().done(json::object(), platform::Error::make("timed out"));
    EXPECT_EQ(f.topic, 0u);
    EXPECT_EQ(f.forum, 3u);
    EXPECT_EQ(f.page, 2);
    EXPECT_EQ(f.data->value("title", ""), "Trade");
}

}  // namespace
