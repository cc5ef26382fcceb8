// The local login server's console data set: what the administration
// interface answers from beyond the accounts themselves. Each console area
// keeps its part here; admin_<tab>.cpp answers from it. Read and change it
// only inside LoginStore::with (it lives in LoginState), so accounts,
// sessions and console data move under one lock.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace fake {

// A world as the login server's administration knows it (the player's world
// list is WorldStore's).
struct AdminWorld {
    std::string id, name;
    bool online = true;  // a host runs it
    // What the world reports beyond id, name and online (paused, closed,
    // registered, cap, access, dormant_days, max_castles, queue, ...), kept
    // and changed as the detail answers it.
    nlohmann::json rec = nlohmann::json::object();
    // Its rules file: rule path -> value; none when the world keeps no file.
    std::optional<std::map<std::string, nlohmann::json>> rules;
    std::vector<nlohmann::json> staff, flagged;
    // Its players: account (0 for a player no account plays), handle,
    // last_active and warned (Unix ms, 0 for none), castles, and player (its id
    // in the world, when known). The inactive players are counted from them.
    std::vector<nlohmann::json> roster;
    // The roster is every player of the world (the local world's, kept as they
    // join and visit): the players it reports are the roster's count.
    bool rosterCounts = false;
    // Its zones: with_zones, zones (number, x, y, sites, taken, nature,
    // new_players), threshold, defaults and zone_sites; null for none.
    nlohmann::json zoneMap;
};

// What the administration keeps about one account beyond its sign-in.
struct AdminAccountFacts {
    bool supportAccess = false;
    bool premiumLocked = false;
    std::int64_t qvc = 0;
    std::set<std::string> worlds;         // worlds it plays in (staff roles count too)
    std::set<std::string> premiumWorlds;  // worlds where its premium is on
    nlohmann::json ban = nlohmann::json::object();  // at, by, reason of the standing ban
    std::vector<nlohmann::json> notes;    // kind, at, author, author_name, text; oldest first
    std::vector<nlohmann::json> notices;  // kind, time, world, grace_days, towns
};

// One entry of the review list: an address or a device a banned account used.
struct ReviewEntry {
    std::string kind, value;  // "address" or "device"
    std::string status = "pending";  // "pending", "block" or "clear"
    std::int64_t added = 0, decidedAt = 0;
    std::uint64_t decidedBy = 0;
    std::vector<std::uint64_t> sources;  // the banned accounts it came from; a deleted one keeps its id
};

// One logged use of an address and a device by an account.
struct ReviewEvent {
    std::int64_t id = 0, time = 0;  // ids rise with time; a page's cursor is one
    std::string kind;
    std::uint64_t account = 0;
    std::string ip, device, details;
};

struct AdminData {
    // Per account, by id.
    std::map<std::uint64_t, AdminAccountFacts> users;
    std::vector<AdminWorld> worlds;
    // The standard rule book's values by rule path.
    std::map<std::string, nlohmann::json> standardRules;
    // The high-priority alerts the worlds reported (a world that cannot take
    // new players); the staff's inactivity is counted when asked.
    std::vector<nlohmann::json> alerts;
    // The event log, oldest first: time (RFC 3339), kind, source, fields, and
    // the account and world it concerns (0 / "" for none), by which it is filtered.
    std::vector<nlohmann::json> logs;
    // The remember-device policy: whether it can be stored, its ceiling, the
    // kinds of account (key, label) and the days of each.
    bool rememberSupported = true;
    std::int64_t rememberMaxDays = 30;
    std::vector<std::pair<std::string, std::string>> rememberKinds;
    std::map<std::string, std::int64_t> rememberDays;
    // Players' reports: id, kind, status, username, world, text, created, device, agent, notes.
    std::vector<nlohmann::json> feedback;
    // The review list and the sign-in activity it is judged by (oldest first).
    std::vector<ReviewEntry> review;
    std::vector<ReviewEvent> activity;
};

}  // namespace fake
