// An in-memory sealing key store; down makes it behave like a desktop
// without a key store, silent like one whose key store never answers (until
// silent is cleared).
#pragma once
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/seal.hpp"

namespace qvtest {

struct MemKeyStore : platform::KeyStore {
    std::string key;
    bool down = false;
    std::atomic<bool> silent{false};
    int saves = 0;

    platform::Expect<std::string> load(const platform::Context&) override {
        while (silent) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (down) return platform::fail(platform::ErrKeyStore);
        return key;
    }
    platform::Status save(const platform::Context&, const std::string& k) override {
        while (silent) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (down) return platform::fail(platform::ErrKeyStore);
        ++saves;
        key = k;
        return {};
    }
};

}  // namespace qvtest
