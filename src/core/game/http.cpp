/*
 * Makes the HTTP calls of the game and turns their answers into a Status, a callback or raw bytes.
 * Do, GetBytes and PostBytes first pass the address through SecureURL, then build on newRequest,
 * so the token is attached in one place. Do and PostBytes finish in call; GetBytes sends its own
 * request because it treats size and broken bodies more strictly.
 */
#include "core/game/http.hpp"

#include <chrono>
#include <limits>

#include "platform/http.hpp"
#include "platform/envelope.hpp"

namespace game {

// Removes one leading prefix at most. The result is a view into the caller's text and lives no
// longer than that text.
std::string_view WithoutWorldPrefix(std::string_view message) {
    constexpr std::string_view prefix = "world: ";
    if (message.starts_with(prefix)) message.remove_prefix(prefix.size());
    return message;
}

namespace {

constexpr std::size_t answerLimit = 4u << 20;
constexpr auto callLimit = std::chrono::seconds(30);
constexpr auto uploadLimit = std::chrono::seconds(60);

// Accepts the token characters HTTP allows in a method, so a space or line break cannot get into
// the request line.
bool validMethod(std::string_view m) {
    if (m.empty()) return false;
    return std::all_of(m.begin(), m.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

platform::http::Request newRequest(const platform::Context& ctx, std::string_view method, std::string_view url,
                                   std::string_view token, platform::Duration limit) {
    platform::http::Request req;
    req.method = std::string(method);
    req.url = std::string(url);
    req.ctx = ctx.withTimeout(limit);
    req.keepPartial = true;
    // An empty token leaves the header out altogether.
    if (!token.empty()) req.headers.set("Authorization", "Bearer " + std::string(token));
    return req;
}

// The answer of a status outside 2xx: its fields are read where the body
// allows, and the Error stands whatever the body held.
platform::Error serverError(int status, std::string_view body) {
    auto env = platform::readEnvelope(body);
    return platform::Error::of<Error>(status, std::move(env.error), std::move(env.message));
}

bool ok(int status) { return status >= 200 && status <= 299; }

// Sends a JSON or upload call and reads its answer as Do does.
platform::Status call(platform::http::Request req, const Out& out) {
    req.maxBody = answerLimit;
    QV_TRY(auto resp, platform::http::transport()->roundTrip(req));
    // A failure while reading the answer is not reported: what was read is used.
    if (!ok(resp.status)) return platform::fail(serverError(resp.status, resp.body));
    // The callback's status becomes the result of the call. It runs for 2xx answers only, and
    // without one the body is dropped.
    if (out) return out(resp.body);
    return {};
}

}  // namespace

std::string Error::message() const {
    // Without a code the message is left out too, giving for example "HTTP 502".
    if (Code.empty()) return "HTTP " + std::to_string(Status);
    return "HTTP " + std::to_string(Status) + " " + Code + ": " + Message;
}

platform::Status Do(const platform::Context& ctx, std::string_view method, std::string_view rawURL,
                    std::string_view token, const platform::json* body, const Out& out) {
    QV_TRY(auto url, SecureURL(rawURL));
    std::string payload;
    if (body) {
        try {
            // dump throws on text that is not valid UTF-8; the call then fails before anything is
            // sent. A null body pointer sends an empty payload.
            payload = body->dump();
        } catch (const std::exception& e) {
            return platform::fail(std::string("json: ") + e.what());
        }
    }
    if (!validMethod(method)) return platform::fail("invalid method \"" + std::string(method) + "\"");
    auto req = newRequest(ctx, method, url.text, token, callLimit);
    req.body = std::move(payload);
    req.headers.set("Content-Type", "application/json");
    return call(std::move(req), out);
}

platform::Expect<Bytes> GetBytes(const platform::Context& ctx, std::string_view rawURL, std::string_view token,
                                 std::int64_t max) {
    QV_TRY(auto url, SecureURL(rawURL));
    auto req = newRequest(ctx, "GET", url.text, token, callLimit);
    // One byte past the limit tells a body that is too large from one that fits.
    const std::int64_t cap = std::max<std::int64_t>(max, 0);
    // With max 100 the cap is 101, so a 101 byte body arrives whole and fails the size check
    // below. The largest int64 is handled apart and sets 0.
    req.maxBody = cap < std::numeric_limits<std::int64_t>::max() ? static_cast<std::size_t>(cap) + 1 : 0;
    QV_TRY(auto resp, platform::http::transport()->roundTrip(req));
    // Unlike call, a body that broke off is an error here, and it is reported ahead of the status,
    // since part of a file must not pass for the whole.
    if (resp.bodyError) return platform::fail(resp.bodyError);
    if (!ok(resp.status)) return platform::fail(serverError(resp.status, resp.body));
    // Compares with max itself, not the clamped cap, so a negative max refuses even an empty body.
    if (static_cast<std::int64_t>(resp.body.size()) > max)
        return platform::fail("the file is larger than " + std::to_string(max) + " bytes");
    return Bytes{std::move(resp.body), resp.headers.get("Content-Type")};
}

platform::Status PostBytes(const platform::Context& ctx, std::string_view rawURL, std::string_view token,
                           std::string_view contentType, std::string_view body, const Out& out) {
    QV_TRY(auto url, SecureURL(rawURL));
    // Uploads get 60 seconds where the other calls get 30.
    auto req = newRequest(ctx, "POST", url.text, token, uploadLimit);
    req.body = std::string(body);
    req.headers.set("Content-Type", std::string(contentType));
    return call(std::move(req), out);
}

}  // namespace game
