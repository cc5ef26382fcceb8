// A test fixture that runs login-server calls instantly: a fake clock that
// pauses advance, fixed random draws, and a scripted process transport.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "auth/scripted_transport.hpp"
#include "common/fake_clock.hpp"
#include "common/hooks.hpp"
#include "core/auth/access.hpp"
#include "core/auth/client.hpp"

namespace authtest {

class LoginFixture : public testing::Test {
protected:
    void SetUp() override {
        hooks.replace(auth::clientSleep, [this](const platform::Context&, platform::Duration d) {
            sleeps.push_back(d);
            clock.advance(d);
            return true;
        });
        hooks.replace(auth::clientRand, [this](std::int64_t n) { return std::min(roll, n - 1); });
        hooks.keep(platform::http::transport, platform::http::setTransport);
        auth::SetAccessPass("");
    }
    void TearDown() override { auth::SetAccessPass(""); }

    // Installs a scripted process transport and returns it.
    std::shared_ptr<ScriptedTransport> serve(std::vector<Answer> script) {
        auto t = std::make_shared<ScriptedTransport>(std::move(script));
        platform::http::setTransport(t);
        return t;
    }

    auth::Client client() const { return auth::Client{.BaseURL = "https://login.example.com"}; }

    qvtest::FakeClock clock;
    qvtest::ScopedHooks hooks;
    std::vector<platform::Duration> sleeps;
    std::int64_t roll = 0;  // every random draw returns this, capped below its bound
};

}  // namespace authtest
