// The TLS (wss://) stream: reading and writing messages.
#include "platform/ws_tls.hpp"
#include "platform/ws_stream_io.hpp"

namespace platform::ws::detail {

template void StreamOf<Tls>::read(boost::beast::flat_buffer&, DoneBytes);
template void StreamOf<Tls>::writeText(boost::asio::const_buffer, DoneBytes);

}  // namespace platform::ws::detail
