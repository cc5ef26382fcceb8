/*
 * Turns a failed call into words for the player. describe chooses the sentence: a world server's
 * own refusal first, then an address rejected as insecure, and otherwise a transport failure whose
 * phrase comes from netProblem. Timeouts are recognised by error type or by text, the other
 * transport failures by lower-cased text alone, so the order of the tests decides when a text fits
 * several.
 */
#include "desk/netmsg.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "core/game/http.hpp"
#include "platform/context.hpp"
#include "platform/http.hpp"

namespace desk {

namespace {
// Walks down the chain of causes, because the NetError that knows about the timeout may sit below
// other errors.
bool timedOut(const platform::Error& err) {
    if (err.is(platform::ErrDeadlineExceeded)) return true;
    for (const platform::Error* e = &err; e && *e; e = e->get()->cause())
        if (auto n = dynamic_cast<const platform::http::NetError*>(e->get()); n && n->timeout()) return true;
    return false;
}

bool containsAny(const std::string& s, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return s.find(w) != std::string::npos; });
}
}  // namespace

std::string netProblem(const platform::Error& err) {
    if (!err) return "the connection failed";
    std::string t = err.text();
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (timedOut(err) || containsAny(t, {"timeout", "timed out"})) return "the server took too long to answer";
    if (containsAny(t, {"refused"})) return "the server is not answering";
    if (containsAny(t, {"no such host", "lookup "})) return "the server's name could not be found";
    if (containsAny(t, {"certificate", "tls:", "x509"})) return "the connection could not be made secure";
    // The broad word "closed" comes last: "tls: connection closed" has already matched "tls:"
    // above and reads as not secure.
    if (containsAny(t, {"reset", "forcibly closed", "eof", "broken pipe", "closed"})) return "the connection was cut";
    return "the connection failed";
}

std::string describe(const platform::Error& err) {
    // Only the error itself counts here, not one it wraps.
    if (auto g = dynamic_cast<const game::Error*>(err.get())) {
        if (!g->Message.empty()) return g->Message;
        // With an empty Code and Status 503 this gives " 503"; the erase drops the leading space.
        std::string inner = g->Code + " " + std::to_string(g->Status);
        inner.erase(0, inner.find_first_not_of(' '));
        return "The server refused (" + inner + ").";
    }
    if (err.is(game::ErrInsecureURL))
        return "This world's address is not secure, so the game will not connect to it: " + err.text() + ".";
    return "Could not reach the world: " + netProblem(err) + ". Check your internet connection and try again.";
}

}  // namespace desk
