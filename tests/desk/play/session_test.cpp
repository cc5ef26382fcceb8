// The play screen's session without a server: orders in flight, what the
// link's frames reach, and owners' names.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk/play/session.hpp"
#include "desk/social/chat.hpp"
#include "platform/clock.hpp"

namespace desk {
namespace {

// A session whose posts wait in a list until the test runs them, as the frame loop would.
struct sessionRig {
    // Declaration order matters here: visit is made from tasks' context, s is built from both, and
    // its posting lambda writes into posted. Members are destroyed in reverse order, so the rig
    // lets go of s before anything that s was given.
    platform::TaskGroup tasks;
    platform::Context visit = tasks.context().withCancel();
    std::vector<std::function<void()>> posted;
    // The lambda keeps a pointer to this rig, so a copied session pointer must not post after the
    // rig is gone.
    std::shared_ptr<playSession> s = std::make_shared<playSession>(
        game::World{}, "tok", [this](std::function<void()> fn) { posted.push_back(std::move(fn)); }, tasks, visit);
    std::vector<std::string> toasts;

    // The destructor body runs before the members go, so work started under the visit sees it
    // cancelled while the session and the task group still exist.
    ~sessionRig() { visit.cancel(); }
    void drain() {
        // The list is moved out before it is run. A function that posts again adds to the emptied
        // list and waits for the next drain, so the loop never walks a vector that is growing.
        auto now = std::move(posted);
        posted.clear();
        for (auto& fn : now) fn();
    }
    void send(resultFn done) {
        s->command("build", {}, std::move(done), [this](std::string t) { toasts.push_back(std::move(t)); });
    }
};

TEST(PlaySession, AnOrderThatCannotGoOutHearsWhyOnTheFrameLoop) {
    struct Case {
        const char* name;
        bool linkDown;
        std::string code;
        std::vector<std::string> toasts;
    } cases[] = {
        {"no connection yet", false, "not_connected", {"Not connected to the game yet."}},
        {"the link is down", true, "connection_lost", {}},
    };
    for (const auto& c : cases) {
        sessionRig r;
        // A fresh rig has never been connected. Setting the time since which the link is down
        // turns that into a lost connection, which has its own error code and shows no toast of
        // its own.
        if (c.linkDown) r.s->setLinkSince(platform::steadyNow());
        std::vector<game::Result> got;
        r.send([&](const game::Result& res) { got.push_back(res); });
        // Even a refusal known at once is posted instead of being called from inside command, so
        // the caller is not re-entered while it is still sending.
        EXPECT_TRUE(got.empty()) << c.name << ": heard before the frame loop ran";
        r.drain();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_FALSE(got[0].OK) << c.name;
        EXPECT_EQ(got[0].Error, c.code) << c.name;
        EXPECT_EQ(r.toasts, c.toasts) << c.name;
        EXPECT_EQ(r.s->lastOrderID(), 0) << c.name << ": nothing was numbered";
        EXPECT_EQ(r.s->inFlight(), 0u) << c.name;
        EXPECT_EQ(r.s->linkBlocks(), c.linkDown) << c.name;
    }
}

TEST(PlaySession, EachOrderInFlightIsAnsweredOnce) {
    sessionRig r;
    std::vector<std::int64_t> heard;
    // The handlers are registered under chosen ids without sending an order, so the test needs no
    // connection.
    for (std::int64_t id : {1, 2, 3}) r.s->await(id, [&heard, id](const game::Result&) { heard.push_back(id); });
    ASSERT_EQ(r.s->inFlight(), 3u);
    // Steps build on each other: heard is the whole list so far, not what the step adds. The
    // second result for id 2 therefore leaves {2} and 2 in flight.
    struct Step {
        const char* raw;
        std::vector<std::int64_t> heard;
        std::size_t inFlight;
    } steps[] = {
        {R"({"type":"result","id":99,"ok":true})", {}, 3},  // nobody waits for it
        {"not json", {}, 3},
        {R"({"type":"result","id":2,"ok":false,"error":"no"})", {2}, 2},
        {R"({"type":"result","id":2,"ok":true})", {2}, 2},  // answered already
        {R"({"type":"result","id":3,"ok":true})", {2, 3}, 1},
    };
    for (const auto& st : steps) {
        // onResult runs the handler directly, so heard can be compared without a drain.
        r.s->onResult(st.raw);
        EXPECT_EQ(heard, st.heard) << st.raw;
        EXPECT_EQ(r.s->inFlight(), st.inFlight) << st.raw;
    }
    // Taken back, an order is no longer answered by its result.
    EXPECT_TRUE(r.s->take(1));
    // The first take removed order 1 without running its handler, so a second take finds nothing,
    // and neither does the late result below.
    EXPECT_FALSE(r.s->take(1));
    r.s->onResult(R"({"type":"result","id":1,"ok":true})");
    EXPECT_EQ(heard, (std::vector<std::int64_t>{2, 3}));
}

TEST(PlaySession, ALostConnectionAnswersEveryOrderInFlight) {
    sessionRig r;
    std::vector<std::string> heard;
    for (std::int64_t id : {4, 5}) r.s->await(id, [&heard](const game::Result& res) { heard.push_back(res.Error); });
    r.s->failPending();
    EXPECT_EQ(heard, (std::vector<std::string>{"connection_lost", "connection_lost"}));
    EXPECT_EQ(r.s->inFlight(), 0u);
    // failPending emptied the table, so a late result for order 4 and a second failure find nobody
    // left to answer.
    r.s->onResult(R"({"type":"result","id":4,"ok":true})");
    r.s->failPending();
    EXPECT_EQ(heard.size(), 2u);
}

TEST(PlaySession, OnlyAResultSomeoneAwaitsReachesTheFrameLoop) {
    sessionRig r;
    bool answered = false;
    r.s->await(1, [&](const game::Result& res) { answered = res.OK; });
    // An unawaited id and unreadable text are both dropped inside dispatch, so neither costs the
    // frame loop a posted function.
    r.s->dispatch({"result", R"({"type":"result","id":2,"ok":true})"});
    r.s->dispatch({"result", "{"});
    EXPECT_TRUE(r.posted.empty());
    r.s->dispatch({"result", R"({"type":"result","id":1,"ok":true})"});
    ASSERT_EQ(r.posted.size(), 1u);
    EXPECT_FALSE(answered);
    r.drain();
    EXPECT_TRUE(answered);
    // Chat goes to whoever listens, and nowhere while nobody does.
    r.s->dispatch({"chat", R"({"type":"chat"})"});
    r.drain();
    std::vector<std::string> chats;
    int reads = 0;
    r.s->listen({.chat = [&](const std::string& type, const std::shared_ptr<desk::chatRead>& read) {
                     if (read) chats.push_back(type);
                 },
                 .readChat = [&](const std::string& type, const std::string& raw) {
                     ++reads;
                     return desk::chatReadFrame(type, raw);
                 }});
    r.s->dispatch({"chat_batch", R"({"type":"chat_batch"})"});
    // A frame is read by the reader that took it, before the frame loop hears of it.
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(chats.empty());
    r.drain();
    // Only the second frame is here: the "chat" frame sent before anyone listened was dropped, not
    // kept for a later listener.
    EXPECT_EQ(chats, (std::vector<std::string>{"chat_batch"}));
}

TEST(PlaySession, AnOwnersNameIsAskedOnceAndKnownAfter) {
    sessionRig r;
    r.visit.cancel();  // the workers ask nobody: the visit is over
    EXPECT_EQ(r.s->nameOf(0), "Nature");
    EXPECT_EQ(r.s->nameOf(7), "player 7");
    EXPECT_EQ(r.s->nameOf(7), "player 7");
    // Four things could have asked, but one did: owner 0 has a fixed name, and the second lookup
    // of 7 finds its question already asked.
    EXPECT_EQ(r.s->namesAsked(), 1u);
    EXPECT_EQ(r.s->knownName(7), nullptr);
    r.s->nameOwner(7, "Mira");
    EXPECT_EQ(r.s->nameOf(7), "Mira");
    ASSERT_NE(r.s->knownName(7), nullptr);
    EXPECT_EQ(*r.s->knownName(7), "Mira");
}

}  // namespace
}  // namespace desk
