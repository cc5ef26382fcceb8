/*
 * Decides whether a new password is acceptable, first by local rules and then, if a checker is
 * given, by a count of known breaches. ValidatePassword counts code points for the length and
 * compares lower-cased copies with a list of common passwords, the user name and the mail name.
 * CheckNewPassword runs it first, so a password that fails locally is not passed to the checker.
 */
#include "core/auth/password.hpp"

#include <utf8proc.h>

#include <chrono>
#include <string>
#include <unordered_set>
#include <vector>

namespace auth {
namespace {

// Entries must be lower case and free of blanks: they are compared with the lower-cased password
// and split at spaces and line breaks.
constexpr std::string_view commonText = R"(
password password1 password123 passw0rd p@ssw0rd p@ssword
12345678 123456789 1234567890 qwertyui qwerty123 qwertyuiop
1q2w3e4r 1qaz2wsx abc12345 abcd1234 iloveyou letmein1
welcome1 welcome123 admin123 administrator monkey123 dragon123
football1 baseball1 superman1 trustno1 sunshine1 princess1
whatever1 master123 shadow123 michael1 jennifer1 starwars1
zaq12wsx asdfghjk asdf1234 11111111 00000000 987654321
changeme changeme1 default1 test1234 testtest guest123
login123 secret123 computer1 internet1 freedom1 mustang1
batman123 access123 hello123 hunter12 summer2020 quorvane
)";

const std::unordered_set<std::string>& common() {
    // Built on the first call and then shared; the language makes this initialisation safe across
    // threads.
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> s;
        std::size_t i = 0;
        while (i < commonText.size()) {
            while (i < commonText.size() && (commonText[i] == ' ' || commonText[i] == '\n')) ++i;
            std::size_t j = i;
            while (j < commonText.size() && commonText[j] != ' ' && commonText[j] != '\n') ++j;
            // The blanks at the end of the text leave i equal to j, which would otherwise add an
            // empty entry.
            if (j > i) s.emplace(commonText.substr(i, j - i));
            i = j;
        }
        return s;
    }();
    return set;
}

// The code points of s; empty with ok false when s is not valid UTF-8.
std::vector<utf8proc_int32_t> runes(std::string_view s, bool& ok) {
    std::vector<utf8proc_int32_t> out;
    ok = true;
    for (std::size_t i = 0; i < s.size();) {
        utf8proc_int32_t c;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &c);
        if (n <= 0) {
            ok = false;
            return {};
        }
        out.push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Unicode lower case, code point by code point; bytes that are not UTF-8 are kept.
std::string lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        utf8proc_int32_t c;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &c);
        if (n <= 0) {
            // Copying one byte and moving on by one keeps the loop advancing through invalid
            // input.
            out += s[i++];
            continue;
        }
        utf8proc_uint8_t buf[4];
        auto m = utf8proc_encode_char(utf8proc_tolower(c), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

}  // namespace

platform::Status ValidatePassword(std::string_view password, std::string_view username, std::string_view email) {
    bool ok;
    auto rs = runes(password, ok);
    // Length is counted in code points, so eight two-byte letters are long enough. Invalid UTF-8
    // gets the same error as a wrong length.
    if (!ok || rs.size() < 8 || rs.size() > 128 || password.size() > 512) return platform::fail(ErrPassword);

    std::string low = lower(password);
    // The whole password has to match: "Password1" is refused here, while "password1x" goes on to
    // the later checks.
    if (common().contains(low)) return platform::fail(ErrWeak);

    std::string user = lower(username);
    // Names under three bytes are skipped, as they would turn up by chance in many passwords; an
    // empty one would be found in all.
    if (user.size() >= 3 && low.find(user) != std::string::npos) return platform::fail(ErrWeak);

    std::string mail = lower(email);
    // Only the part before "@" is looked for, and only when it has at least four bytes.
    if (auto at = mail.find('@'); at != std::string::npos && at >= 4 && low.find(mail.substr(0, at)) != std::string::npos)
        return platform::fail(ErrWeak);

    // The patterns look at the password as typed.
    bool same = true, digits = true;
    // The length check above ensures that rs is not empty, so front() is valid.
    for (auto c : rs) {
        same = same && c == rs.front();
        // This category covers the decimal digits of other scripts, not just "0" to "9".
        digits = digits && utf8proc_category(c) == UTF8PROC_CATEGORY_ND;
    }
    if (same) return platform::fail(ErrWeak);
    // Eight mixed digits such as "24681357" are refused, while twelve or more ASCII digits pass.
    if (digits && password.size() < 12) return platform::fail(ErrWeak);
    return {};
}

platform::Status CheckNewPassword(const platform::Context& ctx, std::string_view password, std::string_view username,
                                  std::string_view email, BreachChecker* checker) {
    QV_TRY_STATUS(ValidatePassword(password, username, email));
    if (!checker) return {};
    // The service is a courtesy: a slow or failing one never blocks a new password.
    auto n = checker->Pwned(ctx.withTimeout(std::chrono::milliseconds(2500)), password);
    // An error from the checker leaves n without a value, and the password is accepted.
    if (n && *n > 0) return platform::fail(ErrBreached);
    return {};
}

}  // namespace auth
