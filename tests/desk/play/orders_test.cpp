// The order pipeline, result routing, view request numbering and toasts.
#include <gtest/gtest.h>

#include "common/play_rig.hpp"
#include "desk/ui/formats.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The ids of the frames the client sent with this op, in order.
std::vector<std::int64_t> idsOf(fake::Server& srv, const std::string& op) {
    std::vector<std::int64_t> out;
    for (const auto& t : srv.received()) {
        auto j = json::parse(t, nullptr, false);
        if (j.is_object() && j.value("op", "") == op && j.contains("id")) out.push_back(j["id"].get<std::int64_t>());
    }
    return out;
}

TEST_F(Play, OrdersAreNumberedAndAnswersFindTheirCallback) {
    enter();
    ASSERT_TRUE(until([&] { return connected(); }));
    world->silence(true);
    // The screen may have sent orders of its own since connecting (the welcome message, markers in view).
    const std::int64_t base = session()->lastOrderID();
    auto result = [](std::int64_t id) { return json{{"type", "result"}, {"id", id}, {"ok", true}}.dump(); };
    std::vector<std::int64_t> calls;
    ps->command("upgrade", {{"entity", 1}}, [&](const game::Result& r) { calls.push_back(r.ID); });
    ps->command("upgrade", {{"entity", 2}}, nullptr);  // numbered and sent all the same
    ps->command("upgrade", {{"entity", 3}}, [&](const game::Result& r) { calls.push_back(r.ID); });
    ASSERT_TRUE(until([&] { return sent("upgrade") == 3; }));
    auto ids = idsOf(srv, "upgrade");
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{base + 1, base + 2, base + 3}));
    // Unknown, undecodable and repeated answers from the world call nothing more.
    for (const auto& frame : {result(base + 99), result(base + 2), std::string("not json"), result(base + 3), result(base + 3)})
        srv.push(frame);
    world->silence(false);
    worldBarrier();
    EXPECT_EQ(calls, (std::vector<std::int64_t>{base + 3}));
}

TEST_F(Play, ViewRequestsNeverShareAnOrdersNumber) {
    enter();
    ASSERT_TRUE(until([&] { return connected() && sent("view") >= 1; }));
    world->silence(true);
    bool called = false;
    ps->command("queue", {{"entity", 1}}, [&](const game::Result&) { called = true; });
    ASSERT_TRUE(until([&] { return sent("queue") == 1; }));
    // A reply carrying the view request's id is not the order's answer.
    const auto queued = idsOf(srv, "queue")[0];
    for (auto id : idsOf(srv, "view")) {
        EXPECT_NE(id, queued);
        srv.push(json{{"type", "result"}, {"id", id}, {"ok", true}}.dump());
    }
    world->silence(false);
    worldBarrier();
    EXPECT_FALSE(called);
}

TEST_F(Play, ViewRequestsAreSpacedAndSentOnlyWhenTheViewLeavesTheLastOne) {
    enter();
    // The view held once the link is up (a view asked before the link's word that it
    // connected is forgotten and asked again); from then on a frozen clock: only the
    // test moves it, however slow the machine is.
    viewAnswered();
    clock.freeze();
    rect mr = ps->mapRect(*g);
    clock.advance(1s);
    // Dragging the map less than the margin asks for nothing (each frame of the drag asks whether it should).
    const double cell = cam().cell(), x0 = cam().cx();
    auto before = cam().viewsAsked();
    dragMap(-int(2 * cell), 0, [&] { EXPECT_FALSE(cam().sending()); });
    ASSERT_DOUBLE_EQ(cam().cx(), x0 + 2);
    EXPECT_EQ(cam().viewsAsked(), before);
    // The frame the map moved past it on sends (its send is heard on a later frame).
    dragMap(-int(50 * cell), 0, [&] {
        EXPECT_TRUE(cam().sending());
        EXPECT_EQ(cam().viewsAsked(), before + 1);
    });
    ASSERT_TRUE(until([&] { return !cam().sending(); }));
    // A second jump within 150 ms of the last send waits.
    before = cam().viewsAsked();
    dragMap(-int(50 * cell), 0, [&] { EXPECT_FALSE(cam().sending()); });
    EXPECT_EQ(cam().viewsAsked(), before);
    clock.advance(100ms);
    ps->requestView(mr);
    EXPECT_FALSE(cam().sending());
    EXPECT_EQ(cam().viewsAsked(), before);
    clock.advance(100ms);
    ps->requestView(mr);
    EXPECT_TRUE(cam().sending());
    EXPECT_EQ(cam().viewsAsked(), before + 1);
    ASSERT_TRUE(until([&] { return std::int64_t(sent("view")) == cam().viewsAsked() && !cam().sending(); }));
    auto ids = idsOf(srv, "view");
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], viewIDBase + 1 + std::int64_t(i));
}

TEST_F(Play, EveryOrderHearsBackWhenItCannotGoOut) {
    // No connection yet (the link has not come up): the callback still hears.
    ps = std::make_shared<playScene>(*g, w);
    g->scene = ps;
    std::vector<game::Result> got;
    auto record = [&](const game::Result& r) { got.push_back(r); };
    ps->command("build", {}, record);
    tick();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].OK);
    EXPECT_EQ(got[0].Error, "not_connected");
    EXPECT_EQ(notices().toast().text, "Not connected to the game yet.");
    EXPECT_TRUE(notices().toast().bad);
    EXPECT_EQ(session()->lastOrderID(), 0);

    // A send that fails: its callback hears once, and only the connection it went out on is closed.
    // A session of the test's own, handed its connections as the link hands them.
    auto own = newPlaySession(*g, w, "tok");
    std::string told;
    auto ctx = platform::Context::background().withTimeout(10s);
    auto first = game::Connect(ctx, srv.url(), "tok", nullptr);
    auto second = game::Connect(ctx, srv.url(), "tok", nullptr);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(srv.waitClients(2));
    first->Close();
    own->useConnection(*first);
    own->command("build", {}, record, [&](std::string t) { told = std::move(t); });
    own->useConnection(*second);  // a newer connection came up before the failure was noticed
    ASSERT_TRUE(until([&] { return got.size() == 2; }));
    EXPECT_EQ(got[1].Error, "send_failed");
    EXPECT_EQ(got[1].ID, 1);
    EXPECT_TRUE(told.starts_with("The order could not be sent: ")) << told;
    EXPECT_EQ(own->inFlight(), 0u);
    ASSERT_TRUE(second->Send(ctx, json{{"op", "me"}}));
    EXPECT_TRUE(second->Read(ctx));
    second->Close();
}

TEST_F(Play, AnOrderWhoseTextIsNotUTF8FailsAloneAndTheConnectionStays) {
    enter();
    ASSERT_TRUE(until([&] { return connected() && world->opened() == 1; }));
    auto opened = world->opened();
    std::vector<game::Result> got;
    // The screen may have sent orders of its own since connecting (the welcome message, under load later).
    const std::int64_t badID = session()->lastOrderID() + 1;
    ps->command("rename", {{"name", std::string("Castle \xff\xfe")}},
                [&](const game::Result& r) { got.push_back(r); });
    bool waitingOK = false;
    ps->command("rename", {{"name", "Castle"}}, [&](const game::Result& r) { waitingOK = r.OK; });
    ASSERT_TRUE(until([&] { return got.size() == 1 && waitingOK; }));
    EXPECT_EQ(got[0].Error, "send_failed");
    EXPECT_EQ(got[0].ID, badID);
    EXPECT_EQ(notices().toast().text, "The order could not be sent: its text is not valid UTF-8");
    EXPECT_EQ(sent("rename"), 1u);  // the good one only
    // No overlay, no new connection: the same socket answers the next order.
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_FALSE(session()->linkBlocks());
    EXPECT_EQ(world->opened(), opened);
    bool ok = false;
    ps->command("rename", {{"name", "Keep"}}, [&](const game::Result& r) { ok = r.OK; });
    ASSERT_TRUE(until([&] { return ok; }));
    EXPECT_EQ(world->opened(), opened);
}

TEST_F(Play, ToastsReplaceEachOther) {
    ps = std::make_shared<playScene>(*g, w);
    ps->say("Built.");
    auto t0 = platform::steadyNow();
    EXPECT_FALSE(notices().toast().bad);
    EXPECT_GE(notices().toast().until - t0, 5900ms);
    ps->sayBad("Not enough gold.");
    EXPECT_EQ(notices().toast().text, "Not enough gold.");
    EXPECT_TRUE(notices().toast().bad);
    EXPECT_GE(notices().toast().until - t0, 7900ms);
}

TEST_F(Play, ToastsStayClearOfTheStatusLineAndTheFeedbackButton) {
    ps = std::make_shared<playScene>(*g, w);
    for (const char* text : {"Built.", "A toast long enough to wrap onto a second line and a third one in a narrow "
                                       "map area, so that it grows upward from its bottom edge."}) {
        ps->say(text);
        Image dst(700, 500);
        dst.fill(Color{0, 0, 0, 255});
        const rect mr{0, 0, 700, 500};
        notices().drawToast(dst, mr);
        int lowest = -1;
        for (int y = 0; y < dst.height(); ++y)
            for (int x = 0; x < dst.width(); ++x)
                if (dst.at(x, y) != Color{0, 0, 0, 255}) lowest = y;
        ASSERT_GE(lowest, 0) << text;
        const rect fb = feedbackOverlay::buttonRect(mr);
        const double statusTop = mr.y + mr.h - 30;
        EXPECT_LT(lowest, fb.y) << text << ": over the feedback button";
        EXPECT_LT(lowest, statusTop) << text << ": over the status line";
    }
}

TEST(Durations, ReadAsThePlayerSeesThem) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {59, "59s"}, {61, "1m 01s"}, {3600, "1h 00m"}, {86399, "23h 59m"}, {90000, "1d 01h"}, {-5, "0s"}};
    for (auto [s, want] : cases) EXPECT_EQ(durationText(s), want) << s;
}

}  // namespace
}  // namespace playtest
