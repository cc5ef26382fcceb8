// The reasons and numbers behind the side panel's building sections (upgrades,
// workers, training, research, production and income), kept apart from the
// drawing so each can be checked on its own. All of them only read the rule
// book, the player record and the entities they are handed.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/answers.hpp"
#include "core/game/catalog.hpp"
#include "core/game/entity.hpp"
#include "desk/ui/draw.hpp"

namespace game {
class Map;
}

namespace desk {

// Whole seconds until a server time, rounded up (0 or less once it passed),
// whatever the two times are.
std::int64_t secondsUntil(std::int64_t at, std::int64_t now);
// Whole seconds of a duration in seconds, cut towards zero and held within the
// 64-bit range (NaN counts as 0): a tiny rate must not become undefined behaviour.
std::int64_t wholeSeconds(double s);
// The shortest decimal form that reads back as the same number: 2.5, 10, 0.1.
std::string shortNum(double v);

// A tech's name, or "tech N" when the rule book does not know it.
std::string techLabel(const game::Catalog* c, int id);
// Whether (x, y) lies within the territory of one of the player's castles.
bool inTerritory(const game::Catalog* c, const game::Player* p, int x, int y);
// The player's castle on the map whose territory covers (x, y), lowest id first.
std::optional<game::Entity> castleCovering(const game::Catalog* c, const game::Map& m, const game::Player* p, int x,
                                           int y);
// An entity's energy at the server time now: grown at its rate since it was
// counted, within 0 and its maximum.
int energyAt(const game::Entity& e, std::int64_t serverNow);
// Whether the side panel and the map show an entity's hit points.
bool hasHitPoints(const game::Entity& e);
// Whether the castle covering a building has researched a tech; 0 always counts
// as researched, no covering castle as not researched.
bool hasTech(const game::Entity* castle, int tech);

// Why the next card cannot be given, "" when it can. castle is the castle
// whose territory covers the building, or null when none does.
std::string upgradeWhy(const game::Catalog& c, const game::Player& p, const game::Upgrade& u,
                       const game::Entity* castle);
std::string workerWhy(const game::Catalog& c, const game::Player& p, const game::Entity& castle, int kind);
std::string settlerWhy(const game::Catalog& c, const game::Player& p);
std::string unitWhy(const game::Catalog& c, const game::Player& p, const game::Entity& building,
                    std::string_view role, const game::CatObject& unit, const game::Entity* castle);
// The reason on a tech's card in an armory's list.
std::string researchWhy(const game::Catalog& c, const game::Player& p, const game::Entity& armory,
                        const game::Entity* castle, const game::Tech& t);
// The reason on a tech's own page (which also opens for a tech already researched).
std::string techPageWhy(const game::Catalog& c, const game::Player& p, const game::Entity& armory,
                        const game::Entity* castle, const game::Tech& t);

// The number of workers a site's button of step d asks for.
int workerTarget(int workers, int d, int slots, int idle);
// The name of a queued item: a worker kind, a unit, or "Settler".
std::string queueLineName(const game::Catalog* c, const game::QueueItem& item);

// One line of a building's training queue: "1. Gold miner  1m 00s".
std::string queueLine(const game::Catalog* c, const game::QueueItem& item, std::size_t i, std::int64_t now);

// One row of a production site's "Production" section.
struct prodRow {
    enum Kind { Note, KeyValue, Rule } kind = Note;
    enum Mark { NoMark, NodeIcon, WaterTint, ResourceIcon } mark = NoMark;
    std::string l, r;
    Color c{};
};
std::vector<prodRow> productionRows(const game::Catalog& c, const game::Entity& site, std::string_view role);

// "3 gold nodes", "1 berry bush": a count of nature nodes of a type.
std::string natureWord(int type, int n);
// The plural noun of a nature type alone: "trees", "nodes".
std::string naturePlural(int type);

// What the player's production sites on the map make and what the troops on it eat.
struct siteTotals {
    std::map<std::string, game::Income> income;  // by resource
    std::map<std::string, std::int64_t> workers, nodes;  // counted at those sites, by resource
    double eaten = 0;                            // food per hour
};
// One walk over the map at server time now; the walk calls nothing of the map.
siteTotals siteIncomes(const game::Catalog& c, const game::Map& m, const game::Player& p, std::int64_t now);

// One line of a resource's income tooltip.
struct tipLine {
    std::string l, r;
    Color c;
};
std::vector<tipLine> incomeLines(const game::Catalog& c, const game::Player& p, const siteTotals& t,
                                 std::string_view res);
// The tooltip's box under the top bar for the resource box at x, kept inside a window w wide.
rect incomeTipBox(double x, double windowW, std::size_t lines);

}  // namespace desk
