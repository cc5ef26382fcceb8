// Wire records of one world: things on the map, the own player and resources.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace game {

// Amounts of the four resources: a cost, a stock or a gain.
struct Resources {
    std::int64_t Food = 0;
    std::int64_t Iron = 0;
    std::int64_t Gold = 0;
    std::int64_t Wood = 0;

    bool IsZero() const { return Food == 0 && Iron == 0 && Gold == 0 && Wood == 0; }
    bool operator==(const Resources&) const = default;
};

// The journey of a moving unit.
struct Move {
    int ToX = 0;
    int ToY = 0;
    std::int64_t ArrivesAt = 0;  // server ms
};

// One thing on the map as the server last described it. Times are server ms.
struct Entity {
    std::int64_t ID = 0;
    int Type = 0;
    std::string Class;
    std::int64_t Owner = 0;
    int X = 0;
    int Y = 0;
    std::int64_t HP = 0;
    std::int64_t MaxHP = 0;
    int Level = 0;
    std::int64_t ReadyAt = 0;
    double Upkeep = 0;
    int Workers = 0;
    int Queue = 0;
    int Energy = 0;
    int MaxEnergy = 0;
    std::int64_t EnergyAt = 0;
    double EnergyRate = 0;
    int Bonus = 0;
    bool Water = false;
    std::vector<int> Techs;
    std::vector<int> Researching;
    int Research = 0;
    std::int64_t ResearchAt = 0;
    std::optional<game::Move> Move;
    int Zone = 0;
    std::string Name;

    // The owner-given name when it is safe to draw, else "".
    std::string DisplayName() const;
};

// A cell and its zone.
struct XY {
    int X = 0;
    int Y = 0;
    int Zone = 0;
};

// The techs of one castle.
struct CastleTechs {
    int X = 0;
    int Y = 0;
    std::vector<int> Techs;
    std::vector<int> Researching;
};

// The own player in one world; never changed after decoding.
struct Player {
    std::int64_t ID = 0;
    std::string Handle;
    int Race = 0;
    std::vector<XY> Castles;
    std::vector<game::CastleTechs> CastleTechs;
    std::int64_t Food = 0;
    std::int64_t Iron = 0;
    std::int64_t Gold = 0;
    std::int64_t Wood = 0;
    std::int64_t MaxStorage = 0;
    std::int64_t Pop = 0;
    std::int64_t MaxPop = 0;
    std::int64_t Score = 0;
    int Tier = 0;
    std::string Empire;
    std::vector<int> Idle;     // food, iron, gold, wood
    std::vector<int> Working;  // food, iron, gold, wood
    double Power = 0;
    int AttackTier = 0;
    int Settlers = 0;
    int SettlersReady = 0;
    std::string FreeBuilds;
    int ScoutTowersBuilt = 0;
    Resources NextScoutTower;
    int Unread = 0;
};

using PlayerPtr = std::shared_ptr<const Player>;

// "no player": a who-am-I or "me" frame without a player record.
extern const platform::Error ErrNoPlayer;

// Decodes a player record; empty input or null gives ErrNoPlayer.
platform::Expect<PlayerPtr> ParsePlayer(std::string_view raw);
// Decodes a "me" frame (the record under "player").
platform::Expect<PlayerPtr> MeMessage(std::string_view raw);

// Whether the player exists and holds at least cost of every resource.
bool CanAfford(const Player* p, const Resources& cost);
// Shortfalls as "1,500 gold", in the order gold, wood, iron, food;
// {"everything"} without a player.
std::vector<std::string> Missing(const Player* p, const Resources& cost);
// Idle and placed workers of a worker kind 1 to 4; (0, 0) otherwise.
std::pair<int, int> WorkersOfKind(const Player* p, int kind);

// A whole number with a "," between groups of three digits.
std::string Num(std::int64_t n);

}  // namespace game

QV_JSON_FIELDS(game::Resources, saturated("food", &game::Resources::Food), saturated("iron", &game::Resources::Iron),
               saturated("gold", &game::Resources::Gold), saturated("wood", &game::Resources::Wood))
QV_JSON_FIELDS(game::Move, saturated("to_x", &game::Move::ToX), saturated("to_y", &game::Move::ToY),
               saturated("arrives_at", &game::Move::ArrivesAt))
QV_JSON_FIELDS(game::Entity, field("id", &game::Entity::ID), saturated("type", &game::Entity::Type),
               field("class", &game::Entity::Class), field("owner", &game::Entity::Owner),
               saturated("x", &game::Entity::X), saturated("y", &game::Entity::Y), saturated("hp", &game::Entity::HP),
               saturated("max_hp", &game::Entity::MaxHP), saturated("level", &game::Entity::Level),
               saturated("ready_at", &game::Entity::ReadyAt), field("upkeep", &game::Entity::Upkeep),
               saturated("workers", &game::Entity::Workers), saturated("queue", &game::Entity::Queue),
               saturated("energy", &game::Entity::Energy), saturated("max_energy", &game::Entity::MaxEnergy),
               saturated("energy_at", &game::Entity::EnergyAt), field("energy_rate", &game::Entity::EnergyRate),
               saturated("bonus", &game::Entity::Bonus), field("water", &game::Entity::Water),
               saturated("techs", &game::Entity::Techs), saturated("researching", &game::Entity::Researching),
               saturated("research", &game::Entity::Research), saturated("research_at", &game::Entity::ResearchAt),
               field("move", &game::Entity::Move), saturated("zone", &game::Entity::Zone),
               field("name", &game::Entity::Name))
QV_JSON_FIELDS(game::XY, saturated("x", &game::XY::X), saturated("y", &game::XY::Y), saturated("zone", &game::XY::Zone))
QV_JSON_FIELDS(game::CastleTechs, saturated("x", &game::CastleTechs::X), saturated("y", &game::CastleTechs::Y),
               saturated("techs", &game::CastleTechs::Techs), saturated("researching", &game::CastleTechs::Researching))
QV_JSON_FIELDS(game::Player, field("id", &game::Player::ID), field("handle", &game::Player::Handle),
               saturated("race", &game::Player::Race), field("castles", &game::Player::Castles),
               field("castle_techs", &game::Player::CastleTechs), saturated("food", &game::Player::Food),
               saturated("iron", &game::Player::Iron), saturated("gold", &game::Player::Gold),
               saturated("wood", &game::Player::Wood), saturated("max_storage", &game::Player::MaxStorage),
               saturated("pop", &game::Player::Pop), saturated("max_pop", &game::Player::MaxPop),
               saturated("score", &game::Player::Score), saturated("tier", &game::Player::Tier),
               field("empire", &game::Player::Empire), saturated("idle_workers", &game::Player::Idle),
               saturated("working_workers", &game::Player::Working), field("power", &game::Player::Power),
               saturated("attack_tier", &game::Player::AttackTier), saturated("settlers_training", &game::Player::Settlers),
               saturated("settlers_ready", &game::Player::SettlersReady), field("free_builds", &game::Player::FreeBuilds),
               saturated("scout_towers_built", &game::Player::ScoutTowersBuilt),
               field("next_scout_tower_cost", &game::Player::NextScoutTower),
               saturated("unread_messages", &game::Player::Unread))
