// An answer of the world's or the console's HTTP calls as one value: the
// record it decodes into, or why there is none. A record that does not fit
// fails like the call itself, with an error of its own so that the words
// shown name the answer, not the connection.
#pragma once
#include <string>
#include <utility>

#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace desk {

// An answer that came but does not read as the record asked for.
class badAnswer final : public platform::ErrorBase {
public:
    explicit badAnswer(platform::Error why) : why_(std::move(why)) {}
    std::string message() const override { return "the answer could not be read: " + why_.text(); }
    const platform::Error* cause() const override { return &why_; }
    const platform::Error& why() const { return why_; }

private:
    platform::Error why_;
};

// The console's shape: the answer object or the error.
template <class T>
platform::Expect<T> decodeAnswer(const platform::Expect<nlohmann::json>& res) {
    if (!res) return platform::fail(res.error());
    auto got = platform::decode<T>(*res);
    if (!got) return platform::fail(platform::Error::of<badAnswer>(got.error()));
    return got;
}

// The world's shape: the answer object and the error (empty on success).
template <class T>
platform::Expect<T> decodeAnswer(const nlohmann::json& answer, const platform::Error& err) {
    if (err) return platform::fail(err);
    auto got = platform::decode<T>(answer);
    if (!got) return platform::fail(platform::Error::of<badAnswer>(got.error()));
    return got;
}

// A callback of either shape made from f(owner, Expect<T>): the answer is
// decoded before f sees it. Goes inside latestSlot::bind.
template <class T, class F>
auto decoded(F f) {
    return [f = std::move(f)](auto& owner, const auto&... answer) { f(owner, decodeAnswer<T>(answer...)); };
}

}  // namespace desk
