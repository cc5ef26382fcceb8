/*
 * Checks which new passwords are accepted, first by local rules and then by a lookup in a breach
 * service. ValidatePassword decides from the password, user name and e-mail alone;
 * CheckNewPassword applies it first and asks the BreachChecker only if it passes. fakeChecker
 * takes the place of the service and records its calls, so no test needs a network.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/auth/password.hpp"

using platform::Context;

namespace {

// Counts copies, not characters: repeat("ab", 64) is 128 characters long.
std::string repeat(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Length is counted in characters, not bytes: 128 emoji take 512 bytes and pass, while 7 of them
// take 28 bytes and are too short. Text that is not valid UTF-8 is refused with the same error as
// a wrong length.
TEST(PasswordPolicy, Table) {
    // An Error built without arguments stands for success and tests as false below.
    const platform::Error ok;
    // Common words match only as a whole and in any case, so "password1234" passes. The rule for
    // digits alone counts bytes: ten ASCII digits and one Arabic digit make 12 bytes and pass,
    // though they are 11 characters, while nine and one make 11 bytes and fail.
    struct {
        const char* name;
        // A user name counts from 3 bytes and the part of an e-mail before the first @ from 4,
        // found anywhere in the password in any case. So "Al" is ignored, two Cyrillic letters (4
        // bytes) are not, and "Bob" is allowed as an e-mail name but "bob" not as a user name.
        std::string password, user, email;
        platform::Error want;
    } cases[] = {
        {"7 characters", "abcdefg", "", "", auth::ErrPassword},
        {"8 characters", "abcdefgh", "", "", ok},
        {"128 characters", repeat("ab", 64), "", "", ok},
        {"129 characters", repeat("ab", 64) + "c", "", "", auth::ErrPassword},
        {"128 two-byte characters", repeat("\u0436\u0437", 64), "", "", ok},
        {"129 two-byte characters", repeat("\u0436\u0437", 64) + "\u0436", "", "", auth::ErrPassword},
        {"128 four-byte characters (512 bytes)", repeat("\U0001F600\U0001F642", 64), "", "", ok},
        {"7 four-byte characters", repeat("\U0001F600", 6) + "\U0001F642", "", "", auth::ErrPassword},
        {"invalid UTF-8", "abcdefgh\xff", "", "", auth::ErrPassword},
        {"cut UTF-8", "abcdefgh\xc3", "", "", auth::ErrPassword},
        {"encoded surrogate", "abcdefgh\xed\xa0\x80", "", "", auth::ErrPassword},
        {"common word in capitals", "PassWord123", "", "", auth::ErrWeak},
        {"the game's name", "QUORVANE", "", "", auth::ErrWeak},
        {"common word with more", "password1234", "", "", ok},
        {"user name in another case", "xxALICEyy1", "Alice", "", auth::ErrWeak},
        {"user name of two letters", "xxalxx12", "Al", "", ok},
        {"user name of two letters, four bytes", "pass-\u0436\u0430-word", "\u0416\u0410", "", auth::ErrWeak},
        {"user name of three letters", "my-bob-pass", "bob", "", auth::ErrWeak},
        {"e-mail name", "BobSmith99", "", "bobsmith@example.org", auth::ErrWeak},
        {"e-mail without @", "bobsmith99", "", "bobsmith", ok},
        {"e-mail name of three letters", "bobcat-runs", "", "Bob@example.org", ok},
        {"e-mail name of three letters, four bytes", "xx-\u00e9va-42", "", "\u00c9va@example.org", auth::ErrWeak},
        {"e-mail name before the first @", "run-ann1-now", "", "ann1@x@example.org", auth::ErrWeak},
        {"one character repeated", "zzzzzzzzz", "", "", auth::ErrWeak},
        {"one non-ASCII character repeated", repeat("\u03b2", 9), "", "", auth::ErrWeak},
        {"case counts for repeats", "Aaaaaaaaa", "", "", ok},
        {"last character differs", "zzzzzzzzy", "", "", ok},
        {"11 digits", "12345678901", "", "", auth::ErrWeak},
        {"12 digits", "123456789012", "", "", ok},
        {"11 bytes with a digit of another script", "123456789\u0660", "", "", auth::ErrWeak},
        {"8 characters with a digit of another script", "1234567\u0668", "", "", auth::ErrWeak},
        {"12 bytes with a digit of another script", "1234567890\u0661", "", "", ok},
        {"full-width digits are long in bytes", "\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18", "", "", ok},
        {"digits and a letter", "1234567890a", "", "", ok},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto st = auth::ValidatePassword(tc.password, tc.user, tc.email);
        if (!tc.want) {
            EXPECT_TRUE(st) << st.error().text();
        } else {
            ASSERT_FALSE(st);
            // Never wrapped: screens show the sentence as it is.
            EXPECT_EQ(st.error(), tc.want) << st.error().text();
        }
    }
}

TEST(PasswordPolicy, Sentences) {
    // The numbers in this sentence have to follow the limits tested in the table above.
    EXPECT_EQ(auth::ErrPassword.text(), "password must be 8-128 characters");
    EXPECT_EQ(auth::ErrWeak.text(), "that password is too easy to guess");
    EXPECT_EQ(auth::ErrBreached.text(), "that password has appeared in a known data breach; choose a different one");
}

// Gives the prepared answer whatever the password is, either a count or an error.
struct fakeChecker : auth::BreachChecker {
    platform::Expect<std::int64_t> answer = 0;
    int calls = 0;
    // Time left on the context when Pwned was called, which reveals the deadline set by
    // CheckNewPassword.
    platform::Duration limit{};
    platform::Expect<std::int64_t> Pwned(const Context& ctx, std::string_view) override {
        ++calls;
        limit = ctx.remaining();
        return answer;
    }
};

TEST(PasswordPolicy, BreachCheck) {
    const auto ctx = Context::background();
    // Without a checker the local rules alone decide.
    EXPECT_TRUE(auth::CheckNewPassword(ctx, "tidal-orbit-5", "ann", "ann@example.org", nullptr));

    fakeChecker found;
    found.answer = 1;
    auto st = auth::CheckNewPassword(ctx, "tidal-orbit-5", "ann", "ann@example.org", &found);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), auth::ErrBreached);
    // The background context sets no deadline, so the limit comes from CheckNewPassword. The lower
    // bound leaves a second of slack for a slow machine.
    EXPECT_LE(found.limit, std::chrono::milliseconds(2500));
    EXPECT_GT(found.limit, std::chrono::milliseconds(1500));

    // A failing or slow service lets the password pass.
    fakeChecker failing;
    failing.answer = platform::fail(platform::ErrDeadlineExceeded);
    EXPECT_TRUE(auth::CheckNewPassword(ctx, "tidal-orbit-5", "ann", "ann@example.org", &failing));

    // The local policy comes first and the service is not asked.
    fakeChecker unused;
    st = auth::CheckNewPassword(ctx, "short", "ann", "", &unused);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), auth::ErrPassword);
    // A password the local rules refuse is never handed to the service.
    EXPECT_EQ(unused.calls, 0);
}

}  // namespace
