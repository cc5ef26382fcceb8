// An in-memory sealing key store; down makes it behave like a desktop
// without a key store, silent like one whose key store never answers (until
// silent is cleared or its caller stops waiting).
#pragma once
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/seal.hpp"

namespace qvtest {

struct MemKeyStore : platform::KeyStore {
    std::string key;
    std::atomic<bool> down{false};
    std::atomic<bool> silent{false};
    // Calls under way whose caller still waits for them.
    std::atomic<int> waiting{0};
    int saves = 0;

    platform::Expect<std::string> load(const platform::Context& ctx) override {
        hold(ctx);
        if (down) return platform::fail(platform::ErrKeyStore);
        return key;
    }
    platform::Status save(const platform::Context& ctx, const std::string& k) override {
        hold(ctx);
        if (down) return platform::fail(platform::ErrKeyStore);
        ++saves;
        key = k;
        return {};
    }

private:
    void hold(const platform::Context& ctx) {
        ++waiting;
        while (silent && !ctx.done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --waiting;
    }
};

}  // namespace qvtest
