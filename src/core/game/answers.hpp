// The records that orders' answers carry in a result's data, and their decoders.
// Times are server ms.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/game/entity.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace game {

// One entry of a training queue. Type must be read together with Kind, since the same number 2 is
// an object id for a unit but a kind numbered by the order of the Workers table for a worker.
struct QueueItem {
    std::string Kind;  // "unit", "worker", ...
    int Type = 0;      // a unit's object id or a worker kind
    // On the same clock as Queue::Now, so the time left is ReadyAt minus Now: 95000 against 80000
    // leaves 15 seconds.
    std::int64_t ReadyAt = 0;
};
// The answer that ParseQueue decodes.
struct Queue {
    std::vector<QueueItem> Items;
    // The server's time for this answer. Measure ReadyAt against it rather than against the local
    // clock, which may differ from the server's.
    std::int64_t Now = 0;
    // A number of its own under "ready_settlers", not derived from Items.
    int ReadySettlers = 0;
};

// The answer that ParseWelcome decodes. A default record has Set false and empty strings, so test
// Set instead of guessing from an empty Text.
struct Welcome {
    bool Set = false;
    std::string Format;
    std::string Text;
    std::string Hash;
    std::string By;
    // Server ms; 0 is the default and not a real moment to display.
    std::int64_t At = 0;
};

struct ActivityLine {
    std::int64_t At = 0;
    std::string Text;
};
// The activity log of one entity, with its lines decoded through the field list of ActivityLine.
struct Activity {
    std::int64_t Entity = 0;
    std::string Name;
    // Read from "kept" on its own. Nothing here ties it to Lines.size(), so do not use it as an
    // index bound.
    int Kept = 0;
    bool Enabled = false;
    std::vector<ActivityLine> Lines;
};

// One zone as the settler screen sees it. The flags and counts arrive ready made from the server
// and are not worked out from one another here.
struct SettlerZone {
    int Number = 0;
    // A double, so a fractional percentage survives decoding.
    double Percent = 0;
    bool OpenToNew = false;
    int Mine = 0;
    bool Eligible = false;
    std::string Reason;
    // Capitalised like its neighbours, which also keeps it clear of the C++ keyword that its JSON
    // key "default" spells.
    bool Default = false;
    std::string Name;
    int Players = 0;
    bool Recommended = false;
    int Villages = 0;
    int EmpireCastles = 0;
    int Enemies = 0;
    bool EnemyWarn = false;
    bool Far = false;
    // GX and GY use the same names and keys as in MinimapZone.
    int GX = 0;
    int GY = 0;
};
// A mark inside a zone. Marks come as one flat list in SettlerZones, so the marks of a zone are
// found by comparing Zone, not by position in the list.
struct ZoneMark {
    int Zone = 0;
    int Col = 0;
    int Row = 0;
    std::string Kind;
};
// The answer that ParseSettlerZones decodes: the zones, their marks and the player's own numbers.
struct SettlerZones {
    std::vector<SettlerZone> Zones;
    // The default is told twice, here by number and by SettlerZone::Default on the zones. Decoding
    // does not compare the two, so code that changes one must keep the other in step.
    int DefaultZone = 0;
    int Ready = 0;
    int Castles = 0;
    int Limit = 0;
    std::string Empire;
    std::vector<ZoneMark> Marks;
    int Size = 0;
};

// The answer that ParseSettlerSent decodes, with the zone and the position in it that the server
// reports back.
struct SettlerSent {
    int Zone = 0;
    int X = 0;
    int Y = 0;
};

struct MinimapZone {
    int Number = 0;
    int GX = 0;
    int GY = 0;
};
// A castle on the minimap. It carries only its owner's id; the handle and the empire are found in
// Minimap::Owners.
struct MinimapCastle {
    int X = 0;
    int Y = 0;
    // Numeric here but text as a key of Minimap::Owners, so turn it into decimal first: owner 42
    // is looked up as "42".
    std::int64_t Owner = 0;
    std::string Rel;
};
// What castles of the same owner share, sent once per owner instead of once per castle.
struct MinimapOwner {
    std::string Handle;
    std::string Rel;
    std::string Empire;
};
// A block raster of the map, still in its transfer form. Whoever draws it has to decode Data
// first.
struct MinimapTiles {
    int Block = 0;
    int X0 = 0;
    int Y0 = 0;
    int W = 0;
    int H = 0;
    // Base64 turns 3 bytes into 4 characters, so 300 blocks take 400 characters. Check the decoded
    // length before indexing by block, as nothing here compares it with W and H.
    std::string Data;  // Base64, one byte per block
};
// The answer that ParseMinimap decodes.
struct Minimap {
    std::vector<MinimapZone> Zones;
    int SpanX = 0;
    int SpanY = 0;
    bool Fog = false;
    std::vector<MinimapCastle> Castles;
    // Keys are strings because JSON object keys are, and they sort as text: "10" comes before "9".
    // Look up with find, since operator[] would add an empty owner for an unknown id.
    std::map<std::string, MinimapOwner> Owners;  // by owner id in decimal
    bool Capped = false;
    // The type does not hold the inner lists to four numbers, so check the size before taking the
    // corners.
    std::vector<std::vector<int>> Visible;  // x0, y0, x1, y1 each
    // A plain list whose length the type does not fix; it is empty by default, so check its size
    // before indexing.
    std::vector<int> Box;
    // A separate flag from Fog, read from "foggy" where Fog is read from "fog". Mixing up the two
    // compiles without complaint.
    bool Foggy = false;
    // Empty when the answer brings no raster, which differs from a raster of zero size.
    std::optional<MinimapTiles> Tiles;
};

// The quote for moving without a teleporter.
struct PlainMove {
    int Distance = 0;
    // An integer, unlike the Seconds doubles of TeleportQuote and MoveDone. Do not pass one where
    // the other is expected without converting.
    std::int64_t Duration = 0;
    int EnergyCost = 0;
    bool Instant = false;
};
// The quote for the same move through a teleporter, with the energy before and after as the server
// reckons it.
struct TeleportQuote {
    // Unsigned, while Activity::Entity and MinimapCastle::Owner are signed. Comparing across them
    // converts a negative id to a huge positive one.
    std::uint64_t Teleporter = 0;
    int Distance = 0;
    double Seconds = 0;
    int EnergyCost = 0;
    int EnergyBefore = 0;
    int EnergyAfter = 0;
    bool Instant = false;
};
struct BunkerRisk {
    std::string Message;
};
// The answer that ParseMoveQuote decodes: the plain way, and a teleport and a warning where there
// are any.
struct MoveQuote {
    PlainMove Plain;
    // Plain exists even when nothing was quoted, and its zero values would look like a free move
    // of no length. Go by this flag before showing them.
    bool PlainOK = false;
    int UnitEnergy = 0;
    // Empty means no teleport quote, which a zero TeleportQuote could not tell apart from a free
    // one.
    std::optional<TeleportQuote> Teleport;
    // The type is qualified because the member takes the same name; inside this struct the bare
    // name would otherwise change its meaning.
    std::optional<game::BunkerRisk> BunkerRisk;
};

// What a finished move reports. It is read loosely, so a zero may mean that the field was absent,
// null or of the wrong type.
struct MoveDone {
    int Distance = 0;
    double Seconds = 0;
    int EnergyCost = 0;
    bool Instant = false;
};

struct AttackMark {
    std::string Mark;
    std::string Handle;
};
// The answer that ParseAttackCheck decodes, asked for before an attack, whereas AttackReport tells
// what the attack did.
struct AttackCheck {
    int EnergyCost = 0;
    int UnitEnergy = 0;
    int MaxEnergy = 0;
    bool OutsideTier = false;
    // 0 is the default, so an answer without "raise_to" cannot be told from one that sends 0.
    int RaiseTo = 0;
    // Empty when the target carries no mark; test it before reading Mark or Handle.
    std::optional<AttackMark> Marked;
};

// The working of one fight, from the base values through the race step and the type step to the
// final ones. The server sends each stage, and nothing here recomputes them.
struct FightDetail {
    std::string AttackerName;
    std::string DefenderName;
    int AttackerRace = 0;
    int DefenderRace = 0;
    std::string AttackerClass;
    std::string DefenderClass;
    // Read from "attacker_hp_before", so this is the health before the fight, and DefenderHP
    // likewise. AttackReport::AttackerHP comes from "attacker_hp": 100 here and 70 there can
    // belong to the same fight.
    int AttackerHP = 0;
    int DefenderHP = 0;
    bool DefenderIsUnit = false;
    int EnergyCost = 0;
    int BaseAttack = 0;
    int BaseDefense = 0;
    // One percentage for the race step, with the two flags after it telling the sides apart.
    // TypePct and its flags follow the same pattern.
    int RacePct = 0;
    bool RaceBonusAttack = false;
    bool RaceBonusDefense = false;
    int AttackAfterRace = 0;
    int DefenseAfterRace = 0;
    int TypePct = 0;
    bool TypeBonusAttack = false;
    bool TypeBonusDefense = false;
    int FinalAttack = 0;
    int FinalDefense = 0;
    // Ratio and DamagePct are doubles so that fractions survive, unlike the whole percentages
    // above.
    double Ratio = 0;
    double DamagePct = 0;
};
// The outcome of an attack, filled field by field by ReadAttackReport. Members keep their defaults
// independently, so one may be zero while its neighbours are filled.
struct AttackReport {
    int Damage = 0;
    int Recoil = 0;
    // 0 is also the value when the field was not read. Use TargetKilled, not a zero here, to tell
    // a kill.
    int TargetHP = 0;
    int AttackerHP = 0;
    bool TargetKilled = false;
    bool AttackerDied = false;
    bool AttackerWon = false;
    int LoyaltyDamage = 0;
    int Loyalty = 0;
    bool Conquered = false;
    // Empty when nothing was sent or it could not be read, as distinct from a theft of zero
    // resources.
    std::optional<Resources> Stolen;
    int RaisedTier = 0;
    int FinalAttack = 0;
    int FinalDefense = 0;
    // Kept whole or not at all: readLoosely stores a value only when its read succeeds, so a bad
    // Fight leaves this empty and the rest of the report intact.
    std::optional<FightDetail> Fight;
};

// The terrain work around one castle: the cells dug and cleared, and what is still allowed.
struct TerrainInfo {
    std::uint64_t Castle = 0;
    std::vector<XY> Dug;
    std::vector<XY> Cleared;
    int DugMax = 0;
    bool CanClear = false;
    bool CanDig = false;
    bool CanDigNextTo = false;
};

// Decoders of a result's data; a failure's text begins with the record's name.
platform::Expect<Queue> ParseQueue(const platform::json& data);
platform::Expect<Welcome> ParseWelcome(const platform::json& data);
platform::Expect<Activity> ParseActivity(const platform::json& data);
platform::Expect<SettlerZones> ParseSettlerZones(const platform::json& data);
platform::Expect<SettlerSent> ParseSettlerSent(const platform::json& data);
platform::Expect<Minimap> ParseMinimap(const platform::json& data);
// The move quote and the attack quote; a failure's text begins with the record's name.
platform::Expect<MoveQuote> ParseMoveQuote(const platform::json& data);
// Unlike ReadAttackReport, this can fail, so the caller must check the result before using the
// record.
platform::Expect<AttackCheck> ParseAttackCheck(const platform::json& data);
// The answers of a move and an attack as far as they decode: a field of the
// wrong type, and those read after it, keep their zero values.
MoveDone ReadMoveDone(const platform::json& data);
// Has no way to report failure. Data that is no object gives a report of zeros, which looks the
// same as an attack that did nothing.
AttackReport ReadAttackReport(const platform::json& data);

}  // namespace game

// These lists tie JSON keys to members, and the decoders walk them. A new member needs an entry
// here as well, or it keeps its default. They stand outside the namespace, after the records, and
// therefore use full names.
QV_JSON_FIELDS(game::QueueItem, field("kind", &game::QueueItem::Kind), field("type", &game::QueueItem::Type),
               field("ready_at", &game::QueueItem::ReadyAt))
QV_JSON_FIELDS(game::Queue, field("items", &game::Queue::Items), field("now", &game::Queue::Now),
               field("ready_settlers", &game::Queue::ReadySettlers))
QV_JSON_FIELDS(game::Welcome, field("set", &game::Welcome::Set), field("format", &game::Welcome::Format),
               field("text", &game::Welcome::Text), field("hash", &game::Welcome::Hash),
               field("by", &game::Welcome::By), field("at", &game::Welcome::At))
QV_JSON_FIELDS(game::ActivityLine, field("at", &game::ActivityLine::At), field("text", &game::ActivityLine::Text))
QV_JSON_FIELDS(game::Activity, field("entity", &game::Activity::Entity), field("name", &game::Activity::Name),
               field("kept", &game::Activity::Kept), field("enabled", &game::Activity::Enabled),
               field("lines", &game::Activity::Lines))
QV_JSON_FIELDS(game::SettlerZone, field("number", &game::SettlerZone::Number),
               field("percent", &game::SettlerZone::Percent), field("open_to_new", &game::SettlerZone::OpenToNew),
               field("mine", &game::SettlerZone::Mine), field("eligible", &game::SettlerZone::Eligible),
               field("reason", &game::SettlerZone::Reason), field("default", &game::SettlerZone::Default),
               field("name", &game::SettlerZone::Name), field("players", &game::SettlerZone::Players),
               field("recommended", &game::SettlerZone::Recommended), field("villages", &game::SettlerZone::Villages),
               field("empire_castles", &game::SettlerZone::EmpireCastles),
               field("enemies", &game::SettlerZone::Enemies), field("enemy_warn", &game::SettlerZone::EnemyWarn),
               field("far", &game::SettlerZone::Far), field("gx", &game::SettlerZone::GX),
               field("gy", &game::SettlerZone::GY))
QV_JSON_FIELDS(game::ZoneMark, field("zone", &game::ZoneMark::Zone), field("col", &game::ZoneMark::Col),
               field("row", &game::ZoneMark::Row), field("kind", &game::ZoneMark::Kind))
QV_JSON_FIELDS(game::SettlerZones, field("zones", &game::SettlerZones::Zones),
               field("default_zone", &game::SettlerZones::DefaultZone), field("ready", &game::SettlerZones::Ready),
               field("castles", &game::SettlerZones::Castles), field("limit", &game::SettlerZones::Limit),
               field("empire", &game::SettlerZones::Empire), field("marks", &game::SettlerZones::Marks),
               field("size", &game::SettlerZones::Size))
QV_JSON_FIELDS(game::SettlerSent, field("zone", &game::SettlerSent::Zone), field("x", &game::SettlerSent::X),
               field("y", &game::SettlerSent::Y))
QV_JSON_FIELDS(game::MinimapZone, field("number", &game::MinimapZone::Number), field("gx", &game::MinimapZone::GX),
               field("gy", &game::MinimapZone::GY))
QV_JSON_FIELDS(game::MinimapCastle, field("x", &game::MinimapCastle::X), field("y", &game::MinimapCastle::Y),
               field("owner", &game::MinimapCastle::Owner), field("rel", &game::MinimapCastle::Rel))
QV_JSON_FIELDS(game::MinimapOwner, field("handle", &game::MinimapOwner::Handle),
               field("rel", &game::MinimapOwner::Rel), field("empire", &game::MinimapOwner::Empire))
QV_JSON_FIELDS(game::MinimapTiles, field("block", &game::MinimapTiles::Block), field("x0", &game::MinimapTiles::X0),
               field("y0", &game::MinimapTiles::Y0), field("w", &game::MinimapTiles::W),
               field("h", &game::MinimapTiles::H), field("data", &game::MinimapTiles::Data))
QV_JSON_FIELDS(game::Minimap, field("zones", &game::Minimap::Zones), field("span_x", &game::Minimap::SpanX),
               field("span_y", &game::Minimap::SpanY), field("fog", &game::Minimap::Fog),
               field("castles", &game::Minimap::Castles), field("owners", &game::Minimap::Owners),
               field("capped", &game::Minimap::Capped), field("visible", &game::Minimap::Visible),
               field("box", &game::Minimap::Box), field("foggy", &game::Minimap::Foggy),
               field("tiles", &game::Minimap::Tiles))
// The plain move's keys are its field names.
QV_JSON_FIELDS(game::PlainMove, field("Distance", &game::PlainMove::Distance),
               field("Duration", &game::PlainMove::Duration), field("EnergyCost", &game::PlainMove::EnergyCost),
               field("Instant", &game::PlainMove::Instant))
QV_JSON_FIELDS(game::TeleportQuote, field("teleporter", &game::TeleportQuote::Teleporter),
               field("distance", &game::TeleportQuote::Distance), field("seconds", &game::TeleportQuote::Seconds),
               field("energy_cost", &game::TeleportQuote::EnergyCost),
               field("energy_before", &game::TeleportQuote::EnergyBefore),
               field("energy_after", &game::TeleportQuote::EnergyAfter),
               field("instant", &game::TeleportQuote::Instant))
QV_JSON_FIELDS(game::BunkerRisk, field("message", &game::BunkerRisk::Message))
QV_JSON_FIELDS(game::MoveQuote, field("plain", &game::MoveQuote::Plain), field("plain_ok", &game::MoveQuote::PlainOK),
               field("unit_energy", &game::MoveQuote::UnitEnergy), field("teleport", &game::MoveQuote::Teleport),
               field("bunker_risk", &game::MoveQuote::BunkerRisk))
QV_JSON_FIELDS(game::MoveDone, field("distance", &game::MoveDone::Distance), field("seconds", &game::MoveDone::Seconds),
               field("energy_cost", &game::MoveDone::EnergyCost), field("instant", &game::MoveDone::Instant))
QV_JSON_FIELDS(game::AttackMark, field("mark", &game::AttackMark::Mark), field("handle", &game::AttackMark::Handle))
QV_JSON_FIELDS(game::AttackCheck, field("energy_cost", &game::AttackCheck::EnergyCost),
               field("unit_energy", &game::AttackCheck::UnitEnergy),
               field("max_energy", &game::AttackCheck::MaxEnergy),
               field("outside_tier", &game::AttackCheck::OutsideTier), field("raise_to", &game::AttackCheck::RaiseTo),
               field("marked", &game::AttackCheck::Marked))
QV_JSON_FIELDS(game::FightDetail, field("attacker_name", &game::FightDetail::AttackerName),
               field("defender_name", &game::FightDetail::DefenderName),
               field("attacker_race", &game::FightDetail::AttackerRace),
               field("defender_race", &game::FightDetail::DefenderRace),
               field("attacker_class", &game::FightDetail::AttackerClass),
               field("defender_class", &game::FightDetail::DefenderClass),
               field("attacker_hp_before", &game::FightDetail::AttackerHP),
               field("defender_hp_before", &game::FightDetail::DefenderHP),
               field("defender_is_unit", &game::FightDetail::DefenderIsUnit),
               field("energy_cost", &game::FightDetail::EnergyCost),
               field("base_attack", &game::FightDetail::BaseAttack),
               field("base_defense", &game::FightDetail::BaseDefense), field("race_pct", &game::FightDetail::RacePct),
               field("race_bonus_attack", &game::FightDetail::RaceBonusAttack),
               field("race_bonus_defense", &game::FightDetail::RaceBonusDefense),
               field("attack_after_race", &game::FightDetail::AttackAfterRace),
               field("defense_after_race", &game::FightDetail::DefenseAfterRace),
               field("type_pct", &game::FightDetail::TypePct),
               field("type_bonus_attack", &game::FightDetail::TypeBonusAttack),
               field("type_bonus_defense", &game::FightDetail::TypeBonusDefense),
               field("final_attack", &game::FightDetail::FinalAttack),
               field("final_defense", &game::FightDetail::FinalDefense), field("ratio", &game::FightDetail::Ratio),
               field("damage_pct", &game::FightDetail::DamagePct))
QV_JSON_FIELDS(game::AttackReport, field("damage", &game::AttackReport::Damage),
               field("recoil", &game::AttackReport::Recoil), field("target_hp", &game::AttackReport::TargetHP),
               field("attacker_hp", &game::AttackReport::AttackerHP),
               field("target_killed", &game::AttackReport::TargetKilled),
               field("attacker_died", &game::AttackReport::AttackerDied),
               field("attacker_won", &game::AttackReport::AttackerWon),
               field("loyalty_damage", &game::AttackReport::LoyaltyDamage),
               field("loyalty", &game::AttackReport::Loyalty), field("conquered", &game::AttackReport::Conquered),
               field("stolen", &game::AttackReport::Stolen), field("raised_tier", &game::AttackReport::RaisedTier),
               field("final_attack", &game::AttackReport::FinalAttack),
               field("final_defense", &game::AttackReport::FinalDefense), field("fight", &game::AttackReport::Fight))
QV_JSON_FIELDS(game::TerrainInfo, field("castle", &game::TerrainInfo::Castle), field("dug", &game::TerrainInfo::Dug),
               field("cleared", &game::TerrainInfo::Cleared), field("dug_max", &game::TerrainInfo::DugMax),
               field("can_clear", &game::TerrainInfo::CanClear), field("can_dig", &game::TerrainInfo::CanDig),
               field("can_dig_next_to", &game::TerrainInfo::CanDigNextTo))
