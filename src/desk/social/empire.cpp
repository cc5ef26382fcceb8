// The Empire tab's road to the world: loading the empire, sending each change
// and loading the tab again after every success.
#include "platform/json.hpp"

#include "desk/social/social_window.hpp"
#include "desk/social/empire.hpp"
#include "desk/social/tab_empire.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

void socialEmpire::empireOpened() { empireReload(); }

void socialEmpire::empireReload() {
    st_.asked = true;
    restLatest(st_.req, "GET", "/api/empire", std::nullopt,
               [](socialEmpire& self, const json& answer, const platform::Error& err) {
                   if (err) return self.soc.sayBad(restMsg(err));
                   self.st_.data = std::make_shared<const json>(answer);
                   self.st_.loaded = true;
                   const json& e = jm(answer, "empire");
                   // A leader typing the message keeps what is typed.
                   if (!e.empty() && ui().kit.focus != "emp.msg") {
                       ui().kit.field("emp.msg", "The emperor's message (shown to every member)", 300);
                       ui().kit.setValue("emp.msg", js(e, "message"));
                   }
               });
    // Joining, leaving or dissolving changes the player's empire tag.
    refreshMe();
}

void socialEmpire::empPost(std::string path, json body, std::string okText, std::function<void(bool ok)> after) {
    restFor(latestSlot::whenever(), "POST", "/api/empire/" + path, std::move(body),
            [okText = std::move(okText), after = std::move(after)](socialEmpire& self, const json&,
                                                                   const platform::Error& err) {
                if (after) after(!err);
                if (err) return self.soc.sayBad(restMsg(err));
                if (!okText.empty()) self.soc.say(okText);
                self.empireReload();
            });
}

bool socialEmpire::empFieldFree(const std::string& field) const { return !st_.sending.contains(field); }

void socialEmpire::empSendField(const std::string& field, const empReq& r) {
    // One request per field at a time: the text stays until the world took it,
    // so a second press would send it again.
    if (!st_.sending.insert(field).second) return;
    std::weak_ptr<socialEmpire> weak = weak_from_this();
    // What was typed after the press is another draft: it stays.
    empPost(r.path, r.body, r.ok, [weak, field, sent = ui().kit.value(field)](bool ok) {
        auto self = weak.lock();
        if (!self) return;
        self->st_.sending.erase(field);
        if (ok && ui().kit.value(field) == sent) ui().kit.setValue(field, "");
    });
}

void socialEmpire::empSendInvite() {
    std::string name = ui().kit.value("emp.invite");
    if (!name.empty()) empSendField("emp.invite", empInvite(name));
}

void socialEmpire::empDeclareWar() {
    std::string tag = ui().kit.value("emp.war");
    if (!tag.empty()) empSendField("emp.war", empWar(tag));
}

void socialEmpire::empPactInviteFrom(std::uint64_t pact) {
    std::string id = "emp.pinv." + std::to_string(pact);
    std::string tag = ui().kit.value(id);
    if (!tag.empty()) empSendField(id, empPactInvite(pact, tag));
}

void socialEmpire::empProposePact() {
    std::string typed = ui().kit.value("emp.ptags");
    if (!typed.empty())
        empSendField("emp.ptags", empPactCreate(st_.pactKind.empty() ? "alliance" : st_.pactKind, typed));
}

}  // namespace desk
