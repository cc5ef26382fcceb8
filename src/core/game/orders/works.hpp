// Orders about buildings and castles: build, upgrade, train, workers, the
// training queue, castle names and demolition.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/game/answers.hpp"
#include "core/game/entity.hpp"
#include "core/game/orders/order.hpp"

namespace game {

// The world's quote of what tearing a building down gives back and costs.
struct DemolishQuote {
    Resources Refund;
    int Percent = 0;
    std::string Reason;
    bool Busy = false;
    std::string BusyWhy;
    std::int64_t PopNow = 0;
    std::int64_t PopAfter = 0;
    std::int64_t StorageAfter = 0;
    Resources Lost;
};

namespace orders {

struct Build {
    static constexpr std::string_view Op = "build";
    int Type = 0;
    int X = 0, Y = 0;
    Fields Wire() const { return {{"type", Type}, {"x", X}, {"y", Y}}; }
    struct Answer {
        std::int64_t Entity = 0;  // the new building; 0 when the world named none
    };
    static platform::Expect<Answer> Read(const platform::json& data);
};

struct Upgrade {
    static constexpr std::string_view Op = "upgrade";
    std::int64_t Entity = 0;
    Fields Wire() const { return {{"entity", Entity}}; }
    using Answer = Done;
};

// A unit trained at a building.
struct Train {
    static constexpr std::string_view Op = "train";
    std::int64_t Entity = 0;
    int Type = 0;
    Fields Wire() const { return {{"entity", Entity}, {"type", Type}}; }
    using Answer = Done;
};

struct TrainWorker {
    static constexpr std::string_view Op = "train_worker";
    std::int64_t Entity = 0;
    int Type = 0;  // the worker kind, 1 to 4
    Fields Wire() const { return {{"entity", Entity}, {"type", Type}}; }
    using Answer = Done;
};

struct TrainSettler {
    static constexpr std::string_view Op = "train_settler";
    std::int64_t Entity = 0;
    Fields Wire() const { return {{"entity", Entity}}; }
    using Answer = Done;
};

// How many workers a workplace has.
struct Workers {
    static constexpr std::string_view Op = "workers";
    std::int64_t Entity = 0;
    int N = 0;
    Fields Wire() const { return {{"entity", Entity}, {"n", N}}; }
    using Answer = Done;
};

// A building's training queue.
struct Queue {
    static constexpr std::string_view Op = "queue";
    std::int64_t Entity = 0;
    Fields Wire() const { return {{"entity", Entity}}; }
    using Answer = game::Queue;
    static platform::Expect<Answer> Read(const platform::json& data) { return ParseQueue(data); }
};

// An empty text takes the name away.
struct CastleName {
    static constexpr std::string_view Op = "castle_name";
    std::int64_t Entity = 0;
    std::string Text;
    Fields Wire() const { return {{"entity", Entity}, {"text", Text}}; }
    using Answer = Done;
};

struct DemolishInfo {
    static constexpr std::string_view Op = "demolish_info";
    std::int64_t Entity = 0;
    Fields Wire() const { return {{"entity", Entity}}; }
    using Answer = DemolishQuote;
    static platform::Expect<Answer> Read(const platform::json& data);
};

// The answer is what came back; one that does not read is an empty quote,
// since the building is gone all the same.
struct Demolish {
    static constexpr std::string_view Op = "demolish";
    std::int64_t Entity = 0;
    Fields Wire() const { return {{"entity", Entity}}; }
    using Answer = DemolishQuote;
    static platform::Expect<Answer> Read(const platform::json& data);
};

}  // namespace orders
}  // namespace game

QV_JSON_FIELDS(game::DemolishQuote, field("refund", &game::DemolishQuote::Refund),
               saturated("percent", &game::DemolishQuote::Percent), field("reason", &game::DemolishQuote::Reason),
               field("busy", &game::DemolishQuote::Busy), field("busy_why", &game::DemolishQuote::BusyWhy),
               saturated("pop_now", &game::DemolishQuote::PopNow), saturated("pop_after", &game::DemolishQuote::PopAfter),
               saturated("storage_after", &game::DemolishQuote::StorageAfter), field("lost", &game::DemolishQuote::Lost))
