#include "desk/ui/dialog_wait.hpp"

#include <deque>
#include <set>
#include <utility>

#include "platform/gfx/app.hpp"

namespace desk {

namespace {
struct waitingAnswer {
    std::uint64_t since;
    std::function<void()> fn;
};
std::uint64_t opened = 0;
std::multiset<std::uint64_t> openMarks;  // the marks of the dialogs open now (a copied slot counts twice)
std::deque<waitingAnswer> waiting;
}  // namespace

std::uint64_t dialogsOpened() { return opened; }

std::uint64_t dialogOpens() {
    openMarks.insert(++opened);
    return opened;
}

void dialogCloses(std::uint64_t mark) {
    if (auto it = openMarks.find(mark); it != openMarks.end()) openMarks.erase(it);
    // The next tick runs what waited for it: a dialog closed by a program wakes no loop by itself.
    if (!waiting.empty()) platform::gfx::wakeLoop();
}

void dialogHeldAgain(std::uint64_t mark) { openMarks.insert(mark); }

bool dialogOpenSince(std::uint64_t since) { return !openMarks.empty() && *openMarks.rbegin() > since; }

void afterDialogsSince(std::uint64_t since, std::function<void()> fn) {
    if (!dialogOpenSince(since)) return fn();
    waiting.push_back({since, std::move(fn)});
}

void runWaitingAnswers() {
    if (waiting.empty()) return;
    // Taken out first: an answer run here may open a dialog, or queue another.
    auto all = std::exchange(waiting, {});
    for (auto& w : all) {
        if (dialogOpenSince(w.since)) waiting.push_back(std::move(w));
        else w.fn();
    }
}

std::size_t answersWaiting() { return waiting.size(); }

}  // namespace desk
