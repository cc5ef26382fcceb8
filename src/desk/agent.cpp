/*
 * Marks outgoing requests with the program's user agent and device header, and calls the upgrade
 * hook when a server answers 426. useClientAgent installs both for plain HTTP, by wrapping the
 * shared transport, and for WebSocket handshakes, by setting two callbacks. Both paths read
 * deviceFingerprint and upgradeHook at call time, so a later change of either takes effect without
 * installing again.
 */
#include "desk/agent.hpp"

#include <mutex>

#include "desk/version.hpp"
#include "platform/ws.hpp"

namespace desk {

std::function<std::string()> deviceFingerprint = [] { return std::string(); };

std::atomic<std::shared_ptr<const UpgradeCallback>> upgradeHook;

void setUpgradeHook(UpgradeCallback fn) {
    upgradeHook.store(fn ? std::make_shared<const UpgradeCallback>(std::move(fn)) : nullptr);
}

std::string clientAgent() { return "Quorvane/" + ThisVersionName(); }

platform::Expect<platform::http::Response> agentTransport::roundTrip(const platform::http::Request& req) {
    platform::Expect<platform::http::Response> resp;
    if (req.headers.get("User-Agent").empty()) {
        // req is const, so the headers go on a copy.
        platform::http::Request stamped = req;
        stamped.headers.set("User-Agent", clientAgent());
        stamped.headers.set("X-QV-Device", deviceFingerprint ? deviceFingerprint() : std::string());
        resp = next->roundTrip(stamped);
    } else {
        resp = next->roundTrip(req);
    }
    // The loaded shared_ptr keeps the callback alive even if setUpgradeHook replaces it while it
    // runs.
    if (resp && resp->status == 426)
        if (auto hook = upgradeHook.load(); hook && *hook) (*hook)();
    return resp;
}

void useClientAgent() {
    // Two callers at once must not wrap twice.
    static std::mutex mu;
    std::lock_guard l(mu);
    auto current = platform::http::transport();
    if (std::dynamic_pointer_cast<agentTransport>(current)) return;
    platform::http::setTransport(std::make_shared<agentTransport>(std::move(current)));
    // The WebSocket's opening handshake is an HTTP request like the others.
    platform::ws::handshakeHeaders = [](platform::http::Headers& h) {
        h.set("User-Agent", clientAgent());
        h.set("X-QV-Device", deviceFingerprint ? deviceFingerprint() : std::string());
    };
    platform::ws::handshakeRefused = [](int status) {
        if (status != 426) return;
        if (auto hook = upgradeHook.load(); hook && *hook) (*hook)();
    };
}

}  // namespace desk
