/*
 * Keeps the chat of the fake world as a single log for all channels, serves its history over HTTP
 * and takes chat orders from sockets. Lines get rising ids and are appended under the lock, so log
 * order is id order, and the paging relies on that. A new line goes from order or say into the log
 * and then to deliver, where reads decides for each player who gets it. The lock mu_ guards log,
 * players, hidden senders and switches. Hooks and the gate are asked before it is taken, and
 * pushes go out after it is released, because reads takes it again.
 */
#include "fake/world_chat.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake/util.hpp"
#include "platform/utf8.hpp"

namespace fake {

using nlohmann::json;

namespace {
constexpr std::size_t maxText = 400;
const std::vector<std::string> emojiList = {"😀", "😂", "😉", "😎", "😢", "😡", "☺", "❤", "⚔", "☀", ":gg:", ":wave:"};
}  // namespace

WorldChat::WorldChat(json seeded) : seeded_(std::move(seeded)) {
    // Positions matter: index 0 is the seeded player and index 1 is Mira, and greet and order
    // reach for them by index. Later players are appended behind these.
    players_ = {{seeded_.value("id", seededPlayer), seeded_.value("handle", std::string("Tester"))},
                {8, "Mira"},
                {9, "Oswin"},
                {11, "Brann"}};
    // A day and a half of global chat: more than one page of history.
    const std::int64_t now = nowMs();
    static const char* said[] = {"Anyone trading iron for wood?", "The lake by {15,5} is full of fish.",
                                 "Good morning, everyone.", "Who holds the stronghold east of the river?",
                                 "Careful, goblins near {18,13}.", "@Tester your farms look fine today."};
    // Lines are 25 minutes apart, from 1875 minutes ago to 25 minutes ago, and the index 1 + i % 3
    // leaves out the seeded player. The help lines that follow are older than the last of these,
    // so times rise within a channel but not across the whole log.
    for (int i = 0; i < 75; ++i)
        log_.push_back(lineJSON("global", players_[std::size_t(1 + i % 3)], nullptr, 0, said[i % 6],
                                now - std::int64_t(75 - i) * 25 * 60 * 1000));
    log_.push_back(lineJSON("help", players_[2], nullptr, 0, "How do I train workers?", now - 3600000));
    log_.push_back(lineJSON("help", players_[1], nullptr, 0, "Select your castle, then Workers.", now - 3500000));
    log_.push_back(lineJSON("zone", players_[3], nullptr, 1, "Northreach stands together.", now - 900000));
    log_.push_back(lineJSON("direct", players_[1], &players_[0], 0, "Welcome to the neighbourhood!", now - 600000));
    log_.push_back(lineJSON("direct", players_[0], &players_[1], 0, "Thank you, Mira.", now - 500000));
}

// Only logs the welcome; nothing is pushed, so the player finds it in the history. The seeded
// player already has one from the constructor, and an unknown id is ignored.
void WorldChat::greet(std::int64_t id) {
    std::lock_guard l(mu_);
    const player* to = byID(id);
    if (!to || to->id == players_[0].id) return;
    log_.push_back(lineJSON("direct", players_[1], to, 0, "Welcome to the neighbourhood!", nowMs()));
}

// Takes the next id but does not log the line. Callers hold the lock from here until the line is
// appended, or ids could end up out of order in the log.
json WorldChat::lineJSON(const std::string& channel, const player& from, const player* to, int zone,
                         const std::string& text, std::int64_t at) {
    json l = {{"id", nextID_++},
              {"channel", channel},
              {"from", {{"id", from.id}, {"handle", from.handle}}},
              {"text", text},
              {"at", at},
              {"zone", zone}};
    // The key is there only when a recipient is given; channels without one have no "to" at all.
    if (to) l["to"] = {{"id", to->id}, {"handle", to->handle}};
    return l;
}

// Needs the lock held by the caller. The pointer leads into players_ and should not be kept past
// the lock, as adding a player may move the elements.
const WorldChat::player* WorldChat::byID(std::int64_t id) const {
    for (const auto& p : players_)
        if (p.id == id) return &p;
    return nullptr;
}

// Handles match without regard to case.
const WorldChat::player* WorldChat::byName(const std::string& name) const {
    for (const auto& p : players_)
        if (platform::utf8::equalFold(p.handle, name)) return &p;
    return nullptr;
}

// The hooks are asked without the chat's lock held: they read the world's.
std::vector<int> WorldChat::zones(std::int64_t player) const {
    // Without a hook only the seeded player has zones, taken from its castles: each zone once, and
    // none for a castle whose zone is 0 or missing.
    if (zonesOf_) return zonesOf_(player);
    std::vector<int> out;
    if (player != seeded_.value("id", seededPlayer)) return out;
    for (const auto& c : seeded_.value("castles", json::array())) {
        int z = c.value("zone", 0);
        if (z > 0 && std::find(out.begin(), out.end(), z) == out.end()) out.push_back(z);
    }
    return out;
}

// 0 stands for no empire, also while no hook is set.
std::uint64_t WorldChat::empire(std::int64_t player) const { return empireOf_ ? empireOf_(player) : 0; }

// These four store their hook without taking the lock, and the hooks are read without it too, so
// they belong in the setup before requests arrive.
void WorldChat::callers(Caller who) { who_ = std::move(who); }
void WorldChat::zonesOf(std::function<std::vector<int>(std::int64_t)> fn) { zonesOf_ = std::move(fn); }
void WorldChat::empireOf(std::function<std::uint64_t(std::int64_t)> fn) { empireOf_ = std::move(fn); }
void WorldChat::deliverer(Deliver d) { deliver_ = std::move(d); }

// Decides whether a player gets a pushed line. It asks the hooks and the gate first and takes the
// lock only at the end, so it must be called with the lock free.
bool WorldChat::reads(std::int64_t p, const json& line) const {
    auto idOf = [&](const char* end) {
        auto it = line.find(end);
        return it != line.end() && it->is_object() ? it->value("id", std::int64_t(0)) : std::int64_t(0);
    };
    const std::string channel = line.value("channel", "");
    const std::int64_t from = idOf("from");
    if (channel == "direct" && p != from && p != idOf("to")) return false;
    if (channel == "zone" && !std::ranges::count(zones(p), line.value("zone", 0))) return false;
    // The test for 0 comes first because a line without an empire reads as 0 as well and would
    // otherwise match every player who is in none.
    if (channel == "empire" && (empire(p) == 0 || empire(p) != line.value("empire", std::uint64_t(0)))) return false;
    // A timed-out player does not see the channel; muted and blocked players are not heard.
    if (p != from && gated(p, channel, false)) return false;
    std::lock_guard l(mu_);
    auto h = hidden_.find(p);
    // No entry means the player has hidden nobody.
    return h == hidden_.end() || !h->second.contains(from);
}

// Without a deliverer the frame is pushed unfiltered. With one, the line is captured by value, so
// the test can still run after the caller's copy is gone.
void WorldChat::deliver(Server& s, const json& frame, const json& line) const {
    if (!deliver_) return s.push(frame.dump());
    deliver_(frame.dump(), [this, line](std::int64_t p) { return reads(p, line); });
}

// While on, the emoji route answers 503, which lets a client's failure path be tried.
void WorldChat::failEmoji(bool on) {
    std::lock_guard l(mu_);
    emojiDown_ = on;
}

// Counts deleted lines too, since they stay in the log.
std::size_t WorldChat::lines() const {
    std::lock_guard l(mu_);
    return log_.size();
}

// One half of the right to delete: chat_delete also wants the staff flag passed to order.
void WorldChat::setModerator(bool on) {
    std::lock_guard l(mu_);
    moderator_ = on;
}

bool WorldChat::moderator() const {
    std::lock_guard l(mu_);
    return moderator_;
}

// Skipped when either the id or the handle is taken, so lookups by id and by name stay
// unambiguous.
void WorldChat::addPlayer(std::int64_t id, const std::string& handle) {
    std::lock_guard l(mu_);
    if (!byID(id) && !byName(handle)) players_.push_back({id, handle});
}

// Applies addPlayer's rule to a whole list. The two sets spare a walk through all players for each
// entry, and as they grow along the way, a repeat within the list is dropped too, the first one
// winning.
void WorldChat::addPlayers(const std::vector<std::pair<std::int64_t, std::string>>& more) {
    std::lock_guard l(mu_);
    std::set<std::int64_t> ids;
    std::set<std::string> names;  // folded
    for (const auto& p : players_) {
        ids.insert(p.id);
        names.insert(platform::utf8::fold(p.handle));
    }
    for (const auto& [id, handle] : more) {
        std::string name = platform::utf8::fold(handle);
        if (ids.contains(id) || names.contains(name)) continue;
        ids.insert(id);
        names.insert(std::move(name));
        players_.push_back({id, handle});
    }
}

// Lines already logged keep the old handle, because lineJSON copied it into them.
void WorldChat::rename(std::int64_t id, const std::string& handle) {
    std::lock_guard l(mu_);
    for (auto& p : players_)
        if (p.id == id) p.handle = handle;
}

// An id above 0 decides alone and the name is then ignored. The result is a copy, so it can be
// used after the lock is gone.
std::optional<WorldChat::Who> WorldChat::find(std::int64_t id, const std::string& name) const {
    std::lock_guard l(mu_);
    const player* p = id > 0 ? byID(id) : byName(name);
    if (!p) return std::nullopt;
    return Who{p->id, p->handle};
}

// Finds deleted lines as well; they carry "removed".
std::optional<json> WorldChat::line(std::uint64_t id) const {
    std::lock_guard l(mu_);
    for (const auto& line : log_)
        if (line["id"] == id) return line;
    return std::nullopt;
}

bool WorldChat::sameChannel(const json& a, const json& b) const {
    if (a["channel"] != b["channel"] || a["zone"] != b["zone"]) return false;
    if (a["channel"] != "direct") return true;
    // Ordering the two ids makes both directions one conversation: 7 to 8 and 8 to 7 each give the
    // pair 7, 8.
    auto pair = [](const json& x) {
        std::int64_t f = x["from"]["id"], t = x["to"]["id"];
        return std::pair{std::min(f, t), std::max(f, t)};
    };
    return pair(a) == pair(b);
}

// Shows a line in its conversation, oldest first and with deleted lines included. Without before,
// the page ends at ref itself; passing the returned "next" as before gives the page ahead of it.
// An unknown ref gives the empty frame built here.
json WorldChat::around(std::uint64_t ref, std::uint64_t before, std::size_t n) const {
    std::lock_guard l(mu_);
    json out = {{"lines", json::array()}, {"after", json::array()}, {"more", false}, {"next", 0}};
    auto at = std::find_if(log_.begin(), log_.end(), [&](const json& x) { return x["id"] == ref; });
    if (at == log_.end()) return out;
    // The bound is exclusive, so ref + 1 keeps the line itself on the first page.
    const std::uint64_t upTo = before > 0 ? before : ref + 1;
    std::vector<const json*> match;
    for (const auto& x : log_)
        if (x["id"].get<std::uint64_t>() < upTo && sameChannel(x, *at)) match.push_back(&x);
    // Matches are in log order, so dropping from the front keeps the newest: 30 matches with n =
    // 20 skip the oldest 10 and set "more".
    std::size_t skip = match.size() > n ? match.size() - n : 0;
    for (std::size_t i = skip; i < match.size(); ++i) out["lines"].push_back(*match[i]);
    out["more"] = skip > 0;
    if (!out["lines"].empty()) out["next"] = out["lines"].front()["id"];
    // Up to five later lines come only with the first page; on older pages they would repeat.
    if (before == 0)
        for (auto it = at + 1; it != log_.end() && out["after"].size() < 5; ++it)
            if (sameChannel(*it, *at)) out["after"].push_back(*it);
    return out;
}

// Marks the line and keeps it in the log. False means there is no such line or it was already
// marked.
bool WorldChat::remove(std::uint64_t id) {
    std::lock_guard l(mu_);
    for (auto& x : log_)
        if (x["id"] == id && !x.value("removed", false)) {
            x["removed"] = true;
            return true;
        }
    return false;
}

// Works one way: owner no longer gets lines from id, in pushes or in history, while id still gets
// those of owner.
void WorldChat::hide(std::int64_t owner, std::int64_t id, bool on) {
    std::lock_guard l(mu_);
    if (on) hidden_[owner].insert(id);
    else hidden_[owner].erase(id);
}

void WorldChat::setGate(Gate g) {
    std::lock_guard l(mu_);
    gate_ = std::move(g);
}

// The gate is copied under the lock and called after its release, so it may call back into the
// chat. With no gate set nothing is refused.
std::optional<WorldChat::Refusal> WorldChat::gated(std::int64_t player, const std::string& channel, bool write) const {
    Gate g;
    {
        std::lock_guard l(mu_);
        g = gate_;
    }
    return g ? g(player, channel, write) : std::nullopt;
}

// The handlers capture this, so the chat has to live as long as the server may call them.
void WorldChat::routes(Server& s) {
    s.route("GET", "/api/chat/history", [this](const Request& r) {
        const auto caller = callerOf(who_, r);
        if (!caller) return refuse(401, "unauthorized", "Sign in again.");
        const std::int64_t me = *caller;
        const std::string channel = r.param("channel");
        // Gate, empire and zones are all settled before the lock below is taken, since each of
        // them may ask code outside the chat.
        if (auto no = gated(me, channel, false)) return refuse(403, no->code.c_str(), no->message);
        const std::uint64_t mine = empire(me);
        if (channel == "empire" && mine == 0) return refuse(403, "no_empire", "world: you are not in an empire");
        int zone = std::atoi(r.param("with").c_str());
        if (channel == "zone" && !std::ranges::count(zones(me), zone))
            return refuse(403, "forbidden", "world: you have no castle in that zone");
        std::lock_guard l(mu_);
        // Held to 1 to 100; text that is no number reads as 0 and so becomes 1. For before, 0
        // means the newest page.
        std::int64_t limit = std::clamp<std::int64_t>(std::atoll(r.param("limit").c_str()), 1, 100);
        std::uint64_t before = std::strtoull(r.param("before").c_str(), nullptr, 10);
        const player* other = channel == "direct" ? byName(r.param("with_name")) : nullptr;
        if (channel == "direct" && !other) return refuse(404, "not_found", "world: no such player");
        const auto hid = hidden_.find(me);
        std::vector<const json*> match;
        for (const auto& line : log_) {
            if (line["channel"] != channel || line.value("removed", false)) continue;
            // The history applies the same hiding as reads, so a hidden sender does not come back
            // on reload.
            if (hid != hidden_.end() && hid->second.contains(line["from"]["id"].get<std::int64_t>())) continue;
            if (before > 0 && line["id"].get<std::uint64_t>() >= before) continue;
            if (channel == "zone" && line["zone"] != zone) continue;
            if (channel == "empire" && line.value("empire", std::uint64_t(0)) != mine) continue;
            if (channel == "direct") {
                std::int64_t a = line["from"]["id"], b = line["to"]["id"];
                if (!((a == me && b == other->id) || (a == other->id && b == me))) continue;
            }
            match.push_back(&line);
        }
        std::size_t skip = match.size() > std::size_t(limit) ? match.size() - std::size_t(limit) : 0;
        json out = json::array();
        for (std::size_t i = skip; i < match.size(); ++i) out.push_back(*match[i]);
        // The oldest id sent is the next value for before; 0 says the page was empty.
        json next = out.empty() ? json(0) : out.front()["id"];
        return Reply::json(200, {{"messages", out}, {"more", skip > 0}, {"next", next}});
    });
    s.route("GET", "/api/chat/zones", [this](const Request& r) {
        const auto caller = callerOf(who_, r);
        if (!caller) return refuse(401, "unauthorized", "Sign in again.");
        return Reply::json(200, {{"zones", zones(*caller)}});
    });
    s.route("GET", "/api/chat/emoji", [this](const Request&) {
        std::lock_guard l(mu_);
        if (emojiDown_) return refuse(503, "unavailable", "world: the emoji are resting");
        json out = json::array();
        for (const auto& c : emojiList) out.push_back({{"code", c}});
        return Reply::json(200, {{"emoji", out}});
    });
}

// False means only that the op is not the chat's, so the caller can try elsewhere. A refusal is
// already sent from here and counts as handled, hence true.
bool WorldChat::order(Server& s, WsConn& c, const json& m, const json& speaker, bool staff) {
    const std::string op = m.value("op", "");
    if (op != "chat" && op != "chat_delete") return false;
    auto refused = [&](const std::string& code, const std::string& message) {
        c.send(json{{"type", "result"}, {"id", m["id"]}, {"ok", false}, {"error", code}, {"message", message}}.dump());
        return true;
    };
    // The speaker comes from the caller's record, not from players_, so someone who was not added
    // there can still write.
    const player me{speaker.value("id", std::int64_t(0)), speaker.value("handle", std::string())};
    const std::string channel = m.value("channel", "");
    if (op == "chat")
        if (auto no = gated(me.id, channel, true)) return refused(no->code, no->message);
    // Asked now because the hook must not run under the lock taken below.
    const std::uint64_t mine = channel == "empire" ? empire(me.id) : 0;
    // Filled under the lock, sent after it.
    std::vector<std::pair<json, json>> pushes;  // frame, line
    json res;
    {
        std::lock_guard l(mu_);
        if (op == "chat_delete") {
            if (!moderator_ || !staff) return refused("forbidden", "Only moderators may delete messages.");
            // The id arrives as a string; text that is no number becomes 0.
            std::uint64_t ref = std::strtoull(m.value("ref", std::string()).c_str(), nullptr, 10);
            // Kept, marked, for the moderators' history; gone from everyone's chat.
            auto it = std::find_if(log_.begin(), log_.end(), [&](const json& line) { return line["id"] == ref; });
            if (it == log_.end() || it->value("removed", false))
                return refused("not_found", "That message is not there any more.");
            (*it)["removed"] = true;
            c.send(json{{"type", "result"}, {"id", m["id"]}, {"ok", true}, {"data", json::object()}}.dump());
            return true;
        }
        // Trimmed before the checks, so a message of nothing but blanks is refused as empty and
        // outer blanks do not count towards the limit.
        const std::string text = platform::utf8::trimSpace(m.value("text", ""));
        if (text.empty()) return refused("empty", "Write something first.");
        if (platform::utf8::count(text) > maxText) return refused("too_long", "That message is too long.");
        const player* to = nullptr;
        int zone = 0;
        // One field with two meanings: a zone number in the zone channel, a player id in a direct
        // message. Anything but an integer counts as 0.
        std::int64_t toID = m.contains("to_id") && m["to_id"].is_number_integer() ? m["to_id"].get<std::int64_t>() : 0;
        if (channel == "empire") {
            if (mine == 0) return refused("no_empire", "You are not in an empire.");
        } else if (channel == "zone") {
            zone = int(toID);
            bool here = false;
            // Looks at the castles in the speaker's record instead of calling zones, which would
            // run a hook under the lock.
            for (const auto& k : speaker.value("castles", json::array())) here = here || k.value("zone", 0) == zone;
            if (!here) return refused("forbidden", "You have no castle in that zone.");
        } else if (channel == "direct") {
            to = byID(toID);
            if (!to || to->id == me.id) return refused("not_found", "That player does not exist.");
        } else if (channel != "global" && channel != "help") {
            return refused("bad_channel", "There is no such channel.");
        }
        json line = lineJSON(channel, me, to, zone, text, nowMs());
        // Added before the line is copied into the log, the result and the push, so all three
        // carry it; reads and the history need it to tell empires apart.
        if (mine != 0) line["empire"] = mine;
        log_.push_back(line);
        res = {{"type", "result"}, {"id", m["id"]}, {"ok", true}, {"data", line}};
        pushes.emplace_back(json{{"type", "chat"}, {"message", line}}, line);
        // Mira answers whoever names her, in a direct message that names them back.
        const player& mira = players_[1];
        // A direct message to Mira herself gets no answer. The search is case-sensitive and also
        // hits inside longer words.
        if ((!to || to->id != mira.id) && text.find("Mira") != std::string::npos) {
            json reply = lineJSON("direct", mira, &me, 0, "You called, @" + me.handle + "? I am by the lake.", nowMs());
            log_.push_back(reply);
            pushes.emplace_back(json{{"type", "chat_batch"}, {"messages", {reply}}}, reply);
        }
    }
    // The result first, as the real world sends it; then the lines for whoever reads them.
    c.send(res.dump());
    for (const auto& [frame, line] : pushes) deliver(s, frame, line);
    return true;
}

// Lets a player speak without a socket and without the text and membership checks of order; null
// means the gate refused. The to argument is a handle for direct, a zone number for zone, and
// unused elsewhere.
json WorldChat::say(Server& s, const std::string& channel, std::int64_t from, const std::string& to,
                    const std::string& text) {
    if (gated(from, channel, true)) return nullptr;
    json line;
    {
        std::lock_guard l(mu_);
        const player* p = byID(from);
        // An unknown id speaks under a made-up handle, such as player42 for 42, and is not added
        // to players_. It is declared out here because p may point to it until the line is built.
        player stranger{from, "player" + std::to_string(from)};
        if (!p) p = &stranger;
        const player* dest = channel == "direct" ? byName(to) : nullptr;
        int zone = channel == "zone" ? std::atoi(to.c_str()) : 0;
        line = lineJSON(channel, *p, dest, zone, text, nowMs());
        log_.push_back(line);
    }
    // Outside the block above, so the lock is free when reads wants it.
    deliver(s, json{{"type", "chat"}, {"message", line}}, line);
    return line;
}

}  // namespace fake
