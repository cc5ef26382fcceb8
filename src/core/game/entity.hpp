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
    int HP = 0;
    int MaxHP = 0;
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
    int Pop = 0;
    int MaxPop = 0;
    int Score = 0;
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

QV_JSON_FIELDS(game::Resources, field("food", &game::Resources::Food), field("iron", &game::Resources::Iron),
               field("gold", &game::Resources::Gold), field("wood", &game::Resources::Wood))
QV_JSON_FIELDS(game::Move, field("to_x", &game::Move::ToX), field("to_y", &game::Move::ToY),
               field("arrives_at", &game::Move::ArrivesAt))
QV_JSON_FIELDS(game::Entity, field("id", &game::Entity::ID), field("type", &game::Entity::Type),
               field("class", &game::Entity::Class), field("owner", &game::Entity::Owner),
               field("x", &game::Entity::X), field("y", &game::Entity::Y), field("hp", &game::Entity::HP),
               field("max_hp", &game::Entity::MaxHP), field("level", &game::Entity::Level),
               field("ready_at", &game::Entity::ReadyAt), field("upkeep", &game::Entity::Upkeep),
               field("workers", &game::Entity::Workers), field("queue", &game::Entity::Queue),
               field("energy", &game::Entity::Energy), field("max_energy", &game::Entity::MaxEnergy),
               field("energy_at", &game::Entity::EnergyAt), field("energy_rate", &game::Entity::EnergyRate),
               field("bonus", &game::Entity::Bonus), field("water", &game::Entity::Water),
               field("techs", &game::Entity::Techs), field("researching", &game::Entity::Researching),
               field("research", &game::Entity::Research), field("research_at", &game::Entity::ResearchAt),
               field("move", &game::Entity::Move), field("zone", &game::Entity::Zone),
               field("name", &game::Entity::Name))
QV_JSON_FIELDS(game::XY, field("x", &game::XY::X), field("y", &game::XY::Y), field("zone", &game::XY::Zone))
QV_JSON_FIELDS(game::CastleTechs, field("x", &game::CastleTechs::X), field("y", &game::CastleTechs::Y),
               field("techs", &game::CastleTechs::Techs), field("researching", &game::CastleTechs::Researching))
QV_JSON_FIELDS(game::Player, field("id", &game::Player::ID), field("handle", &game::Player::Handle),
               field("race", &game::Player::Race), field("castles", &game::Player::Castles),
               field("castle_techs", &game::Player::CastleTechs), field("food", &game::Player::Food),
               field("iron", &game::Player::Iron), field("gold", &game::Player::Gold),
               field("wood", &game::Player::Wood), field("max_storage", &game::Player::MaxStorage),
               field("pop", &game::Player::Pop), field("max_pop", &game::Player::MaxPop),
               field("score", &game::Player::Score), field("tier", &game::Player::Tier),
               field("empire", &game::Player::Empire), field("idle_workers", &game::Player::Idle),
               field("working_workers", &game::Player::Working), field("power", &game::Player::Power),
               field("attack_tier", &game::Player::AttackTier), field("settlers_training", &game::Player::Settlers),
               field("settlers_ready", &game::Player::SettlersReady), field("free_builds", &game::Player::FreeBuilds),
               field("scout_towers_built", &game::Player::ScoutTowersBuilt),
               field("next_scout_tower_cost", &game::Player::NextScoutTower),
               field("unread_messages", &game::Player::Unread))
