// The orders a part of the play screen sends through its orderLine, kept for
// the test to answer by hand; `screen` stands for the screen that holds the
// part: reset, the answers find nobody.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/game/result.hpp"
#include "desk/play/order_line.hpp"

namespace qvtest {

struct sentOrders {
    struct order {
        std::string op;
        game::Fields fields;
        std::function<void(const game::Result&)> done;
    };
    std::shared_ptr<int> screen = std::make_shared<int>(0);
    std::vector<order> sent;

    desk::orderLine line() {
        return {[this](std::string op, game::Fields fields, std::function<void(const game::Result&)> done) {
                    sent.push_back({std::move(op), std::move(fields), std::move(done)});
                },
                [this] { return std::shared_ptr<const void>(screen); }};
    }
    // Answers the i-th order sent.
    void answer(std::size_t i, const game::Result& r) { sent.at(i).done(r); }
};

}  // namespace qvtest
