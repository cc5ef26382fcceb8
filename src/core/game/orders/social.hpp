// The social window's orders: reports and the report queue, chat, profiles
// and their moderation, the world's announcement and its welcome message.
// Answers the window shows as the world wrote them stay JSON objects.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/game/answers.hpp"
#include "core/game/orders/order.hpp"

namespace game::orders {

// An answer that must be a JSON object.
platform::Expect<platform::json> ReadObject(const platform::json& data);

// A report: its kind and the fields that kind names ("ref", "entity", ...).
struct Report {
    static constexpr std::string_view Op = "report";
    Fields What;
    Fields Wire() const { return What; }
    using Answer = Done;
};

struct ChatDelete {
    static constexpr std::string_view Op = "chat_delete";
    std::string Ref;  // the line's id in decimal
    Fields Wire() const { return {{"ref", Ref}}; }
    using Answer = Done;
};

// A chat line; the answer is the line as the world keeps it.
struct Chat {
    static constexpr std::string_view Op = "chat";
    std::string Channel;
    std::string Text;
    std::optional<std::int64_t> ToID;  // a zone's number or the other player
    Fields Wire() const {
        Fields f{{"channel", Channel}, {"text", Text}};
        if (ToID) f["to_id"] = *ToID;
        return f;
    }
    using Answer = platform::json;
    static platform::Expect<Answer> Read(const platform::json& data) { return ReadObject(data); }
};

// A player's profile, by id when there is one, else by name.
struct Profile {
    static constexpr std::string_view Op = "profile";
    std::int64_t ToID = 0;
    std::string To;
    Fields Wire() const {
        if (ToID > 0) return {{"to_id", ToID}};
        return {{"to", To}};
    }
    using Answer = platform::json;
    static platform::Expect<Answer> Read(const platform::json& data) { return ReadObject(data); }
};

// Mute, unmute, block and unblock: the player's switches afterwards.
struct PlayerSwitches {
    bool Muted = false, Blocked = false;
};
struct toPlayerOrder {
    std::int64_t ToID = 0;
    Fields Wire() const { return {{"to_id", ToID}}; }
    using Answer = PlayerSwitches;
    // A switch that is not true reads as off.
    static platform::Expect<Answer> Read(const platform::json& data);
};
struct Mute : toPlayerOrder {
    static constexpr std::string_view Op = "mute";
};
struct Unmute : toPlayerOrder {
    static constexpr std::string_view Op = "unmute";
};
struct Block : toPlayerOrder {
    static constexpr std::string_view Op = "block";
};
struct Unblock : toPlayerOrder {
    static constexpr std::string_view Op = "unblock";
};

struct Sanction {
    static constexpr std::string_view Op = "sanction";
    std::int64_t ToID = 0;
    std::string Kind;     // "mute" or "timeout"
    std::string Channel;  // "all", "global", ...
    int N = 0;            // minutes; 0 is for good
    Fields Wire() const { return {{"to_id", ToID}, {"kind", Kind}, {"channel", Channel}, {"n", N}}; }
    using Answer = Done;
};

struct SanctionLift {
    static constexpr std::string_view Op = "sanction_lift";
    std::uint64_t ID = 0;
    Fields Wire() const { return {{"sanction", ID}}; }
    using Answer = Done;
};

// The report queue under one status filter.
struct Reports {
    static constexpr std::string_view Op = "reports";
    std::string Status;
    int N = 100;
    Fields Wire() const { return {{"status", Status}, {"n", N}}; }
    using Answer = platform::json;
    static platform::Expect<Answer> Read(const platform::json& data) { return ReadObject(data); }
};

struct ReportAction {
    static constexpr std::string_view Op = "report_action";
    std::uint64_t Report = 0;
    std::string Action;
    Fields Wire() const { return {{"report", Report}, {"action", Action}}; }
    using Answer = Done;
};

// The lines around a reported one, older than Before (0: the newest).
struct ReportContext {
    static constexpr std::string_view Op = "report_context";
    std::uint64_t Report = 0;
    std::uint64_t Before = 0;
    Fields Wire() const { return {{"report", Report}, {"before", Before}}; }
    using Answer = platform::json;
    static platform::Expect<Answer> Read(const platform::json& data) { return ReadObject(data); }
};

// A message from the Admin to everyone in the world.
struct Announce {
    static constexpr std::string_view Op = "announce";
    std::string Title, Text;
    Fields Wire() const { return {{"title", Title}, {"text", Text}}; }
    struct Answer {
        std::int64_t To = 0;  // how many players it goes to
    };
    // Read as far as it goes: the message is on its way.
    static platform::Expect<Answer> Read(const platform::json& data);
};

struct Welcome {
    static constexpr std::string_view Op = "welcome";
    Fields Wire() const { return {}; }
    using Answer = game::Welcome;
    static platform::Expect<Answer> Read(const platform::json& data) { return ParseWelcome(data); }
};

// An empty text removes the message.
struct WelcomeSet {
    static constexpr std::string_view Op = "welcome_set";
    std::string Text;
    Fields Wire() const { return {{"text", Text}}; }
    // The message as the world now keeps it; none when that does not read (it is saved all the same).
    using Answer = std::optional<game::Welcome>;
    static platform::Expect<Answer> Read(const platform::json& data);
};

}  // namespace game::orders
