/*
 * Builds outgoing order frames, decodes the "result" frames that answer them and words a refusal
 * for the screen. Sentence prefers the server's own message over its error code, and only without
 * a message does it turn the code into fixed text.
 */
#include "core/game/result.hpp"

#include <utf8proc.h>

#include "core/game/http.hpp"

namespace game {

platform::json OrderFrame(std::int64_t id, std::string_view op, const Fields& fields) {
    platform::json j = platform::json::object();
    for (const auto& [k, v] : fields) j[k] = v;
    j["id"] = id;
    j["op"] = op;
    return j;
}

platform::Expect<Result> ParseResult(std::string_view raw) { return platform::decodeText<Result>(raw); }

// The first character in upper case, the whole character also beyond ASCII.
static std::string upperFirst(const std::string& s) {
    utf8proc_int32_t c = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                              static_cast<utf8proc_ssize_t>(s.size()), &c);
    // The count is the byte length of the first character, and negative on an error. For "élan" it
    // is 2, so the tail kept below is "lan".
    if (n <= 0) return s;  // not valid UTF-8 at the start: left as it is
    utf8proc_uint8_t buf[4];
    auto m = utf8proc_encode_char(utf8proc_toupper(c), buf);
    return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(m)) + s.substr(static_cast<size_t>(n));
}

std::string Result::Sentence() const {
    if (!Message.empty()) {
        std::string s(WithoutWorldPrefix(Message));
        if (!s.empty()) s = upperFirst(s);
        if (!(s.ends_with('.') || s.ends_with('?') || s.ends_with('!'))) s += '.';
        return s;
    }
    if (Error.empty()) return "The server refused.";
    if (Error == "forbidden") return "That is not yours to command.";
    if (Error == "not_found") return "That is not here any more.";
    if (Error == "rate_limited") return "Slow down: too many orders at once.";
    if (Error == "unauthorized") return "Your session has ended. Sign in again.";
    // A code with no wording of its own stays visible: "no_gold" gives "The server refused
    // (no_gold)."
    return "The server refused (" + Error + ").";
}

}  // namespace game
