// An in-memory sealing key store; down makes it behave like a desktop
// without a key store.
#pragma once
#include <string>

#include "platform/seal.hpp"

namespace qvtest {

struct MemKeyStore : platform::KeyStore {
    std::string key;
    bool down = false;
    int saves = 0;

    platform::Expect<std::string> load() override {
        if (down) return platform::fail(platform::ErrKeyStore);
        return key;
    }
    platform::Status save(const std::string& k) override {
        if (down) return platform::fail(platform::ErrKeyStore);
        ++saves;
        key = k;
        return {};
    }
};

}  // namespace qvtest
