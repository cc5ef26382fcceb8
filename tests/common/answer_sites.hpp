// The requests whose answers land on a view, as the guide's table lists them
// (docs/ARCHITECTURE.md, Where answers land), driven one after another: the
// view brought to the item the request is for, its answer held back, the view
// moved on (another item, another page, a dialog opened), the answer let go;
// then what is drawn and what the next button sends are checked.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

struct answerSite {
    std::string where;                            // the file and the request, as the table names them
    std::function<void()> show;                   // the view on the item the request is for (may be empty)
    std::function<std::function<void()>()> hold;  // holds the request's answer back; gives its release
    std::function<void()> ask;                    // sends the request, as a click does
    std::function<void()> move;                   // the view moves on while the answer is held (may be empty)
    std::function<void()> check;                  // after the answer came: the view, and what its buttons send
};

// Each site in turn; a fatal failure ends that site alone, its answer let go.
inline void runAnswerSites(const std::vector<answerSite>& sites) {
    for (const auto& s : sites) {
        SCOPED_TRACE(s.where);
        std::function<void()> release;
        [&] {
            if (s.show) {
                ASSERT_NO_FATAL_FAILURE(s.show());
            }
            release = s.hold();
            ASSERT_NO_FATAL_FAILURE(s.ask());
            if (s.move) {
                ASSERT_NO_FATAL_FAILURE(s.move());
            }
            std::exchange(release, nullptr)();
            ASSERT_NO_FATAL_FAILURE(s.check());
        }();
        if (release) release();
    }
}

}  // namespace qvtest
