// How a part of the play screen sends orders of its own: through the screen's
// command (sent once the frame is drawn, refused while the link is down), each
// answer reaching the part only while the screen that holds it lives.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/game/orders/order.hpp"
#include "core/game/result.hpp"

namespace desk {

class orderLine {
public:
    using commandFn = std::function<void(std::string op, game::Fields fields,
                                         std::function<void(const game::Result&)> done)>;
    // A hold on the screen for as long as an answer runs; empty once it is gone.
    using holderFn = std::function<std::shared_ptr<const void>()>;
    // Where a refusal is told; a line without one tells none.
    using sayFn = std::function<void(std::string)>;

    orderLine() = default;
    orderLine(commandFn command, holderFn holder, sayFn sayBad = {})
        : command_(std::move(command)), holder_(std::move(holder)), sayBad_(std::move(sayBad)) {}

    // Sends a typed order for part, a member of the screen. onAnswer takes
    // (Part&, answer) as game::orders::Guarded says; the refusals how names
    // are told through the line's sayBad before onAnswer runs.
    template <game::orders::Order O, class Part, class Fn>
    void send(Part& part, O order, Fn onAnswer, game::orders::OnRefusal how = {}) const {
        if (!command_) return;
        using A = typename O::Answer;
        constexpr bool all = std::is_invocable_v<Fn&, Part&, game::orders::Answered<A>>;
        static_assert(all || std::is_invocable_v<Fn&, Part&, const A&>, "an order callback takes (part, answer)");
        auto told = [fn = std::move(onAnswer), how = std::move(how), bad = sayBad_](
                        Part& p, game::orders::Answered<A> a) mutable {
            if (!a && bad && how.says(a.error())) bad(a.error().Sentence());
            if constexpr (all) fn(p, std::move(a));
            else if (a) fn(p, std::as_const(*a));
        };
        command_(std::string(O::Op), order.Wire(),
                 game::orders::Guarded<O>(weak(part), std::move(told), game::orders::Quietly()));
    }

    // A weak pointer to part that shares the screen's life: it expires with the
    // screen, so a dialog's button or a posted answer may hold it.
    template <class Part>
    std::weak_ptr<Part> weak(Part& part) const {
        return std::shared_ptr<Part>(holder_ ? holder_() : nullptr, &part);
    }

private:
    commandFn command_;
    holderFn holder_;
    sayFn sayBad_;
};

}  // namespace desk
