// The fake world's welcome message and its picture store. The socket hands it
// "welcome" (anyone) and "welcome_set" (world admins only); the store answers
// GET /api/images (the list), POST /api/images (an upload of raw PNG or JPEG
// bytes), DELETE /api/images/<id> and POST /api/images/prune for world admins,
// and GET /api/images/<id> for anyone (the fixed pictures of images.hpp too).
//
//   fake::WorldWelcome wel;                       // no message yet
//   wel.seed();                                   // a message with one picture
//   wel.routes(srv, [](const std::string& token) { return token == "admin"; });
//   if (auto frame = wel.order(m, admin)) c.send(frame->dump());
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fake/server.hpp"

namespace fake {

// The store's limits: a picture and the whole store, in bytes.
inline constexpr std::size_t welcomePicMax = 524288;
inline constexpr std::size_t welcomeStoreMax = 4 * 1048576;

class WorldWelcome {
public:
    // Puts in the local world's message, which shows one picture of the store.
    void seed();
    // The result frame of "welcome" or "welcome_set"; nullopt for any other op.
    // admin: the socket's account is a world admin; by: its player's name.
    std::optional<nlohmann::json> order(const nlohmann::json& m, bool admin, const std::string& by = "");
    // Installs the picture routes; admin decides which bearer tokens belong to world admins.
    void routes(Server& s, std::function<bool(const std::string& token)> admin);

    // The message now, and the ids in the store.
    std::string text() const;
    std::string hash() const;
    std::vector<std::string> pictures() const;
    // Replaces the message, stores a PNG picture (under id when that is free,
    // else a new one; the id it took) and deletes one, as an admin elsewhere would.
    void setText(const std::string& text);
    std::string addPicture(const std::string& png, const std::string& id = "");
    void removePicture(const std::string& id);

private:
    struct stored {
        std::string bytes, type;
        int w = 0, h = 0;
    };
    nlohmann::json doc() const;  // with mu_ held
    bool inUse(const std::string& id) const;
    std::string put(std::string bytes, std::string type, int w, int h, std::string id);  // with mu_ held
    Reply list() const;
    Reply upload(const Request& r);
    Reply remove(const std::string& id);
    Reply prune();

    mutable std::mutex mu_;
    std::string text_, by_;
    std::int64_t at_ = 0;
    std::map<std::string, stored> pics_;
};

}  // namespace fake
