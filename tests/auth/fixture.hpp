// A test fixture that runs login-server calls instantly: a fake clock that
// pauses advance, fixed random draws, and a scripted process transport.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "auth/scripted_transport.hpp"
#include "core/auth/access.hpp"
#include "core/auth/client.hpp"

namespace authtest {

class LoginFixture : public testing::Test {
protected:
    void SetUp() override {
        savedNow_ = auth::clientNow;
        savedSleep_ = auth::clientSleep;
        savedRand_ = auth::clientRand;
        savedTransport_ = platform::http::transport();
        auth::clientNow = [this] { return now; };
        auth::clientSleep = [this](const platform::Context&, platform::Duration d) {
            sleeps.push_back(d);
            now += d;
            return true;
        };
        auth::clientRand = [this](std::int64_t n) { return std::min(roll, n - 1); };
        auth::SetAccessPass("");
    }
    void TearDown() override {
        auth::clientNow = savedNow_;
        auth::clientSleep = savedSleep_;
        auth::clientRand = savedRand_;
        platform::http::setTransport(savedTransport_);
        auth::SetAccessPass("");
    }

    // Installs a scripted process transport and returns it.
    std::shared_ptr<ScriptedTransport> serve(std::vector<Answer> script) {
        auto t = std::make_shared<ScriptedTransport>(std::move(script));
        platform::http::setTransport(t);
        return t;
    }

    auth::Client client() const { return auth::Client{.BaseURL = "https://login.example.com"}; }

    platform::Clock::time_point now = platform::Clock::time_point{} + std::chrono::hours(1);
    std::vector<platform::Duration> sleeps;
    std::int64_t roll = 0;  // every random draw returns this, capped below its bound

private:
    std::function<platform::Clock::time_point()> savedNow_;
    std::function<bool(const platform::Context&, platform::Duration)> savedSleep_;
    std::function<std::int64_t(std::int64_t)> savedRand_;
    std::shared_ptr<platform::http::Transport> savedTransport_;
};

}  // namespace authtest
