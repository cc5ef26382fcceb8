// The visit's session with its world: the link and its connection, the orders
// in flight, the rule book, the map model and the owners' names. It is the one
// part of the play screen the link's task touches; what that task shares with
// the frame loop sits behind the session's own lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/game/catalog.hpp"
#include "core/game/conn.hpp"
#include "core/game/model.hpp"
#include "core/game/result.hpp"
#include "core/game/worlds.hpp"
#include "desk/play/link.hpp"
#include "desk/play/orders.hpp"
#include "platform/context.hpp"

namespace platform {
class Workers;
}

namespace desk {

class eventQueue;
struct chatRead;

// The status line of the link: its words and whether they tell of a failure.
struct linkStatus {
    std::string text;
    bool bad = false;
};

class playSession final : public std::enable_shared_from_this<playSession> {
public:
    // What the session tells its screen; each runs on the frame loop.
    struct listener {
        std::function<void()> connected;  // a connection came up
        // A chat frame of the type, as readChat made it (null without one).
        std::function<void(const std::string& type, const std::shared_ptr<chatRead>& read)> chat;
        std::function<void()> signedOut;  // the world no longer takes the sign-in
        std::function<void(const std::string& why)> failed;  // work the player asked for could not start
        // Reads a chat frame on the link's task, so that a long one's parse
        // holds up no frame; the one hook that does not run on the frame loop.
        std::function<std::shared_ptr<chatRead>(const std::string& type, const std::string& raw)> readChat;
    };

    // post hands work to the frame loop; tasks run in the group under visit.
    playSession(game::World w, std::string token, std::function<void(std::function<void()>)> post,
                platform::TaskGroup& tasks, platform::Context visit);
    // Set before the link runs; a hook left empty drops what it would hear.
    void listen(listener l) { hear = std::move(l); }
    // The frame loop's queue, set before the link runs: the frames the link
    // hands over are weighed there, and the reader waits while it is full.
    void frameQueue(std::shared_ptr<eventQueue> q) { frames = std::move(q); }

    const game::World& world() const { return w; }
    const std::string& bearer() const { return token; }
    // The visit's context the session's tasks run under.
    const platform::Context& visitContext() const { return visit; }
    // The map model: it locks itself, so any thread may read it; the link writes it.
    const game::Map& map() const { return *m; }
    game::Map& map() { return *m; }
    // The rule book, null until loaded; the frame loop's.
    const game::CatalogPtr& catalog() const { return cat; }
    void setCatalog(game::CatalogPtr c) { cat = std::move(c); }

    // The link (link.cpp): reconnects with back-off until ctx ends or the world refuses.
    void run(platform::Context ctx);
    void dispatch(const game::Frame& f);
    linkState linkIsDown() const;
    bool linkBlocks() const { return linkIsDown().down; }
    // Marks the link down since a time ({} for up) and leaves the connection be:
    // the reconnect overlay as a screen without a link shows it.
    void setLinkSince(platform::Clock::time_point since);
    // Asks the world who the player is; a failure that may be retried drops the connection.
    void probeLink();
    bool probing() const { return probing_.load(); }

    // The link's shared state, each read and written under the lock.
    game::PlayerPtr player() const;
    void setPlayer(game::PlayerPtr p);
    std::int64_t myID() const;
    // The connection orders go out on; none while the link is down.
    game::Conn connection() const;
    void useConnection(game::Conn c);
    linkStatus status() const;
    void setStatus(std::string msg, bool bad);
    // Full vision for a super admin: asked again on every connection.
    bool fullVision() const { return fullVision_.load(); }
    void setFullVision(bool on) { fullVision_ = on; }

    // Orders (orders.cpp). done hears the answer exactly once; toast gets the
    // words of an order that could not go out (at once or on the frame loop).
    void command(std::string op, game::Fields fields, resultFn done, std::function<void(std::string)> toast);
    void onResult(std::string_view raw);
    // Every order in flight hears "connection_lost".
    void failPending();
    // Files done as the callback of order id, as sending it does; take gives
    // it back unanswered (null when none waits).
    void await(std::int64_t id, resultFn done);
    resultFn take(std::int64_t id);
    std::int64_t lastOrderID() const { return cmdSeq; }
    std::size_t inFlight() const { return pending ? pending->size() : 0; }
    // Asks for the player's figures; a task that cannot start is told (hear.failed).
    void refreshMe();

    // Owners' names: known ones, else "player n" while a worker asks the world.
    std::string nameOf(std::int64_t id);
    const std::string* knownName(std::int64_t id) const;
    void nameOwner(std::int64_t id, std::string name) { owners[id] = std::move(name); }
    void learnOwner(std::int64_t id);
    std::size_t namesAsked() const { return asked.size(); }
    const std::shared_ptr<platform::Workers>& nameWorkers() const { return nameAsks; }
    // The zone's name where the world gave one, else "Zone n".
    std::string zoneName(int n) const;
    // The zone as the side panel and the navigation bar name it: "..." until the
    // world has answered for its zones' names, then zoneName, so it never reads
    // as a number first and a name later.
    std::string zoneLabel(int n) const { return zonesAnswered ? zoneName(n) : "..."; }
    void learnZoneName(int n, const std::string& name);
    // The world map's overview has answered (or failed): the zones' names are those known now.
    bool zonesAnswered = false;
    void learnMinimapZoneNames(const nlohmann::json& data);

private:
    sessionEnd connectOnce(const platform::Context& ctx);
    void linkDown();
    void linkUp();
    void linkBroken();
    void refused(const platform::Error& err, bool signedOut);
    void loadCatalog(platform::Context ctx);
    [[nodiscard]] platform::Status spawn(std::function<void()> fn) { return tasks.go(std::move(fn)); }
    // Hands a callback holding a frame of bytes to the frame loop.
    void postFrame(std::function<void()> fn, std::size_t bytes);

    const game::World w;
    const std::string token;
    std::function<void(std::function<void()>)> post;
    platform::TaskGroup& tasks;
    platform::Context visit;
    listener hear;
    std::shared_ptr<eventQueue> frames;

    std::shared_ptr<game::Map> m;
    game::CatalogPtr cat;
    // Connections that asked for the rule book since the loader's last load;
    // one loader runs while it is above 0, handed from connection to connection.
    std::atomic<int> catalogAsks{0};

    std::map<std::int64_t, std::string> owners{{0, "Nature"}};
    std::map<std::int64_t, bool> asked;
    // Zone names as the world gives them (the world map's overview, the settler zones).
    std::map<int, std::string> zoneNames;
    // The owners' names are asked by a few workers, never a task per name.
    std::shared_ptr<platform::Workers> nameAsks;

    // mu guards conn, me, statusText, statusBad and linkSince.
    mutable std::mutex mu;
    game::Conn conn;
    game::PlayerPtr me;
    std::string statusText;
    bool statusBad = false;
    platform::Clock::time_point linkSince{};
    std::atomic<bool> probing_{false};
    std::atomic<bool> connectedBefore{false};  // a later connection is a reconnect
    std::atomic<bool> fullVision_{false};

    // The frame loop's orders in flight by id, and their ids for the link's
    // task (under mu): a result nobody waits for is dropped before it reaches
    // the frame loop's queue.
    std::optional<std::map<std::int64_t, resultFn>> pending;
    std::set<std::int64_t> awaited;
    std::int64_t cmdSeq = 0;
};

}  // namespace desk
