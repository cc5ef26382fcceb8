#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk/console/admin_call.hpp"
#include "desk/social/rest.hpp"
#include "desk/ui/answer.hpp"
#include "desk/ui/latest.hpp"
#include "desk/ui/modal.hpp"

using namespace desk;
using json = nlohmann::json;

namespace {

// The requests out, answered later in any order as a transport would post them.
using answerFn = std::function<void(const platform::Expect<json>&)>;

struct owner {
    latestSlot slot;
};

TEST(LatestSlotTest, OnlyTheNewestRequestOfALivingOwnerIsHeard) {
    enum class meanwhile { nothing, drop, ownerGone, recordReplaced, laterStart };
    struct Case {
        const char* what;
        int requests;            // started one after another
        meanwhile then;          // after they are started, before any answer
        std::vector<int> order;  // the answers as they come back
        std::vector<int> heard;  // the requests whose answers reached the owner
    };
    for (const auto& c : std::vector<Case>{
             {"a lone request", 1, meanwhile::nothing, {0}, {0}},
             {"the newest answers last", 3, meanwhile::nothing, {0, 1, 2}, {2}},
             {"the newest answers first", 3, meanwhile::nothing, {2, 1, 0}, {2}},
             {"the newest answer handed over twice", 2, meanwhile::nothing, {1, 1, 0}, {1}},
             {"the slot dropped", 2, meanwhile::drop, {0, 1}, {}},
             {"the owner gone", 2, meanwhile::ownerGone, {1, 0}, {}},
             {"the record holding the slot replaced", 1, meanwhile::recordReplaced, {0}, {}},
             {"a request started after all of them", 2, meanwhile::laterStart, {0, 1}, {}},
         }) {
        auto o = std::make_shared<owner>();
        std::vector<int> heard;
        std::vector<answerFn> out;
        for (int i = 0; i < c.requests; ++i)
            out.push_back(o->slot.bind(std::weak_ptr<owner>(o), [&heard, i, raw = o.get()](owner& who, const auto&) {
                EXPECT_EQ(&who, raw);
                heard.push_back(i);
            }));
        switch (c.then) {
        case meanwhile::nothing: break;
        case meanwhile::drop: o->slot.drop(); break;
        case meanwhile::ownerGone: o.reset(); break;
        case meanwhile::recordReplaced: *o = owner{}; break;
        case meanwhile::laterStart: o->slot.start(); break;
        }
        for (int i : c.order) out[std::size_t(i)](json::object());
        EXPECT_EQ(heard, c.heard) << c.what;
    }
}

TEST(LatestSlotTest, AFollowUpBelongsWithTheRequestItJoined) {
    latestSlot slot;
    auto first = slot.start();
    auto page = slot.joined();
    EXPECT_TRUE(first.current());
    EXPECT_TRUE(page.current()) << "a page of the entry shown";
    auto copy = slot;  // a copy counts on its own
    copy.start();
    EXPECT_TRUE(page.current());
    slot.start();
    EXPECT_FALSE(first.current());
    EXPECT_FALSE(page.current()) << "another entry was asked for";
    EXPECT_FALSE(latestSlot::ticket{}.current()) << "a ticket of no slot";
}

// A view that shows one item at a time, named by a key.
struct view {
    std::string item;
    std::string key() const { return item; }
};

TEST(LatestSlotTest, AnAnswerAboutAnItemLandsOnlyWhileItsViewShowsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> shownAfter;  // the items the view moves through before the answer
        bool gone = false;                    // the view is gone when the answer comes
        bool lands;
    };
    for (const auto& c : std::vector<Case>{
             {"still shown", {}, false, true},
             {"another item shown", {"B"}, false, false},
             {"another item, then back again", {"B", "A"}, false, true},
             {"the view gone", {}, true, false},
         }) {
        auto v = std::make_shared<view>(view{"A"});
        auto t = latestSlot::about(std::weak_ptr<view>(v), [](const view& w) { return w.key(); });
        std::vector<std::string> heard;
        auto done = latestSlot::guard(t, std::weak_ptr<view>(v), [&heard](view& w, const std::string& said) {
            heard.push_back(w.item + ":" + said);
        });
        for (const auto& item : c.shownAfter) v->item = item;
        if (c.gone) v.reset();
        EXPECT_EQ(t.current(), c.lands) << c.what;
        done(std::string("ok"));
        EXPECT_EQ(heard, c.lands ? std::vector<std::string>{"A:ok"} : std::vector<std::string>{}) << c.what;
    }
}

// A dialog asks about the view under it: an answer to a request sent before
// it opened waits until it has closed, and then lands only if still current.
TEST(LatestSlotTest, AnAnswerWaitsForTheDialogsOpenedSinceItsRequest) {
    modalSlot<int> dialog;
    auto o = std::make_shared<owner>();
    std::vector<std::string> heard;
    auto cb = [&heard](const char* name) {
        return [&heard, name](owner&, const std::string& said) { heard.push_back(std::string(name) + ":" + said); };
    };
    // Sent before the dialog opened: waits for it.
    auto before = o->slot.bind(std::weak_ptr<owner>(o), cb("before"));
    dialog.open(1);
    // Sent while it is open (an answer the dialog itself waits for): lands at once.
    latestSlot inside;
    auto within = inside.bind(std::weak_ptr<owner>(o), cb("within"));
    before(std::string("page"));
    within(std::string("list"));
    EXPECT_EQ(heard, std::vector<std::string>{"within:list"});
    EXPECT_EQ(answersWaiting(), 1u);
    runWaitingAnswers();
    EXPECT_EQ(heard.size(), 1u) << "the dialog is still open";
    // Another dialog in its place still stands between the request and its view.
    dialog.open(2);
    runWaitingAnswers();
    EXPECT_EQ(heard.size(), 1u);
    dialog.close();
    runWaitingAnswers();
    EXPECT_EQ(heard, (std::vector<std::string>{"within:list", "before:page"}));
    EXPECT_EQ(answersWaiting(), 0u);

    // A later request of the slot made the waiting answer stale meanwhile: it never lands.
    auto stale = o->slot.bind(std::weak_ptr<owner>(o), cb("stale"));
    {
        modalSlot<int> copy;
        copy.open(3);
        modalSlot<int> twin = copy;  // a copy of an open dialog holds it open too
        copy.close();
        stale(std::string("old"));
        EXPECT_EQ(answersWaiting(), 1u);
        o->slot.start();
    }
    runWaitingAnswers();
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(answersWaiting(), 0u);
}

struct rec {
    std::string name;
    std::int64_t count = 0;
};

}  // namespace

QV_JSON_FIELDS(rec, field("name", &rec::name), field("count", &rec::count))

namespace {

TEST(LatestSlotTest, AnswersAreDecodedBeforeTheCallbackAndAMisfitIsAnError) {
    const auto down = platform::Error::make("connection refused");
    struct Case {
        const char* what;
        platform::Expect<json> answer;  // as the console hands it; the world's pair is made from it
        std::string name;               // the decoded record's, when it decodes
        std::string err;                // the error's text otherwise
        bool misfit = false;            // the error is the answer's, not the transport's
    };
    for (const auto& c : std::vector<Case>{
             {"a record", json{{"name", "Ada"}, {"count", 3}, {"extra", true}}, "Ada", ""},
             {"an empty object", json::object(), "", ""},
             {"a transport failure", std::unexpected(down), "", "connection refused"},
             {"a field of the wrong type", json{{"name", "Ada"}, {"count", "three"}}, "",
              "the answer could not be read: field \"count\"", true},
         }) {
        const platform::Error noErr;
        const json none = json::object();
        const json& body = c.answer ? *c.answer : none;
        const platform::Error& err = c.answer ? noErr : c.answer.error();
        auto o = std::make_shared<owner>();
        std::vector<platform::Expect<rec>> got;
        auto keep = [&got](owner&, platform::Expect<rec> r) { got.push_back(std::move(r)); };
        o->slot.bind(std::weak_ptr<owner>(o), decoded<rec>(keep))(c.answer);
        latestSlot world;
        world.bind(std::weak_ptr<owner>(o), decoded<rec>(keep))(body, err);
        ASSERT_EQ(got.size(), 2u) << c.what;
        for (const auto& r : got) {
            ASSERT_EQ(r.has_value(), c.err.empty()) << c.what;
            if (r) {
                EXPECT_EQ(r->name, c.name) << c.what;
                continue;
            }
            EXPECT_EQ(r.error().text().substr(0, c.err.size()), c.err) << c.what;
            EXPECT_EQ(r.error().as<badAnswer>() != nullptr, c.misfit) << c.what;
            // The words name the answer, not the connection.
            if (c.misfit) {
                EXPECT_EQ(restMsg(r.error()).rfind("The world's answer could not be read: field \"count\"", 0), 0u);
                EXPECT_EQ(adminError(r.error()).rfind("The server's answer could not be read: field \"count\"", 0), 0u);
            }
        }
    }
}

}  // namespace
