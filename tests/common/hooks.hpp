// Hooks replaced for a scope: each replacement saves the hook's value and
// puts it back when the holder goes, the last replaced first.
//
//   qvtest::ScopedHooks hooks;
//   hooks.replace(desk::linkBackoff, [](int) { return 2ms; });
//   hooks.replace(platform::http::transport, platform::http::setTransport, fake);
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace qvtest {

class ScopedHooks {
public:
    ScopedHooks() = default;
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;
    ~ScopedHooks() { restore(); }

    // Sets hook to with until the scope ends.
    template <class T, class U>
    void replace(T& hook, U&& with) {
        keep(hook);
        hook = std::forward<U>(with);
    }
    // For a hook behind a getter and a setter.
    template <class Get, class Set, class V>
    void replace(Get get, Set set, V with) {
        keep(get, set);
        set(std::move(with));
    }
    // Puts hook back at scope end, whatever the test sets it to meanwhile.
    template <class T>
    void keep(T& hook) {
        undo_.push_back([&hook, old = hook]() mutable { hook = std::move(old); });
    }
    template <class Get, class Set>
    void keep(Get get, Set set) {
        undo_.push_back([set, old = get()]() mutable { set(std::move(old)); });
    }
    // Puts everything back now.
    void restore() {
        while (!undo_.empty()) {
            auto last = std::move(undo_.back());
            undo_.pop_back();
            last();
        }
    }

private:
    std::vector<std::function<void()>> undo_;
};

}  // namespace qvtest
