/*
 * Turns the error of a failed login-server call into one sentence for the player. The causes are
 * tested in a fixed order and the first match answers, from a call that never left this machine,
 * through what the server said, to a connection problem. accountError words a few codes its own
 * way and hands the rest to friendly.
 */
#include "desk/friendly.hpp"

#include <cctype>

#include "core/auth/client.hpp"
#include "core/auth/password.hpp"
#include "core/game/http.hpp"
#include "desk/netmsg.hpp"
#include "platform/context.hpp"
#include "platform/url.hpp"

namespace desk {

std::string friendly(const platform::Error& err) {
    if (err.is(platform::ErrNoThread)) return std::string(notStartedMsg);
    // The address itself was refused and nothing was sent: the connection is not to blame.
    if (err.is(game::ErrInsecureURL)) {
        std::string rule = game::ErrInsecureURL.text();
        // Capitalises a copy; the cast to unsigned char is needed because toupper is undefined for
        // negative values.
        rule[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(rule[0])));
        return rule + ".";
    }
    if (const auto* bad = err.as<platform::BadURL>())
        return "This address cannot be read (" + bad->why() + "), so nothing was sent to it.";
    const auto* api = err.as<auth::APIError>();
    if (api) {
        if (api->Code == "invalid_code") return "That authenticator code is not valid.";
        if (api->Code == "account_banned") return "This account has been banned.";
        if (api->Code == "invalid_credentials") return "That username/email or password is not right.";
        // The server's own message goes before the password rules below.
        if (!api->Message.empty()) return api->Message;
    }
    for (const auto* policy : {&auth::ErrPassword, &auth::ErrWeak, &auth::ErrBreached})
        if (err.is(*policy)) return policy->text();
    // Left for answers with no message and no code known above: code "busy" with status 503 gives
    // "(busy, status 503)", no code gives "(status 503)".
    if (api) {
        // The server answered, so the connection is not to blame: name what it said.
        std::string what = api->Code.empty() ? std::string() : api->Code + ", ";
        return "The server refused the request (" + what + "status " + std::to_string(api->Status) + ").";
    }
    return "Could not reach the server: " + netProblem(err) + ". Check your internet connection and try again.";
}

std::string accountError(const platform::Error& err) {
    // Tested before friendly, which has other words for some of these codes.
    if (const auto* api = err.as<auth::APIError>()) {
        if (api->Code == "invalid_code")
            return "That authenticator code is not valid. Check the code and your phone's clock, and try again.";
        if (api->Code == "rate_limited") return "Too many tries. Wait a few minutes and try again.";
        if (api->Code == "invalid_credentials") return "That password is not right.";
        if (api->Code == "two_factor_required") return "Enter the code from your authenticator app.";
    }
    return friendly(err);
}

// Only 1 is singular: 0 gives "0 days".
std::string daysWord(std::int64_t n) { return n == 1 ? std::string("1 day") : std::to_string(n) + " days"; }

}  // namespace desk
