// Internal to the WebSocket transport: reading and writing messages, the
// largest instantiations.
#pragma once
#include "platform/ws_stream_impl.hpp"

namespace platform::ws::detail {

template <class Next>
void StreamOf<Next>::read(boost::beast::flat_buffer& buf, DoneBytes done) {
    ws_.async_read(buf, std::move(done));
}

template <class Next>
void StreamOf<Next>::writeText(boost::asio::const_buffer text, DoneBytes done) {
    ws_.text(true);
    ws_.async_write(text, std::move(done));
}

}  // namespace platform::ws::detail
