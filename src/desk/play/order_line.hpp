// How a part of the play screen sends orders of its own: through the screen's
// command (sent once the frame is drawn, refused while the link is down), each
// answer reaching the part only while the screen that holds it lives.
//
// An answer's outcome (a toast, a queue read again) is told whenever it comes.
// What it does to the view (a question opened, the selection moved, a page
// closed) goes through follow(): it lands only while the view still shows what
// the order was about (about(), taken as the order is sent), and waits while a
// dialog opened since is open.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/game/orders/order.hpp"
#include "core/game/result.hpp"
#include "desk/ui/latest.hpp"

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

    // A ticket about what view (a member of the screen) shows now, as
    // keyOf(view) names it: current while the screen lives and keyOf names the same.
    template <class View, class KeyOf>
    latestSlot::ticket about(View& view, KeyOf keyOf) const {
        return latestSlot::about(weak(view), std::move(keyOf));
    }
    // A ticket of an outcome told whatever the view shows: current while the screen lives.
    template <class Part>
    latestSlot::ticket whenever(Part& part) const {
        return about(part, [](const Part&) { return true; });
    }

    // The part of an answer that acts on the view: land(part, args...) runs once,
    // after the dialogs opened since asked was taken have closed, and only while
    // asked is current; else elsewhere(part, args...) says the outcome (naming
    // what it was about). Call it from the order's callback with the answer.
    template <class Part, class Land, class Elsewhere>
    auto follow(latestSlot::ticket asked, Part& part, Land land, Elsewhere elsewhere) const {
        return [asked = std::move(asked), weak = weak(part), land = std::move(land),
                elsewhere = std::move(elsewhere)](const auto&... answer) {
            if (!asked.current()) {
                if (auto p = weak.lock()) elsewhere(*p, answer...);
                return;
            }
            afterDialogsSince(asked.asked(), [asked, weak, land, elsewhere,
                                              kept = std::make_tuple(std::decay_t<decltype(answer)>(answer)...)]() mutable {
                auto p = weak.lock();
                if (!p) return;
                std::apply(
                    [&](const auto&... a) {
                        if (asked.current()) land(*p, a...);
                        else elsewhere(*p, a...);
                    },
                    kept);
            });
        };
    }
    // The same with nothing to say when the view has moved on.
    template <class Part, class Land>
    auto follow(latestSlot::ticket asked, Part& part, Land land) const {
        return latestSlot::guard(std::move(asked), weak(part), std::move(land));
    }

private:
    commandFn command_;
    holderFn holder_;
    sayFn sayBad_;
};

}  // namespace desk
