/*
 * Asks a world for a ticket over HTTP in a loop, sleeping between attempts. Each answer either
 * ends the loop, with the ticket or an error, or sets the wait before the next attempt. A place in
 * the line, once given, is carried from attempt to attempt in a request header. One deadline,
 * fixed before the first request, bounds the whole loop.
 */
#include "core/game/ticket.hpp"

#include <algorithm>
#include <climits>

#include "core/game/http.hpp"
#include "platform/http.hpp"
#include "platform/jsonrec.hpp"
#include "platform/clock.hpp"
#include "platform/envelope.hpp"

namespace game {

std::function<bool(const platform::Context&, platform::Duration)> lineSleep =
    [](const platform::Context& ctx, platform::Duration d) { return ctx.sleep(d); };

namespace {

constexpr std::size_t ticketAnswerLimit = 64u << 10;
constexpr auto requestLimit = std::chrono::seconds(30);
constexpr auto longestWait = std::chrono::seconds(30);

// A decimal whole number with an optional sign, nothing else.
bool wholeNumber(std::string_view s, long long& out) {
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > static_cast<unsigned long long>(LLONG_MAX)) return false;
    }
    // The value is at most LLONG_MAX here, so the negation cannot overflow.
    out = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

int toInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

// A header of "45" with retryAfter 0 gives 30 seconds. A header that holds a date does not parse,
// which leaves 0 and so gives 1 second; a negative retryAfter also becomes 1, so the loop never
// spins without a pause.
std::chrono::seconds LineWait(long long retryAfter, std::string_view retryAfterHeader) {
    long long secs = retryAfter, header = 0;
    if (retryAfter == 0 && wholeNumber(retryAfterHeader, header)) secs = header;
    return std::chrono::seconds(std::clamp<long long>(secs, 1, longestWait.count()));
}

platform::Expect<std::string> WaitTicket(const platform::Context& ctx, std::string_view worldURL,
                                         std::string_view token, const QueueFunc& onQueue) {
    while (worldURL.ends_with('/')) worldURL.remove_suffix(1);
    const auto deadline = platform::steadyNow() + LinePatience;
    std::string place;
    for (;;) {
        platform::http::Request req;
        req.method = "POST";
        req.url = std::string(worldURL) + "/api/ws-ticket";
        // The limit is taken afresh for each attempt, so one stalled request cannot use up the
        // whole patience.
        req.ctx = ctx.withTimeout(requestLimit);
        req.maxBody = ticketAnswerLimit;
        req.keepPartial = true;  // what was read of a long or broken answer is used
        req.headers.set("Authorization", "Bearer " + std::string(token));
        if (!place.empty()) req.headers.set("X-QV-Ticket", place);
        // A failure of the request itself ends the wait at once; only the busy and queued answers
        // below are tried again.
        QV_TRY(auto resp, platform::http::transport()->roundTrip(req));

        const platform::Envelope a = platform::readEnvelope(resp.body);
        auto wait = LineWait(a.retryAfter, resp.headers.get("Retry-After"));
        // A 200 without a ticket falls through to the error return below.
        if (resp.status == 200 && !a.ticket.empty()) return a.ticket;
        if (resp.status == 202) {
            // With status 202 the ticket field holds the place in line, not an admission. The
            // newest one replaces the last, and an answer that brings none leaves the earlier
            // place in use.
            if (!a.ticket.empty()) place = a.ticket;
            else if (auto h = resp.headers.get("X-QV-Ticket"); !h.empty()) place = h;
            if (onQueue) onQueue(toInt(a.position), toInt(a.eta));
        } else if (resp.status == 503 && a.error == "busy") {
            if (onQueue) onQueue(0, 0);
        } else {
            return platform::fail(platform::Error::of<Error>(resp.status, a.error, a.message));
        }
        // Give up as soon as the next wait would end past the patience.
        if (platform::steadyNow() + wait > deadline)
            return platform::fail(platform::Error::of<Error>(
                503, "queue_timeout", "The game stayed too busy to take you in. Please try again later."));
        // The sleep ends early when the context does. The context's own error is passed on if it
        // has one, else the general cancel error.
        if (!lineSleep(ctx, wait)) {
            auto e = ctx.err();
            return platform::fail(e ? e : platform::ErrCanceled);
        }
    }
}

}  // namespace game
