// The fake server's WebSocket sessions, in a unit apart from the HTTP side.
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <atomic>
#include <deque>

#include "fake/server_impl.hpp"

namespace fake {

namespace websocket = boost::beast::websocket;

namespace {

// Serves one WebSocket connection, from the handshake until either side ends it. After run accepts
// the upgrade, a read loop records each text, waits for the holds and calls onText, while outgoing
// texts pass through a queue with one write at a time. Calls from other threads are posted to the
// connection's strand, where the queue and closing_ are used without a lock. Every ending after a
// successful handshake leads to finish, which takes the client off the server's list.
class WsStream final : public WsSession, public std::enable_shared_from_this<WsStream> {
public:
    WsStream(std::shared_ptr<Server::Impl> srv, tcp::socket&& s, Request up, WsHandlers h)
        : srv_(std::move(srv)), ws_(std::move(s)), up_(std::move(up)), h_(std::move(h)) {}

    void run(bhttp::request<bhttp::string_body> req) {
        auto self = shared_from_this();
        ws_.async_accept(req, [self](beast::error_code ec) {
            if (ec) return;
            // Set before the session is listed, so a client found through clients() already takes
            // frames.
            self->open_ = true;
            {
                std::lock_guard l(self->srv_->mu);
                std::erase_if(self->srv_->wss, [](auto& w) { return w.expired(); });
                self->srv_->wss.push_back(self);
            }
            self->srv_->cv.notify_all();
            // Runs before the first read, so onOpen comes before any onText. waitClients may
            // return before it is done.
            if (self->h_.onOpen) self->h_.onOpen(*self);
            self->read();
        });
    }

    void send(std::string text) override {
        if (srv_->parkSent(shared_from_this(), text)) return;
        sendNow(std::move(text));
    }

    void sendNow(std::string text) override {
        auto self = shared_from_this();
        asio::post(ws_.get_executor(), [self, t = std::move(text)]() mutable {
            if (!self->open_) return;
            self->out_.push_back(std::move(t));
            // A size of 1 means no write was running, so this frame starts one. Later frames only
            // join the queue, and the write handler sends them in turn.
            if (self->out_.size() == 1) self->write();
        });
    }

    void close() override {
        auto self = shared_from_this();
        asio::post(ws_.get_executor(), [self] {
            if (!self->open_ || self->closing_) return;
            // Allows only one async_close and tells the read handler that the server ended the
            // connection, so no goodbye is recorded.
            self->closing_ = true;
            self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->finish(); });
        });
    }

    void abort() override {
        auto self = shared_from_this();
        asio::post(ws_.get_executor(), [self] {
            beast::error_code ec;
            beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
            beast::get_lowest_layer(self->ws_).close();
            // Clears open_ before the cancelled read reports its error, which therefore adds no
            // goodbye.
            self->finish();
        });
    }

    const Request& upgrade() const override { return up_; }

    std::vector<std::string> received() const override {
        std::lock_guard l(mu_);
        return got_;
    }

    bool open() const override { return open_; }

private:
    void read() {
        auto self = shared_from_this();
        ws_.async_read(buf_, [self](beast::error_code ec, std::size_t) {
            if (ec) {
                // The client ended it: with a close frame, or by dropping the connection.
                if (!self->closing_ && self->open_) {
                    const auto& why = self->ws_.reason();
                    // A close frame with code 1000 and reason "bye" is stored as "1000 bye".
                    // finish runs afterwards, so the goodbye is there before the client leaves the
                    // list.
                    std::string bye = ec == websocket::error::closed
                                          ? std::to_string(int(why.code)) + " " + std::string(why.reason.data(), why.reason.size())
                                          : "none";
                    std::lock_guard l(self->srv_->mu);
                    self->srv_->goodbyes.push_back(std::move(bye));
                }
                return self->finish();
            }
            std::string text = beast::buffers_to_string(self->buf_.data());
            // async_read appends to the buffer, so the old message has to be removed before the
            // next read.
            self->buf_.consume(self->buf_.size());
            {
                std::lock_guard l(self->mu_);
                self->got_.push_back(text);
            }
            {
                std::lock_guard l(self->srv_->mu);
                self->srv_->frames.push_back(text);
            }
            self->srv_->cv.notify_all();
            // Blocks this thread and the connection's strand, so frames queued for this client
            // wait too. The text is recorded first, so tests can see it while it is held.
            self->srv_->waitHolds(nullptr, &text);
            if (self->h_.onText) self->h_.onText(*self, text);
            self->read();
        });
    }

    void write() {
        auto self = shared_from_this();
        ws_.text(true);
        // The write refers to the front string itself, so it stays in the queue until the handler
        // pops it.
        ws_.async_write(asio::buffer(out_.front()), [self](beast::error_code ec, std::size_t) {
            self->out_.pop_front();
            if (ec) return self->finish();
            if (!self->open_) return self->out_.clear();
            if (!self->out_.empty()) self->write();
        });
    }

    void finish() {
        // Reads, writes, close and abort can each end the connection; exchange lets only the first
        // one do the cleanup.
        if (!open_.exchange(false)) return;
        // The first frame may be on its way: its write handler lets go of it.
        if (out_.size() > 1) out_.erase(out_.begin() + 1, out_.end());
        {
            std::lock_guard l(srv_->mu);
            std::erase_if(srv_->wss, [this](auto& w) {
                auto s = w.lock();
                return !s || s.get() == this;
            });
        }
        srv_->cv.notify_all();
    }

    std::shared_ptr<Server::Impl> srv_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buf_;
    Request up_;
    WsHandlers h_;
    // Adding to or erasing from the end of a deque does not move its front element, which a
    // running write may still be using.
    std::deque<std::string> out_;
    std::atomic<bool> open_{false};
    bool closing_ = false;
    mutable std::mutex mu_;
    std::vector<std::string> got_;
};

}  // namespace

void startWsSession(std::shared_ptr<Server::Impl> srv, tcp::socket&& s, Request up, WsHandlers h,
                    bhttp::request<bhttp::string_body> req) {
    // run calls shared_from_this, so a shared_ptr must own the object first. After this, the
    // pending operations keep it alive.
    auto ws = std::make_shared<WsStream>(std::move(srv), std::move(s), std::move(up), std::move(h));
    ws->run(std::move(req));
}

}  // namespace fake
