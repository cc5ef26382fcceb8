// The change dialogs of a world's detail: three confirmations (pause, close,
// waiting line) and three limits typed into the dialog's field.
#include <charconv>

#include "desk/console/admin_scene.hpp"
#include "desk/console/commas.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"
#include "platform/utf8.hpp"

namespace desk {

// Returns the number only if the whole trimmed text is one integer within lo to hi, both ends
// included. With dropCommas, " 5,000 " becomes "5000" and gives 5000. Without it, parsing stops at
// the comma and the entry is refused.
std::optional<std::int64_t> limitEntry(std::string text, std::int64_t lo, std::int64_t hi, bool dropCommas) {
    text = platform::utf8::trimSpace(text);
    if (dropCommas) std::erase(text, ',');
    std::string_view v = text;
    // std::from_chars accepts a minus sign but no plus sign, so one leading plus is taken off by
    // hand.
    if (v.starts_with('+')) v.remove_prefix(1);
    // Blank text and a lone "+" end here, as does a second plus such as in "++5".
    if (v.empty() || v.starts_with('+')) return std::nullopt;
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The error code covers text without digits and numbers too large for 64 bits. The pointer
    // test catches leftovers, as in "12x" or "1.5", where from_chars succeeds on the first digits
    // alone.
    if (ec != std::errc() || p != v.data() + v.size() || n < lo || n > hi) return std::nullopt;
    return n;
}

namespace {
std::string actionsQuoted(const std::string& name) { return "\"" + name + "\""; }

// Both flags are read from the answer, so the same sentence serves pausing and closing and tells
// the state the server reports, not the one asked for.
std::string actionsStateSentence(const json& a) {
    return std::string("Done: the world is now ") + (jb(a, "paused") ? "paused" : "running") + " and " +
           (jb(a, "closed") ? "closed to new players" : "open to new players") + ".";
}

// One limit dialog: the entry checked, then one key posted.
struct limitAsk {
    // The callers fill this struct by position, so changing the order of the members silently
    // gives texts and keys the wrong meaning.
    std::string text, hint, error, suffix, key;
    // Inclusive bounds, handed to limitEntry as they are.
    std::int64_t lo, hi;
    bool dropCommas;
    // Turns the server's answer into the sentence shown after a successful change.
    std::function<std::string(const json&)> done;
};

// The handler keeps its own copy of the whole request, because the dialog is answered after the
// drawing call that opened it has returned. The weak pointer lets it do nothing if the scene is
// gone by then.
void actionsAskLimit(adminScene& s, limitAsk l) {
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    ask(l.text, "Set limit", "", true, l.hint, [weak, l](bool ok, const std::string& typed) {
        auto sc = weak.lock();
        if (!sc || !ok) return;
        const auto n = limitEntry(typed, l.lo, l.hi, l.dropCommas);
        // A refused entry shows the error text and posts nothing.
        if (!n) return sc->worlds.fail(l.error);
        sc->worlds.act(*sc, l.suffix, {{l.key, *n}}, l.done);
    });
}
}  // namespace

// Expects change to hold one key, paused or closed. The presence of paused is tested as well as
// its value, since {"paused": false} means unpause and must not fall through to the closed cases.
// {"closed": false} ends in the last branch, reopen.
void worldsTab::askState(adminScene& s, const json& m, const json& change) {
    const std::string name = js(m, "name");
    std::string text, ok, kind;
    if (change.contains("paused") && jb(change, "paused")) {
        text = "Pause " + actionsQuoted(name) +
               "?\n\nEvery player is logged out of the world at once, and nobody but a SuperAdmin can log in until "
               "you unpause it.\n(The game clock keeps running.)";
        ok = "Pause world", kind = "danger";
    } else if (change.contains("paused")) {
        text = "Unpause " + actionsQuoted(name) + "? Players can log in again.";
        ok = "Unpause world", kind = "good";
    } else if (jb(change, "closed")) {
        text = "Close " + actionsQuoted(name) + " to new players?\n\nPlayers who already joined are not affected.";
        ok = "Close world", kind = "danger";
    } else {
        text = "Reopen " + actionsQuoted(name) + " to new players?";
        ok = "Reopen world", kind = "good";
    }
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    // The same change object that chose the wording is posted, so the question and the request
    // cannot drift apart.
    confirm(text, ok, kind, [weak, change] {
        if (auto sc = weak.lock()) sc->worlds.act(*sc, "/state", change, actionsStateSentence);
    });
}

// The lower bound is 1, so 0 is refused here, unlike in the two limits below, where it switches
// the limit off. Commas are dropped, so "5,000" is taken as 5000.
void worldsTab::askCap(adminScene& s, const json& m) {
    const std::string name = js(m, "name");
    actionsAskLimit(
        s, {"Set the most players " + actionsQuoted(name) + " accepts.\n\nNow: " + capText(m) +
                ".\nA whole number from 1 to 50,000. Players who already joined stay, even if the limit is set "
                "below their number; only new joins are refused.",
            "Max players, e.g. 5000", "Enter a whole number from 1 to 50,000.", "/max-players", "max_players", 1,
            50000, true, [name](const json& a) {
                // The limit and the number of players come from the answer, not from the typed
                // text.
                return "Done: " + name + " now accepts up to " + commas(jn(a, "max_players")) + " players (" +
                       commas(jn(a, "players")) + " have joined).";
            }});
}

// The range starts at 0 because 0 is a real setting here, which dormantText words as never.
void worldsTab::askDormant(adminScene& s, const json& m) {
    const std::string name = js(m, "name");
    actionsAskLimit(
        s, {"Set the inactivity limit for " + actionsQuoted(name) + ".\n\nNow: " +
                dormantText(ji(m, "dormant_days")) +
                ".\nDays a player may go without acting in this world before they are emailed. If they do nothing "
                "for 14 days after that email, ALL their towns become empty nature towns and ALL their units are "
                "deleted. Enter 0 to turn this off (1 to 3,650 days otherwise).",
            "Days, e.g. 30", "Enter a whole number of days from 1 to 3,650, or 0 for never.", "/dormant-days",
            "dormant_days", 0, 3650, false, [name](const json& a) {
                return "Done: " + name + " now: " + dormantText(ji(a, "dormant_days")) + ".";
            }});
}

void worldsTab::askMaxCastles(adminScene& s, const json& m) {
    const std::string name = js(m, "name");
    actionsAskLimit(
        s, {"Set the most castles a player may hold in " + actionsQuoted(name) + ".\n\nNow: " +
                castlesText(ji(m, "max_castles")) +
                ".\nIt counts the castles a player holds plus the settlers they are training, so it decides whether "
                "a settler may be ordered. Nobody loses a castle they hold, and conquest can still take a player "
                "above it. A whole number from 1 to 1,000, or 0 for no limit (the standard is 5).",
            "Castles, e.g. 5", "Enter a whole number from 1 to 1,000, or 0 for no limit.", "/max-castles",
            "max_castles", 0, 1000, false, [name](const json& a) {
                const auto n = ji(a, "max_castles");
                // Zero needs its own sentence, or the message would say that a player may hold up
                // to 0 castles.
                if (n <= 0) return "Done: " + name + " now lets a player hold any number of castles.";
                return "Done: " + name + " now lets a player hold up to " + std::to_string(n) + " castles.";
            }});
}

// The parameter on is the state being asked for, not the present one. drawDetail passes true when
// the line is now off.
void worldsTab::askQueue(adminScene& s, const json& m, bool on) {
    const std::string name = js(m, "name");
    const std::string text =
        on ? "Turn the waiting line back ON for " + actionsQuoted(name) +
                 "?\n\nWhen a gateway is nearly full, new players will wait in a line again, so that no further "
                 "stress is added."
           : "Turn the waiting line OFF for " + actionsQuoted(name) +
                 "?\n\nWithout it, a gateway that is nearly full keeps taking in new players until it slows down for "
                 "everybody, and it can fail.\n\nThis is only allowed while every gateway of the world has a "
                 "scale-up command (a system that starts another server). If one has not, it is refused.";
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    confirm(text, on ? "Turn it on" : "Turn it off", on ? "good" : "danger", [weak, on, name] {
        if (auto sc = weak.lock())
            sc->worlds.act(*sc, "/queue", {{"enabled", on}}, [name](const json& a) {
                // Worded from the answer's enabled flag, so it tells the state the server
                // returned.
                return "Done: the waiting line of " + name + " is now " + (jb(a, "enabled") ? "ON" : "OFF") + ".";
            });
    });
}

}  // namespace desk
