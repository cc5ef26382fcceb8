// The one rule for the answers of requests that change what a view shows,
// what its buttons act on or what it says: an answer lands only on the view
// and the item it was asked for.
//
// A request takes a ticket as it is sent, of one of two kinds:
// - of a latestSlot (start(), joined()): current while it is the newest
//   request of its slot, or joined to the newest one; starting another
//   request, or dropping the slot (the view it was for is gone), makes every
//   earlier ticket stale. Loads take these: a list, a page, a detail.
// - about() an item a view shows: current while the view still shows that
//   item (or shows it again), by the key the view gives for what it shows.
//   Actions and follow-ups take these: the answer of a change acts on the item
//   it was sent for, and reaches the view only while that item is the one shown.
// guard() (or bind() for a new request of a slot) wraps the request's
// callback: on the frame loop it runs once, only while the owner lives and the
// ticket is current, and it waits while a dialog opened after the request was
// sent is open (dialog_wait.hpp), so that a question never changes under the
// view it asks about. A ticket checked by hand (current()) is for an answer
// that must also do something when it no longer lands (say its outcome, clear
// a busy flag).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "desk/ui/dialog_wait.hpp"

namespace desk {

class latestSlot {
public:
    // What one request's answer is for.
    class ticket {
    public:
        ticket() = default;
        // No later request of the slot was started or dropped, the slot still
        // exists, and the item it is about is still the one shown.
        bool current() const {
            if (still_) return still_();
            auto n = n_.lock();
            return n && *n == at_;
        }
        // How many dialogs had been opened when the request was sent.
        std::uint64_t asked() const { return asked_; }

    private:
        friend class latestSlot;
        ticket(std::weak_ptr<const std::uint64_t> n, std::uint64_t at) : n_(std::move(n)), at_(at) {}
        explicit ticket(std::function<bool()> still) : still_(std::move(still)) {}
        std::weak_ptr<const std::uint64_t> n_;
        std::uint64_t at_ = 0;
        std::function<bool()> still_;
        std::uint64_t asked_ = dialogsOpened();
    };

    latestSlot() = default;
    // A copy is a slot of its own, and a slot assigned over hears none of the
    // requests it had out: a record replaced whole leaves its old answers behind.
    latestSlot(const latestSlot&) {}
    latestSlot& operator=(const latestSlot&) {
        n_ = std::make_shared<std::uint64_t>(0);
        return *this;
    }
    ~latestSlot() = default;

    // A new request: every earlier ticket is stale from now on.
    ticket start() { return {n_, ++*n_}; }
    // Every ticket stale without a new request (the view they were for is gone).
    void drop() { ++*n_; }
    // A ticket of the newest request, for a follow-up that belongs with it:
    // the next start or drop makes both stale.
    ticket joined() const { return {n_, *n_}; }

    // A ticket about the item view shows now, as keyOf(view) names it: current
    // while the view lives and keyOf(view) names the same item.
    template <class V, class KeyOf>
    static ticket about(std::weak_ptr<V> view, KeyOf keyOf) {
        auto v = view.lock();
        if (!v) return ticket(std::function<bool()>([] { return false; }));
        return ticket(std::function<bool()>(
            [view = std::move(view), keyOf, key = keyOf(*v)] {
                auto now = view.lock();
                return now && keyOf(*now) == key;
            }));
    }

    // A ticket of an action whose outcome is told whenever it comes: current
    // while its owner lives (its answer still waits for the dialogs opened since).
    static ticket whenever() { return ticket(std::function<bool()>([] { return true; })); }

    // The callback of a request started now: f(owner, answer...) runs once,
    // and only while owner lives and the request is still the slot's newest.
    template <class O, class F>
    auto bind(std::weak_ptr<O> owner, F f) {
        return guard(start(), std::move(owner), std::move(f));
    }
    // The same for a ticket already taken (start(), joined() or about()).
    template <class O, class F>
    static auto guard(ticket t, std::weak_ptr<O> owner, F f) {
        // Copies of the callback share whether it ran; it only ever runs on the frame loop.
        auto run = std::make_shared<landing<O, F>>(std::move(t), std::move(owner), std::move(f));
        return [run](auto&&... answer) {
            if (run->ran) return;
            if (!dialogOpenSince(run->t.asked())) return run->land(answer...);
            // Kept as it came until the dialogs opened since have closed.
            afterDialogsSince(run->t.asked(),
                              [run, kept = std::make_tuple(std::decay_t<decltype(answer)>(answer)...)]() mutable {
                                  std::apply([&run](auto&... a) { run->land(a...); }, kept);
                              });
        };
    }

private:
    template <class O, class F>
    struct landing {
        landing(ticket t_, std::weak_ptr<O> owner_, F f_) : t(std::move(t_)), owner(std::move(owner_)), f(std::move(f_)) {}
        template <class... A>
        void land(A&... answer) {
            auto o = owner.lock();
            if (!o || !t.current() || ran) return;
            ran = true;
            f(*o, answer...);
        }
        ticket t;
        std::weak_ptr<O> owner;
        F f;
        bool ran = false;
    };
    std::shared_ptr<std::uint64_t> n_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace desk
