// The Empire tab's rules: rights by power letter and the body of each
// request.
#include <algorithm>
#include <cstdio>

#include <utf8proc.h>

#include "desk/social/empire.hpp"
#include "desk/social/social_state.hpp"
#include "desk/ui/formats.hpp"
#include "platform/utf8.hpp"

namespace desk {

using json = nlohmann::json;
namespace utf8 = platform::utf8;

// Builds the data behind the empire views without sending or drawing: rights worked out from power
// letters, requests made of a verb, a JSON body and a success text, questions for dialogs, and
// lines for marks and the log. Most typed text is trimmed before it enters a body, and the
// questions trim the same way where they show typed text. JSON is read leniently, so a value of an
// unexpected type becomes zero or blank text instead of throwing. Power letters are compared by
// exact case, which is why typed ones pass through powersText first.
bool hasPower(std::string_view powers, char letter) { return powers.find(letter) != std::string_view::npos; }

// Upper-cases one code point at a time, because empRightsOf looks for capitals: " rk " becomes
// "RK". Only the ends are trimmed, so spaces between letters stay. The loop has no increment of
// its own; utf8::next moves i forward.
std::string powersText(std::string_view typed) {
    std::string t = utf8::trimSpace(typed), out;
    for (std::size_t i = 0; i < t.size();) utf8::append(out, char32_t(utf8proc_toupper(utf8proc_int32_t(utf8::next(t, i)))));
    return out;
}

// Order and duplicates are kept and blank pieces dropped: "A,, B " gives "A" and "B", and blank
// input gives an empty list.
std::vector<std::string> splitTags(std::string_view typed) {
    std::vector<std::string> out;
    std::string_view rest = typed;
    while (true) {
        auto comma = rest.find(',');
        std::string piece = utf8::trimSpace(rest.substr(0, comma));
        if (!piece.empty()) out.push_back(std::move(piece));
        // Tested after the push, so the last piece, which has no comma behind it, is still taken.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

// Each element adds one entry, null, arrays and objects included, so out[i] belongs to v[i].
// Anything but an array gives an empty list.
std::vector<std::string> strs(const json& v) {
    std::vector<std::string> out;
    if (!v.is_array()) return out;
    for (const auto& e : v) {
        if (e.is_string()) out.push_back(e.get<std::string>());
        else if (e.is_number_integer()) out.push_back(e.dump());
        else if (e.is_number_float()) {
            // %g keeps six significant digits: 0.5 prints as 0.5 and 1234567.0 as 1.23457e+06. The
            // buffer has ample room for that form.
            char buf[48];
            std::snprintf(buf, sizeof buf, "%g", e.get<double>());
            out.push_back(buf);
        } else if (e.is_boolean()) out.push_back(e.get<bool>() ? "true" : "false");
        else out.push_back("");
    }
    return out;
}

// Zero means "no id": it is the result for text, null, negative numbers and fractions below one.
std::uint64_t idOf(const json& v) {
    // Must come before the next test, which also holds for unsigned values: an id above the signed
    // 64-bit maximum would turn negative there and be lost as 0.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) return v.get<std::int64_t>() > 0 ? std::uint64_t(v.get<std::int64_t>()) : 0;
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The range is checked before the cast, since casting a double that does not fit is
        // undefined. NaN fails both comparisons and gives 0; 2.9 is cut to 2.
        return d >= 1 && d < 18446744073709551615.0 ? std::uint64_t(d) : 0;
    }
    return 0;
}

// Being leader does not stand in for the letters: a leader without 'K' gets no kick right. The
// powers "RK" for a plain member allow leaving, editing and, unless chosenLeader is set, kicking.
empRights empRightsOf(std::string_view powers, bool leader, bool chosenLeader) {
    empRights r;
    r.leave = !leader;
    r.dissolve = leader;
    r.leaderNote = leader;
    // Wider than editButton: a leader without 'R' still gets the section, which is not tied to the
    // right to press the button.
    r.editSection = leader || hasPower(powers, 'R');
    r.editButton = hasPower(powers, 'R');
    r.message = leader;
    r.invites = hasPower(powers, 'I');
    r.diplomacy = hasPower(powers, 'D');
    r.kick = hasPower(powers, 'K') && !chosenLeader;
    r.setPowers = leader && !chosenLeader;
    return r;
}

namespace {
std::string trim(std::string_view s) { return utf8::trimSpace(s); }
}  // namespace

// nlohmann reads a list of pairs that start with strings as an object, so for empire 7 the body is
// {"empire": 7}.
empReq empAccept(std::uint64_t empire) { return {"accept", {{"empire", empire}}, "You joined the empire."}; }
empReq empDecline(std::uint64_t empire) { return {"decline", {{"empire", empire}}, "Invitation declined."}; }
empReq empCreate(std::string_view name, std::string_view tag, bool priv) {
    return {"create", {{"name", trim(name)}, {"tag", trim(tag)}, {"private", priv}}, "Empire founded."};
}
// json::object() gives {}; a default json would be null.
empReq empLeave() { return {"leave", json::object(), "You left the empire."}; }
empReq empDisband() { return {"disband", json::object(), "The empire was dissolved."}; }
empReq empEdit(std::string_view name, std::string_view tag, std::string_view profile) {
    return {"edit", {{"name", trim(name)}, {"tag", trim(tag)}, {"profile", trim(profile)}}, "Saved."};
}
empReq empMessage(std::string_view message) { return {"message", {{"message", trim(message)}}, "Message set."}; }
empReq empKick(std::uint64_t player, std::string_view handle) {
    return {"kick", {{"player_id", player}}, std::string(handle) + " was removed."};
}
empReq empPowers(std::uint64_t player, std::string_view typed) {
    return {"powers", {{"player_id", player}, {"powers", powersText(typed)}}, "Powers set."};
}
empReq empInvite(std::string_view name) {
    // Trimmed once, so the body and the success text carry the same name.
    std::string n = trim(name);
    return {"invite", {{"player", n}}, "Invitation sent to " + n + "."};
}
empReq empInviteCancel(std::uint64_t player) {
    return {"invite/cancel", {{"player_id", player}}, "Invitation withdrawn."};
}
// War and peace share one verb and differ in the relation sent. The tag is trimmed here, while
// empPeace passes it on as given.
empReq empWar(std::string_view tag) {
    std::string t = trim(tag);
    return {"relation", {{"tag", t}, {"relation", "enemy"}}, "War declared on [" + t + "]."};
}
empReq empPeace(std::string_view tag) {
    return {"relation", {{"tag", std::string(tag)}, {"relation", "neutral"}}, "The declaration was taken back."};
}
// "AB, CD" is sent as the array ["AB","CD"]; input of commas alone sends an empty array.
empReq empPactCreate(std::string_view kind, std::string_view typedTags) {
    return {"pact/create",
            {{"kind", std::string(kind)}, {"tags", splitTags(typedTags)}},
            "Proposal sent. It binds nobody until every invited empire agrees."};
}
// The verb is both the end of the path and the key to the text; whatever is neither accept nor
// decline reads as notice given.
empReq empPact(std::string_view verb, std::uint64_t pact) {
    std::string ok = verb == "accept" ? "You joined." : verb == "decline" ? "Declined." : "Notice given.";
    return {"pact/" + std::string(verb), {{"pact", pact}}, ok};
}
empReq empPactInvite(std::uint64_t pact, std::string_view tag) {
    return {"pact/invite", {{"pact", pact}, {"tag", trim(tag)}}, "Invitation sent."};
}
empReq empPactAnswer(std::string_view verb, std::uint64_t pact, std::string_view tag) {
    std::string ok = verb == "approve" ? "Approved." : verb == "reject" ? "Rejected." : "Withdrawn.";
    return {"pact/" + std::string(verb), {{"pact", pact}, {"tag", std::string(tag)}}, ok};
}

namespace {
// find on a json that is not an object returns end(), so a null or an array is as harmless here as
// a missing key.
std::string jtext(const json& m, const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// A handle that is not empty makes it a player's mark, otherwise it counts as an empire's.
// empUnmark and markLine both ask here, so they agree on the kind.
bool playerMark(const json& mark) { return mark.is_object() && !jtext(mark, "handle").empty(); }
}  // namespace

// Removing uses the same verb as setting, with the mark "none"; a player is named by id here but
// by typed name in empMarkPlayer.
empReq empUnmark(const json& mark) {
    if (playerMark(mark)) return {"mark", {{"player_id", idOf(jat(mark, "player"))}, {"mark", "none"}}, "Mark removed."};
    return {"mark", {{"tag", mark.is_object() ? jtext(mark, "tag") : ""}, {"mark", "none"}}, "Mark removed."};
}
empReq empMarkEmpire(std::string_view tag, std::string_view kind) {
    return {"mark", {{"tag", trim(tag)}, {"mark", std::string(kind)}}, "Marked."};
}
empReq empMarkPlayer(std::string_view name, std::string_view kind) {
    return {"mark", {{"player", trim(name)}, {"mark", std::string(kind)}}, "Marked."};
}

// Trims as empCreate does, so the question shows the name and tag that the request would carry.
std::string foundQuestion(std::string_view name, std::string_view tag) {
    return "Found the empire " + utf8::quote(trim(name)) + " [" + trim(tag) + "]?";
}

empAsk empFoundAsk(std::string_view name, std::string_view tag) { return {foundQuestion(name, tag), "Found it", "good"}; }
empAsk empLeaveAsk(std::string_view tag) {
    return {"Leave the empire " + std::string(tag) +
                "?\n\nYou will have to wait 24 hours before you can found or join another.",
            "Leave", "danger"};
}
empAsk empDissolveAsk(std::string_view tag) {
    return {"Dissolve the empire " + std::string(tag) +
                "?\n\nEvery member leaves it, its pacts end and its forums are erased. This cannot be undone.",
            "Dissolve", "danger"};
}
empAsk empKickAsk(std::string_view handle) {
    return {"Remove " + std::string(handle) + " from the empire?", "Remove", "danger"};
}
empAsk empWarAsk(std::string_view tag) {
    return {"Declare war on the empire [" + trim(tag) + "]?\n\nIt is told, and its members become your enemies.",
            "Declare war", "danger"};
}
empAsk empPactLeaveAsk() {
    return {"Leave this pact?\n\nAn alliance or non-aggression pact binds you for 24 hours' notice after you leave.",
            "Leave", "danger"};
}

// The mark "at_war" with tag "AB" and name "Abc" reads "at war: [AB] Abc". The early return gives
// what the last line would give with blank fields.
std::string markLine(const json& mark) {
    if (!mark.is_object()) return ": [] ";
    std::string kind = jtext(mark, "mark");
    std::replace(kind.begin(), kind.end(), '_', ' ');
    if (playerMark(mark)) return kind + ": " + jtext(mark, "handle");
    return kind + ": [" + jtext(mark, "tag") + "] " + jtext(mark, "name");
}

// Walks from the end and stops at 30 lines: of 45 entries it shows index 44 down to 15. An entry
// that is not an object still takes a line, with time 0 and no text.
std::vector<std::string> empLogLines(const json& log) {
    std::vector<std::string> out;
    if (!log.is_array()) return out;
    // i runs from size down to 1 and reads i - 1, so the unsigned counter never drops below zero,
    // even for an empty log.
    for (std::size_t i = log.size(); i > 0 && out.size() < 30; --i) {
        const json& e = log.at(i - 1);
        std::int64_t at = 0;
        std::string text;
        if (e.is_object()) {
            if (auto it = e.find("at"); it != e.end() && it->is_number()) at = ji(*it);
            text = jtext(e, "text");
        }
        out.push_back(socTime(at) + "  " + text);
    }
    return out;
}

}  // namespace desk
