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

}  // namespace
