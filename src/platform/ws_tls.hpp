// Internal to the WebSocket transport: the TLS layer under the stream.
#pragma once
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/ws_stream_impl.hpp"

namespace platform::ws::detail {

using Tls = boost::beast::ssl_stream<boost::beast::tcp_stream>;

}  // namespace platform::ws::detail
