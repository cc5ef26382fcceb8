/*
 * Turns a failed Result into a Refusal that callers can switch on, and a Refusal back into the
 * sentence shown. RefusalOf looks up the code first, since the code decides which shape Detail is
 * decoded as. Unreadable fills the same record on the client's side when an answer arrived but did
 * not read. Parts that do not decode keep their defaults, so building a refusal does not itself
 * fail.
 */
#include "core/game/orders/refusal.hpp"

#include <array>
#include <utility>

#include "core/game/result.hpp"

namespace game::orders {

namespace {

// Serves both directions, CodeOf and CodeText. Unknown has no row, which is why CodeText gives ""
// for it. A new RefusalCode needs a row here and a larger array size; without the row CodeOf
// cannot return it.
constexpr std::array<std::pair<RefusalCode, std::string_view>, 13> refusalCodeTexts{{
    {RefusalCode::ConnectionLost, "connection_lost"},
    {RefusalCode::NotConnected, "not_connected"},
    {RefusalCode::SendFailed, "send_failed"},
    {RefusalCode::Unreadable, "unreadable"},
    {RefusalCode::Forbidden, "forbidden"},
    {RefusalCode::NotFound, "not_found"},
    {RefusalCode::RateLimited, "rate_limited"},
    {RefusalCode::Unauthorized, "unauthorized"},
    {RefusalCode::BadName, "bad_name"},
    {RefusalCode::SettlerFar, "settler_far"},
    {RefusalCode::BunkerRisk, "bunker_risk"},
    {RefusalCode::MarkedTarget, "marked_target"},
    {RefusalCode::OutsideAttackTier, "outside_attack_tier"},
}};

struct bunkerRiskDetail {
    std::string Message;
};
struct markedTargetDetail {
    std::string Mark;
    std::string Handle;
    std::string Empire;
};

}  // namespace
}  // namespace game::orders

// The namespaces are closed above because these mappings stand at global scope, and RefusalOf
// needs them for its decode calls.
QV_JSON_FIELDS(game::orders::bunkerRiskDetail, field("message", &game::orders::bunkerRiskDetail::Message))
QV_JSON_FIELDS(game::orders::markedTargetDetail, field("mark", &game::orders::markedTargetDetail::Mark),
               field("handle", &game::orders::markedTargetDetail::Handle),
               field("empire", &game::orders::markedTargetDetail::Empire))

namespace game::orders {

RefusalCode CodeOf(std::string_view error) {
    for (const auto& [code, text] : refusalCodeTexts)
        if (text == error) return code;
    return RefusalCode::Unknown;
}

std::string_view CodeText(RefusalCode code) {
    for (const auto& [c, text] : refusalCodeTexts)
        if (c == code) return text;
    return {};
}

// Result owns the wording, so a temporary one is filled. Only Error and Message reach it; Cause
// and BunkerMessage do not affect the sentence.
std::string Refusal::Sentence() const {
    Result r;
    r.Error = Error;
    r.Message = Message;
    return r.Sentence();
}

// Expects a failed Result and does not check OK; AnswerOf does that before calling.
Refusal RefusalOf(const Result& r) {
    Refusal out;
    out.Code = CodeOf(r.Error);
    out.Error = r.Error;
    out.Message = r.Message;
    // A detail of another shape reads as none.
    if (out.Code == RefusalCode::BunkerRisk) {
        if (auto d = platform::decode<bunkerRiskDetail>(r.Detail)) out.BunkerMessage = std::move(d->Message);
    } else if (out.Code == RefusalCode::MarkedTarget) {
        if (auto d = platform::decode<markedTargetDetail>(r.Detail)) {
            out.Mark = std::move(d->Mark);
            out.Handle = std::move(d->Handle);
        }
    }
    // A whole number; anything else (text, a fraction, beyond 64 bits) reads as none.
    if (r.RaiseTo.is_number_unsigned()) {
        // An unsigned value also counts as an integer in this JSON library, so this branch must
        // come first. 9223372036854775807 is the largest that fits; one more leaves RaiseTo at 0
        // instead of turning negative.
        if (r.RaiseTo.get<std::uint64_t>() <= 0x7fffffffffffffffULL) out.RaiseTo = r.RaiseTo.get<std::int64_t>();
    } else if (r.RaiseTo.is_number_integer()) {
        out.RaiseTo = r.RaiseTo.get<std::int64_t>();
    }
    return out;
}

Refusal Unreadable(std::string cause) {
    Refusal out;
    out.Code = RefusalCode::Unreadable;
    out.Error = std::string(CodeText(RefusalCode::Unreadable));
    out.Message = "The answer could not be read.";
    out.Cause = std::move(cause);
    return out;
}

}  // namespace game::orders
