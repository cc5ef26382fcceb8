// Internal to the WebSocket transport (ws.cpp, ws_plain.cpp, ws_tls.cpp): the
// one interface the connection drives. The plain and the TLS stream each
// instantiate Beast's asynchronous operations in a unit of their own, so the
// two halves compile side by side and no unit holds both.
#pragma once
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/error.hpp"
#include "platform/http.hpp"

namespace platform::ws::detail {

using ErrorCode = boost::beast::error_code;
using Done = std::function<void(ErrorCode)>;
using DoneBytes = std::function<void(ErrorCode, std::size_t)>;

// A failed network step as an Error that says whether it timed out.
Error netError(const std::string& step, const ErrorCode& ec);

// A WebSocket stream over TCP, plain or TLS. Every call runs on the
// connection's I/O thread.
class Stream {
public:
    virtual ~Stream() = default;

    virtual boost::beast::tcp_stream& lowest() = 0;
    virtual bool secure() const = 0;
    // TLS only: names the server, checks its certificate against host and
    // handshakes; done gets the worded failure or none.
    virtual void tlsHandshake(const std::string& host, std::function<void(Error)> done) = 0;
    // The opening handshake with the program's headers; status is the HTTP
    // status of the answer (0 when none came).
    virtual void handshake(const http::Headers& hdrs, const std::string& hostHeader, const std::string& target,
                           std::function<void(ErrorCode, unsigned status)> done) = 0;
    virtual void setReadLimit(std::size_t bytes) = 0;
    virtual void read(boost::beast::flat_buffer& buf, DoneBytes done) = 0;
    virtual void writeText(boost::asio::const_buffer text, DoneBytes done) = 0;
    virtual void close(const boost::beast::websocket::close_reason& why, Done done) = 0;
};

std::unique_ptr<Stream> plainStream(boost::asio::io_context& ioc);
std::unique_ptr<Stream> tlsStream(boost::asio::io_context& ioc, boost::asio::ssl::context& tls);

}  // namespace platform::ws::detail
