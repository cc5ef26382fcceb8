// The program's stamp on every HTTP request (user agent and device header) and
// the out-of-date hook that any answer with status 426 fires.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/http.hpp"

namespace desk {

// "Quorvane/" followed by the running version's name.
std::string clientAgent();

// The X-QV-Device value; replaced once the device identity is known.
extern std::function<std::string()> deviceFingerprint;

// Runs on every answer with status 426, from any server; may be empty.
using UpgradeCallback = std::function<void()>;
extern std::atomic<std::shared_ptr<const UpgradeCallback>> upgradeHook;
// Replaces the hook (an empty function clears it).
void setUpgradeHook(UpgradeCallback fn);

// Stamps requests that bring no user agent of their own, then sends them through next.
class agentTransport final : public platform::http::Transport {
public:
    explicit agentTransport(std::shared_ptr<platform::http::Transport> next) : next(std::move(next)) {}
    platform::Expect<platform::http::Response> roundTrip(const platform::http::Request& req) override;

    const std::shared_ptr<platform::http::Transport> next;
};

// Wraps the process-wide transport in an agentTransport, once.
void useClientAgent();

}  // namespace desk
