#include "platform/ws.hpp"
#include "platform/url.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/ws_stream.hpp"

namespace platform::ws {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

using detail::netError;

std::function<void(http::Headers&)> handshakeHeaders;
std::function<void(int)> handshakeRefused;
const Error ErrClosed = Error::make("websocket: the connection is closed");

Error detail::netError(const std::string& step, const detail::ErrorCode& ec) {
    bool timeout = ec == beast::error::timeout || ec == asio::error::timed_out;
    return Error::of<http::NetError>(step + ": " + ec.message(), timeout);
}

namespace {

struct Address {
    bool tls = false;
    std::string host;        // without brackets, for the lookup and the certificate
    std::string port;
    std::string hostHeader;  // host and port as written
    std::string target;      // path and query
};

// Read by the same parser as every other address, so the socket goes where the address was checked to go.
Expect<Address> parseAddress(std::string_view url) {
    auto u = parseURL(url);
    if (!u) return fail(Error::wrap("websocket", u.error()));
    Address a;
    if (u->scheme == "wss") a.tls = true;
    else if (u->scheme != "ws") return fail("websocket: unsupported scheme \"" + u->scheme + "\"");
    a.host = u->host;
    a.port = u->port.empty() ? (a.tls ? "443" : "80") : u->port;
    a.hostHeader = u->authority();
    a.target = u->target;
    return a;
}

}  // namespace

// Where a blocking call and the I/O thread meet (outside the anonymous
// namespace: Socket::Impl holds them).
struct Waiter {
    std::mutex mu;
    std::condition_variable cv;
    bool finished = false;
    bool ctxEnded = false;
    Error err;
    std::string data;

    void finish(Error e, std::string d = {}) {
        {
            std::lock_guard l(mu);
            if (finished) return;
            finished = true;
            err = std::move(e);
            data = std::move(d);
        }
        cv.notify_all();
    }
};
using WaiterPtr = std::shared_ptr<Waiter>;

// Everything below the public calls runs on the connection's own I/O thread,
// which alone touches the stream; the calls post work to it and wait.
struct Socket::Impl {
    asio::io_context ioc{1};
    ssl::context tls{ssl::context::tls_client};
    tcp::resolver resolver{ioc};
    asio::steady_timer closeTimer{ioc};
    std::unique_ptr<detail::Stream> stream;
    std::thread thread;

    // I/O thread only.
    beast::flat_buffer rbuf;
    bool reading = false;
    struct Out {
        std::string text;
        WaiterPtr w;
    };
    std::deque<Out> outq;
    bool writing = false;
    bool closing = false;
    bool closeStarted = false;
    bool dead = false;
    websocket::close_reason closeWhy;
    WaiterPtr closeWaiter;

    ~Impl() {
        if (thread.joinable()) {
            asio::post(ioc, [this] {
                kill(ErrClosed);
                ioc.stop();
            });
            thread.join();
        }
    }

    void start() {
        thread = std::thread([this] {
            auto guard = asio::make_work_guard(ioc);
            for (;;) {
                try {
                    ioc.run();
                    return;
                } catch (...) {
                    // A handler never throws by design; keep serving if one does.
                }
            }
        });
    }

    beast::tcp_stream& lowest() { return stream->lowest(); }

    // Ends the connection at once; every queued write fails.
    void kill(const Error& why) {
        dead = true;
        beast::error_code ec;
        resolver.cancel();
        closeTimer.cancel();
        lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        lowest().socket().close(ec);
        // The write in flight (if any) ends with its own error.
        while (outq.size() > (writing ? 1u : 0u)) {
            outq.back().w->finish(why);
            outq.pop_back();
        }
        if (closeWaiter) closeWaiter->finish({});
    }

    // Runs start on the I/O thread and waits for the waiter. When ctx ends
    // first, abort runs there and the call still waits for the operation to
    // end, so that nothing it uses is left behind.
    Error await(const Context& ctx, const WaiterPtr& w, std::function<void()> start, std::function<void()> abort) {
        if (auto e = ctx.err()) return e;
        asio::post(ioc, std::move(start));
        auto reg = ctx.onDone([w] {
            {
                std::lock_guard l(w->mu);
                w->ctxEnded = true;
            }
            w->cv.notify_all();
        });
        std::unique_lock l(w->mu);
        auto dl = ctx.deadline();
        while (!w->finished && !w->ctxEnded) {
            if (!dl) w->cv.wait(l);
            else if (w->cv.wait_until(l, *dl) == std::cv_status::timeout) break;
        }
        if (w->finished) return w->err;
        l.unlock();
        asio::post(ioc, std::move(abort));
        l.lock();
        w->cv.wait(l, [&] { return w->finished; });
        Error e = ctx.err();
        return e ? e : w->err;
    }

    void dial(const Address& a, const http::Headers& hdrs, const WaiterPtr& w) {
        resolver.async_resolve(a.host, a.port, [this, a, hdrs, w](beast::error_code ec, tcp::resolver::results_type rs) {
            if (ec) return w->finish(netError("websocket: lookup " + a.host, ec));
            lowest().async_connect(rs, [this, a, hdrs, w](beast::error_code ec, const tcp::endpoint&) {
                if (ec) return w->finish(netError("websocket: dial tcp " + a.hostHeader, ec));
                if (!stream->secure()) return handshake(a, hdrs, w);
                stream->tlsHandshake(a.host, [this, a, hdrs, w](Error e) {
                    if (e) return w->finish(std::move(e));
                    handshake(a, hdrs, w);
                });
            });
        });
    }

    void handshake(const Address& a, const http::Headers& hdrs, const WaiterPtr& w) {
        stream->handshake(hdrs, a.hostHeader, a.target, [w](beast::error_code ec, unsigned status) {
            if (!ec) return w->finish({});
            std::string step = "websocket: handshake";
            if (status != 0) {
                step += " (HTTP " + std::to_string(status) + ")";
                if (handshakeRefused) handshakeRefused(int(status));
            }
            w->finish(netError(step, ec));
        });
    }

    void read(const WaiterPtr& w) {
        if (dead || closing) return w->finish(ErrClosed);
        if (reading) return w->finish(Error::make("websocket: another read is waiting"));
        reading = true;
        stream->read(rbuf, [this, w](beast::error_code ec, std::size_t) {
            reading = false;
            if (ec) {
                rbuf.clear();
                // Every read failure ends the stream; make sure the socket goes too.
                kill(ErrClosed);
                return w->finish(netError("websocket: read", ec));
            }
            std::string data = beast::buffers_to_string(rbuf.data());
            rbuf.clear();
            w->finish({}, std::move(data));
        });
    }

    void pump() {
        if (writing || dead) return;
        if (outq.empty()) {
            if (closing) startClose();
            return;
        }
        writing = true;
        stream->writeText(asio::buffer(outq.front().text), [this](beast::error_code ec, std::size_t) {
            writing = false;
            Out o = std::move(outq.front());
            outq.pop_front();
            o.w->finish(ec ? netError("websocket: write", ec) : Error());
            pump();
        });
    }

    // Aborts one write: a queued one leaves the queue, the one on the wire
    // can only end with the connection. That ends as a read given up ends it,
    // with a goodbye after the write (the close timer bounds both): a visit
    // that ends cancels its read and its write together, and which abort ran
    // first decided whether the peer heard the goodbye.
    void abortWrite(const WaiterPtr& w) {
        for (auto it = outq.begin(); it != outq.end(); ++it) {
            if (it->w != w) continue;
            if (it == outq.begin() && writing)
                return close(websocket::close_reason(websocket::close_code::normal, "bye"), std::make_shared<Waiter>());
            it->w->finish(ErrClosed);
            outq.erase(it);
            return;
        }
    }

    void close(websocket::close_reason why, const WaiterPtr& w) {
        if (dead || closing) return w->finish({});
        closing = true;
        closeWhy = std::move(why);
        closeWaiter = w;
        // Messages not yet on the wire stay unsent.
        while (outq.size() > (writing ? 1u : 0u)) {
            outq.back().w->finish(ErrClosed);
            outq.pop_back();
        }
        // A peer that never answers the close is cut off.
        closeTimer.expires_after(std::chrono::seconds(3));
        closeTimer.async_wait([this](beast::error_code ec) {
            if (!ec) kill(ErrClosed);
        });
        pump();
    }

    void startClose() {
        if (closeStarted) return;
        closeStarted = true;
        stream->close(closeWhy, [this](beast::error_code ec) {
            if (ec) kill(ErrClosed);
            dead = true;
            closeTimer.cancel();
            if (closeWaiter) closeWaiter->finish({});
        });
    }
};

Socket::Socket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Socket::~Socket() = default;

Expect<std::shared_ptr<Socket>> Socket::dial(const Context& ctx, std::string_view url) {
    QV_TRY(auto addr, parseAddress(url));
    http::Headers hdrs;
    if (handshakeHeaders) handshakeHeaders(hdrs);
    try {
        auto im = std::make_unique<Impl>();
        if (addr.tls) {
            beast::error_code ec;
            im->tls.set_default_verify_paths(ec);
            if (ec) return fail(netError("tls: system certificates", ec));
            im->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                                ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
            im->stream = detail::tlsStream(im->ioc, im->tls);
        } else {
            im->stream = detail::plainStream(im->ioc);
        }
        im->start();
        auto w = std::make_shared<Waiter>();
        Impl* p = im.get();
        Error e = im->await(
            ctx, w, [p, a = addr, hdrs, w] { p->dial(a, hdrs, w); }, [p] { p->kill(ErrClosed); });
        if (e) return fail(e);
        return std::shared_ptr<Socket>(new Socket(std::move(im)));
    } catch (const std::exception& ex) {
        return fail(std::string("websocket: ") + ex.what());
    }
}

void Socket::setReadLimit(std::size_t bytes) {
    Impl* p = impl_.get();
    asio::post(p->ioc, [p, bytes] { p->stream->setReadLimit(bytes); });
}

Expect<std::string> Socket::read(const Context& ctx) {
    Impl* p = impl_.get();
    auto w = std::make_shared<Waiter>();
    // A read given up (the caller's context ended) ends the connection as a
    // close does, with 1000 "bye", so the peer hears a goodbye; the read waits
    // for the close, which the close timer bounds.
    Error e = p->await(ctx, w, [p, w] { p->read(w); },
                       [p] { p->close(websocket::close_reason(websocket::close_code::normal, "bye"), std::make_shared<Waiter>()); });
    if (e) return fail(e);
    std::lock_guard l(w->mu);
    return std::move(w->data);
}

Status Socket::writeText(const Context& ctx, std::string_view text) {
    Impl* p = impl_.get();
    auto w = std::make_shared<Waiter>();
    Error e = p->await(
        ctx, w,
        [p, w, t = std::string(text)]() mutable {
            if (p->dead || p->closing) return w->finish(ErrClosed);
            p->outq.push_back({std::move(t), w});
            p->pump();
        },
        [p, w] { p->abortWrite(w); });
    if (e) return fail(e);
    return {};
}

void Socket::close(int code, std::string_view reason) {
    Impl* p = impl_.get();
    auto w = std::make_shared<Waiter>();
    // A close frame carries at most 123 bytes of reason.
    reason = reason.substr(0, 123);
    websocket::close_reason why(static_cast<websocket::close_code>(code), beast::string_view(reason.data(), reason.size()));
    asio::post(p->ioc, [p, w, why] { p->close(why, w); });
    std::unique_lock l(w->mu);
    w->cv.wait_for(l, std::chrono::seconds(1), [&] { return w->finished; });
}

}  // namespace platform::ws
