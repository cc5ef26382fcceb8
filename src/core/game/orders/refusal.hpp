// Why an order came to nothing: the world's refusal code as an enum (the
// text kept for codes this client does not know), the world's message, and
// what a few refusals carry beside it.
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace game {

struct Result;

namespace orders {

enum class RefusalCode {
    Unknown,  // a code this client has no name for; Refusal::Error keeps it
    // The order never reached the world, or its answer never came back.
    ConnectionLost,
    NotConnected,
    SendFailed,
    // The answer came but could not be read.
    Unreadable,
    // The world's own.
    Forbidden,
    NotFound,
    RateLimited,
    Unauthorized,
    BadName,
    SettlerFar,
    BunkerRisk,
    MarkedTarget,
    OutsideAttackTier,
};

// The code for the world's text; Unknown for any other text.
RefusalCode CodeOf(std::string_view error);
// The text the world writes for a code; "" for Unknown.
std::string_view CodeText(RefusalCode code);

struct Refusal {
    RefusalCode Code = RefusalCode::Unknown;
    std::string Error;  // the code as it came, also when Unknown
    std::string Message;
    // "bunker_risk": the world's warning.
    std::string BunkerMessage;
    // "marked_target": the mark and the player's handle ("" when not given).
    std::string Mark, Handle;
    // "outside_attack_tier": the tier the attack raises to; 0 when none or unreadable.
    std::int64_t RaiseTo = 0;
    // Why an answer could not be read (Unreadable only).
    std::string Cause;

    bool is(RefusalCode c) const { return Code == c; }
    // The one sentence shown for it.
    std::string Sentence() const;
};

// The refusal in a failed Result; its detail and raise_to read as far as they go.
Refusal RefusalOf(const Result& r);
// An answer that came but could not be read; cause says why.
Refusal Unreadable(std::string cause);

// What a typed send hands its callback.
template <class T>
using Answered = std::expected<T, Refusal>;

}  // namespace orders
}  // namespace game
