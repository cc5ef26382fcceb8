// Orders and their answers: the order frame, the "result" record and the one
// sentence a screen shows for a refusal.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace game {

// The fields of one order, beside its id and op.
using Fields = std::map<std::string, platform::json>;

// The answer to one order.
struct Result {
    std::int64_t ID = 0;
    bool OK = false;
    platform::json Data;  // undecoded; its record depends on the operation
    std::string Error;
    std::string Message;
    platform::json RaiseTo;
    platform::json Detail;

    // The sentence shown for a refusal.
    std::string Sentence() const;
};

// One order frame: the fields with `id` and `op` set last, so that no field
// can stand in for them.
platform::json OrderFrame(std::int64_t id, std::string_view op, const Fields& fields);

// Decodes one "result" frame.
platform::Expect<Result> ParseResult(std::string_view raw);

}  // namespace game

QV_JSON_FIELDS(game::Result, field("id", &game::Result::ID), field("ok", &game::Result::OK),
               field("data", &game::Result::Data), field("error", &game::Result::Error),
               field("message", &game::Result::Message), field("raise_to", &game::Result::RaiseTo),
               field("detail", &game::Result::Detail))
