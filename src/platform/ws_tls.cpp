// The TLS (wss://) stream: connecting and closing; reading and writing are
// in ws_tls_io.cpp.
#include "platform/ws_tls.hpp"

#include <openssl/ssl.h>

#include <boost/asio/ip/address.hpp>

namespace platform::ws::detail {

namespace ssl = boost::asio::ssl;

// The specializations must stand before tlsStream, which instantiates the class and its virtual
// functions.
template <>
bool StreamOf<Tls>::secure() const { return true; }

template <>
void StreamOf<Tls>::tlsHandshake(const std::string& host, std::function<void(Error)> done) {
    auto& s = ws_.next_layer();
    ErrorCode ipErr;
    // The host is parsed only to see whether it is an IP address: the server name extension takes
    // DNS names, so an address skips it.
    boost::asio::ip::make_address(host, ipErr);
    if (ipErr && !SSL_set_tlsext_host_name(s.native_handle(), host.c_str()))
        return done(Error::make("tls: cannot set the server name"));
    // Verification has to be set up before the handshake starts. The callback adds a check of the
    // certificate against the host to that of the chain.
    s.set_verify_mode(ssl::verify_peer);
    s.set_verify_callback(ssl::host_name_verification(host));
    // The handler keeps its own copy of host, since the caller's reference may be gone when it
    // runs.
    s.async_handshake(ssl::stream_base::client, [host, done = std::move(done)](ErrorCode ec) {
        done(ec ? netError("tls: handshake with " + host, ec) : Error());
    });
}

template void StreamOf<Tls>::handshake(const http::Headers&, const std::string&, const std::string&,
                                       std::function<void(ErrorCode, unsigned)>);
template void StreamOf<Tls>::close(const boost::beast::websocket::close_reason&, Done);

std::unique_ptr<Stream> tlsStream(boost::asio::io_context& ioc, ssl::context& tls) {
    return std::make_unique<StreamOf<Tls>>(ioc, tls);
}

}  // namespace platform::ws::detail
