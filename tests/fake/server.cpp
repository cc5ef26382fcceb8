// The server and its HTTP sessions; WebSocket sessions are in server_ws.cpp.
#include "fake/server.hpp"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "fake/server_impl.hpp"
#include "platform/encode.hpp"

namespace fake {

namespace websocket = boost::beast::websocket;

namespace {

bool sameName(std::string_view a, std::string_view b) {
    // The sizes must match first: this form of std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string unescape(std::string_view s) { return platform::percentDecode(s, platform::UrlPart::QueryValue); }

// Splits the target at the first "?": "/api/me?x=1" gives path "/api/me" and query "x=1". Without
// a "?", find returns npos and substr keeps the whole target as the path. The path is not
// percent-decoded, so routes are compared with it as sent.
Request toRequest(const bhttp::request<bhttp::string_body>& m) {
    Request r;
    r.method = std::string(m.method_string());
    r.target = std::string(m.target());
    auto q = r.target.find('?');
    r.path = r.target.substr(0, q);
    if (q != std::string::npos) r.query = r.target.substr(q + 1);
    for (const auto& f : m) r.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    r.body = m.body();
    return r;
}

bhttp::response<bhttp::string_body> toResponse(const Reply& rep, unsigned version, bool keepAlive) {
    bhttp::response<bhttp::string_body> res;
    res.version(version);
    res.result(static_cast<unsigned>(rep.status));
    // insert adds a field even if the name is already there, so repeated headers all go out.
    for (const auto& [k, v] : rep.headers) res.insert(k, v);
    res.body() = rep.body;
    res.keep_alive(keepAlive);
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    res.prepare_payload();
    return res;
}

}  // namespace

// Each pending operation captures self and so owns the session, while the server keeps only a
// weak_ptr. When a handler returns without starting another operation, the session is destroyed.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(std::shared_ptr<Server::Impl> srv, tcp::socket&& s) : srv_(std::move(srv)), stream_(std::move(s)) {}

    void run() {
        auto self = shared_from_this();
        // Moves onto the connection's strand before the first read, so the session's members need
        // no lock.
        asio::dispatch(stream_.get_executor(), [self] { self->read(); });
    }

    // Ends the connection at once (the server stops).
    void abort() {
        auto self = shared_from_this();
        asio::post(stream_.get_executor(), [self] {
            beast::error_code ec;
            self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
            self->stream_.close();
        });
    }

private:
    void read() {
        // A Beast parser handles one message only, so each request gets a new one. buf_ stays, as
        // it may already hold the start of the next request.
        parser_.emplace();
        // Bodies may have up to 64 * 2^20 = 67108864 bytes; a larger one ends the read with an
        // error and closes the connection.
        parser_->body_limit(64u << 20);
        auto self = shared_from_this();
        bhttp::async_read(stream_, buf_, *parser_, [self](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->handle(self->parser_->release());
        });
    }

    void handle(bhttp::request<bhttp::string_body> req) {
        Request r = toRequest(req);
        // An upgrade request for a path without a WebSocket route falls through and is answered
        // like any other request.
        if (websocket::is_upgrade(req)) {
            if (auto h = srv_->wsRoute(r.path)) {
                srv_->record(r);
                std::optional<Reply> refuse;
                if (h->accept) refuse = h->accept(r);
                if (!refuse) {
                    // After release_socket this session has nothing left to read or write, so it
                    // returns without closing.
                    startWsSession(srv_, stream_.release_socket(), std::move(r), std::move(*h), std::move(req));
                    return;
                }
                return respond(*refuse, req.version(), false);
            }
        }
        srv_->record(r);
        Reply rep = srv_->answer(r);
        respond(rep, req.version(), req.keep_alive());
    }

    // The order of the checks matters: drop wins over everything, and hold alone sends nothing.
    // With raw set, status, headers and body are ignored, and hold then means waiting after the
    // bytes are out.
    void respond(const Reply& rep, unsigned version, bool keepAlive) {
        if (rep.drop) return close();
        if (rep.hold && !rep.raw) return hold();
        if (rep.raw) {
            // The write uses the buffer after this function returns, so the handler keeps the
            // bytes alive through a shared_ptr. The response below is kept in the same way.
            auto bytes = std::make_shared<std::string>(*rep.raw);
            auto self = shared_from_this();
            const bool stall = rep.hold;
            asio::async_write(stream_, asio::buffer(*bytes), [self, bytes, stall](beast::error_code ec, std::size_t) {
                if (stall && !ec) return self->hold();
                self->close();
            });
            return;
        }
        auto res = std::make_shared<bhttp::response<bhttp::string_body>>(toResponse(rep, version, keepAlive));
        auto self = shared_from_this();
        bhttp::async_write(stream_, *res, [self, res](beast::error_code ec, std::size_t) {
            if (ec || !res->keep_alive()) return self->close();
            self->read();
        });
    }

    // Waits, answering nothing, until the client goes away.
    void hold() {
        auto self = shared_from_this();
        // Reading is how the session notices that the client has left: incoming bytes land in
        // sink_ and are ignored, and an error or end of stream closes the connection.
        stream_.async_read_some(asio::buffer(sink_), [self](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->hold();
        });
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.close();
    }

    std::shared_ptr<Server::Impl> srv_;
    beast::tcp_stream stream_;
    beast::flat_buffer buf_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    char sink_[512];
};

void Server::Impl::accept() {
    auto self = shared_from_this();
    // Each accepted socket gets a strand of its own, so one connection's handlers run one at a
    // time although several threads run ioc.
    acceptor.async_accept(asio::make_strand(ioc), [self](beast::error_code ec, tcp::socket s) {
        if (ec) return;  // closed by stop
        auto sess = std::make_shared<HttpSession>(self, std::move(s));
        {
            std::lock_guard l(self->mu);
            // Checked under the same lock that adds the session: either stop finds the session in
            // https and aborts it, or this handler sees stopping and drops the socket.
            if (self->stopping) return;
            std::erase_if(self->https, [](auto& w) { return w.expired(); });
            self->https.push_back(sess);
        }
        sess->run();
        self->accept();
    });
}

// Picks the best route under the lock, then runs a copy of its handler without it, so the handler
// may call the server's own methods and the route may be replaced meanwhile. A request without a
// route gets its 404 at once, whatever the holds pick.
Reply Server::Impl::answer(const Request& r) {
    Handler h;
    {
        std::lock_guard l(mu);
        int best = -1;
        for (const auto& rt : routes) {
            bool methodOK = rt.method == r.method || rt.method == "*";
            if (!methodOK) continue;
            bool pathOK = rt.prefix ? r.path.starts_with(rt.path) : r.path == rt.path;
            if (!pathOK) continue;
            // Exact paths first, then longer prefixes, then a route of the method over "*".
            int score = (rt.prefix ? 0 : 1 << 20) + static_cast<int>(rt.path.size()) * 2 + (rt.method == "*" ? 0 : 1);
            if (score > best) {
                best = score;
                h = rt.handler;
            }
        }
    }
    if (!h) return Reply::json(404, {{"error", "not_found"}});
    // The holds made by holdBack stop the request here, before its handler; those made by
    // holdAnswers stop the finished reply below. Either wait blocks the calling thread.
    waitHolds(&r, nullptr);
    Reply out;
    try {
        out = h(r);
    } catch (const std::exception& e) {
        out = Reply::json(500, {{"error", "handler_failed"}, {"message", e.what()}});
    }
    waitHolds(&r, nullptr, true);
    return out;
}

// ---- Request and Reply ----

std::string Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    // A missing header and an empty one look the same here; has tells them apart.
    return {};
}

bool Request::has(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](auto& f) { return sameName(f.first, name); });
}

// Walks the pairs between "&" signs and returns the first whose decoded key matches. For
// "a=1&b=x%20y" and key "b", "a=1" is skipped with its "&", then "x%20y" is decoded to "x y". A
// key without "=" gives "".
std::string Request::param(std::string_view key) const {
    std::string_view q = query;
    while (!q.empty()) {
        auto amp = q.find('&');
        auto part = q.substr(0, amp);
        auto eq = part.find('=');
        if (unescape(part.substr(0, eq)) == key) return eq == std::string_view::npos ? "" : unescape(part.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
    }
    return {};
}

nlohmann::json Request::json() const { return nlohmann::json::parse(body, nullptr, false); }

Reply Reply::json(int status, const nlohmann::json& body) {
    Reply r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "application/json");
    r.body = body.dump();
    return r;
}

Reply Reply::text(int status, std::string body, std::string contentType) {
    Reply r;
    r.status = status;
    r.headers.emplace_back("Content-Type", std::move(contentType));
    r.body = std::move(body);
    return r;
}

Reply Reply::held() {
    Reply r;
    r.hold = true;
    return r;
}

Reply Reply::dropped() {
    Reply r;
    r.drop = true;
    return r;
}

Reply Reply::stalled(std::string bytes) {
    Reply r = rawBytes(std::move(bytes));
    r.hold = true;
    return r;
}

Reply Reply::rawBytes(std::string bytes) {
    Reply r;
    r.raw = std::move(bytes);
    return r;
}

Reply&& Reply::with(std::string name, std::string value) && {
    headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
}

// ---- Server ----

Server::Server() : impl_(std::make_shared<Impl>()) {}

Server::~Server() { stop(); }

platform::Status Server::start(std::uint16_t port) {
    auto& m = *impl_;
    if (m.started) return platform::fail("fake server: already started");
    beast::error_code ec;
    tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), port);
    m.acceptor.open(ep.protocol(), ec);
    if (!ec) m.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) m.acceptor.bind(ep, ec);
    if (!ec) m.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    // The first step that fails sets ec, the later ones are skipped, and its message ends up here.
    if (ec) return platform::fail("fake server: listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    // With port 0 the system picks the port, so the real one is read back from the socket.
    m.port = m.acceptor.local_endpoint().port();
    m.started = true;
    // The work guard keeps ioc.run() from returning while no operation is pending.
    m.work.emplace(m.ioc.get_executor());
    m.accept();
    for (int i = 0; i < 4; ++i) m.threads.emplace_back([&m] { m.ioc.run(); });
    return {};
}

// Must be called from outside the server's own threads, since it joins them. started and stopping
// stay set, so a later stop returns at once and a later start fails.
void Server::stop() {
    auto& m = *impl_;
    if (!m.started) return;
    std::vector<std::shared_ptr<HttpSession>> hs;
    std::vector<std::shared_ptr<WsSession>> ws;
    {
        std::lock_guard l(m.mu);
        if (m.stopping) return;
        // Set under mu, so a thread about to wait on cv cannot miss both the flag and the notify
        // that follows.
        m.stopping = true;
        for (auto& w : m.https)
            if (auto s = w.lock()) hs.push_back(s);
        for (auto& w : m.wss)
            if (auto s = w.lock()) ws.push_back(s);
    }
    m.cv.notify_all();  // held requests and frames go on, into closed connections
    // The acceptor is closed on its own strand, where its accept handlers run too.
    asio::post(m.acceptor.get_executor(), [&m] {
        beast::error_code ec;
        m.acceptor.close(ec);
    });
    for (auto& s : hs) s->abort();
    for (auto& s : ws) s->abort();
    hs.clear();
    ws.clear();
    // Without the guard, run() returns once the remaining handlers are done, and the threads can
    // be joined.
    m.work.reset();
    for (auto& t : m.threads) t.join();
    m.threads.clear();
}

std::uint16_t Server::port() const { return impl_->port; }
std::string Server::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
std::string Server::wsUrl() const { return "ws://127.0.0.1:" + std::to_string(impl_->port); }

void Server::route(std::string method, std::string path, Handler h) {
    Route r;
    r.method = std::move(method);
    r.prefix = path.ends_with('*');
    if (r.prefix) path.pop_back();
    r.path = std::move(path);
    r.handler = std::move(h);
    std::lock_guard l(impl_->mu);
    std::erase_if(impl_->routes, [&](const Route& o) {
        return o.method == r.method && o.path == r.path && o.prefix == r.prefix;
    });
    impl_->routes.push_back(std::move(r));
}

std::function<void()> Server::holdBack(HoldPick pick) { return hold(std::move(pick), false); }

std::function<void()> Server::holdAnswers(HoldPick pick) { return hold(std::move(pick), true); }

// pick runs while mu is held, so it must not call server methods that lock it. The returned
// function may be called again, as it then finds nothing parked.
std::function<void()> Server::holdSent(std::function<bool(const std::string& frame)> pick) {
    auto h = std::make_shared<Impl::SentHold>();
    h->pick = std::move(pick);
    {
        std::lock_guard l(impl_->mu);
        impl_->sentHolds.push_back(h);
    }
    return [impl = impl_, h] {
        std::vector<std::pair<std::weak_ptr<WsSession>, std::string>> out;
        {
            std::lock_guard l(impl->mu);
            std::erase(impl->sentHolds, h);
            // Taken out under the lock but sent after it. sendNow skips the remaining holds, so a
            // released frame is not parked again, and frames of clients that are gone are dropped.
            out = std::move(h->parked);
        }
        for (auto& [to, text] : out)
            if (auto s = to.lock()) s->sendNow(std::move(text));
    };
}

// pick is called with mu held, possibly many times for one request, because the wait checks it
// again after each wake-up. It should therefore give the same answer each time and not call
// locking server methods.
std::function<void()> Server::hold(HoldPick pick, bool answered) {
    auto h = std::make_shared<Impl::Hold>();
    h->pick = std::move(pick);
    h->answered = answered;
    {
        std::lock_guard l(impl_->mu);
        impl_->holds.push_back(h);
    }
    return [impl = impl_, h] {
        {
            std::lock_guard l(impl->mu);
            h->open = true;
            std::erase(impl->holds, h);
        }
        impl->cv.notify_all();
    };
}

void Server::reply(std::string method, std::string path, Reply r) {
    route(std::move(method), std::move(path), [r = std::move(r)](const Request&) { return r; });
}

void Server::script(std::string method, std::string path, std::vector<Reply> replies) {
    // Keeps the list non-empty, so size() - 1 below cannot wrap around.
    if (replies.empty()) replies.push_back(Reply::json(404, {{"error", "not_found"}}));
    struct State {
        std::mutex mu;
        std::vector<Reply> replies;
        std::size_t next = 0;
    };
    // answer copies the handler for each request, so the position lives in shared state that all
    // copies advance.
    auto st = std::make_shared<State>();
    st->replies = std::move(replies);
    route(std::move(method), std::move(path), [st](const Request&) {
        std::lock_guard l(st->mu);
        // With two replies, calls one to four use indexes 0, 1, 1, 1.
        std::size_t i = std::min(st->next, st->replies.size() - 1);
        ++st->next;
        return st->replies[i];
    });
}

void Server::websocket(std::string path, WsHandlers h) {
    std::lock_guard l(impl_->mu);
    std::erase_if(impl_->wsRoutes, [&](auto& p) { return p.first == path; });
    impl_->wsRoutes.emplace_back(std::move(path), std::move(h));
}

std::vector<Request> Server::requests() const {
    std::lock_guard l(impl_->mu);
    return impl_->records;
}

std::vector<Request> Server::requests(std::string_view path) const {
    std::lock_guard l(impl_->mu);
    std::vector<Request> out;
    for (const auto& r : impl_->records)
        if (r.path == path) out.push_back(r);
    return out;
}

std::size_t Server::requestCount() const {
    std::lock_guard l(impl_->mu);
    return impl_->records.size();
}

void Server::clearRequests() {
    std::lock_guard l(impl_->mu);
    impl_->records.clear();
}

// Counts since the last clearRequests. A request is recorded before it is answered, so its handler
// may not have finished when this returns true.
bool Server::waitRequests(std::size_t n, Wait bound) const {
    return impl_->waitFor([&] { return impl_->records.size() >= n; }, bound);
}

void Server::push(const std::string& text) {
    // clients returns owning pointers and has released mu by now; send locks mu itself to check
    // the holds.
    for (auto& c : clients()) c->send(text);
}

std::vector<std::shared_ptr<WsConn>> Server::clients() const {
    std::lock_guard l(impl_->mu);
    std::vector<std::shared_ptr<WsConn>> out;
    for (auto& w : impl_->wss)
        if (auto s = w.lock()) out.push_back(s);
    return out;
}

// True once at least n clients are connected, so it cannot wait for clients to leave.
bool Server::waitClients(std::size_t n, Wait bound) const {
    return impl_->waitFor(
        [&] {
            return static_cast<std::size_t>(std::count_if(impl_->wss.begin(), impl_->wss.end(),
                                                          [](auto& w) { return !w.expired(); })) >= n;
        },
        bound);
}

void Server::closeClients() {
    for (auto& c : clients()) c->close();
}

std::vector<std::string> Server::goodbyes() const {
    std::lock_guard l(impl_->mu);
    return impl_->goodbyes;
}

std::vector<std::string> Server::received() const {
    std::lock_guard l(impl_->mu);
    return impl_->frames;
}

// Frames count as soon as they are recorded, so one that is held back, or whose onText has not run
// yet, is included.
bool Server::waitReceived(std::size_t n, Wait bound) const {
    return impl_->waitFor([&] { return impl_->frames.size() >= n; }, bound);
}

}  // namespace fake
