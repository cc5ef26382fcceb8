// The local world's buildings at work: upgrades, workers, training queues,
// research and income. Each order is checked against the rule book, the map
// and the stocks as a real world checks it, and refused with the codes a real
// world sends; queues and research finish on the server clock and the
// production sites collect every interval.
#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fake {

// What the works keep beside the map and the player record.
struct Works {
    // Training queues by building id: {kind, type, ready_at} items, trained one after another.
    std::map<std::int64_t, std::vector<nlohmann::json>> queues;
    // Settlers trained and waiting, by building id.
    std::map<std::int64_t, int> readySettlers;
    // The server time of the last collection; 0 before the world was first looked at.
    std::int64_t collectedAt = 0;
    // Buildings used since they were built (units trained, workers assigned,
    // research started): a demolition gives back half.
    std::map<std::int64_t, bool> used;
};

// The world the works act on; the caller holds the world's lock.
struct WorksWorld {
    nlohmann::json& ents;
    nlohmann::json& me;
    std::int64_t& nextEntity;
    const nlohmann::json& cat;
    const nlohmann::json& rules;
};

// Brings the world to now: training, research and collections that are due.
// The frames that tell the client, none when nothing changed.
std::vector<nlohmann::json> advanceWorks(Works& w, WorksWorld world, std::int64_t now);
// Answers "upgrade", "train_worker", "train_settler", "workers", "train",
// "queue" or "research"; none for any other op.
std::optional<std::vector<nlohmann::json>> worksOrder(Works& w, WorksWorld world, const nlohmann::json& m,
                                                      std::int64_t now);
// The nodes of its kind on the eight cells around a site at (x, y), and
// whether water lies near enough for its bonus: what a new site starts with.
std::pair<int, bool> siteBonus(const nlohmann::json& ents, const nlohmann::json& rules, const std::string& role, int x,
                               int y);

// The village's rule book: the techs, the upgrades, and its rules (the small
// rule book's, with the village's own units to train).
nlohmann::json villageTechsJSON();
nlohmann::json villageUpgradesJSON();
nlohmann::json villageRulesJSON();

}  // namespace fake
