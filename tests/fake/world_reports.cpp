/*
 * Turns moderation and profile orders arriving as JSON into result frames, and keeps the reports,
 * sanctions, mutes and blocks behind them in memory. Each order enters through one dispatcher,
 * which settles the moderator question once and hands the message to the method for its op.
 * Sanctions take effect through a gate hung on the chat, while mutes and blocks are passed on to
 * it as hidden players. One mutex guards the lists and it is not recursive, so helpers that lock
 * it must be called before their caller does. Castle naming stands apart: it works directly on the
 * map it is given.
 */
#include "fake/world_reports.hpp"

#include <algorithm>
#include <set>

#include "core/game/names.hpp"
#include "fake/util.hpp"
#include "platform/utf8.hpp"

namespace fake {

using nlohmann::json;

namespace {


// Reads an id or amount sent as an integer or as decimal text, so ids too large for a double can
// travel as strings. A missing key, a fraction or any other type gives 0, which callers treat as
// "not given".
std::int64_t numAt(const json& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) return std::int64_t(it->get<std::uint64_t>());
    if (it->is_string()) return std::atoll(it->get<std::string>().c_str());
    return 0;
}
// Gives an empty string for a missing key or a value that is not text, where json's own value()
// would throw on a wrong type.
std::string str(const json& m, const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The class is checked as well as the type number, so an entity of another class with the same
// number does not pass.
bool castleAmong(const json& e, const std::set<int>& types) {
    return e.value("class", "") == "building" && types.contains(e.value("type", 0));
}

// The pointer leads into ents itself, so it holds only while that array is left unchanged; null
// when no entity has the id.
const json* entityOf(const json& ents, std::int64_t id) {
    for (const auto& e : ents)
        if (e.value("id", std::int64_t(0)) == id) return &e;
    return nullptr;
}

// The one staff member of the fake world: nobody may mute, block or sanction them.
constexpr std::int64_t protectedID = 9;

}  // namespace

// The gate holds a bare this, so the chat must outlive this object, and the object itself must not
// move; the deleted copies in the header see to that.
WorldReports::WorldReports(WorldChat& chat) : chat_(chat) {
    chat_.setGate([this](std::int64_t player, const std::string& channel, bool write) {
        return barred(player, channel, write);
    });
}

// Takes the gate off again, since the chat would otherwise go on calling into a destroyed object.
WorldReports::~WorldReports() { chat_.setGate(nullptr); }

namespace {
// An "until" of 0 has no end. Otherwise the sanction is over at the very millisecond it names:
// until 5000 no longer holds at 5000.
bool sanctionInForce(const json& s, std::int64_t now) {
    const std::int64_t until = s.value("until", std::int64_t(0));
    return until == 0 || until > now;
}
}  // namespace

// The chat's gate: nullopt lets the player through, a refusal carries the code and text to show.
// Sanctions are tried in the order they were imposed and the first that applies decides, so with a
// mute before a timeout a write is answered "muted", while a read skips the mute and is answered
// "timed_out".
std::optional<WorldChat::Refusal> WorldReports::barred(std::int64_t player, const std::string& channel,
                                                       bool write) const {
    const std::int64_t now = nowMs();
    std::lock_guard l(mu_);
    for (const auto& s : sanctions_) {
        if (s["player"] != player || !sanctionInForce(s, now)) continue;
        if (s["channel"] != "all" && s["channel"] != channel) continue;
        const bool timeout = s["kind"] == "timeout";
        // A mute still lets them read.
        if (!write && !timeout) continue;
        const std::int64_t until = s["until"];
        // Minutes are rounded up, so a sanction still in force does not say 0: with 1 ms left (1 +
        // 59999) / 60000 is 1, and with 61000 ms left it is 2.
        const std::string left = until == 0 ? "until a moderator lifts it"
                                            : "for " + std::to_string((until - now + 59999) / 60000) + " more minutes";
        if (timeout) return WorldChat::Refusal{"timed_out", "You are timed out of this chat " + left + "."};
        return WorldChat::Refusal{"muted", "You are muted in this chat " + left + "."};
    }
    return std::nullopt;
}

// Checks neither player, kind nor channel; sanction() does that for orders from the socket. It
// takes the mutex itself, so the caller must not hold it.
std::int64_t WorldReports::impose(std::int64_t player, const std::string& kind, const std::string& channel,
                                  std::int64_t minutes, const std::string& by) {
    std::lock_guard l(mu_);
    const std::int64_t id = nextSanction_++;
    // The field names matter beyond this list: barred() reads them back, and profile() sends each
    // entry out as it stands, less "player". Times are in milliseconds.
    sanctions_.push_back({{"id", id},
                          {"player", player},
                          {"kind", kind},
                          {"channel", channel},
                          {"until", minutes == 0 ? 0 : nowMs() + minutes * 60000},
                          {"by", by},
                          {"at", nowMs()}});
    return id;
}

// Closed reports count too, because act() only changes their status and leaves them in the list.
std::size_t WorldReports::count() const {
    std::lock_guard l(mu_);
    return reports_.size();
}

void WorldReports::castleTypes(std::set<int> types) {
    std::lock_guard l(mu_);
    castleTypes_ = std::move(types);
}

// Locks the mutex, so it must not be called while it is held; profile() gathers its castles before
// taking the lock for this reason.
bool WorldReports::isCastle(const json& e) const {
    std::lock_guard l(mu_);
    return castleAmong(e, castleTypes_);
}

// Does not touch the mutex, which lets report() call it while holding the lock. A player the chat
// does not know still gets a printable name, such as "player 42".
std::string WorldReports::nameOf(std::int64_t player) const {
    auto who = chat_.find(player, "");
    return who ? who->handle : "player " + std::to_string(player);
}

// The message must carry an "id", since it is read from a const object without a check and goes
// back in the answer so the client can match it to its order.
std::optional<json> WorldReports::order(const json& m, const json& ents, std::int64_t me, bool staff) {
    const std::string op = m.value("op", "");
    const json& id = m["id"];
    static const std::set<std::string> staffOps{"reports", "report_action", "report_context", "sanction",
                                                "sanction_lift"};
    // From here on staff means both that the account may moderate and that the chat's switch is
    // on; profile() gets this narrowed value.
    staff = staff && chat_.moderator();
    // The refusal comes before the dispatch, so list(), act(), context(), sanction() and lift() do
    // no moderator check of their own.
    if (staffOps.contains(op) && !staff) return refusedFrame(id, "forbidden", "Only moderators may do that.");
    if (op == "report") return report(m, ents, me);
    if (op == "reports") return list(m);
    if (op == "report_action") return act(m, me);
    if (op == "report_context") return context(m);
    if (op == "profile") return profile(m, ents, me, staff);
    if (op == "mute" || op == "unmute" || op == "block" || op == "unblock") return relate(m, me);
    if (op == "sanction") return sanction(m, me);
    if (op == "sanction_lift") return lift(m);
    return std::nullopt;
}

// Works in two steps: the kind's branch finds the item and fills in target, item and key, then the
// report is filed or merged under the lock. A branch that cannot find its item returns before
// anything is stored.
json WorldReports::report(const json& m, const json& ents, std::int64_t me) {
    const json& id = m["id"];
    const std::string kind = str(m, "kind");
    const std::string ref = str(m, "ref");
    auto gone = [&] { return refusedFrame(id, "not_found", "That is not there any more."); };
    json r = {{"kind", kind}, {"context", json::array()}, {"can_delete", false}};
    std::string key;  // the same item reported again counts on the same report
    if (kind == "chat") {
        // An empty ref would parse as 0, so it is turned away explicitly. A line already removed
        // counts as gone.
        auto line = chat_.line(std::strtoull(ref.c_str(), nullptr, 10));
        if (ref.empty() || !line || line->value("removed", false)) return gone();
        r["target"] = {{"name", (*line)["from"]["handle"]}, {"player", (*line)["from"]["id"]}};
        r["item"] = {{"title", "In " + (*line)["channel"].get<std::string>() + " chat"},
                     {"text", (*line)["text"]},
                     {"ref", ref}};
        // The lines around are copied into the report now, so a moderator sees the talk as it was
        // when reported; "self" marks the reported line among them.
        json near = chat_.around(std::strtoull(ref.c_str(), nullptr, 10), 0, 4)["lines"];
        for (const auto& x : near)
            r["context"].push_back({{"from", x["from"]["handle"]}, {"text", x["text"]}, {"self", x["id"] == (*line)["id"]}});
        r["can_delete"] = true;
        key = "chat:" + ref;
    } else if (kind == "player_name") {
        // Looked up by handle, but keyed below by the id found, so the report hangs on the player
        // rather than on the text sent.
        auto who = chat_.find(0, ref);
        if (!who) return gone();
        r["target"] = {{"name", who->handle}, {"player", who->id}};
        r["item"] = {{"title", "Player name"}, {"text", who->handle}, {"ref", ref}};
        key = "player:" + std::to_string(who->id);
    } else if (kind == "castle_name") {
        const std::int64_t eid = numAt(m, "entity");
        // An entity with no name has nothing to report and is answered like a missing one.
        const json* e = entityOf(ents, eid);
        if (!e || e->value("name", "").empty()) return gone();
        const std::int64_t owner = e->value("owner", std::int64_t(0));
        auto who = chat_.find(owner, "");
        r["target"] = {{"name", who ? who->handle : "player " + std::to_string(owner)}, {"player", owner}};
        r["item"] = {{"title", "Castle name"}, {"text", (*e)["name"]}, {"ref", std::to_string(eid)}};
        key = "castle:" + std::to_string(eid);
    } else if (kind == "mail" || kind == "forum" || kind == "empire_name") {
        // No messages, forums or empires in this world.
        return gone();
    } else {
        return refusedFrame(id, "bad_kind", "That cannot be reported.");
    }
    // Locked only for the filing; the chat lookups above run without it. Search and insert share
    // one lock, so two reports of the same item at once cannot both become new entries.
    std::lock_guard l(mu_);
    // Only an open report absorbs a repeat. Three reports of one line give one entry with count 3,
    // which keeps its first reporter and context; once it is closed, the next report starts a new
    // entry with count 1.
    for (auto& old : reports_)
        if (old["key"] == key && old["status"] == "open") {
            old["count"] = old["count"].get<int>() + 1;
            return okFrame(id);
        }
    r["id"] = nextReport_++;
    r["key"] = key;
    r["status"] = "open";
    r["created"] = nowMs();
    r["count"] = 1;
    r["reporter"] = {{"name", nameOf(me)}};
    r["handled"] = json::object();
    reports_.push_back(std::move(r));
    return okFrame(id);
}

// Without a status the open reports are listed, and n is held to 1 to 100, so a missing n gives
// one report.
json WorldReports::list(const json& m) const {
    const std::string status = str(m, "status").empty() ? "open" : str(m, "status");
    const std::size_t n = std::size_t(std::clamp<std::int64_t>(numAt(m, "n"), 1, 100));
    std::lock_guard l(mu_);
    json out = {{"open", 0}, {"resolved", 0}, {"dismissed", 0}, {"reports", json::array()}};
    // The totals cover the whole list, whatever the filter and n. Each status is also the name of
    // its counter in out, so a new status needs a counter above.
    for (const auto& r : reports_) out[r["status"].get<std::string>()] = out[r["status"].get<std::string>()].get<int>() + 1;
    // Newest first.
    for (auto it = reports_.rbegin(); it != reports_.rend() && out["reports"].size() < n; ++it) {
        const bool open = (*it)["status"] == "open";
        // Any status other than "open" selects all closed reports, resolved and dismissed
        // together.
        if (open != (status == "open")) continue;
        // Edited as a copy: the stored report still needs its key for merging repeats and its
        // status for act().
        json r = *it;
        r.erase("key");
        r.erase("status");
        if (!open) r["can_delete"] = false;
        else if (r["kind"] == "chat") {
            // Asked afresh, because the line may have been removed since the report was filed.
            auto line = chat_.line(std::strtoull(r["item"]["ref"].get<std::string>().c_str(), nullptr, 10));
            r["can_delete"] = line && !line->value("removed", false);
        }
        out["reports"].push_back(std::move(r));
    }
    return okFrame(m["id"], std::move(out));
}

// Closes an open report once. The mutex is held from the search to the status change, so of two
// moderators acting together the second finds it closed.
json WorldReports::act(const json& m, std::int64_t me) {
    const json& id = m["id"];
    const std::int64_t rid = numAt(m, "report");
    const std::string action = str(m, "action");
    if (action != "dismiss" && action != "resolve" && action != "delete")
        return refusedFrame(id, "bad_action", "There is no such action.");
    std::lock_guard l(mu_);
    auto it = std::find_if(reports_.begin(), reports_.end(), [&](const json& r) { return r["id"] == rid; });
    if (it == reports_.end()) return refusedFrame(id, "not_found", "That report is not there any more.");
    json& r = *it;
    if (r["status"] != "open") return refusedFrame(id, "closed", "That report is closed already.");
    if (action == "delete") {
        // When the kind is not chat or the chat does not remove the line, the report stays open
        // and can still be resolved or dismissed.
        if (r["kind"] != "chat" ||
            !chat_.remove(std::strtoull(r["item"]["ref"].get<std::string>().c_str(), nullptr, 10)))
            return refusedFrame(id, "cannot_delete", "That cannot be deleted.");
    }
    // A deletion also ends as "resolved"; only "handled" keeps the action "delete" apart from a
    // plain resolve.
    r["status"] = action == "dismiss" ? "dismissed" : "resolved";
    auto by = chat_.find(me, "");
    r["handled"] = {{"action", action}, {"by", by ? by->handle : ""}, {"at", nowMs()}};
    return okFrame(id);
}

// Copies the report under the lock and asks the chat after releasing it, so a report changed
// meanwhile does not disturb the answer.
json WorldReports::context(const json& m) const {
    const json& id = m["id"];
    const std::int64_t rid = numAt(m, "report");
    json r;
    {
        std::lock_guard l(mu_);
        auto it = std::find_if(reports_.begin(), reports_.end(), [&](const json& x) { return x["id"] == rid; });
        if (it == reports_.end()) return refusedFrame(id, "not_found", "That report is not there any more.");
        r = *it;
    }
    json out = {{"lines", json::array()}, {"after", json::array()}, {"thread", json::array()}, {"more", false},
                {"next", 0}};
    // Other kinds have no talk around them; they get the empty lists rather than a refusal.
    if (r["kind"] != "chat") return okFrame(id, out);
    const std::uint64_t ref = std::strtoull(r["item"]["ref"].get<std::string>().c_str(), nullptr, 10);
    // A negative "before" is raised to 0 first, since -1 cast to unsigned would become the largest
    // 64-bit number.
    json near = chat_.around(ref, std::uint64_t(std::max<std::int64_t>(0, numAt(m, "before"))), 10);
    auto shape = [](const json& x) {
        return json{{"id", x["id"]},
                    {"from", {{"handle", x["from"]["handle"]}}},
                    {"at", x["at"]},
                    {"text", x["text"]},
                    {"removed", x.value("removed", false)}};
    };
    for (const auto& x : near["lines"]) out["lines"].push_back(shape(x));
    for (const auto& x : near["after"]) out["after"].push_back(shape(x));
    out["more"] = near["more"];
    out["next"] = near["next"];
    return okFrame(id, out);
}

// The player may be named by id or by handle. The answer depends on the viewer: relation, muted,
// blocked and moderator are all seen from me.
json WorldReports::profile(const json& m, const json& ents, std::int64_t me, bool staff) const {
    const json& id = m["id"];
    auto who = chat_.find(numAt(m, "to_id"), str(m, "to"));
    if (!who) return refusedFrame(id, "not_found", "There is no such player.");
    const bool self = who->id == me;
    static const std::map<std::int64_t, const char*> relations{{8, "enemy"}, {11, "ally"}};
    auto rel = relations.find(who->id);
    // Collected before the lock below, because isCastle() takes the same mutex and would deadlock
    // under it.
    json castles = json::array();
    for (const auto& e : ents)
        if (e.value("owner", std::int64_t(0)) == who->id && isCastle(e))
            castles.push_back({{"x", e["x"]}, {"y", e["y"]}, {"name", e.value("name", "")}, {"zone", e.value("zone", 0)}});
    std::lock_guard l(mu_);
    json sanctions = json::array();
    const std::int64_t now = nowMs();
    for (const auto& s : sanctions_)
        if (s["player"] == who->id && sanctionInForce(s, now)) {
            // The sanction's id stays in the copy, which is what a "sanction_lift" order has to
            // name.
            json t = s;
            t.erase("player");
            sanctions.push_back(std::move(t));
        }
    // A made-up but steady age from 3 to 83 days: player 8 gives 3 + 3 * 20 = 63.
    const std::int64_t days = 3 + (who->id % 5) * 20;
    // Looked up with find, as this method is const and indexing would add empty sets for mere
    // viewers.
    auto mutes = muted_.find(me), blocks = blocked_.find(me);
    // "joined" is in seconds, unlike the millisecond times inside the sanctions. The score follows
    // the id: player 8 has 1280.
    return okFrame(id, {{"id", who->id},
                   {"handle", who->handle},
                   {"relation", self ? "self" : rel != relations.end() ? rel->second : "none"},
                   {"protected", who->id == protectedID},
                   {"muted", mutes != muted_.end() && mutes->second.contains(who->id)},
                   {"blocked", blocks != blocked_.end() && blocks->second.contains(who->id)},
                   {"moderator", staff && !self && who->id != protectedID},
                   {"sanctions", sanctions},
                   {"castles_visible", true},
                   {"castles", castles},
                   {"joined", nowMs() / 1000 - days * 86400},
                   {"level", 3},
                   {"race", 1},
                   {"score", 1200 + who->id * 10}});
}

// Repeating an order is harmless, since the sets ignore a second insert or erase; the answer gives
// both states as they stand afterwards.
json WorldReports::relate(const json& m, std::int64_t me) {
    const json& id = m["id"];
    const std::string op = m.value("op", "");
    auto who = chat_.find(numAt(m, "to_id"), "");
    if (!who) return refusedFrame(id, "not_found", "There is no such player.");
    if (who->id == me) return refusedFrame(id, "bad_target", "You cannot do that to yourself.");
    if (who->id == protectedID) return refusedFrame(id, "forbidden", "That player cannot be muted or blocked.");
    bool muted = false, blocked = false;
    {
        std::lock_guard l(mu_);
        auto& mutes = muted_[me];
        auto& blocks = blocked_[me];
        if (op == "mute") mutes.insert(who->id);
        else if (op == "unmute") mutes.erase(who->id);
        else if (op == "block") blocks.insert(who->id);
        else blocks.erase(who->id);
        muted = mutes.contains(who->id), blocked = blocks.contains(who->id);
        // The chat knows just one hidden state for both lists, so it must be worked out from the
        // two: unmuting a player who is still blocked leaves them hidden.
        chat_.hide(me, who->id, muted || blocked);
    }
    // Called after the mutex is released, so the listener may call back into this object. It also
    // hears of a block that was already in place.
    if ((op == "block" || op == "unblock") && onBlock) onBlock(me, who->id, blocked);
    return okFrame(id, {{"muted", muted}, {"blocked", blocked}});
}

// Does not call onBlock, so a block coming from the mailbox is not echoed back to it.
void WorldReports::setBlocked(std::int64_t owner, std::int64_t player, bool on) {
    std::lock_guard l(mu_);
    if (on) blocked_[owner].insert(player);
    else blocked_[owner].erase(player);
    chat_.hide(owner, player, on || muted_[owner].contains(player));
}

// Stricter than impose(): oneself and the protected player are refused, and kind and channel must
// be known ones.
json WorldReports::sanction(const json& m, std::int64_t me) {
    const json& id = m["id"];
    auto who = chat_.find(numAt(m, "to_id"), "");
    if (!who) return refusedFrame(id, "not_found", "There is no such player.");
    if (who->id == me || who->id == protectedID) return refusedFrame(id, "forbidden", "That player cannot be sanctioned.");
    const std::string kind = str(m, "kind"), channel = str(m, "channel");
    static const std::set<std::string> channels{"all", "global", "empire", "zone", "help"};
    if ((kind != "mute" && kind != "timeout") || !channels.contains(channel))
        return refusedFrame(id, "bad_sanction", "That sanction is not known.");
    // A missing n reads as 0, which impose() takes as a sanction without an end.
    const std::int64_t mins = numAt(m, "n");
    if (mins < 0) return refusedFrame(id, "bad_sanction", "That length is not known.");
    auto by = chat_.find(me, "");
    impose(who->id, kind, channel, mins, by ? by->handle : "");
    return okFrame(id);
}

// The entry is erased, so the gate stops applying it at once. Ended sanctions stay in the list
// until lifted, and can be lifted too.
json WorldReports::lift(const json& m) {
    const json& id = m["id"];
    const std::int64_t sid = numAt(m, "sanction");
    std::lock_guard l(mu_);
    if (std::erase_if(sanctions_, [&](const json& s) { return s["id"] == sid; }) == 0)
        return refusedFrame(id, "not_found", "That sanction is not there any more.");
    return okFrame(id);
}

// Returns one frame on refusal and two on success. The castle is changed in place in ents, so the
// caller must hold whatever guards the map.
std::vector<json> castleNameOrder(json& ents, std::int64_t me, const json& m, const std::set<int>& castles) {
    const json& id = m["id"];
    const std::int64_t eid = numAt(m, "entity");
    json* castle = nullptr;
    for (auto& e : ents)
        if (e.value("id", std::int64_t(0)) == eid) castle = &e;
    if (!castle || !castleAmong(*castle, castles)) return {refusedFrame(id, "not_found", "There is no such castle.")};
    if (castle->value("owner", std::int64_t(0)) != me) return {refusedFrame(id, "forbidden", "That castle is not yours.")};
    const std::string text = str(m, "text");
    // The name is stored trimmed, but the rule judges the text as it was sent. Text that trims to
    // nothing skips the rule and clears the name.
    const std::string name = platform::utf8::trimSpace(text);
    if (!name.empty())
        if (std::string why = game::NameProblem(text); !why.empty()) return {refusedFrame(id, "bad_name", why)};
    (*castle)["name"] = name;
    return {okFrame(id), json{{"type", "change"}, {"kind", "update"}, {"entity", *castle}}};
}

}  // namespace fake
