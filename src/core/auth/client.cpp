/*
 * Sends a request to the login server and repeats it until it succeeds, is refused or runs out of
 * patience. Both forms of Do go through exchange, whose loop rebuilds the request on each turn
 * from the same checked address and payload and adds the ticket and proof gained from earlier
 * answers. The answer's status and error code then decide between returning, pausing, solving a
 * proof and failing. Pauses and random draws go through two replaceable hooks.
 */
#include "core/auth/client.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <random>

#include "core/auth/access.hpp"
#include "core/auth/pow.hpp"
#include "core/game/http.hpp"
#include "platform/clock.hpp"
#include "platform/envelope.hpp"

namespace auth {

std::function<bool(const platform::Context&, platform::Duration)> clientSleep =
    [](const platform::Context& ctx, platform::Duration d) { return ctx.sleep(d); };

std::function<std::int64_t(std::int64_t)> clientRand = [](std::int64_t n) -> std::int64_t {
    static std::mutex mu;
    static std::mt19937_64 gen{std::random_device{}()};
    // The distribution needs a range that is not reversed, so n of 0 or less must not reach it.
    if (n <= 1) return 0;
    // The generator is shared by all threads and is not thread-safe by itself.
    std::lock_guard l(mu);
    return std::uniform_int_distribution<std::int64_t>(0, n - 1)(gen);
};

std::string APIError::message() const {
    return "login server: " + std::to_string(Status) + " " + Code + ": " + Message;
}

namespace {

// Proofs solved per exchange; a fifth pow_required answer ends as an APIError.
constexpr int maxProofs = 4;

// A Retry-After header as whole seconds; a date or anything else counts as 0.
std::int64_t headerSeconds(std::string_view v) {
    // from_chars does not accept a leading plus sign.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text must be one number that fits: "120" gives 120, while "1.5" gives 0.
    if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return 0;
    return n;
}

}  // namespace

platform::Status Client::Do(const platform::Context& ctx, std::string_view method, std::string_view path,
                            const std::optional<platform::json>& body, std::string_view token) const {
    // The body is dropped unparsed, so a success that is not JSON passes here.
    QV_TRY(auto text, exchange(ctx, method, path, body, token));
    return {};
}

platform::Expect<std::string> Client::exchange(const platform::Context& ctx, std::string_view method,
                                               std::string_view path, const std::optional<platform::json>& body,
                                               std::string_view token) const {
    // Nothing is sent to an address that would expose the sign-in; what was checked is what is sent.
    std::string base = BaseURL;
    while (!base.empty() && base.back() == '/') base.pop_back();
    QV_TRY(auto checked, game::SecureURL(base + std::string(path)));
    const std::string url = checked.text;

    std::string payload;
    if (body) {
        try {
            payload = body->dump();
        } catch (const std::exception& e) {
            return platform::fail(platform::Error::wrap("auth: the request could not be encoded",
                                                        platform::Error::make(e.what())));
        }
    }


    // Fixed once before the first attempt; it limits the pauses, not an attempt or a proof already
    // running.
    const auto deadline = platform::steadyNow() + (Patience > platform::Duration::zero() ? Patience : DefaultPatience);
    std::string ticket, proof;
    int proofs = 0;

    auto wait = [&](platform::Duration d) -> platform::Status {
        // Fails before sleeping: with 5 s left, a pause of 30 s gives up at once.
        if (platform::steadyNow() + d > deadline) return platform::fail(ErrGaveUp);
        if (!clientSleep(ctx, d)) {
            auto e = ctx.err();
            return platform::fail(e ? e : platform::ErrCanceled);
        }
        return {};
    };

    for (;;) {
        // Checked on every turn because the proof branch comes back here without a pause.
        if (auto e = ctx.err()) return platform::fail(e);

        platform::http::Request req;
        req.method = std::string(method);
        req.url = url;
        req.body = payload;
        req.maxBody = MaxAnswerBytes;
        req.keepPartial = true;  // a longer or broken body is cut, not a failure
        req.headers.set("Content-Type", "application/json");
        if (Version > 0) req.headers.set("X-QV-Client-Version", std::to_string(Version));
        if (auto pass = AccessPass(); !pass.empty()) req.headers.set("X-QV-Access", std::move(pass));
        if (!token.empty()) req.headers.set("Authorization", "Bearer " + std::string(token));
        if (!ticket.empty()) req.headers.set("X-QV-Ticket", ticket);
        if (!proof.empty()) req.headers.set("X-QV-PoW", proof);

        auto transport = HTTP;
        // A caller's transport runs under the plain ctx, so AttemptLimit does not apply to it.
        if (transport) {
            req.ctx = ctx;
        } else {
            transport = platform::http::transport();
            req.ctx = ctx.withTimeout(AttemptLimit);
        }
        if (!transport) return platform::fail("auth: no HTTP transport");

        // A transport failure ends the exchange; only answers from the server lead to another
        // turn.
        QV_TRY(auto resp, transport->roundTrip(req));
        if (resp.body.size() > MaxAnswerBytes) resp.body.resize(MaxAnswerBytes);  // a client of the caller's may not cut

        const platform::Envelope env = platform::readEnvelope(resp.body);
        std::int64_t secs = env.retryAfter;
        if (secs == 0) secs = headerSeconds(resp.headers.get("Retry-After"));
        // The envelope's value wins over the header; 0 becomes 1 s and 3600 becomes 30 s.
        const auto pause = std::chrono::seconds(std::clamp<std::int64_t>(secs, 1, 30));

        const int status = resp.status;
        std::string newTicket = env.ticket.empty() ? resp.headers.get("X-QV-Ticket") : env.ticket;
        // A 202 without a ticket is an ordinary success and is returned below.
        const bool queued = status == 202 && !newTicket.empty();

        if (status >= 200 && status <= 299 && !queued) return std::move(resp.body);

        if (queued) {
            ticket = std::move(newTicket);
            QV_TRY_STATUS(wait(pause));
            continue;
        }
        if (status == 403 && env.error == "pow_required" && proofs < maxProofs) {
            QV_TRY(auto p, solvePoW(ctx, env.challenge, env.difficulty));
            proof = std::move(p);
            ++proofs;
            continue;
        }
        if (status == 429) {
            // Up to 999 ms are added so that clients told the same time spread out: 5 s becomes
            // 5.000 to 5.999 s.
            QV_TRY_STATUS(wait(pause + std::chrono::milliseconds(clientRand(1000))));
            continue;
        }
        if (status == 503 && (env.error == "busy" || env.error == "overloaded" || env.error == "state_unavailable")) {
            // One or two pauses plus 200 ms: 5 s becomes 5.2 or 10.2 s.
            QV_TRY_STATUS(wait(pause * (1 + clientRand(2)) + std::chrono::milliseconds(200)));
            continue;
        }
        // Also reached by a 503 with another code.
        return platform::fail(platform::Error::of<APIError>(status, env.error, env.message, env.field));
    }
}

}  // namespace auth
