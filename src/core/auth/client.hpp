// The login-server client: every call goes through Client::Do, which sends JSON,
// sets the program's headers and follows the server's instructions to come
// back later (waiting line, proof of work, rate limit, busy server).
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/http.hpp"
#include "platform/jsonrec.hpp"

namespace auth {

class BreachChecker;

// Retries that would run past the call's patience.
inline const platform::Error ErrGaveUp = platform::Error::make("auth: the servers stayed too busy");

inline constexpr std::size_t MaxAnswerBytes = 1 << 20;                        // answer bodies are cut here
inline constexpr platform::Duration AttemptLimit = std::chrono::seconds(30);   // one attempt over the process transport
inline constexpr platform::Duration DefaultPatience = std::chrono::minutes(2);

// A refusal by the login server: an answer that is neither a success nor retried.
class APIError final : public platform::ErrorBase {
public:
    APIError(int status, std::string code, std::string message, std::string field)
        : Status(status), Code(std::move(code)), Message(std::move(message)), Field(std::move(field)) {}
    std::string message() const override;

    int Status = 0;       // the HTTP status
    std::string Code;     // the machine code ("invalid_credentials", ...)
    std::string Message;  // a sentence for the user
    std::string Field;    // the form field the refusal concerns
};

// Built by the caller for each call; holds no connection state between calls.
struct Client {
    std::string BaseURL;                              // trailing "/" removed before the path
    std::shared_ptr<platform::http::Transport> HTTP;  // none: the process transport, 30 s per attempt
    std::int64_t Version = 0;                         // sent as X-QV-Client-Version when above 0
    std::shared_ptr<BreachChecker> Breach;            // consulted for new passwords when set
    platform::Duration Patience{0};                   // waits must end within this of the call's start; <= 0: 2 minutes

    // Sends one request (body encoded as JSON when given, token as bearer when
    // not empty) and retries as the server instructs; the success's body is
    // not read. Runs on the caller's background task, never the frame loop.
    platform::Status Do(const platform::Context& ctx, std::string_view method, std::string_view path,
                        const std::optional<platform::json>& body, std::string_view token) const;

    // The same, decoding the success's body into out.
    template <class T>
    platform::Status Do(const platform::Context& ctx, std::string_view method, std::string_view path,
                        const std::optional<platform::json>& body, std::string_view token, T& out) const {
        QV_TRY(auto text, exchange(ctx, method, path, body, token));
        QV_TRY(auto j, platform::parseJSON(text));
        return platform::readJSON(j, out);
    }

    // The retry loop behind Do: the body of the first success (at most 1 MiB).
    platform::Expect<std::string> exchange(const platform::Context& ctx, std::string_view method,
                                           std::string_view path, const std::optional<platform::json>& body,
                                           std::string_view token) const;
};

// Hooks for tests. A pause between attempts; false when ctx ended first:
extern std::function<bool(const platform::Context& ctx, platform::Duration d)> clientSleep;
// A uniform draw in [0, n) from the shared, randomly seeded generator:
extern std::function<std::int64_t(std::int64_t n)> clientRand;

}  // namespace auth
