// A WebSocket client connection (ws and wss) with blocking operations bounded
// by a Context. One task reads; any number of tasks write (each message goes
// out whole, one after another); close may come from any task.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/http.hpp"

namespace platform::ws {

// Adds the program's own headers (user agent, ...) to every opening handshake;
// the shell sets it once.
extern std::function<void(http::Headers&)> handshakeHeaders;
// Told the HTTP status of every refused opening handshake (the shell raises
// the out-of-date notice on 426 from here too).
extern std::function<void(int status)> handshakeRefused;

// An operation on a connection that is closed or closing.
extern const Error ErrClosed;

class Socket {
public:
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Opens a connection to a "ws://" or "wss://" address. TLS verifies the
    // peer against the system's certificates and the host name.
    static Expect<std::shared_ptr<Socket>> dial(const Context& ctx, std::string_view url);

    // Messages longer than this fail the read and end the connection.
    void setReadLimit(std::size_t bytes);
    // Waits for the next message of any kind and returns its bytes. When ctx
    // ends first the connection is ended too.
    Expect<std::string> read(const Context& ctx);
    // Writes one text message.
    Status writeText(const Context& ctx, std::string_view text);
    // Starts the closing handshake; a waiting read then fails. Waits a moment
    // for the close frame to go out, never long.
    void close(int code, std::string_view reason);

    struct Impl;

private:
    explicit Socket(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ws
