// How a part of the play screen sends orders of its own: through the screen's
// command (sent once the frame is drawn, refused while the link is down), each
// answer reaching the part only while the screen that holds it lives.
#pragma once
#include <functional>
#include <memory>
#include <string>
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

    orderLine() = default;
    orderLine(commandFn command, holderFn holder) : command_(std::move(command)), holder_(std::move(holder)) {}

    // Sends a typed order for part, a member of the screen. onAnswer takes
    // (Part&, answer) as game::orders::Guarded says; a part has no toast of its
    // own, so it shows the refusals it wants shown itself.
    template <game::orders::Order O, class Part, class Fn>
    void send(Part& part, O order, Fn onAnswer, game::orders::OnRefusal how = game::orders::Quietly()) const {
        if (!command_) return;
        // Shares the screen's life: the weak pointer expires with the screen.
        std::weak_ptr<Part> weak = std::shared_ptr<Part>(holder_ ? holder_() : nullptr, &part);
        command_(std::string(O::Op), order.Wire(),
                 game::orders::Guarded<O>(std::move(weak), std::move(onAnswer), std::move(how)));
    }

private:
    commandFn command_;
    holderFn holder_;
};

}  // namespace desk
