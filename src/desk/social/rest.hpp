// The social window's road to the world's HTTP interface: JSON calls with the
// game token as bearer, and the one sentence shown for a failed call.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace desk {

// The answer (always an object; empty or partial on failure) and the error
// (empty on success). The answer is the callback's: it may move it out
// rather than copy a long one.
using restDone = std::function<void(nlohmann::json& answer, const platform::Error& err)>;

// Each call's own limit.
inline constexpr auto restLimit = std::chrono::seconds(20);

// What one call came to on its task.
struct restOutcome {
    std::shared_ptr<nlohmann::json> answer;  // never null
    platform::Error err;
    bool probe = false;  // the call failed short of a server's answer: the link is worth a probe
};

// The world's address without trailing slashes, followed by path.
std::string restURL(std::string_view worldURL, std::string_view path);
// One call, run on a background task: JSON null reads as an empty object, an
// answer that is not an object (an empty body included) is an error.
restOutcome restCall(const platform::Context& ctx, std::string_view method, const std::string& url,
                     const std::string& token, const nlohmann::json* body);
// "The world could not be reached: ..." short of a server's answer; else the
// server's message without "world: ", its code in words, or the status, with
// the first letter in upper case.
std::string restMsg(const platform::Error& err);

}  // namespace desk
