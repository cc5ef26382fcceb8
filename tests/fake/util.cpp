#include "fake/util.hpp"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <vector>
#include "platform/encode.hpp"

namespace fake {

std::atomic<std::int64_t> clockShiftMs{0};

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() +
           clockShiftMs.load();
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    RAND_bytes(b.data(), static_cast<int>(b.size()));
    return platform::hexEncode(b.data(), b.size());
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c += 32;
    return s;
}

Reply refuse(int status, const std::string& code, const std::string& message) {
    nlohmann::json j = {{"error", code}};
    if (!message.empty()) j["message"] = message;
    return Reply::json(status, j);
}

nlohmann::json okFrame(const nlohmann::json& id, nlohmann::json data) {
    return {{"type", "result"}, {"id", id}, {"ok", true}, {"data", std::move(data)}};
}
nlohmann::json refusedFrame(const nlohmann::json& id, const char* code, const std::string& message) {
    return {{"type", "result"}, {"id", id}, {"ok", false}, {"error", code}, {"message", message}};
}

}  // namespace fake
