// An HTTP transport that counts the requests reaching the one it wraps.
#pragma once
#include <atomic>
#include <memory>
#include <utility>

#include "platform/http.hpp"

namespace qvtest {

class CountingTransport final : public platform::http::Transport {
public:
    explicit CountingTransport(std::shared_ptr<platform::http::Transport> next) : next_(std::move(next)) {}
    platform::Expect<platform::http::Response> roundTrip(const platform::http::Request& r) override {
        ++calls;
        return next_->roundTrip(r);
    }
    std::atomic<int> calls{0};

private:
    std::shared_ptr<platform::http::Transport> next_;
};

}  // namespace qvtest
