// What a hostile world did to the play screen and its social window: a page
// of thousands of unknown authors, a chat batch of thousands of mentions,
// results nobody asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/hostile.hpp"
#include "desk/play/play_scene.hpp"
#include "platform/context.hpp"
#include "common/social_rig.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using nlohmann::json;

class HostileWorld : public Social {
protected:
    // The forum tab showing a page the world serves; held (when given) runs
    // while the world holds the page back, the request in.
    void showForum(const std::string& raw, const std::function<void()>& held = {}) {
        // In the world's record, or its next "me" takes the forum away.
        ASSERT_NO_FATAL_FAILURE(amendPlayer({{"empire", "NR"}}, [](const game::Player& p) { return p.Empire == "NR"; }));
        auto go = std::make_shared<std::promise<void>>();
        srv.route("GET", "/api/forum", [raw, sent = go->get_future().share()](const fake::Request&) {
            sent.wait_for(std::chrono::seconds(30));
            return fake::Reply::text(200, raw, "application/json");
        });
        const std::size_t asked = srv.requests("/api/forum").size();
        showSocialTab(desk::socForum);
        const bool in = until([&] { return srv.requests("/api/forum").size() > asked; });
        if (in && held) held();
        go->set_value();
        ASSERT_TRUE(in) << "the forum was not asked for";
        ASSERT_TRUE(until([&] { return desk::socialPeek::forum(*social()).loaded; }));
    }
    // The global channel's lines as filed (none yet: empty).
    const std::vector<desk::chatMsg>& globalLines() const {
        static const std::vector<desk::chatMsg> none;
        const auto& msgs = desk::socialPeek::chat(*social()).msgs;
        const auto it = msgs.find("global");
        return it == msgs.end() ? none : it->second;
    }
};


// 5,000 unknown authors on one page: a few workers ask for their names (the
// world never answers), never a task per name; with no thread to be had at
// all, nothing throws into the frame and the visit still ends.
TEST_F(HostileWorld, ThousandsOfUnknownNamesAskedByAFewWorkers) {
    enterVillage();
    srv.reply("GET", "/api/player/*", fake::Reply::held());
    // Counted while the page's own call is out: it ends as the page comes.
    std::size_t before = 0;
    showForum(qvtest::hostile("forum-page-5000-authors.json"), [&] { before = g->tasks.running(); });
    tick();
    tick();
    ASSERT_TRUE(session()->nameWorkers());
    EXPECT_LE(g->tasks.running(), before + 4);
    EXPECT_GE(session()->nameWorkers()->waiting(), 4000u);
    EXPECT_GE(session()->namesAsked(), 4000u);

    // A fresh visit at the process's thread limit.
    ASSERT_NO_FATAL_FAILURE(leave());
    enterVillage();
    // The process's starter comes back however the test ends.
    struct putBack {
        decltype(platform::startThread) was = platform::startThread;
        ~putBack() { platform::startThread = was; }
    } back;
    // The page comes once no thread is to be had.
    showForum(qvtest::hostile("forum-page-5000-authors.json"), [] {
        platform::startThread = [](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
    });
    tick();
    tick();
    platform::startThread = back.was;
    EXPECT_EQ(session()->namesAsked(), 0u) << "a name that could not be asked is asked again later";
}

// A welcome text of 600 pictures from a world that never answers: a few
// tasks ask in turn, never one each. With no thread to be had, a picture
// shows as failed, not loading for ever, and is asked for again later.
TEST_F(HostileWorld, HundredsOfPicturesAreFetchedByAFewTasks) {
    enterVillage();
    hooks.replace(desk::picFetch, [](const platform::Context& ctx, const std::string&, const std::string&,
                                     const std::string&) -> platform::Expect<std::string> {
        (void)ctx.sleep(std::chrono::hours(1));
        return platform::fail(ctx.err());
    });
    const std::size_t before = g->tasks.running();
    auto saved = platform::startThread;
    platform::startThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    const auto& stuck = ps->pic("late");
    const bool loading = stuck.loading, failed = stuck.failed;
    const bool again = ps->pic("late").failed;
    platform::startThread = saved;
    EXPECT_FALSE(loading);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(again) << "not asked again at once";

    for (int i = 0; i < 600; ++i) ps->pic("p" + std::to_string(i));
    for (int i = 0; i < 600; ++i) ps->pic("p" + std::to_string(i));  // drawn again: asked once
    EXPECT_LE(g->tasks.running(), before + 4);
    EXPECT_TRUE(ps->pic("p599").loading);
    g->frame += 10 * 60;
    EXPECT_TRUE(ps->pic("late").loading) << "asked again a while later";
}

// 20,000 lines naming the player in one batch make one chime and one flash.
TEST_F(HostileWorld, AChatBatchOfMentionsChimesOnce) {
    enterVillage();
    // The player's own name: the world sends its player record again now and
    // then, so a name set here could be gone before the batch is read.
    std::string handle;
    handle = session()->player()->Handle;
    ASSERT_FALSE(handle.empty());
    notes->focused = false;
    json lines = json::array();
    for (int i = 0; i < 20000; ++i)
        lines.push_back(
            {{"id", 5000 + i}, {"channel", "global"}, {"from", {{"id", 8}, {"handle", "Mira"}}}, {"text", "@" + handle}});
    const int sounds = notes->sounds, flashes = notes->flashes;
    srv.push(json{{"type", "chat_batch"}, {"messages", lines}}.dump());
    ASSERT_TRUE(until([&] { return notices().toast().text == "Mira mentioned you in the chat."; }));
    ASSERT_TRUE(qvtest::until([&] { return notes->sounds > sounds && notes->flashes > flashes; },
                              std::chrono::seconds(10), [] {}, std::chrono::milliseconds(1)));
    EXPECT_EQ(notes->sounds, sounds + 1);
    EXPECT_EQ(notes->flashes, flashes + 1);
}

// Forty chat batches of a megabyte each, sent as fast as the socket takes
// them: a tick files about a megabyte of them, the link waits while the queue
// holds its bound of frames, and in the end every line is filed.
TEST_F(HostileWorld, AStreamOfLargeBatchesIsTakenAShareATick) {
    enterVillage();
    const int batches = 40;
    const std::string pad(80, 'x');
    std::uint64_t id = 100000;
    for (int b = 0; b < batches; ++b) {
        std::string frame = R"({"type":"chat_batch","messages":[)";
        while (frame.size() < (std::size_t(1) << 20)) {
            if (frame.back() == '}') frame += ',';
            frame += R"({"id":)" + std::to_string(++id) +
                     R"(,"channel":"global","from":{"id":8,"handle":"Mira"},"text":")" + pad + R"("})";
        }
        srv.push(frame + "]}");
    }
    const std::uint64_t lastID = id;
    auto top = [&]() -> std::uint64_t {
        const auto& list = globalLines();
        return list.empty() ? 0 : list.back().ID;
    };
    auto filed = [&] { return top() == lastID; };
    std::size_t mostHeld = 0, mostFiled = 0;
    ASSERT_TRUE(qvtest::until(filed, std::chrono::seconds(120),
                              [&] {
                                  mostHeld = std::max(mostHeld, g->events->held());
                                  const std::uint64_t before = std::max<std::uint64_t>(top(), 100000);
                                  tick();
                                  mostFiled = std::max<std::size_t>(mostFiled, std::max(top(), before) - before);
                              },
                              std::chrono::milliseconds(1)));
    EXPECT_LE(mostHeld, desk::eventQueue::maxBytes);
    EXPECT_GT(mostFiled, 0u);
    EXPECT_LT(mostFiled, 2 * (lastID - 100000) / batches) << "more than one batch filed in one tick";
    EXPECT_EQ(globalLines().size(), desk::chatKeep);
}

// Results the player never asked for are dropped on the link's task; the
// frame loop's queue never holds them.
TEST_F(HostileWorld, ResultsNobodyAskedForNeverReachTheQueue) {
    enterVillage();
    const std::string big(256 * 1024, 'x');
    for (int i = 0; i < 40; ++i)
        srv.push(json{{"type", "result"}, {"id", 900000 + i}, {"ok", true}, {"data", {{"pad", big}}}}.dump());
    // A chat line after them: once it is filed, they have all been read.
    srv.push(R"({"type":"chat","message":{"id":777,"channel":"global","from":{"id":8,"handle":"Mira"},"text":"hi"}})");
    int ran = 0;
    auto filed = [&] {
        for (const auto& m : globalLines())
            if (m.ID == 777) return true;
        return false;
    };
    ASSERT_TRUE(qvtest::until(filed, std::chrono::seconds(20),
                              [&] {
                                  while (auto fn = g->events->take()) {
                                      ++ran;
                                      (*fn)();
                                  }
                              },
                              std::chrono::milliseconds(1)));
    EXPECT_LE(ran, 5);
}

}  // namespace
}  // namespace socialtest
