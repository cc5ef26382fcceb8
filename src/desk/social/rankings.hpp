// The Rankings tab: the rankings of players and empires, the directory of
// empires open to join, and the two profiles shown over them. The record is
// held by the social window; the rules here have no screen, so they can be
// tested alone.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desk/ui/latest.hpp"
#include "desk/ui/table_rows.hpp"
#include "platform/json.hpp"

namespace desk {

// The moderator's sanction being prepared; shared by every profile of the visit.
struct sanctionDraft {
    std::string kind, channel;
    int mins = 0;
    bool set = false;
    void defaults() {
        kind = "mute";
        channel = "all";
        mins = 60;
        set = true;
    }
};

// The directory's page size and the rankings' length.
inline constexpr int rankDirPerPage = 20;
inline constexpr int rankLimit = 100;

// A list of the tab ("players", "empires", "directory"), as opposed to a profile ("player", "empire").
bool rankIsList(std::string_view view);

struct rankTab {
    std::string view;  // a list or a profile; "" until the tab is first shown
    std::string back;  // the list under a profile, where its "Back" returns
    nlohmann::json players, empires, dir;  // the last answers; null before the first
    std::uint64_t answers = 0;             // counts the list answers taken
    tableRows playerRows, empireRows, dirRows;  // the lists' rows, built once per answer
    int dirPage = 1;
    nlohmann::json prof = nlohmann::json::object();  // the player profile shown
    sanctionDraft san;
    nlohmann::json ep;  // the empire profile shown; null before the first
    std::string drawn;  // the view drawn last: another one starts at the top
    latestSlot profileReq;  // the profiles asked for (a player's or an empire's): only the newest shows
    latestSlot playersReq, empiresReq, dirReq;  // each list's requests: only the newest one's answer fills it

    // The slot of a list's requests ("players", "empires" or "directory").
    latestSlot& listReq(std::string_view list) {
        return list == "players" ? playersReq : list == "empires" ? empiresReq : dirReq;
    }

    // The list whose button stands lit: the view, or the list under a profile.
    std::string listOn() const { return rankIsList(view) ? view : back; }
    // A profile is about to be asked for from the view shown: a list stays underneath.
    void leaving() {
        if (rankIsList(view)) back = view;
    }
    // A profile's answer arrived: it is shown over the list left (the ranking of
    // players when none was).
    void showPlayer(nlohmann::json profile);
    void showEmpire(nlohmann::json profile);
};

// The request that loads a list (the directory at page, at least 1); "" for a profile.
std::string rankListPath(std::string_view view, int page);
// An empire's public profile: the tag is one path segment, whatever it holds.
std::string rankEmpirePath(std::string_view tag);
// The sentence for a player's relation to the viewer's empire.
std::string relationWords(std::string_view rel);
// The status line after marking: "Mira is marked \"friendly\"."
std::string rankMarkSaid(std::string_view name, std::string_view mark);
// An empire as a list shows it: "[NR] Northreach".
std::string rankEmpireName(const nlohmann::json& row);

// One key-value row of a profile.
struct profileRow {
    std::string key, value;
    bool operator==(const profileRow&) const = default;
};
// A player profile's rows, from "Level" to the empire's mark; race is the
// race's name ("?" when the game knows none), now the time in Unix seconds.
std::vector<profileRow> playerProfileRows(const nlohmann::json& prof, std::string_view race, std::int64_t now);
// What a player profile offers the viewer, whose empire tag is myEmpire ("" for none).
struct profileOffers {
    bool report = false, write = false, chat = false;
    bool marks = false, unmark = false;  // the marks section, and its "Remove mark"
    bool mark = false;                   // its two mark buttons
};
// mayMark: the viewer's powers allow marks, or are not known yet (the world decides then).
profileOffers playerProfileOffers(const nlohmann::json& prof, std::string_view myEmpire, bool mayMark = true);
// An empire profile's rows, from "Leader" to "Joining".
std::vector<profileRow> empireProfileRows(const nlohmann::json& ep);
// The report mark on an empire's name: not on the viewer's own empire (any case).
bool empireReportable(const nlohmann::json& ep, std::string_view myEmpire);

}  // namespace desk
