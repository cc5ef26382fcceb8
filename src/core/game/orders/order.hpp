// What every order record shares, and the typed send's answer handling.
//
// An order record names its wire operation (Op), gives its fields as the
// world reads them (Wire) and names its answer type (Answer), read from the
// result's data by its one Read function. An order whose success carries
// nothing the client reads answers Done and needs no Read:
//
//   struct Upgrade {
//       static constexpr std::string_view Op = "upgrade";
//       std::int64_t Entity = 0;
//       Fields Wire() const { return {{"entity", Entity}}; }
//       using Answer = Done;
//   };
#pragma once
#include <algorithm>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/game/orders/refusal.hpp"
#include "core/game/result.hpp"

namespace game::orders {

// The answer of an order whose success carries nothing the client reads.
struct Done {};

template <class O>
concept Order = requires(const O& o, const platform::json& data) {
    { O::Op } -> std::convertible_to<std::string_view>;
    { o.Wire() } -> std::same_as<Fields>;
    typename O::Answer;
} && (std::same_as<typename O::Answer, Done> || requires(const platform::json& data) {
    { O::Read(data) } -> std::same_as<platform::Expect<typename O::Answer>>;
});

template <class O>
Answered<typename O::Answer> readAnswer(const platform::json& data) {
    auto a = O::Read(data);
    if (!a) return std::unexpected(Unreadable(a.error().text()));
    return std::move(*a);
}

// The typed answer of a result: its refusal, or the answer read from its data.
template <Order O>
Answered<typename O::Answer> AnswerOf(const Result& r) {
    if (!r.OK) return std::unexpected(RefusalOf(r));
    if constexpr (std::same_as<typename O::Answer, Done>) return Done{};
    else return readAnswer<O>(r.Data);
}

// Which refusals the sender shows with the owner's sayBad before the callback
// runs: all of them, all but the codes the callback meets itself, or none.
struct OnRefusal {
    bool quiet = false;
    std::vector<RefusalCode> own;

    bool says(const Refusal& r) const { return !quiet && std::ranges::find(own, r.Code) == own.end(); }
};
inline OnRefusal Quietly() { return {true, {}}; }
inline OnRefusal SayAllBut(std::initializer_list<RefusalCode> own) { return {false, own}; }

// The result callback of one typed order for an owner that may be gone by
// the time the answer comes: it runs only while the owner lives. fn takes
// (Owner&, Answered<Answer>), or (Owner&, const Answer&) to hear of success
// alone.
template <Order O, class Owner, class Fn>
std::function<void(const Result&)> Guarded(std::weak_ptr<Owner> weak, Fn fn, OnRefusal how) {
    using A = typename O::Answer;
    constexpr bool all = std::is_invocable_v<Fn&, Owner&, Answered<A>>;
    static_assert(all || std::is_invocable_v<Fn&, Owner&, const A&>, "an order callback takes (owner, answer)");
    return [weak = std::move(weak), fn = std::move(fn), how = std::move(how)](const Result& r) mutable {
        auto owner = weak.lock();
        if (!owner) return;
        Answered<A> a = AnswerOf<O>(r);
        if (!a && how.says(a.error())) {
            // An owner without a public sayBad shows nothing here: its orders go Quietly().
            if constexpr (requires { owner->sayBad(a.error().Sentence()); }) owner->sayBad(a.error().Sentence());
        }
        if constexpr (all) fn(*owner, std::move(a));
        else if (a) fn(*owner, std::as_const(*a));
    };
}

}  // namespace game::orders
