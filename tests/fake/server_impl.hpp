// Internal to the fake server (server.cpp, server_ws.cpp): its shared state
// and the WebSocket sessions, which compile in a unit of their own.
#pragma once
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fake/server.hpp"

namespace fake {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

// One route: a prefix route's path is stored without its "*".
struct Route {
    std::string method;
    std::string path;
    bool prefix = false;
    Handler handler;
};

class HttpSession;

// A client's WebSocket connection, as the server keeps it.
class WsSession : public WsConn {
public:
    // Ends the connection at once (the server stops).
    virtual void abort() = 0;
    // Queues a frame whatever a hold of sent frames picks (one let go).
    virtual void sendNow(std::string text) = 0;
};

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
    asio::io_context ioc;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    tcp::acceptor acceptor{asio::make_strand(ioc)};
    std::vector<std::thread> threads;
    std::uint16_t port = 0;
    bool started = false;

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    bool stopping = false;
    std::vector<Route> routes;
    std::vector<std::pair<std::string, WsHandlers>> wsRoutes;
    std::vector<Request> records;
    std::vector<std::string> frames;
    std::vector<std::string> goodbyes;
    std::vector<std::weak_ptr<HttpSession>> https;
    std::vector<std::weak_ptr<WsSession>> wss;
    // What a test holds back: a request or frame waits while a shut hold picks
    // it; answered: the request's handler runs first and only its answer waits.
    struct Hold {
        HoldPick pick;
        bool open = false;
        bool answered = false;  // the request is answered at once; its reply waits
    };
    std::vector<std::shared_ptr<Hold>> holds;
    // Frames the server sends that a test holds back: parked, in order, until let go.
    struct SentHold {
        std::function<bool(const std::string& frame)> pick;
        std::vector<std::pair<std::weak_ptr<WsSession>, std::string>> parked;
    };
    std::vector<std::shared_ptr<SentHold>> sentHolds;
    // Parks text when a hold picks it; false when it goes out now.
    bool parkSent(const std::shared_ptr<WsSession>& from, const std::string& text) {
        std::lock_guard l(mu);
        for (auto& h : sentHolds)
            if (h->pick(text)) {
                h->parked.emplace_back(from, text);
                return true;
            }
        return false;
    }

    void accept();
    Reply answer(const Request& r);
    std::optional<WsHandlers> wsRoute(const std::string& path) {
        std::lock_guard l(mu);
        for (auto& [p, h] : wsRoutes)
            if (p == path) return h;
        return std::nullopt;
    }
    void record(const Request& r) {
        {
            std::lock_guard l(mu);
            records.push_back(r);
        }
        cv.notify_all();
    }
    // Waits while a shut hold picks this request or frame, or until the server stops.
    // answered: the holds of replies already made, else those of requests not yet answered.
    void waitHolds(const Request* r, const std::string* frame, bool answered = false) {
        std::unique_lock l(mu);
        cv.wait(l, [&] {
            if (stopping) return true;
            for (const auto& h : holds)
                if (!h->open && h->answered == answered && h->pick(r, frame)) return false;
            return true;
        });
    }
    template <class Pred>
    bool waitFor(Pred pred, Wait bound) const {
        std::unique_lock l(mu);
        return cv.wait_for(l, bound, pred);
    }
};

// Takes over an accepted upgrade: answers the handshake, then serves frames.
void startWsSession(std::shared_ptr<Server::Impl> srv, tcp::socket&& s, Request up, WsHandlers h,
                    bhttp::request<bhttp::string_body> req);

}  // namespace fake
