// The Empire tab: the player's empire or the ways into one, its roster,
// invitations, wars, pacts and marks, and the leader's editing form.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desk/social/social_tab.hpp"

namespace desk {

struct empReq;

class socialEmpire final : public socialTabOf<socialEmpire> {
public:
    explicit socialEmpire(const socialHost& h) : socialTabOf(h) {}

    void opened() override { empireOpened(); }
    void draw(Image& dst, const rect& body) override { drawEmpire(dst, body); }

    // The last answer of the empire (null before the first) and whether a load was started.
    std::shared_ptr<const nlohmann::json> data() const { return st_.data; }
    bool asked() const { return st_.asked; }

    void empireOpened();
    void empireReload();
    // after, when given, hears whether the post went through before the status line and the reload.
    void empPost(std::string path, nlohmann::json body, std::string okText, std::function<void(bool ok)> after = nullptr);
    void drawEmpire(Image& dst, const rect& body);
    void drawNoEmpire(pane& p, const nlohmann::json& answer);
    void drawMyEmpire(pane& p, const nlohmann::json& e);
    void drawEmpireEdit(pane& p, const nlohmann::json& e, const std::string& powers, bool leader);
    void drawRoster(pane& p, const nlohmann::json& e, const std::string& powers, bool leader);
    void drawInvites(pane& p, const nlohmann::json& e, const std::string& powers);
    void drawWars(pane& p, const nlohmann::json& e, const std::string& powers);
    void drawPacts(pane& p, const nlohmann::json& e, const std::string& powers);
    void drawMarks(pane& p, const nlohmann::json& e, const std::string& powers);
    // The buttons that send what a field holds; the field is emptied once the
    // world took it, and its button waits while the request is out.
    void empSendInvite();
    bool empFieldFree(const std::string& field) const;
    void empSendField(const std::string& field, const empReq& r);
    void empDeclareWar();
    void empPactInviteFrom(std::uint64_t pact);
    void empProposePact();

private:
    friend struct socialPeek;
    empireTab st_;
};

}  // namespace desk
