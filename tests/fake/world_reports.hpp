// The fake world's reports, profiles and moderation, and castle names: the
// socket hands it "report", "reports", "report_action", "report_context",
// "profile", "mute", "unmute", "block", "unblock", "sanction" and
// "sanction_lift"; mute and block reach the chat (world_chat.hpp), whose
// moderator switch also rules the staff orders here, and sanctions in force
// keep their player out of the chat until they end on the world's clock.
//
//   fake::WorldReports reps(chat);
//   if (auto frame = reps.order(m, ents, player)) c.send(frame->dump());
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake/world_chat.hpp"

namespace fake {

class WorldReports {
public:
    explicit WorldReports(WorldChat& chat);
    ~WorldReports();
    WorldReports(const WorldReports&) = delete;
    WorldReports& operator=(const WorldReports&) = delete;
    // The result frame of one of the orders above, nullopt for any other op.
    // ents: the map as it stands (castle names and profiles' castles); me: the
    // socket's player; staff: the socket's account may moderate (the chat's
    // switch must be on too).
    std::optional<nlohmann::json> order(const nlohmann::json& m, const nlohmann::json& ents, std::int64_t me,
                                        bool staff = true);
    // Reports filed so far, open or closed.
    std::size_t count() const;
    // A chat sanction on any player, the socket's own too, as a moderator of
    // another world would impose it: kind "mute" or "timeout", channel "all" or
    // a channel, minutes 0 = until lifted. Its id.
    std::int64_t impose(std::int64_t player, const std::string& kind, const std::string& channel,
                        std::int64_t minutes, const std::string& by);
    // The object types that are castles (the profiles list them); until set,
    // those of the fake worlds' first rule books.
    void castleTypes(std::set<int> types);
    // A player (owner) blocks or unblocks another from elsewhere (the mailbox);
    // onBlock is told of the blocks made by the orders here.
    void setBlocked(std::int64_t owner, std::int64_t player, bool on);
    std::function<void(std::int64_t owner, std::int64_t player, bool on)> onBlock;

private:
    nlohmann::json report(const nlohmann::json& m, const nlohmann::json& ents, std::int64_t me);
    nlohmann::json list(const nlohmann::json& m) const;
    nlohmann::json act(const nlohmann::json& m, std::int64_t me);
    nlohmann::json context(const nlohmann::json& m) const;
    nlohmann::json profile(const nlohmann::json& m, const nlohmann::json& ents, std::int64_t me, bool staff) const;
    std::optional<WorldChat::Refusal> barred(std::int64_t player, const std::string& channel, bool write) const;
    nlohmann::json relate(const nlohmann::json& m, std::int64_t me);
    nlohmann::json sanction(const nlohmann::json& m, std::int64_t me);
    nlohmann::json lift(const nlohmann::json& m);
    std::string nameOf(std::int64_t player) const;
    bool isCastle(const nlohmann::json& e) const;

    WorldChat& chat_;
    mutable std::mutex mu_;
    std::vector<nlohmann::json> reports_;  // oldest first; "status": open, resolved or dismissed
    std::vector<nlohmann::json> sanctions_;  // with "player"
    // By the player who mutes or blocks.
    std::map<std::int64_t, std::set<std::int64_t>> muted_, blocked_;
    std::set<int> castleTypes_{2, 39, 100};
    // Past 2^53, as a long-lived world's ids are: read through a double they lose their last digit.
    std::int64_t nextReport_ = (std::int64_t(1) << 53) + 1, nextSanction_ = (std::int64_t(1) << 53) + 1;
};

// "castle_name" on the map: the player's own castle (one of the castle types)
// gets the name, checked by the client's own rule, or loses it for an empty
// text. The frames to send: the result and, on success, the castle's change.
std::vector<nlohmann::json> castleNameOrder(nlohmann::json& ents, std::int64_t me, const nlohmann::json& m,
                                            const std::set<int>& castles);

}  // namespace fake
