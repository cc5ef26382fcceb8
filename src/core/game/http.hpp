// The game servers' HTTP calls (JSON calls, raw downloads and uploads) and the
// rule that keeps sign-in tokens off insecure addresses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"
#include "platform/url.hpp"

namespace game {

// A server's answer with a status outside 200 to 299.
class Error final : public platform::ErrorBase {
public:
    Error(int status, std::string code, std::string message)
        : Status(status), Code(std::move(code)), Message(std::move(message)) {}
    // "HTTP <status> <code>: <message>", or "HTTP <status>" when there is no code.
    std::string message() const override;

    int Status;
    std::string Code;     // the answer's "error" key
    std::string Message;  // the answer's "message" key
};

// A world server's message without the "world: " its server puts before some.
std::string_view WithoutWorldPrefix(std::string_view message);

// An address that would carry a sign-in over an insecure connection.
extern const platform::Error ErrInsecureURL;

// The address parsed once (see platform::parseURL) when it may be used: https
// and wss anywhere, http and ws only to a local or private host. A malformed
// address gives its parse error; one without "scheme://" is insecure.
platform::Expect<platform::URL> SecureURL(std::string_view raw);
// SecureURL without the parsed address.
platform::Status CheckSecureURL(std::string_view raw);
// Whether a host name (no port, no brackets) is local or private; names are
// never looked up.
bool privateHost(std::string_view h);

// Reads a 2xx answer's body into the caller's value.
using Out = std::function<platform::Status(std::string_view body)>;
// An Out that decodes into v (a record, a map or platform::json).
template <class T>
Out into(T& v) {
    return [&v](std::string_view body) -> platform::Status {
        QV_TRY(auto r, platform::decodeText<T>(body));
        v = std::move(r);
        return {};
    };
}

// A JSON call: body (or none) is sent as JSON, a 2xx answer is read into out
// (or not looked at), another status gives an Error. 30-second limit.
platform::Status Do(const platform::Context& ctx, std::string_view method, std::string_view rawURL,
                    std::string_view token, const platform::json* body = nullptr, const Out& out = nullptr);

// A download of at most max bytes.
struct Bytes {
    std::string data;
    std::string contentType;  // "" when the answer has none
};
platform::Expect<Bytes> GetBytes(const platform::Context& ctx, std::string_view rawURL, std::string_view token,
                                 std::int64_t max);

// An upload of raw bytes with their content type; the answer as in Do. 60-second limit.
platform::Status PostBytes(const platform::Context& ctx, std::string_view rawURL, std::string_view token,
                           std::string_view contentType, std::string_view body, const Out& out = nullptr);

}  // namespace game
