// A transport that answers from a script and records what it was sent.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/http.hpp"

namespace authtest {

// One answer of the script.
struct Answer {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// What the transport saw of one request.
struct Seen {
    std::string method, url, body;
    platform::http::Headers headers;
    std::size_t maxBody = 0;
    bool keepPartial = false;
    platform::Duration remaining{};  // time left on the request's context when it arrived
};

class ScriptedTransport final : public platform::http::Transport {
public:
    explicit ScriptedTransport(std::vector<Answer> script = {}) : script_(std::move(script)) {}

    // Runs before each answer is chosen (for example to change state between attempts).
    std::function<void(std::size_t attempt)> before;
    // When set, every request fails with this error.
    platform::Error failWith;

    platform::Expect<platform::http::Response> roundTrip(const platform::http::Request& r) override {
        std::size_t n;
        {
            std::lock_guard l(mu_);
            seen_.push_back({r.method, r.url, r.body, r.headers, r.maxBody, r.keepPartial, r.ctx.remaining()});
            n = seen_.size() - 1;
        }
        if (before) before(n);
        if (failWith) return platform::fail(failWith);
        platform::http::Response resp;
        if (script_.empty()) return resp;
        const Answer& a = script_[std::min(n, script_.size() - 1)];  // the last answer repeats
        resp.status = a.status;
        resp.body = a.body;
        for (const auto& [k, v] : a.headers) resp.headers.add(k, v);
        return resp;
    }

    std::vector<Seen> seen() const {
        std::lock_guard l(mu_);
        return seen_;
    }

private:
    std::vector<Answer> script_;
    mutable std::mutex mu_;
    std::vector<Seen> seen_;
};

}  // namespace authtest
