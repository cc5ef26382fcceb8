/*
 * Gives the fake servers a clock and a source of random bytes that tests can pin, plus small
 * builders for replies and frames. The clock functions read two atomics; randomHex draws through
 * randomBytes, whose seeded state sits behind a mutex. Seeding must come before the draws that are
 * to repeat, since each seeded draw moves the sequence on.
 */
#include "fake/util.hpp"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>
#include "platform/encode.hpp"

namespace fake {

std::atomic<std::int64_t> clockShiftMs{0};
std::atomic<std::int64_t> standingClockMs{0};

namespace {
std::mutex seededMu;
std::optional<std::uint64_t> seeded;  // the state of the fixed sequence, once seeded

// splitmix64: one step of the fixed sequence.
std::uint64_t nextSeeded(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}  // namespace

std::int64_t codeNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() +
           clockShiftMs.load();
}

std::int64_t nowMs() {
    // Loaded once, so the test against 0 and the sum use the same value. With 5000 standing and a
    // shift of 30000 the result is 35000.
    const std::int64_t standing = standingClockMs.load();
    return standing != 0 ? standing + clockShiftMs.load() : codeNowMs();
}

void seedRandom(std::optional<std::uint64_t> seed) {
    std::lock_guard l(seededMu);
    seeded = seed;
}

void randomBytes(unsigned char* out, std::size_t n) {
    {
        // Held for the whole fill, so two threads cannot interleave their steps of the sequence.
        std::lock_guard l(seededMu);
        if (seeded) {
            // Each step yields 8 bytes, lowest first, and leftovers are dropped: 10 bytes take two
            // steps and lose 6 bytes of the second. Two calls for 4 bytes therefore differ from
            // one call for 8.
            for (std::size_t i = 0; i < n; i += 8) {
                const std::uint64_t v = nextSeeded(*seeded);
                for (std::size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<unsigned char>(v >> (8 * k));
            }
            return;
        }
    }
    RAND_bytes(out, static_cast<int>(n));
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    randomBytes(b.data(), b.size());
    return platform::hexEncode(b.data(), b.size());
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c += 32;
    return s;
}

Reply refuse(int status, const std::string& code, const std::string& message, const std::string& field) {
    nlohmann::json j = {{"error", code}};
    if (!message.empty()) j["message"] = message;
    if (!field.empty()) j["field"] = field;
    return Reply::json(status, j);
}

std::string bearerOf(const Request& r) {
    const std::string auth = r.header("Authorization");
    // The match is case-sensitive, and 7 is the length of the prefix with its space; another
    // scheme gives an empty string.
    return auth.starts_with("Bearer ") ? auth.substr(7) : std::string();
}

nlohmann::json okFrame(const nlohmann::json& id, nlohmann::json data) {
    return {{"type", "result"}, {"id", id}, {"ok", true}, {"data", std::move(data)}};
}
nlohmann::json refusedFrame(const nlohmann::json& id, const char* code, const std::string& message) {
    return {{"type", "result"}, {"id", id}, {"ok", false}, {"error", code}, {"message", message}};
}

}  // namespace fake
