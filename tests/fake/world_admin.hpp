// The local world's activity logs, its super admin's orders ("admin_finish"
// of build, train, research, move and energy; "admin_grant"), and the login
// server's player feedback: its per-world switch and the reports it keeps.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fake/server.hpp"
#include "fake/world_works.hpp"

namespace fake {

// What happened to each unit and building, newest first; the world keeps the last few.
struct ActivityLog {
    static constexpr int kept = 20;
    bool enabled = true;
    std::map<std::int64_t, std::deque<nlohmann::json>> lines;  // {"at", "text"}

    void note(std::int64_t entity, std::int64_t at, std::string text);
};

// Who sent an order: the world reads the rights from the account behind the socket.
struct Sender {
    bool superAdmin = false;  // also reads as staff
};

// Answers "activity", "admin_finish" and "admin_grant" (none for another op):
// the owner or staff read a log; only a super admin finishes, fills or grants,
// everyone else is refused "forbidden". The caller holds the world's lock.
std::optional<std::vector<nlohmann::json>> adminOrder(ActivityLog& log, Works& works, WorksWorld world,
                                                      const nlohmann::json& m, const Sender& from, std::int64_t now);

// The login server's feedback: which worlds take reports, and the reports sent.
class FeedbackStore {
public:
    void enable(const std::string& world, bool on);
    // The reports so far, as their bodies were sent, with "token" added.
    std::vector<nlohmann::json> reports() const;
    // While not 0, a report is refused with this status and message.
    void refuse(int status, std::string message);

private:
    friend void feedbackRoutes(Server& s, std::shared_ptr<FeedbackStore> store,
                               std::function<bool(const std::string&)> signedIn);
    mutable std::mutex mu;
    std::map<std::string, bool> worlds;
    std::vector<nlohmann::json> sent;
    int refusal = 0;
    std::string refusalMessage;
};

// GET /api/feedback/config?world=... and POST /api/feedback (a signed-in
// bearer token only; signedIn null takes any non-empty token).
void feedbackRoutes(Server& s, std::shared_ptr<FeedbackStore> store,
                    std::function<bool(const std::string&)> signedIn = nullptr);

}  // namespace fake
