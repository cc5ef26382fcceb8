/*
 * Answers three orders about a simulated world (reading an activity log, finishing a timer,
 * granting resources) and serves feedback reports over HTTP. adminOrder handles logs and grants
 * itself, hands "move" to markerOrder and the other timers to finish, which edits the entity or
 * queue, notes it in the ActivityLog and, for training and research, lets advanceWorks complete
 * the work. Answers are lists of frames, the reply first and changes after it. The order code
 * takes no lock itself, while FeedbackStore guards its fields with its own mutex, which the two
 * routes also take.
 */
#include "fake/world_admin.hpp"

#include "fake/util.hpp"

#include <algorithm>

#include "fake/world_markers.hpp"

namespace fake {

using nlohmann::json;

namespace {



// Reads a missing or non-numeric field as 0, so callers treat 0 as none: no storage cap, no
// research, no energy.
std::int64_t field64(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

// The pointer leads into ents itself, so writes through it change the world; it must not be used
// after the array grows or shrinks.
json* entityByID(json& ents, std::int64_t id) {
    for (auto& e : ents)
        if (field64(e, "id") == id) return &e;
    return nullptr;
}

std::string objectName(const json& cat, std::int64_t type) {
    for (const auto& o : cat.value("objects", json::array()))
        if (field64(o, "id") == type) return o.value("name", "");
    return "";
}

json changed(const json& e) { return {{"type", "change"}, {"kind", "add"}, {"entity", e}}; }

// The finishing of one kind of timer; the frames after the answer.
std::optional<std::vector<json>> finish(ActivityLog& log, Works& works, WorksWorld& world, const json& m, json& e,
                                        const std::string& kind, std::int64_t now) {
    const json& id = m["id"];
    const std::int64_t eid = field64(e, "id");
    std::vector<json> frames{okFrame(id, json::object())};
    if (kind == "build") {
        // A building counts as under construction only while ready_at is later than now; a missing
        // ready_at reads as 0 and is refused.
        if (e["class"] != "building" || field64(e, "ready_at") <= now)
            return std::vector{refusedFrame(id, "bad_request", "That is not being built.")};
        e["ready_at"] = now;
        log.note(eid, now, "Construction finished at once by an administrator.");
        frames.push_back(changed(e));
        return frames;
    }
    if (kind == "energy") {
        if (field64(e, "max_energy") <= 0) return std::vector{refusedFrame(id, "bad_request", "That has no energy.")};
        e["energy"] = e["max_energy"];
        e["energy_at"] = now;
        log.note(eid, now, "Energy filled by an administrator.");
        frames.push_back(changed(e));
        return frames;
    }
    if (kind == "train") {
        auto q = works.queues.find(eid);
        // m is const, where [] on a missing key is undefined, so contains is asked first; a
        // missing n becomes null, which the integer check refuses.
        const json& nv = m.contains("n") ? m["n"] : json();
        if (!nv.is_number_integer()) return std::vector{refusedFrame(id, "bad_request", "Say which entry.")};
        const std::int64_t n = nv.get<std::int64_t>();
        if (q == works.queues.end() || n < 0 || n >= std::int64_t(q->second.size()))
            return std::vector{refusedFrame(id, "not_found", "That entry is not in the queue.")};
        // The chosen entry comes out first, trained now.
        json item = q->second[std::size_t(n)];
        q->second.erase(q->second.begin() + n);
        item["ready_at"] = now;
        // item is a copy, so it survives the erase. At the front with ready_at set to now, it can
        // complete in advanceWorks below even if the entry formerly ahead of it is still waiting.
        q->second.insert(q->second.begin(), item);
        log.note(eid, now, "Training finished at once by an administrator.");
    } else if (kind == "research") {
        if (field64(e, "research") == 0)
            return std::vector{refusedFrame(id, "bad_request", "Nothing is being researched there.")};
        e["research_at"] = now;
        log.note(eid, now, "Research finished at once by an administrator.");
    } else {
        return std::vector{refusedFrame(id, "bad_request", "There is no timer of that kind.")};
    }
    // Runs after the due time was moved to now, so the finished work lands within this same order;
    // its frames follow the answer.
    for (auto& f : advanceWorks(works, world, now)) frames.push_back(std::move(f));
    return frames;
}

}  // namespace

void ActivityLog::note(std::int64_t entity, std::int64_t at, std::string text) {
    auto& l = lines[entity];
    l.push_front({{"at", at}, {"text", std::move(text)}});
    while (l.size() > std::size_t(kept)) l.pop_back();
}

// nullopt means the op belongs to another handler. world is taken by value, yet edits through its
// ents and me reach the caller's data.
std::optional<std::vector<json>> adminOrder(ActivityLog& log, Works& works, WorksWorld world, const json& m,
                                            const Sender& from, std::int64_t now) {
    const std::string op = m.value("op", "");
    if (op != "activity" && op != "admin_finish" && op != "admin_grant") return std::nullopt;
    const json& id = m["id"];
    if (op == "activity") {
        json* e = entityByID(world.ents, field64(m, "entity"));
        if (!e || ((*e)["class"] != "unit" && (*e)["class"] != "building"))
            return std::vector{refusedFrame(id, "not_found", "There is nothing of that kind there.")};
        if ((*e)["owner"] != world.me["id"] && !from.superAdmin)
            return std::vector{refusedFrame(id, "forbidden", "That log is not yours to read.")};
        json lines = json::array();
        // find, unlike [], adds no empty log for an entity that is merely asked about; the answer
        // then carries an empty array.
        if (auto it = log.lines.find(field64(*e, "id")); it != log.lines.end())
            for (const auto& l : it->second) lines.push_back(l);
        return std::vector{okFrame(id, {{"entity", (*e)["id"]},
                                             {"name", objectName(world.cat, field64(*e, "type"))},
                                             {"kept", ActivityLog::kept},
                                             {"enabled", log.enabled},
                                             {"lines", lines}})};
    }
    // Stands before the lookups below, so a sender without the right gets "forbidden" whether or
    // not the entity or amount is valid.
    if (!from.superAdmin) return std::vector{refusedFrame(id, "forbidden", "Only a super admin may do that.")};
    if (op == "admin_grant") {
        const json& res = m.contains("resources") ? m["resources"] : json();
        if (!res.is_object() || res.empty())
            return std::vector{refusedFrame(id, "bad_request", "Say what to add.")};
        const std::int64_t cap = field64(world.me, "max_storage");
        // Every amount is checked before the first is added, so gold 5 together with stone 5 is
        // refused and leaves the gold unchanged.
        for (const auto& [key, amount] : res.items()) {
            if ((key != "gold" && key != "iron" && key != "food" && key != "wood") || !amount.is_number_integer() ||
                amount.get<std::int64_t>() < 1)
                return std::vector{refusedFrame(id, "bad_request", "Give a whole amount of 1 or more.")};
        }
        for (const auto& [key, amount] : res.items()) {
            std::int64_t v = field64(world.me, key.c_str()) + amount.get<std::int64_t>();
            // A cap of 0 means no limit; otherwise 1000 plus 500 under a cap of 1200 gives 1200.
            if (cap > 0) v = std::min(v, cap);
            world.me[key] = v;
        }
        return std::vector{okFrame(id, json::object()), json{{"type", "me"}, {"player", world.me}}};
    }
    const std::string kind = m.value("text", "");
    if (kind == "move") {
        auto frames = markerOrder("admin_finish", m, world.ents, world.me);
        // Only a move that markerOrder accepted is logged; its frames, or nullopt, go back
        // unchanged.
        if (frames && !frames->empty() && frames->front().value("ok", false))
            log.note(field64(m, "entity"), now, "Made to arrive by an administrator.");
        return frames;
    }
    json* e = entityByID(world.ents, field64(m, "entity"));
    if (!e) return std::vector{refusedFrame(id, "not_found", "There is nothing of that kind there.")};
    return finish(log, works, world, m, *e, kind, now);
}

void FeedbackStore::enable(const std::string& world, bool on) {
    std::lock_guard l(mu);
    worlds[world] = on;
}

// Returns a copy made under the lock, so the caller can read it while further reports arrive.
std::vector<json> FeedbackStore::reports() const {
    std::lock_guard l(mu);
    return sent;
}

void FeedbackStore::refuse(int status, std::string message) {
    std::lock_guard l(mu);
    refusal = status;
    refusalMessage = std::move(message);
}

void feedbackRoutes(Server& s, std::shared_ptr<FeedbackStore> store, std::function<bool(const std::string&)> signedIn) {
    s.route("GET", "/api/feedback/config", [store](const Request& r) {
        std::lock_guard l(store->mu);
        auto it = store->worlds.find(r.param("world"));
        return Reply::json(200, {{"enabled", it != store->worlds.end() && it->second}});
    });
    s.route("POST", "/api/feedback", [store, signedIn](const Request& r) {
        const std::string token = bearerOf(r);
        // Checked before the lock is taken, so signedIn runs without the store's mutex held; a
        // sender who is not signed in gets 401 even while a refusal is set.
        if (token.empty() || (signedIn && !signedIn(token)))
            return Reply::json(401, {{"error", "unauthorized"}, {"message", "sign in again"}});
        json body = r.json();
        std::lock_guard l(store->mu);
        if (store->refusal != 0)
            return Reply::json(store->refusal, {{"error", "refused"}, {"message", store->refusalMessage}});
        auto text = [&](const char* key) {
            // The contains test keeps [] from inserting a null key into body, which is stored
            // below.
            return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>()
                                                                                    : std::string();
        };
        const std::string kind = text("kind");
        if ((kind != "bug" && kind != "feedback") || text("text").empty() || text("world").empty())
            return Reply::json(400, {{"error", "bad_request"}, {"message", "choose bug or feedback and write something"}});
        auto it = store->worlds.find(text("world"));
        if (it == store->worlds.end() || !it->second)
            return Reply::json(403, {{"error", "closed"}, {"message", "this world takes no reports now"}});
        body["token"] = token;
        store->sent.push_back(body);
        return Reply::json(200, {{"ok", true}});
    });
}

}  // namespace fake
