// The plain (ws://) stream, in a unit apart from the TLS one.
#include "platform/ws_stream_io.hpp"

namespace platform::ws::detail {

using Plain = boost::beast::tcp_stream;

template <>
bool StreamOf<Plain>::secure() const { return false; }

template <>
void StreamOf<Plain>::tlsHandshake(const std::string&, std::function<void(Error)> done) { done({}); }

template class StreamOf<Plain>;

std::unique_ptr<Stream> plainStream(boost::asio::io_context& ioc) { return std::make_unique<StreamOf<Plain>>(ioc); }

}  // namespace platform::ws::detail
