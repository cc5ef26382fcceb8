// The super admin's tools inside a world: finishing timers at once, filling a
// unit's energy and adding resources to the admin's own store. The world
// checks the right again; these only show while the account is a super admin.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>

#include "core/game/orders/admin.hpp"
#include "desk/play/admin.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_admin.hpp"
#include "desk/play/session.hpp"
#include "desk/play/side_panel.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/formats.hpp"

namespace desk {

std::optional<std::int64_t> grantAmount(std::string_view typed) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!typed.empty() && space(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && space(typed.back())) typed.remove_suffix(1);
    std::string_view digits = typed;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t n = 0;
    // from_chars takes a minus sign but not a plus.
    if (typed.front() == '+') typed.remove_prefix(1);
    auto [end, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), n);
    if (ec != std::errc{} || end != typed.data() + typed.size() || n < 1) return std::nullopt;
    return n;
}

game::Fields finishFields(std::int64_t entity, std::string_view kind, int n) {
    return game::orders::AdminFinish{entity, std::string(kind), n}.Wire();
}

void adminTools::finishTimer(const game::Entity& e, const std::string& kind, int n) {
    const std::int64_t id = e.ID;
    line_.send(*this, game::orders::AdminFinish{id, kind, n}, [id](adminTools& a, const game::orders::Done&) {
        a.side_.forgetQueue(id);
        a.notices_.say("Finished.");
        a.session_.refreshMe();
    });
}

void adminTools::fillEnergyRow(panel& p, const game::Entity& e) {
    char line[64];
    std::snprintf(line, sizeof line, "Energy %d / %d", energyAt(e, session_.map().ServerNow()), e.MaxEnergy);
    if (!p.noteBtn(line, colText, "Fill energy")) return;
    line_.send(*this, game::orders::AdminFinish{e.ID, "energy", std::nullopt},
               [](adminTools& a, const game::orders::Done&) { a.notices_.say("Energy filled."); });
}

void adminTools::grantSend(const std::string& resource, std::int64_t n) {
    line_.send(*this, game::orders::AdminGrant{resource, n}, [resource, n](adminTools& a, const game::orders::Done&) {
        a.notices_.say("Added " + game::Num(n) + " " + resource + ".");
        a.session_.refreshMe();
    });
}

void adminTools::grantDialog(const std::string& resource) {
    field in;
    in.label = "Amount";
    in.max = 9;
    // The check sees the field's text each frame and on "Add"; the dialog is
    // gone by the time the button's action runs, so the text is kept here.
    auto typed = std::make_shared<std::string>();
    auto check = [typed](const std::string& v) {
        *typed = v;
        return grantAmount(v) ? std::string() : std::string("Type a whole number, 1 or more.");
    };
    auto self = line_.weak(*this);
    dlg_.askText("Add " + resource,
                 {"Adds to your own store (the world limits the amount).",
                  "Type an amount, or add a quick amount at once."},
                 std::move(in), check, "",
                 {{"Add",
                   [self, resource, typed] {
                       auto a = self.lock();
                       if (!a) return;
                       if (auto n = grantAmount(*typed)) a->grantSend(resource, *n);
                   }},
                  {"Cancel", nullptr}});
    dlg_.shown()->hideCount = true;
    dlg_.shown()->quickStay = true;
    for (std::int64_t n : {100, 500, 1000, 10000})
        dlg_.shown()->quick.push_back({"+" + game::Num(n), [self, resource, n] {
                                           if (auto a = self.lock()) a->grantSend(resource, n);
                                       }});
}

}  // namespace desk
