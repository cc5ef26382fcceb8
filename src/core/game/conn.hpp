// The play connection to a world server: the waiting line, then one WebSocket
// whose messages are JSON objects; reads by one task, sends from any.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/game/result.hpp"
#include "core/game/ticket.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"
#include "platform/url.hpp"

namespace platform::ws {
class Socket;
}

namespace game {

struct World;

// A message whose text cannot be written (not valid UTF-8): a failure of that
// message alone, the connection is fine.
extern const platform::Error ErrBadText;

// The longest message the connection reads.
inline constexpr std::size_t ReadLimit = 8u << 20;

// One message read: its "type" ("" when it has none) and its bytes unchanged.
struct Frame {
    std::string type;
    std::string raw;
};

// A handle on one open connection; copies share it. A default Conn is none.
class Conn {
public:
    Conn() = default;
    explicit Conn(std::shared_ptr<platform::ws::Socket> s) : s_(std::move(s)) {}
    explicit operator bool() const { return s_ != nullptr; }
    bool operator==(const Conn& o) const { return s_ == o.s_; }

    // Writes any value as one JSON text message; ErrBadText when it cannot be written.
    platform::Status Send(const platform::Context& ctx, const platform::json& msg) const;
    // The next message; a failure (closed, cancelled, over the limit) ends the connection.
    platform::Expect<Frame> Read(const platform::Context& ctx) const;
    // {"op": "me"}
    platform::Status RequestMe(const platform::Context& ctx) const;
    // {"id", "op": "view", "x", "y", "x2", "y2"}: both corners included.
    platform::Status RequestView(const platform::Context& ctx, std::int64_t id, int x, int y, int x2, int y2) const;
    // {"op": "full_vision", "on"}
    platform::Status SetFullVision(const platform::Context& ctx, bool on) const;
    // One order frame.
    platform::Status Command(const platform::Context& ctx, std::int64_t id, std::string_view op,
                             const Fields& fields) const;
    // Closes with 1000 "bye"; a waiting or later Read fails.
    void Close() const;

private:
    std::shared_ptr<platform::ws::Socket> s_;
};

// The "type" of a message; "" when it has none or is not a JSON object.
std::string FrameType(std::string_view raw);

// The WebSocket address of a parsed world address: wss for https (and wss),
// ws for http (and ws), other schemes refused; the path becomes "/ws" and the
// query "ticket=" and the ticket.
platform::Expect<std::string> WsAddress(const platform::URL& world, std::string_view ticket);
// The same for an address not parsed yet (see platform::parseURL).
platform::Expect<std::string> WsAddress(std::string_view worldURL, std::string_view ticket);

// Passes the waiting line and opens the connection; ctx bounds both.
platform::Expect<Conn> Connect(const platform::Context& ctx, std::string_view worldURL, std::string_view token,
                               const QueueFunc& onQueue);

// The same for a world of the list.
platform::Expect<Conn> Connect(const platform::Context& ctx, const World& w, std::string_view token,
                               const QueueFunc& onQueue);

}  // namespace game
