// An account's premium level with its lock, and its QVC balance.
#include <charconv>

#include "desk/console/admin_scene.hpp"
#include "desk/console/commas.hpp"
#include "desk/console/users_tab.hpp"
#include "desk/ui/editor.hpp"
#include "desk/ui/context.hpp"

namespace desk {

// Draws an account's premium level, its lock and its QVC balance, and asks before changing one of
// them. The figures come from the profile handed to drawPremium. A click opens a question, and a
// confirmed one sends its request through usersTab::change with a function that words the good
// answer. Input that is refused sets msg and msgBad without asking anything. The questions hold
// the scene weakly, since it may be gone when they are answered.
std::optional<std::int64_t> parseBalance(std::string_view text) {
    std::string digits;
    // "1,000" and "10,00" both read as 1000, since commas are dropped wherever they stand.
    for (char c : trimSpace(std::string(text)))
        if (c != ',') digits += c;
    std::int64_t v = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, v);
    // Each test catches a different input: "," leaves no digits, a number too long for 64 bits
    // sets ec, "12x" stops before the end, "-5" parses but is negative, and 1,000,000,000,001 is
    // over the limit.
    if (digits.empty() || ec != std::errc() || ptr != end || v < 0 || v > maxBalance) return std::nullopt;
    return v;
}

namespace {
// Both figures come from the answer, as the balance may have moved since the question was worded.
std::string premiumQVCOutcome(const json& ans) {
    return "Done: QVC " + commas(jn(ans, "before")) + " -> " + commas(jn(ans, "qvc")) + ".";
}

// cur serves the wording alone; the request carries the target, so the result does not depend on
// how old cur is.
void premiumAskSet(adminScene& s, const std::string& name, std::int64_t cur, std::int64_t to) {
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    confirm("Set the QVC balance of \"" + name + "\" to " + commas(double(to)) + "?\n\nBalance: " +
                commas(double(cur)) + " -> " + commas(double(to)),
            "Set QVC", "danger", [weak, to] {
                if (auto sp = weak.lock()) sp->users.change(*sp, "/qvc", {{"set", to}}, premiumQVCOutcome);
            });
}
}  // namespace

void usersTab::drawPremium(adminScene& s, pane& p, const json& pr) {
    const json& g = jm(pr, "premium_global");
    const std::int64_t level = ji(g, "premium_level");
    const std::int64_t qvc = ji(g, "qvc");
    const bool locked = jb(pr, "premium_locked");
    const std::string name = js(pr, "username");
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    p.h3("Premium");
    p.label("Premium level", colDim);
    p.label(std::to_string(level), colGold);
    // A locked level hides the chooser and "Set level", while the lock button and the balance
    // controls below stay.
    if (locked) {
        p.tag("Locked", colBad);
    } else {
        // Built on the first use and shared from then on: eleven options, 0 to 10.
        static const std::vector<opt> levels = [] {
            std::vector<opt> o{{"0", "0 (none)"}};
            for (int i = 1; i <= 10; ++i) o.push_back({std::to_string(i), std::to_string(i)});
            return o;
        }();
        const std::string chosen = p.dropdown("u.plevel", "New level", levels, std::to_string(level)).first;
        if (p.button("Set level", true)) {
            const std::int64_t to = std::atoll(chosen.c_str());
            if (to == level) {
                msg = "The level is already " + std::to_string(level) + ".";
                msgBad = true;
            } else {
                confirm("Set the premium level of \"" + name + "\" from " + std::to_string(level) + " to " +
                            std::to_string(to) + "?",
                        "Set level", "danger", [weak, to] {
                            if (auto sp = weak.lock())
                                sp->users.change(*sp, "/premium-level", {{"level", to}}, [](const json& ans) {
                                    return "Done: premium level " + std::to_string(ji(ans, "before")) + " -> " +
                                           std::to_string(ji(ans, "level")) + ".";
                                });
                        });
            }
        }
    }
    const std::string lockLabel = locked ? "Unlock the level" : "Lock the level";
    if (p.button(lockLabel, true, locked ? "good" : "danger")) {
        const std::string q = locked ? "Unlock the premium level of \"" + name + "\"? It can be changed again."
                                     : "Lock the premium level of \"" + name + "\" at " + std::to_string(level) +
                                           "?\n\nNothing can change it, this page included, until you unlock it. "
                                           "(QVC is not affected.)";
        // The wanted state is fixed at the click. If the lock changes before the answer, the
        // request still does what the question said rather than flipping it.
        confirm(q, lockLabel, "danger", [weak, to = !locked] {
            if (auto sp = weak.lock())
                sp->users.change(*sp, "/premium-lock", {{"locked", to}}, [](const json& ans) {
                    return std::string("Done: the premium level is ") + (jb(ans, "locked") ? "locked" : "unlocked") + ".";
                });
        });
    }
    p.nl();
    p.label("QVC balance", colDim);
    p.label(commas(double(qvc)), colGold);
    p.nl();
    p.input("u.qvc", "Exact balance", 160, balanceFieldMax);
    // Enter in the field counts as "Set". The button stands first because || would skip drawing it
    // on the tick Enter is pressed.
    if (p.button("Set", true) || ui().kit.submitted("u.qvc")) {
        if (auto to = parseBalance(ui().kit.value("u.qvc"))) {
            premiumAskSet(s, name, qvc, *to);
        } else {
            msg = "Type a whole number from 0 up to 1,000,000,000,000.";
            msgBad = true;
        }
    }
    if (p.button("Set to 0", qvc != 0)) premiumAskSet(s, name, qvc, 0);
    for (const std::int64_t step : {-1000, -100, 100, 1000}) {
        const std::int64_t mag = step < 0 ? -step : step;
        const std::string amount = commas(double(mag));
        // A step that would go below zero is drawn but disabled: at 500, "-1,000" is off and
        // "-100" leads to 400. continue moves on to the next button, so the whole row is drawn.
        if (!p.button((step < 0 ? "-" : "+") + amount, qvc + step >= 0, "")) continue;
        const std::string verb = step < 0 ? "Take" : "Add";
        confirm(verb + " " + amount + " QVC " + (step < 0 ? "from" : "to") + " \"" + name + "\"?\n\nBalance: " +
                    commas(double(qvc)) + " -> " + commas(double(qvc + step)),
                verb + " QVC", step < 0 ? "danger" : "good", [weak, step] {
                    // Sends the difference, not the new balance, so the figures in the question
                    // are a forecast from the shown profile; the outcome line gives the real ones.
                    if (auto sp = weak.lock()) sp->users.change(*sp, "/qvc", {{"add", step}}, premiumQVCOutcome);
                });
    }
}

}  // namespace desk
