// What the console's requests give back: the answer object or the error, the
// words shown for a failure, and the replaceable sender behind the gateway.
#pragma once
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "desk/ui/formats.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"

namespace auth {
class APIError;
}

namespace desk {

// One request's limit, the waits the server asks for included.
inline constexpr auto adminCallLimit = std::chrono::seconds(45);

// The answer object ("null" reads as {}), or why there is none.
using adminResult = std::expected<json, platform::Error>;
using adminDone = std::function<void(const adminResult&)>;
// A request's own step on its background task, after the answer came and
// before it is posted: where a long answer is read, sorted and made ready,
// so that its frame only takes the result over.
using adminPrep = std::function<void(adminResult&)>;

// Sends one request on a background task: login address, bearer token,
// method, path with query, body. Replaceable for tests; by default the
// login-server client's administration call.
using adminSender = std::function<platform::Expect<json>(const platform::Context& ctx, const std::string& loginURL,
                                                         const std::string& token, const std::string& method,
                                                         const std::string& path, const std::optional<json>& body)>;
extern adminSender adminSend;

// The sentence for a failed console request: the server's message, else its
// code, for a refusal; the plain words of the connection failure otherwise.
std::string adminError(const platform::Error& err);
// Whether err is (or wraps) a refusal of the login server; copies it to out.
bool asAPI(const platform::Error& err, auth::APIError& out);
// The refusal's HTTP status, 0 when err is not a refusal.
int adminStatus(const platform::Error& err);

}  // namespace desk
