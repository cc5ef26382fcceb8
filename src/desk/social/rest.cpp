/*
 * Carries out one JSON call to the world and words its failure for the player. restURL builds the
 * address, restCall runs the request and gathers answer and error, and restMsg turns that error
 * into a sentence. They share no state; the outcome carries everything between them.
 */
#include "desk/social/rest.hpp"

#include "platform/json.hpp"

#include "core/game/http.hpp"
#include "desk/friendly.hpp"
#include "desk/ui/answer.hpp"
#include "platform/context.hpp"
#include "platform/jsonrec.hpp"
#include "platform/utf8.hpp"

#include <utf8proc.h>

namespace desk {

namespace utf8 = platform::utf8;
using json = platform::json;

std::string restURL(std::string_view worldURL, std::string_view path) {
    while (!worldURL.empty() && worldURL.back() == '/') worldURL.remove_suffix(1);
    // No slash is added, so path must bring its own.
    return std::string(worldURL) + std::string(path);
}

restOutcome restCall(const platform::Context& ctx, std::string_view method, const std::string& url,
                     const std::string& token, const json* body) {
    restOutcome out;
    out.answer = std::make_shared<json>(json::object());
    auto answer = out.answer;
    auto read = [answer](std::string_view text) -> platform::Status {
        QV_TRY(auto doc, platform::parseJSON(text));
        // A null document leaves the empty object made above in place.
        if (doc.is_null()) return {};
        if (!doc.is_object()) return platform::fail("the answer is not a JSON object");
        *answer = std::move(doc);
        return {};
    };
    auto st = game::Do(ctx.withTimeout(restLimit), method, url, token, body, read);
    if (!st) {
        out.err = st.error();
        out.probe = !out.err.as<game::Error>();
    }
    return out;
}

std::string restMsg(const platform::Error& err) {
    if (err.is(platform::ErrNoThread)) return std::string(notStartedMsg);
    // Tested before the fallback below, which would report an unreadable answer as an unreachable
    // world.
    if (const auto* b = err.as<badAnswer>()) return "The world's answer could not be read: " + b->why().text();
    const auto* e = err.as<game::Error>();
    if (!e) return "The world could not be reached: " + err.text();
    std::string m(game::WithoutWorldPrefix(e->Message));
    if (m.empty()) {
        // With no message, a code such as "not_found" ends up as "Not found".
        m = e->Code;
        std::replace(m.begin(), m.end(), '_', ' ');
    }
    if (m.empty()) m = "the world answered " + std::to_string(e->Status);
    // Reads a whole code point, so an accented first letter is raised intact; i then marks the
    // rest.
    std::size_t i = 0;
    char32_t first = utf8::next(m, i);
    std::string head;
    utf8::append(head, char32_t(utf8proc_toupper(utf8proc_int32_t(first))));
    return head + m.substr(i);
}

}  // namespace desk
