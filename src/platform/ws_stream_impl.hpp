// Internal to the WebSocket transport: the stream over either kind of
// connection. Its operations are defined here and in ws_stream_io.hpp and
// instantiated by ws_plain.cpp, ws_tls.cpp and ws_tls_io.cpp, so that the
// heavy TLS instantiations are spread over two units.
#pragma once
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <memory>
#include <utility>

#include "platform/ws_stream.hpp"

namespace platform::ws::detail {

// One class serves both plain and TLS connections: Next is the layer under the WebSocket framing,
// and ws_ holds the whole stack by value, so it is destroyed with this object.
template <class Next>
class StreamOf final : public Stream {
public:
    // The arguments pass through the WebSocket stream to the constructor of Next; tlsStream, for
    // one, hands over the io_context and the TLS context.
    template <class... Args>
    explicit StreamOf(Args&&... args) : ws_(std::forward<Args>(args)...) {}

    boost::beast::tcp_stream& lowest() override { return boost::beast::get_lowest_layer(ws_); }
    bool secure() const override;
    void tlsHandshake(const std::string& host, std::function<void(Error)> done) override;
    void handshake(const http::Headers& hdrs, const std::string& hostHeader, const std::string& target,
                   std::function<void(ErrorCode, unsigned)> done) override;
    void setReadLimit(std::size_t bytes) override { ws_.read_message_max(bytes); }
    void read(boost::beast::flat_buffer& buf, DoneBytes done) override;
    void writeText(boost::asio::const_buffer text, DoneBytes done) override;
    void close(const boost::beast::websocket::close_reason& why, Done done) override;

private:
    boost::beast::websocket::stream<Next> ws_;
};

template <class Next>
void StreamOf<Next>::handshake(const http::Headers& hdrs, const std::string& hostHeader, const std::string& target,
                               std::function<void(ErrorCode, unsigned)> done) {
    namespace websocket = boost::beast::websocket;
    // Beast fills in the response while the handshake runs, after this function has returned, so
    // the completion handler shares ownership of it.
    auto res = std::make_shared<websocket::response_type>();
    ws_.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::client));
    // The headers are copied into the decorator, because the stream keeps it beyond this call.
    ws_.set_option(websocket::stream_base::decorator([hdrs](websocket::request_type& req) {
        // set replaces a field of the same name, so a header given here wins over one already in
        // the request.
        for (const auto& [k, v] : hdrs.all()) req.set(k, v);
    }));
    // The status goes along with the error, so a server that declines the upgrade is reported with
    // both.
    ws_.async_handshake(*res, hostHeader, target,
                        [res, done = std::move(done)](ErrorCode ec) { done(ec, res->result_int()); });
}

template <class Next>
void StreamOf<Next>::close(const boost::beast::websocket::close_reason& why, Done done) {
    ws_.async_close(why, std::move(done));
}

}  // namespace platform::ws::detail
