// The Empire tab's rules, kept apart from drawing so that they can be tested
// without a screen: who may press what and the request of each button.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.hpp"

namespace desk {

// Power letters of an empire member: I invite, D diplomacy, K remove members,
// R edit, F forums, P powers, X disband.
bool hasPower(std::string_view powers, char letter);
// The powers field's text as sent: trimmed and upper-cased.
std::string powersText(std::string_view typed);
// Tags typed as a list: split at ",", each trimmed, empty ones dropped.
std::vector<std::string> splitTags(std::string_view typed);
// The texts of a list (anything else gives none).
std::vector<std::string> strs(const nlohmann::json& v);
// An id as the world sends it: unsigned 64-bit; 0 when missing or not a whole number above 0.
std::uint64_t idOf(const nlohmann::json& v);

// What a member may do in the own empire's view.
struct empRights {
    bool leave = false, dissolve = false;
    bool leaderNote = false;  // why Leave is disabled: for the one it is disabled for
    bool editSection = false, editButton = false, message = false;
    bool invites = false, diplomacy = false;
    bool setPowers = false, kick = false;  // on the chosen member
};
// chosenLeader: the member chosen in the roster leads the empire.
empRights empRightsOf(std::string_view powers, bool leader, bool chosenLeader);

// One request of the Empire tab: POST "/api/empire/" + path.
struct empReq {
    std::string path;
    nlohmann::json body;
    std::string ok;  // the status line's text on success
};
empReq empAccept(std::uint64_t empire);
empReq empDecline(std::uint64_t empire);
empReq empCreate(std::string_view name, std::string_view tag, bool priv);
empReq empLeave();
empReq empDisband();
empReq empEdit(std::string_view name, std::string_view tag, std::string_view profile);
empReq empMessage(std::string_view message);
empReq empKick(std::uint64_t player, std::string_view handle);
empReq empPowers(std::uint64_t player, std::string_view typed);
empReq empInvite(std::string_view name);
empReq empInviteCancel(std::uint64_t player);
empReq empWar(std::string_view tag);
empReq empPeace(std::string_view tag);
empReq empPactCreate(std::string_view kind, std::string_view typedTags);
// verb: "accept", "decline" or "leave".
empReq empPact(std::string_view verb, std::uint64_t pact);
empReq empPactInvite(std::uint64_t pact, std::string_view tag);
// verb: "approve", "reject" or "invite/cancel".
empReq empPactAnswer(std::string_view verb, std::uint64_t pact, std::string_view tag);
// The removal of a mark as listed: a player mark by its player id, else by the empire's tag.
empReq empUnmark(const nlohmann::json& mark);
// kind: "friendly" or "do_not_attack".
empReq empMarkEmpire(std::string_view tag, std::string_view kind);
empReq empMarkPlayer(std::string_view name, std::string_view kind);

// The question before founding: the trimmed name quoted with its specials
// escaped, and the trimmed tag.
std::string foundQuestion(std::string_view name, std::string_view tag);
// The kit's confirmation in front of a post that cannot be taken back: its
// text, OK label and OK kind.
struct empAsk {
    std::string text, ok, kind;
};
empAsk empFoundAsk(std::string_view name, std::string_view tag);
empAsk empLeaveAsk(std::string_view tag);
empAsk empDissolveAsk(std::string_view tag);
empAsk empKickAsk(std::string_view handle);
empAsk empWarAsk(std::string_view tag);
empAsk empPactLeaveAsk();
// A mark's line: "do not attack: [NR] Northreach" or "friendly: Mira".
std::string markLine(const nlohmann::json& mark);
// The log as shown: the newest 30 entries, newest first.
std::vector<std::string> empLogLines(const nlohmann::json& log);

}  // namespace desk
