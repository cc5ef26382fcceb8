/*
 * Shows and edits a policy of days per kind of account, with the kit's input fields as the place
 * where unsaved values live. An answer to load fills those fields from the server, and draw shows
 * them under the ids that securityField makes. Save runs securityCheck, which reads the fields
 * back, then asks for confirmation with the text of securitySummary, and posts the checked values
 * once confirmed. A successful save loads again, so the fields end up with what the server holds.
 * The kinds, their order and the upper limit come from the answer itself.
 */
#include "desk/console/security_tab.hpp"

#include <charconv>

#include "desk/console/admin_scene.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
// The answer handler, the check and the drawing reach a field by this id, so they have to build it
// the same way.
std::string securityField(const json& kind) { return "sec." + js(kind, "key"); }

// An optional sign and decimal digits, nothing else.
std::optional<std::int64_t> securityWhole(std::string_view t) {
    // std::from_chars takes no leading plus, so it is removed first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t == "-") return std::nullopt;
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The end test refuses text with a tail, such as "3d" or "1.5"; ec catches a number too large
    // for 64 bits.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return n;
}
}  // namespace

// The values come from the input fields; data gives only the kinds, their order and the limit. The
// fields must therefore have been filled or typed for these same kinds.
std::expected<std::vector<std::pair<std::string, std::int64_t>>, std::string> securityCheck(const json& data) {
    const std::int64_t maxDays = ji(data, "max_days");
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& kind : ja(data, "kinds")) {
        auto n = securityWhole(ui().kit.value(securityField(kind)));
        // An empty field has no number and fails here too. With a limit of 30, "0" and "30" pass
        // while "-1" and "31" do not.
        if (!n || *n < 0 || *n > maxDays)
            return std::unexpected("Each value must be a whole number of days from 0 to " + std::to_string(maxDays) +
                                   ".");
        out.emplace_back(js(kind, "key"), *n);
    }
    return out;
}

std::string securitySummary(const json& data, const std::vector<std::pair<std::string, std::int64_t>>& days) {
    std::string out;
    std::size_t i = 0;
    for (const auto& kind : ja(data, "kinds")) {
        // Days are matched to kinds by position, not by key, so both arguments must come from the
        // same data. If days is shorter, the kinds left over get no line.
        if (i >= days.size()) break;
        const std::int64_t n = days[i++].second;
        if (!out.empty()) out += "\n";
        out += js(kind, "label") + ": " + (n == 0 ? std::string("never") : plural(n, "day", "days"));
    }
    return out;
}

void securityTab::load(adminScene& s) {
    s.callLatest(loadReq, "GET", "/api/admin/security", std::nullopt, [](adminScene& sc, const adminResult& res) {
        auto& t = sc.security;
        if (!res) {
            // Without data, draw shows the error alone: there are no fields and no Save button
            // over values that could not be refreshed.
            t.data.reset();
            t.err = adminError(res.error());
            return;
        }
        t.data = jm(*res, "remember_device");
        t.err.clear();
        const json& days = jm(*t.data, "days");
        for (const auto& kind : ja(*t.data, "kinds")) {
            // Overwrites whatever was typed but not saved. A kind with no entry in days gets an
            // empty field, which securityCheck refuses until a number is entered.
            const auto it = days.find(js(kind, "key"));
            ui().kit.setValue(securityField(kind), it == days.end() ? std::string() : js(*it));
        }
    });
}

void securityTab::draw(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "sec", {r.x + 1, r.y + 1, r.w - 2, r.h - 2});
    p.h2("Remember this device (two-factor login)");
    if (!err.empty()) {
        p.bad(err);
        return p.end();
    }
    if (!data) {
        p.text("Loading...", 13, colDim);
        return p.end();
    }
    const json d = *data;  // a copy: a click below may bring a new answer
    const std::int64_t maxDays = ji(d, "max_days");
    p.body("For each kind of account, set how many days a device is trusted for two-factor login. Someone who signs "
           "in with a valid 2FA code and asks to remember the device does not need the code again from it until the "
           "days are up. The standard is 1 day for SuperAdmin and Server Admin, 3 days for the other staff and 7 days "
           "for everyone else with two-factor login. 0 means never. The most is " +
           std::to_string(maxDays) + " days.");
    p.text("In a browser the device is a cookie tied to the account; in the game client it is the saved sign-in (up "
           "to 30 days; the password is not asked while it is valid). A device is forgotten when the account's "
           "password changes, when it logs out everywhere, when it is banned, when its two-factor secret changes, "
           "when it is forgotten from the account's devices list, or when you press \"Forget remembered devices\" on "
           "its profile. Lowering the days (or setting 0) ends remembered devices at once. A shared or public "
           "computer should never be remembered.",
           13, colDim);
    // Returns before the fields and the Save button are drawn, so nothing can be submitted to a
    // server that lacks the feature.
    if (!jb(d, "supported")) {
        p.bad("This login server cannot do this: it needs an account store that supports it and, with a state "
              "service, a login node holding the panel key.");
        return p.end();
    }
    p.gap(6);
    for (const auto& kind : ja(d, "kinds")) {
        p.input(securityField(kind), js(kind, "label") + " - days (0 = never)", 260, 3);
        p.nl();
    }
    // The check comes before the dialog: a bad value sets the status line at once and nothing is
    // asked or sent.
    if (p.button("Save", true, "good")) {
        auto days = securityCheck(d);
        if (!days) {
            msg = days.error();
            bad = true;
        } else {
            // The dialog may be answered after the scene is gone, so its callback holds a weak
            // pointer and does nothing if the lock fails. The days are captured by value, so what
            // is sent is what the summary showed, even if a field changes meanwhile.
            std::weak_ptr<adminScene> weak = s.weak_from_this();
            confirm("Save this remember-device policy?\n\n" + securitySummary(d, *days), "Save", "good",
                    [weak, days = *days] {
                        auto s = weak.lock();
                        if (!s) return;
                        // Sends the days as an object by key, such as {"days": {"staff": 3}} for a
                        // kind whose key is "staff".
                        json body = json::object();
                        for (const auto& [key, n] : days) body[key] = n;
                        s->call("POST", "/api/admin/security/remember-device", json{{"days", body}},
                                s->outcome([](adminScene& sc, const adminResult& res) {
                                    auto& t = sc.security;
                                    t.bad = !res;
                                    t.msg = res ? "Saved." : adminError(res.error());
                                    // Only a success loads again; after a failure the typed values
                                    // stay in the fields for another try.
                                    if (res) t.load(sc);
                                }));
                    });
        }
    }
    p.status(msg, bad);
    p.end();
}

}  // namespace desk
