/*
 * Checks that errors keep their identity when wrapped, that the QV_TRY macros hand a failure up,
 * that contexts pass cancellation and deadlines to children, and that records read from JSON
 * report bad fields. The helper chain counts its finished steps through a pointer, so a test can
 * see where it stopped. The context tests use the real clock and real threads, with waits far
 * enough from the limits to tell the outcomes apart.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

using namespace platform;
using namespace std::chrono_literals;

namespace {
// Carries a number besides its text, so a test can fetch the typed error out of a wrapped one and
// read status.
struct statusError : ErrorBase {
    int status;
    explicit statusError(int s) : status(s) {}
    std::string message() const override { return "status " + std::to_string(status); }
};
}  // namespace

TEST(Error, FixedErrorsAreFoundByIdentityThroughWrapping) {
    static const Error errA = Error::make("a failed");
    Error same_text = Error::make("a failed");
    Error wrapped = Error::wrap("outer", Error::wrap("middle", errA));
    EXPECT_TRUE(wrapped.is(errA));
    // Equal text is not enough for a match: the second make gave an error with an identity of its
    // own.
    EXPECT_FALSE(wrapped.is(same_text));
    EXPECT_EQ(wrapped.text(), "outer: middle: a failed");
    // An empty prefix adds no ": " in front.
    EXPECT_EQ(Error::wrap("", errA).text(), "a failed");
}

TEST(Error, TypedErrorsAreFoundInTheChain) {
    Error e = Error::wrap("call", Error::of<statusError>(502));
    ASSERT_NE(e.as<statusError>(), nullptr);
    EXPECT_EQ(e.as<statusError>()->status, 502);
    EXPECT_EQ(Error::make("x").as<statusError>(), nullptr);
}

namespace {

// Shared by step and check, so one is() test recognises the failure whichever of them raised it.
const Error errFirst = Error::make("first step failed");

Expect<int> step(bool ok, int v) {
    if (!ok) return fail(errFirst);
    return v;
}
Status check(bool ok) {
    if (!ok) return fail(Error::wrap("check", errFirst));
    return {};
}
// Two steps and a check, each passing its failure up unchanged.
Expect<std::string> chain(bool first, bool second, bool checked, int* ran) {
    // ran goes up only after a try has passed, so it ends as the number of steps that succeeded.
    QV_TRY(auto a, step(first, 2));
    ++*ran;
    // With both steps good, a is 2 and b is 20, which gives "22". A failure here returns with ran
    // still at 1.
    QV_TRY(const int b, step(second, a * 10));
    ++*ran;
    QV_TRY_STATUS(check(checked));
    ++*ran;
    return std::to_string(a + b);
}

}  // namespace

TEST(Error, TryPassesTheFirstFailureUpAndStopsThere) {
    struct {
        bool first, second, checked;
        int ran;
        const char* value;  // or null for a failure
    } cases[] = {
        {true, true, true, 3, "22"},
        {false, true, true, 0, nullptr},
        {true, false, true, 1, nullptr},
        {true, true, false, 2, nullptr},
    };
    for (const auto& c : cases) {
        int ran = 0;
        auto r = chain(c.first, c.second, c.checked, &ran);
        EXPECT_EQ(ran, c.ran);
        if (c.value) {
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ(*r, c.value);
        } else {
            ASSERT_FALSE(r);
            EXPECT_TRUE(r.error().is(errFirst)) << r.error().text();
        }
    }
    // A Status passes up from a function returning Status too.
    auto again = [](bool ok) -> Status {
        QV_TRY_STATUS(check(ok));
        return {};
    };
    EXPECT_TRUE(again(true));
    // The text is compared too, since the macro must hand the error up with its "check: " prefix
    // and add nothing.
    EXPECT_EQ(again(false).error().text(), check(false).error().text());
}

TEST(Context, DeadlineAndCancelReachChildren) {
    auto root = Context::background().withCancel();
    auto kid = root.withTimeout(10s);
    EXPECT_FALSE(kid.done());
    root.cancel();
    // The child's own limit is 10 s away, so being done at this point can only come from the
    // parent's cancel.
    EXPECT_TRUE(kid.done());
    EXPECT_TRUE(kid.err().is(ErrCanceled));

    auto quick = Context::background().withTimeout(1ms);
    std::this_thread::sleep_for(3ms);
    EXPECT_TRUE(quick.err().is(ErrDeadlineExceeded));
    // A child never outlives its parent's deadline.
    EXPECT_TRUE(quick.withTimeout(1h).done());
}

TEST(Context, SleepWakesOnCancelFromAnotherThread) {
    auto ctx = Context::background().withCancel();
    // ctx is captured by value, and cancelling the copy still ends the context the main thread
    // sleeps on: copies share one state.
    std::thread t([ctx] {
        std::this_thread::sleep_for(20ms);
        ctx.cancel();
    });
    auto start = Clock::now();
    // The sleep asks for 30 s under a limit of 1 h, so a return within 5 s shows that the cancel
    // woke it.
    EXPECT_FALSE(ctx.withTimeout(1h).sleep(30s));
    EXPECT_LT(Clock::now() - start, 5s);
    t.join();
}

namespace {
struct rec {
    std::string name;
    std::int64_t hitPoints = 0;
    std::vector<int> ids;
    // Starts as true so that a null which keeps the default can be told from one read as false.
    bool flag = true;
};
}  // namespace
QV_JSON_FIELDS(rec, field("name", &rec::name), field("hit_points", &rec::hitPoints), field("ids", &rec::ids),
               field("flag", &rec::flag))

TEST(JsonRecords, KeysMatchWithoutCaseUnknownIgnoredNullKeeps) {
    auto r = decodeText<rec>(R"({"NAME":"x","Hit_Points":7,"other":1,"flag":null,"ids":[1,2.0]})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->name, "x");
    EXPECT_EQ(r->hitPoints, 7);
    EXPECT_EQ(r->ids, (std::vector<int>{1, 2}));
    EXPECT_TRUE(r->flag);
    // Underscores count: "hitpoints" is another key.
    EXPECT_EQ(decodeText<rec>(R"({"hitpoints":7})")->hitPoints, 0);
}

TEST(JsonRecords, WrongTypesFailWithTheFieldName) {
    struct Case { const char* text; const char* want; };
    for (auto c : {Case{R"({"hit_points":"7"})", "hit_points"}, Case{R"({"hit_points":1.5})", "hit_points"},
                   Case{R"({"ids":{}})", "ids"}, Case{R"([1])", "object"}, Case{"{", "invalid JSON"}}) {
        // "[1]" and "{" fail before a field is reached, so their errors speak of the object or the
        // syntax where the others name the field.
        auto r = decodeText<rec>(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.error().text().find(c.want), std::string::npos) << r.error().text();
    }
}
