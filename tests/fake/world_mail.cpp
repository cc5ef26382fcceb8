/*
 * Keeps mailboxes for the world's players and serves them over HTTP, with announcements arriving
 * as socket-style frames through order. A letter between players is stored as two separate copies,
 * one owned by each side, so reading or deleting one leaves the other alone. Sending, empire mail,
 * the demo letters and announcements all go through deliver, which files the copies and then
 * reports the new unread count. The mutex guards letters, blocks and most hooks. Roster lookups
 * and the hooks run outside it, so code here copies what it needs under the lock, lets go, and
 * only then calls out.
 */
#include "fake/world_mail.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "fake/util.hpp"
#include "platform/utf8.hpp"

namespace fake {

using nlohmann::json;

namespace {

namespace utf8 = platform::utf8;

// Both limits are inclusive and apply to trimmed text as utf8::count measures it, not to its size
// in bytes: a title counting 80 passes, one counting 81 is refused.
constexpr std::size_t mailTitleMax = 80, mailTextMax = 3000;
constexpr std::int64_t mailAdminID = 0, mailNatureID = 4294967041, mailSystemID = 4294967042;

// Letters carry whole seconds, so several filed in quick succession often share one time and list
// has to break the tie.
std::int64_t mailNowS() { return nowMs() / 1000; }

// A missing key, a value of another type and a text of nothing but spaces all come back as the
// empty string, so callers need a single empty() test to refuse them.
std::string mailText(const json& b, const char* key) {
    auto it = b.find(key);
    return it != b.end() && it->is_string() ? utf8::trimSpace(it->get<std::string>()) : std::string();
}

// A whole number above 0 from the body, 0 for anything else.
std::int64_t mailNumber(const json& b, const char* key) {
    // The type is tested before any get, so 5.0 and "5" give 0 instead of being converted.
    auto it = b.find(key);
    if (it == b.end() || !it->is_number_integer()) return 0;
    if (it->is_number_unsigned()) {
        // Values above INT64_MAX cannot be held by the signed result: 9223372036854775808 gives 0
        // here instead of wrapping to a negative id.
        auto v = it->get<std::uint64_t>();
        return v > std::uint64_t(INT64_MAX) ? 0 : std::int64_t(v);
    }
    // Negative numbers end up as 0 too, so callers can treat 0 as "no usable id".
    return std::max<std::int64_t>(0, it->get<std::int64_t>());
}

// Both sides are lowered, so "WOOD" finds "Wood for iron?". An empty needle would match
// everything, which is why list tests for one first.
bool mailHas(const std::string& hay, const std::string& needle) {
    return lower(hay).find(lower(needle)) != std::string::npos;
}

Reply mailOK(json data = json::object()) { return Reply::json(200, {{"ok", true}, {"data", std::move(data)}}); }

}  // namespace

// The roster is asked anew at each lookup instead of being copied here, so players who join or
// change their handle later are found. The seeded id is also the caller that routes falls back on
// while no callers hook is set.
WorldMail::WorldMail(std::int64_t seeded, std::function<std::vector<Player>()> roster)
    : seeded_(seeded), roster_(std::move(roster)) {}

void WorldMail::callers(std::function<std::optional<std::int64_t>(const std::string&)> fn) {
    std::lock_guard l(mu_);
    callers_ = std::move(fn);
}
void WorldMail::answering(std::function<bool(std::int64_t)> fn) {
    std::lock_guard l(mu_);
    answering_ = std::move(fn);
}
void WorldMail::announcers(std::function<bool(const std::string&)> fn) {
    std::lock_guard l(mu_);
    announcers_ = std::move(fn);
}
void WorldMail::empires(std::function<std::vector<Fellow>(std::int64_t)> fn) {
    std::lock_guard l(mu_);
    empires_ = std::move(fn);
}

// An id above 0 decides alone and the name is ignored; with 0 the name is compared without regard
// to case. Call it without holding mu_, as the roster is foreign code. The result is a copy,
// because the roster's list is gone once this returns.
std::optional<WorldMail::Player> WorldMail::player(std::int64_t id, const std::string& name) const {
    if (!roster_) return std::nullopt;
    for (const auto& p : roster_())
        if (id > 0 ? p.id == id : utf8::equalFold(p.handle, name)) return p;
    return std::nullopt;
}

// The caller must hold mu_. Ids only rise and are not reused after a deletion, so letters_ stays
// in the order of filing, which list relies on.
std::uint64_t WorldMail::file(letter l) {
    l.id = nextID_++;
    letters_.push_back(std::move(l));
    return letters_.back().id;
}

// Returns the id of the recipient's copy, or 0 when the recipient has blocked the sender. Handles
// are stored as text at this moment, so a later rename leaves old letters as they were. The
// recipient is looked up before the lock is taken, and told runs after it is released because it
// locks again.
std::uint64_t WorldMail::deliver(std::int64_t from, const std::string& fromName, std::int64_t to,
                                 const std::string& title, const std::string& body, bool urgent, bool noReply,
                                 std::int64_t minutesAgo, bool read) {
    auto who = player(to, "");
    std::uint64_t id = 0;
    {
        std::lock_guard l(mu_);
        letter copy{.owner = to,
                    .fromID = from,
                    .toID = to,
                    .from = fromName,
                    .to = who ? who->handle : "player " + std::to_string(to),
                    .title = title,
                    .body = body,
                    .sent = mailNowS() - minutesAgo * 60,
                    .read = read,
                    .urgent = urgent,
                    .noReply = noReply,
                    .system = from <= 0 || from >= systemIDs};
        // Only mail between players leaves a copy in the sender's sent box. That copy starts as
        // read, and inbox = false keeps it out of the unread count.
        if (!copy.system) {
            letter mine = copy;
            mine.owner = from;
            mine.inbox = false;
            mine.read = true;
            file(mine);
        }
        auto b = blocks_.find(to);
        // The block is checked after the sender's copy is filed, so a blocked sender still sees
        // the letter as sent. System mail ignores blocks. Nothing changed for the recipient here,
        // so told is skipped.
        if (!copy.system && b != blocks_.end() && b->second.contains(from)) return 0;
        id = file(copy);
    }
    told({to});
    return id;
}

namespace {
// The seeded player's mailbox: mail from neighbours, the world and its admin.
// The world's own notices are about the seeded village; the rest every
// newcomer finds too (everyone).
struct mailEarly {
    std::int64_t from;
    const char* name;
    const char* title;
    const char* body;
    // Counted back from the moment of delivery: 4320 places a letter three days in the past.
    std::int64_t minutesAgo;
    // The rows below fill these fields by position, so two flags swapped here would still compile
    // and quietly change the letters.
    bool read, urgent, noReply, everyone;
};
// Kept oldest first, so the ids rise along with the times. Of the 13 rows, the 10 marked everyone
// reach newcomers as well.
constexpr mailEarly mailBox[] = {
    {mailAdminID, "Admin", "Welcome to the Local World",
     "Be kind in the chat, build well, and tell us what you think through Feedback.", 4320, true, false, true, true},
    {8, "Mira", "Wood for iron?", "I have more wood than I can use. Would you trade 200 wood for 100 iron?", 2900,
     true, false, false, true},
    {11, "Brann", "Northreach", "The empire takes new members. Ask Mira if you want in.", 2500, true, false, false,
     true},
    {mailSystemID, "System", "Gold mine finished", "Your gold mine at {13,11} is ready.", 2000, true, false, true,
     false},
    {9, "Oswin", "Goblins", "They camp at {18,13}. Keep your guard near the castle.", 1500, true, false, false, true},
    {12, "Edda", "Greyvale", "Greyvale would like to hear from you about a pact.", 1200, true, false, false, true},
    {13, "Hale", "Stonehold market", "The market opens at dawn. Bring berries.", 900, true, false, false, true},
    {14, "Ivo", "Lost sheep", "Have you seen a sheep with a blue ribbon?", 700, true, false, false, true},
    {mailSystemID, "System", "Research done", "Military science is known now.", 600, false, false, true, false},
    {9, "Oswin", "Re: Goblins", "They moved east. Still watch out.", 400, false, false, false, true},
    {12, "Edda", "Pact terms", "Three days of peace, then we talk again.", 200, false, false, false, true},
    {mailNatureID, "Nature", "Wolves near your farm", "A pack of wolves roams near {12,8}.", 90, false, true, true,
     false},
    {8, "Mira", "Trade at the river", "Meet me at {14,12} tomorrow, and bring the iron.", 30, false, false, false,
     true},
};
}  // namespace

void WorldMail::fillDemo() {
    for (const auto& e : mailBox)
        deliver(e.from, e.name, seeded_, e.title, e.body, e.urgent, e.noReply, e.minutesAgo, e.read);
    // The seeded player's answer to Mira's offer, sent 100 minutes after it (2800 against 2900
    // minutes ago). Its sender's copy is what puts a letter in the seeded player's sent box.
    deliver(seeded_, "Tester", 8, "Re: Wood for iron?", "Yes, 200 wood for 100 iron. Send it over.", false, false, 2800,
            true);
}

void WorldMail::greet(std::int64_t player) {
    // fillDemo has already given the seeded player these letters; without this return they would
    // arrive twice.
    if (player == seeded_) return;
    // New to the world: none of it is read yet.
    for (const auto& e : mailBox)
        if (e.everyone) deliver(e.from, e.name, player, e.title, e.body, e.urgent, e.noReply, e.minutesAgo);
}

// The caller must hold mu_. list and told use this form because they already have the lock, while
// unread takes it for outside callers.
std::int64_t WorldMail::unreadLocked(std::int64_t player) const {
    return std::ranges::count_if(letters_, [&](const letter& l) { return l.owner == player && l.inbox && !l.read; });
}

std::int64_t WorldMail::unread(std::int64_t player) const {
    std::lock_guard l(mu_);
    return unreadLocked(player);
}

std::size_t WorldMail::inboxSize(std::int64_t player) const {
    std::lock_guard l(mu_);
    return std::size_t(std::ranges::count_if(letters_, [&](const letter& m) { return m.owner == player && m.inbox; }));
}

bool WorldMail::blocks(std::int64_t owner, std::int64_t target) const {
    std::lock_guard l(mu_);
    auto it = blocks_.find(owner);
    return it != blocks_.end() && it->second.contains(target);
}

// Blocking twice or lifting a block that is not there changes nothing, and lifting one does not
// create an empty entry for the owner. Letters already filed stay; only later deliveries look at
// the block.
void WorldMail::setBlock(std::int64_t owner, std::int64_t target, bool on) {
    std::lock_guard l(mu_);
    if (on) blocks_[owner].insert(target);
    else if (auto it = blocks_.find(owner); it != blocks_.end()) it->second.erase(target);
}

// Call this without holding mu_. The counts are gathered under the lock and the hook runs after it
// is released, so onUnread may itself ask the mailbox something.
void WorldMail::told(const std::vector<std::int64_t>& players) {
    if (!onUnread) return;
    std::vector<std::pair<std::int64_t, std::int64_t>> counts;
    {
        std::lock_guard l(mu_);
        for (auto p : players) counts.emplace_back(p, unreadLocked(p));
    }
    for (auto [p, n] : counts) onUnread(p, n);
}

Reply WorldMail::list(std::int64_t caller, const Request& r) const {
    const std::string box = r.param("box"), q = utf8::trimSpace(r.param("q")), kind = r.param("kind");
    if (box != "inbox" && box != "sent") return refuse(400, "bad_box", "There is no such box.");
    if (!kind.empty() && kind != "personal" && kind != "system") return refuse(400, "bad_kind");
    const bool inbox = box == "inbox", unreadOnly = r.param("unread") == "1";
    // atoi turns text that is no number into 0, which the clamp raises to 1; 250 comes down to
    // 100. The value is never 0, so the division for the page count is sound.
    const int per = std::clamp(std::atoi(r.param("per_page").c_str()), 1, 100);
    std::lock_guard l(mu_);
    // These pointers lead into letters_, so the lock has to stay held until the rows are built; a
    // letter filed or erased in between could leave them dangling.
    std::vector<const letter*> shown;
    for (auto it = letters_.rbegin(); it != letters_.rend(); ++it) {
        const letter& m = *it;
        if (m.owner != caller || m.inbox != inbox) continue;
        if (!kind.empty() && m.system != (kind == "system")) continue;
        if (unreadOnly && m.read) continue;
        // The search covers the title and the other party's name, the sender in the inbox and the
        // recipient in the sent box, but not the body.
        if (!q.empty() && !mailHas(m.title, q) && !mailHas(inbox ? m.from : m.to, q)) continue;
        shown.push_back(&m);
    }
    // Newest first by when it was sent; of one moment, the one filed last first.
    std::stable_sort(shown.begin(), shown.end(), [](const letter* a, const letter* b) { return a->sent > b->sent; });
    // Rounds up, and an empty box still has one page. With 13 letters at 5 a page, (13 + 4) / 5
    // gives 3 pages; asking for page 9 is clamped to 3, which starts at index 10 and shows the
    // last 3 letters.
    const int pages = std::max(1, int((shown.size() + std::size_t(per) - 1) / std::size_t(per)));
    const int page = std::clamp(std::atoi(r.param("page").c_str()), 1, pages);
    json rows = json::array();
    for (std::size_t i = std::size_t(page - 1) * std::size_t(per); i < shown.size() && rows.size() < std::size_t(per);
         ++i) {
        const letter& m = *shown[i];
        rows.push_back({{"id", m.id},
                        {"from", m.from},
                        {"to", m.to},
                        {"title", m.title},
                        {"read", m.read},
                        {"urgent", m.urgent},
                        {"sent", m.sent}});
    }
    // total counts the letters that passed the filters, whereas unread covers the caller's whole
    // inbox whatever the filters were.
    return Reply::json(200, {{"total", shown.size()},
                             {"unread", unreadLocked(caller)},
                             {"messages", rows},
                             {"page", page},
                             {"pages", pages}});
}

// Opening a letter marks it read, so this GET changes state and the unread count is reported
// afterwards.
Reply WorldMail::one(std::int64_t caller, const std::string& idText) {
    std::uint64_t id = 0;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    // The whole text must be a number: "12x" stops parsing at the x and is refused, as is an empty
    // id.
    if (ec != std::errc() || end != idText.data() + idText.size()) return refuse(404, "not_found");
    json out;
    {
        std::lock_guard l(mu_);
        // The owner is part of the match, so another player's letter gets the same 404 as one that
        // does not exist.
        auto it = std::ranges::find_if(letters_, [&](const letter& m) { return m.id == id && m.owner == caller; });
        if (it == letters_.end()) return refuse(404, "not_found", "There is no such message.");
        it->read = true;
        out = {{"id", it->id},           {"title", it->title}, {"from", it->from}, {"from_id", it->fromID},
               {"to", it->to},           {"to_id", it->toID},  {"sent", it->sent}, {"body", it->body},
               {"no_reply", it->noReply}, {"urgent", it->urgent}};
    }
    told({caller});
    return Reply::json(200, out);
}

Reply WorldMail::send(std::int64_t caller, const json& b) {
    const std::string to = mailText(b, "to"), title = mailText(b, "title"), body = mailText(b, "body");
    if (to.empty() || title.empty() || body.empty())
        return refuse(400, "bad_request", "A message needs a recipient, a title and some text.");
    if (utf8::count(title) > mailTitleMax || utf8::count(body) > mailTextMax)
        return refuse(400, "too_long", "That message is too long.");
    auto me = player(caller, ""), them = player(0, to);
    if (!them) return refuse(404, "no_such_player", "There is no player called " + to + ".");
    if (them->id == caller) return refuse(400, "to_self", "You cannot write to yourself.");
    // The test is on the key's presence, not on its value: a reply_to that is no positive whole
    // number becomes 0 and is looked up like any other id instead of being ignored. Only a letter
    // in the caller's own inbox can be answered, and reply_to just decides whether the message may
    // go; it is not stored.
    if (const std::int64_t re = mailNumber(b, "reply_to"); b.contains("reply_to")) {
        std::lock_guard l(mu_);
        auto it = std::ranges::find_if(letters_, [&](const letter& m) {
            return std::int64_t(m.id) == re && m.owner == caller && m.inbox;
        });
        if (it == letters_.end()) return refuse(404, "not_found", "The message you answer is gone.");
        if (it->noReply) return refuse(403, "no_reply", "That message cannot be answered.");
    }
    const std::string myName = me ? me->handle : "player " + std::to_string(caller);
    // The result is not looked at, so a sender whom the recipient has blocked gets the same answer
    // as anyone else.
    deliver(caller, myName, them->id, title, body);
    // The world's own players answer whoever writes; an account's player answers itself.
    std::function<bool(std::int64_t)> answers;
    {
        std::lock_guard l(mu_);
        answers = answering_;
    }
    // With no answering hook set, every recipient answers. The reply title gains one "Re: " at
    // most: "Trade" becomes "Re: Trade", and "Re: Trade" stays as it is. A caller who blocks the
    // recipient does not receive this answer.
    if (!answers || answers(them->id))
        deliver(them->id, them->handle, caller, title.starts_with("Re: ") ? title : "Re: " + title,
                "Thank you for your message, " + myName + ". I will think about it.");
    return mailOK();
}

// Each recipient gets a letter of their own through deliver, so the writer's sent box gains one
// copy per recipient.
Reply WorldMail::empire(std::int64_t caller, const json& b) {
    const std::string scope = mailText(b, "scope"), title = mailText(b, "title"), body = mailText(b, "body");
    if (scope != "all" && scope != "officers" && scope != "leader") return refuse(400, "bad_scope");
    if (title.empty() || body.empty()) return refuse(400, "bad_request", "A message needs a title and some text.");
    std::function<std::vector<Fellow>(std::int64_t)> fellowsOf;
    {
        std::lock_guard l(mu_);
        fellowsOf = empires_;
    }
    const auto fellows = fellowsOf ? fellowsOf(caller) : std::vector<Fellow>{};
    // The hook's list includes the caller, so one search settles both whether they are in an
    // empire and which rank they hold.
    auto self = std::ranges::find_if(fellows, [&](const Fellow& f) { return f.id == caller; });
    if (self == fellows.end()) return refuse(403, "no_empire", "You are not in an empire.");
    if (!self->leader && !self->officer)
        return refuse(403, "forbidden", "Only the leader and the officers can write to the empire.");
    auto me = player(caller, "");
    const std::string myName = me ? me->handle : "player " + std::to_string(caller);
    int sent = 0;
    for (const auto& f : fellows) {
        if (f.id == caller) continue;
        // The scope "officers" includes the leader. The writer is skipped before any scope test,
        // so a leader who writes to "leader" reaches nobody and gets sent = 0.
        if (scope == "officers" && !f.leader && !f.officer) continue;
        if (scope == "leader" && !f.leader) continue;
        // Members who have blocked the writer yield 0 and are left out of the count.
        if (deliver(caller, myName, f.id, title, body) != 0) ++sent;
    }
    return mailOK({{"sent", sent}});
}

Reply WorldMail::act(std::int64_t caller, const std::string& what, const json& b) {
    if (what == "send") return send(caller, b);
    if (what == "empire") return empire(caller, b);
    if (what == "block" || what == "unblock") {
        const std::int64_t target = mailNumber(b, "player_id");
        const bool on = what == "block";
        // Only setting a block is checked. Lifting one needs no checks, since erasing an id that
        // is not in the set does nothing, and this way a block on a player who has left the roster
        // can still be removed.
        if (on) {
            if (target <= 0 || target >= systemIDs) return refuse(403, "forbidden", "That sender cannot be blocked.");
            if (target == caller) return refuse(400, "self", "You cannot block yourself.");
            if (!player(target, "")) return refuse(404, "no_such_player", "There is no such player.");
        }
        setBlock(caller, target, on);
        // Runs after setBlock has released the lock, so the hook already sees the new state
        // through blocks().
        if (onBlock) onBlock(caller, target, on);
        return mailOK();
    }
    if (what == "delete" || what == "delete_many" || what == "mark") {
        std::vector<std::uint64_t> ids;
        if (what == "delete_many") {
            auto it = b.find("ids");
            if (it == b.end() || !it->is_array()) return refuse(400, "bad_request");
            // Entries that are not unsigned integers, such as -3 or "7", are passed over without
            // failing the rest of the list.
            for (const auto& v : *it)
                if (v.is_number_unsigned()) ids.push_back(v.get<std::uint64_t>());
        } else if (std::int64_t id = mailNumber(b, "id"); id > 0) {
            ids.push_back(std::uint64_t(id));
        }
        std::size_t n = 0;
        {
            std::lock_guard l(mu_);
            for (auto id : ids) {
                // Searched afresh for each id, because an erase invalidates iterators. An id
                // listed twice is found only once, so [5, 5] counts 1.
                auto it = std::ranges::find_if(letters_, [&](const letter& m) { return m.id == id && m.owner == caller; });
                if (it == letters_.end()) continue;
                ++n;
                // Without a "read" field the letter is marked read; "read": false makes it unread
                // again.
                if (what == "mark") it->read = b.value("read", true);
                else letters_.erase(it);
            }
        }
        // A single delete or mark that finds nothing is an error, but delete_many may find none of
        // its ids and still succeeds with count 0.
        if (n == 0 && what != "delete_many") return refuse(404, "not_found", "There is no such message.");
        told({caller});
        return mailOK({{"count", n}});
    }
    return refuse(404, "not_found");
}

// The handlers capture this, so the mailbox must outlive any request the server passes to them.
void WorldMail::routes(Server& s) {
    // The caller behind the bearer token, or a refusal.
    auto who = [this](const Request& r) -> std::optional<std::int64_t> {
        const std::string token = bearerOf(r);
        std::function<std::optional<std::int64_t>(const std::string&)> fn;
        {
            std::lock_guard l(mu_);
            fn = callers_;
        }
        // Once the hook is set it decides alone, even about an empty token. Without it, any token
        // that is not empty acts for the seeded player.
        if (fn) return fn(token);
        if (token.empty()) return std::nullopt;
        return seeded_;
    };
    const auto unsigned401 = [] { return refuse(401, "unauthorized", "Sign in again."); };
    s.route("GET", "/api/messages", [this, who, unsigned401](const Request& r) {
        auto caller = who(r);
        return caller ? list(*caller, r) : unsigned401();
    });
    s.route("GET", "/api/messages/*", [this, who, unsigned401](const Request& r) {
        auto caller = who(r);
        if (!caller) return unsigned401();
        const std::string rest = r.path.substr(std::string("/api/messages/").size());
        // "blocked" shares the wildcard with the letter ids and must be picked out first; one
        // would refuse it as not a number.
        if (rest != "blocked") return one(*caller, rest);
        json out = json::array();
        std::vector<std::int64_t> ids;
        {
            std::lock_guard l(mu_);
            // The ids are copied out so that the handle lookups below, which call the roster, run
            // without the lock.
            if (auto it = blocks_.find(*caller); it != blocks_.end()) ids.assign(it->second.begin(), it->second.end());
        }
        for (auto id : ids) {
            auto p = player(id, "");
            out.push_back({{"player", id}, {"handle", p ? p->handle : "player " + std::to_string(id)}});
        }
        return Reply::json(200, {{"blocked", out}});
    });
    s.route("POST", "/api/messages/*", [this, who, unsigned401](const Request& r) {
        auto caller = who(r);
        if (!caller) return unsigned401();
        const json b = r.json();
        if (!b.is_object()) return refuse(400, "bad_request");
        return act(*caller, r.path.substr(std::string("/api/messages/").size()), b);
    });
}

// nullopt means the frame is not an announcement; a frame that is one gets an answer, be it a
// refusal or a success. The frame must carry an "id", since reading a missing key of a const json
// object is not defined.
std::optional<json> WorldMail::order(const json& m, const std::string& token) {
    if (m.value("op", "") != "announce") return std::nullopt;
    const json& id = m["id"];
    std::function<bool(const std::string&)> may;
    {
        std::lock_guard l(mu_);
        may = announcers_;
    }
    // With no announcers hook set, nobody may announce.
    if (!may || !may(token)) return refusedFrame(id, "forbidden", "Only the world's admins can write to everyone.");
    const std::string title = mailText(m, "title"), text = mailText(m, "text");
    if (title.empty() || text.empty()) return refusedFrame(id, "bad_request", "A message needs a title and some text.");
    int n = 0;
    for (const auto& p : roster_ ? roster_() : std::vector<Player>{}) {
        // The admin's id of 0 makes this system mail: blocks do not stop it and no sent copies
        // pile up. So n, which counts the roster's players, is also the number of letters filed.
        deliver(mailAdminID, "Admin", p.id, title, text, false, true);
        ++n;
    }
    return okFrame(id, {{"to", n}});
}

}  // namespace fake
