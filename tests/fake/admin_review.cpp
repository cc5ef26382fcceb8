// The administration's review list: the addresses and devices of banned
// accounts, each with everything logged about it (paged by event id) and the
// administrators' decision. A ban (admin_users.cpp) adds entries here.
#include <algorithm>
#include <cctype>
#include <optional>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

namespace {
// One day in milliseconds, the unit of the event and decision times here.
constexpr std::int64_t reviewDayMs = 86400000;
constexpr std::int64_t reviewRecentDays = 7;
constexpr std::size_t reviewPage = 25;           // events per activity page
constexpr std::size_t reviewSummaryEvents = 200;  // the newest events the accounts and together lists are made from

// Decides whether an event belongs to an entry. A kind other than "address" is compared as a
// device.
bool reviewUses(const ReviewEntry& e, const ReviewEvent& ev) {
    return e.kind == "address" ? ev.ip == e.value : ev.device == e.value;
}

// An account that no longer exists gives an empty name; callers send the id beside it where the
// account still has to be told apart.
std::string reviewName(const LoginState& st, std::uint64_t id) {
    auto it = st.accounts.find(id);
    return it == st.accounts.end() ? std::string() : it->second.username;
}

// The entry as the list and the activity answer give it.
json reviewEntryJSON(const LoginState& st, const ReviewEntry& e, std::int64_t now) {
    // Only events later than the entry's own added time count, so last_seen tells whether the
    // address or device was used again after it was listed. With no such event it stays 0, which
    // makes recent false and the name empty. On equal times the later event in the log wins.
    std::int64_t last = 0;
    std::uint64_t by = 0;
    for (const auto& ev : st.admin.activity)
        if (reviewUses(e, ev) && ev.time > e.added && ev.time >= last) last = ev.time, by = ev.account;
    json sources = json::array();
    for (auto id : e.sources) sources.push_back({{"account", id}, {"name", reviewName(st, id)}});
    return {{"kind", e.kind},
            {"value", e.value},
            {"recent", last > now - reviewRecentDays * reviewDayMs},
            {"last_seen", last},
            {"last_account_name", last > 0 ? reviewName(st, by) : ""},
            {"status", e.status},
            {"sources", sources},
            {"added", e.added},
            {"decided_by", e.decidedBy},
            {"decided_at", e.decidedAt}};
}

// Both parts must match exactly, including case. The result points at the stored entry, so writing
// through it changes the list.
ReviewEntry* reviewFind(LoginState& st, const std::string& kind, const std::string& value) {
    for (auto& e : st.admin.review)
        if (e.kind == kind && e.value == value) return &e;
    return nullptr;
}

std::string reviewLower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which the bytes of a
    // letter such as "ü" can be where char is signed.
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A whole number of the query; def when absent, none when malformed.
std::optional<std::int64_t> reviewNumber(const Request& r, const char* key, std::int64_t def) {
    const std::string v = r.param(key);
    if (v.empty()) return def;
    // Digits only, so a sign is refused and the result is never negative. The limit of 12 digits
    // keeps stoll within 64 bits, so it cannot throw.
    if (v.size() > 12 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(v);
}

// Checks the query, builds and filters the entries, sorts them and only then cuts out the page, so
// paging follows the sorted order.
Reply reviewList(AdminCall& c) {
    const Request& r = c.req;
    const std::string q = reviewLower(r.param("q")), kind = r.param("kind"), status = r.param("status"),
                      activity = r.param("activity");
    // Because reviewNumber accepts no sign, offset needs no lower check here, and its later cast
    // to size_t is sound.
    const auto offset = reviewNumber(r, "offset", 0), limit = reviewNumber(r, "limit", 50);
    if (!offset || !limit || *limit < 1 || *limit > 200) return refuse(400, "bad_request", "Bad paging.");
    if (kind != "" && kind != "address" && kind != "device") return refuse(400, "bad_request", "Unknown type.");
    if (status != "" && status != "pending" && status != "block" && status != "clear")
        return refuse(400, "bad_request", "Unknown decision.");
    if (activity != "" && activity != "recent" && activity != "quiet")
        return refuse(400, "bad_request", "Unknown activity filter.");
    const std::int64_t now = nowMs();
    std::vector<json> hits;
    for (const auto& e : c.st.admin.review) {
        // Built before the filters because the activity filter needs recent, which is worked out
        // from the log and not stored in the entry.
        json j = reviewEntryJSON(c.st, e, now);
        const bool recent = j["recent"].get<bool>();
        if (!q.empty() && reviewLower(e.value).find(q) == std::string::npos) continue;
        if (!kind.empty() && e.kind != kind) continue;
        if (!status.empty() && e.status != status) continue;
        if ((activity == "recent" && !recent) || (activity == "quiet" && recent)) continue;
        hits.push_back(std::move(j));
    }
    // Entries used recently come first, then the latest last_seen, then the latest added. Entries
    // equal in all three keep their order in the review list.
    std::stable_sort(hits.begin(), hits.end(), [](const json& a, const json& b) {
        const bool ra = a["recent"].get<bool>(), rb = b["recent"].get<bool>();
        if (ra != rb) return ra;
        if (a["last_seen"] != b["last_seen"]) return a["last_seen"].get<std::int64_t>() > b["last_seen"].get<std::int64_t>();
        return a["added"].get<std::int64_t>() > b["added"].get<std::int64_t>();
    });
    // Counted over all the hits and not just the page. In the answer, total is also the filtered
    // count, while size is the whole list without filters.
    const auto recentTotal = std::count_if(hits.begin(), hits.end(), [](const json& j) { return j["recent"].get<bool>(); });
    json page = json::array();
    // An offset past the end gives an empty page, not an error.
    for (std::size_t i = std::size_t(*offset); i < hits.size() && page.size() < std::size_t(*limit); ++i)
        page.push_back(hits[i]);
    return Reply::json(200, {{"total", hits.size()},
                             {"size", c.st.admin.review.size()},
                             {"recent_total", recentTotal},
                             {"recent_days", reviewRecentDays},
                             {"entries", page}});
}

// Per account or per other value: how many events, the first and the last.
struct reviewTally {
    // A first of 0 means that nothing has been added yet.
    std::int64_t events = 0, first = 0, last = 0;
    // Works in any order of times: 50, 30, 70 gives 3 events, first 30 and last 70.
    void add(std::int64_t t) {
        ++events;
        first = first == 0 ? t : std::min(first, t);
        last = std::max(last, t);
    }
};

json reviewEventJSON(const LoginState& st, const ReviewEvent& ev) {
    return {{"time", ev.time},     {"kind", ev.kind},     {"account", ev.account},
            {"account_name", reviewName(st, ev.account)}, {"ip", ev.ip},
            {"device", ev.device}, {"details", ev.details}};
}

// Without a cursor, or with 0, the answer has the entry, the summaries and the first events; a
// later page has just events and next.
Reply reviewActivity(AdminCall& c) {
    const ReviewEntry* e = reviewFind(c.st, c.req.param("kind"), c.req.param("value"));
    if (!e) return refuse(404, "not_found", "That address or device is not on the review list.");
    const auto cursor = reviewNumber(c.req, "cursor", 0);
    if (!cursor) return refuse(400, "bad_request", "Bad cursor.");
    // Newest first; a page goes on below the cursor's event id.
    std::vector<const ReviewEvent*> mine;
    // The log is kept oldest first, so walking it backwards gives newest first. The pointers refer
    // to the log itself, which must not change while they are in use.
    for (auto it = c.st.admin.activity.rbegin(); it != c.st.admin.activity.rend(); ++it)
        if (reviewUses(*e, *it)) mine.push_back(&*it);
    // With 60 matching events numbered 60 down to 1, the first page holds 60 to 36 and next is 36.
    // That cursor skips 25 events, and the page goes on at 35. Going by id and not by position
    // keeps pages from shifting when newer events arrive with higher ids.
    std::size_t from = 0;
    if (*cursor > 0)
        while (from < mine.size() && mine[from]->id >= *cursor) ++from;
    json events = json::array();
    std::size_t i = from;
    for (; i < mine.size() && events.size() < reviewPage; ++i) events.push_back(reviewEventJSON(c.st, *mine[i]));
    // When events are left over, the loop has filled a page, so i - 1 is the last event sent. A
    // next of 0 means the end; sent back as a cursor it would ask for the first page again.
    const std::int64_t next = i < mine.size() ? mine[i - 1]->id : 0;
    if (*cursor > 0) return Reply::json(200, {{"events", events}, {"next", next}});

    std::map<std::uint64_t, reviewTally> accounts;
    std::map<std::string, reviewTally> together;
    // The summaries cover the newest 200 events at most; summary_truncated says when older ones
    // were left out.
    const std::size_t summarised = std::min(mine.size(), reviewSummaryEvents);
    for (std::size_t k = 0; k < summarised; ++k) {
        const ReviewEvent& ev = *mine[k];
        accounts[ev.account].add(ev.time);
        // The opposite side of the entry: for an address the devices seen on it, for a device the
        // addresses it came from. An event without that value still counts for its account above.
        const std::string& other = e->kind == "address" ? ev.device : ev.ip;
        if (!other.empty()) together[other].add(ev.time);
    }
    json acc = json::array(), tog = json::array();
    for (const auto& [id, t] : accounts) {
        // A deleted account stays in the list with its id, an empty name and banned false.
        const auto it = c.st.accounts.find(id);
        acc.push_back({{"account", id}, {"name", reviewName(c.st, id)},
                       {"banned", it != c.st.accounts.end() && it->second.banned},
                       {"events", t.events}, {"first", t.first}, {"last", t.last}});
    }
    for (const auto& [v, t] : together) tog.push_back({{"value", v}, {"events", t.events}, {"last", t.last}});
    // The maps deliver their rows by key, so with a stable sort, rows with the same last time stay
    // ordered by account id or value.
    auto newest = [](const json& a, const json& b) { return a["last"].get<std::int64_t>() > b["last"].get<std::int64_t>(); };
    std::stable_sort(acc.begin(), acc.end(), newest);
    std::stable_sort(tog.begin(), tog.end(), newest);
    return Reply::json(200, {{"entry", reviewEntryJSON(c.st, *e, nowMs())},
                             {"accounts", acc},
                             {"together", tog},
                             {"summary_truncated", mine.size() > summarised},
                             {"summary_events", summarised},
                             {"events", events},
                             {"next", next}});
}

Reply reviewDecide(AdminCall& c) {
    // A missing or non-string field reads as "", so a bad status ends in 400 and a bad kind or
    // value in 404, both before anything is changed.
    auto text = [&](const char* key) {
        auto it = c.body.find(key);
        return it != c.body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string status = text("status");
    if (status != "pending" && status != "block" && status != "clear")
        return refuse(400, "bad_request", "The decision is \"pending\", \"block\" or \"clear\".");
    ReviewEntry* e = reviewFind(c.st, text("kind"), text("value"));
    if (!e) return refuse(404, "not_found", "That address or device is not on the review list.");
    // Going back to "pending" is recorded like the other decisions, with who made it and when.
    e->status = status;
    e->decidedBy = c.admin.id;
    e->decidedAt = nowMs();
    // The decision's own time serves as now, so decided_at and recent in the answer rest on one
    // clock reading.
    return adminOK({{"entry", reviewEntryJSON(c.st, *e, e->decidedAt)}});
}
}  // namespace

// Goes by the activity log, so the account's events must be in it before this is called; an
// account without events adds nothing.
void reviewListBanned(LoginState& st, std::uint64_t account, std::int64_t now) {
    auto list = [&](const char* kind, const std::string& value) {
        if (value.empty()) return;
        // An entry that exists already keeps its added time and its decision and only gains the
        // account as a source. Repeating a ban therefore changes nothing.
        ReviewEntry* e = reviewFind(st, kind, value);
        if (!e) {
            st.admin.review.push_back({.kind = kind, .value = value, .added = now});
            e = &st.admin.review.back();
        }
        if (std::find(e->sources.begin(), e->sources.end(), account) == e->sources.end()) e->sources.push_back(account);
    };
    for (const ReviewEvent& ev : st.admin.activity) {
        if (ev.account != account) continue;
        list("address", ev.ip);
        list("device", ev.device);
    }
}

// The steps depend on their order: events are added, sorted and numbered, then the bans list what
// those events show, and the decisions come last because they need the entries.
void addAdminReviewData(LoginState& st, const std::map<std::string, std::uint64_t>& ids, std::int64_t now) {
    auto id = [&](const char* name) {
        auto it = ids.find(name);
        return it == ids.end() ? std::uint64_t(0) : it->second;
    };
    const std::uint64_t brute = id("brute"), ranger = id("ranger"), demo = id("demo"), goldie = id("goldie");
    // An account banned and deleted long ago: only its id is left.
    const std::uint64_t gone = 90001;
    const std::string home = "198.51.100.23", shared = "203.0.113.45", carrier = "100.64.0.1", old = "192.0.2.80";
    const std::string pc = "dev-7f3a9c2e41b85d06", laptop = "Wohnzimmer-Küche-PC", oldDev = "dev-00c4e1b2";
    auto& act = st.admin.activity;
    auto add = [&](std::int64_t t, const char* kind, std::uint64_t who, std::string ip, std::string dev,
                   std::string details = "") {
        act.push_back({.time = t, .kind = kind, .account = who, .ip = std::move(ip), .device = std::move(dev),
                       .details = std::move(details)});
    };
    // The checks run in order, so 26, which fits both remainders, is a failed login. For brute's
    // 45 events the failures are 5, 12, 19, 26, 33 and 40, and the world joins 4, 15 and 37.
    auto kindOf = [](int i, std::string& details) -> const char* {
        if (i == 0) return "register";
        if (i % 7 == 5) {
            details = "wrong password";
            return "login_failed";
        }
        if (i % 11 == 4) {
            details = "Local World";
            return "world_join";
        }
        return "login";
    };
    // brute, from its first day until its ban nine days ago.
    for (int i = 0; i < 45; ++i) {
        std::string details;
        const char* kind = kindOf(i, details);
        // The carrier test comes first, so event 33 is on the carrier although it also fits the
        // shared rule; shared gets 30, 36, 39 and 42.
        const std::string ip = i % 5 == 3 ? carrier : (i >= 30 && i % 3 == 0) ? shared : home;
        // 30 days over 45 events is one every 16 hours. The last, number 44, falls 9 days and 16
        // hours before now, ahead of the ban.
        add(now - 39 * reviewDayMs + i * (30 * reviewDayMs / 45), kind, brute, ip, i % 4 == 1 ? laptop : pc, details);
    }
    // ranger, made five days ago on brute's computer, from the same house.
    for (int i = 0; i < 28; ++i) {
        std::string details;
        const char* kind = kindOf(i, details);
        // Dividing by 29 for 28 events keeps the last one about 8 hours before now. These events
        // come after brute's ban, so they make the shared address and the computer recent.
        add(now - 5 * reviewDayMs + i * (5 * reviewDayMs / 29), kind, ranger, shared, pc, details);
    }
    // demo, on a phone carrier's shared address now and then.
    for (int i = 0; i < 10; ++i)
        add(now - 20 * reviewDayMs + i * 2 * reviewDayMs, "login", demo, i % 2 == 0 ? carrier : "10.0.0.7",
            "dev-demo-desk");
    // This address and device appear in no other events here, so the two bans below do not list
    // them.
    for (int i = 0; i < 6; ++i)
        add(now - 30 * reviewDayMs + i * 5 * reviewDayMs, "login", goldie, "192.0.2.200", "dev-a11ce5-goldie");
    // The last of these is 109 days old, before the listing 100 days ago, so they leave last_seen
    // at 0.
    for (int i = 0; i < 12; ++i) add(now - 120 * reviewDayMs + i * reviewDayMs, "login", gone, old, oldDev);
    // Sorting has to come before numbering: the activity pages need ids that rise with time.
    std::stable_sort(act.begin(), act.end(), [](const ReviewEvent& a, const ReviewEvent& b) { return a.time < b.time; });
    // Ids start at 1 because a cursor of 0 stands for the first page.
    for (std::size_t i = 0; i < act.size(); ++i) act[i].id = std::int64_t(i) + 1;

    reviewListBanned(st, gone, now - 100 * reviewDayMs);
    reviewListBanned(st, brute, now - 9 * reviewDayMs);
    const std::uint64_t steward = id("steward");
    // Looks among addresses only, and does nothing when the value is not listed.
    auto decided = [&](const std::string& value, const char* status, std::int64_t at) {
        if (auto* e = reviewFind(st, "address", value)) {
            e->status = status;
            e->decidedBy = steward;
            e->decidedAt = at;
        }
    };
    // Each decision falls one day after its address was listed; the other entries keep the status
    // they were created with.
    decided(old, "block", now - 99 * reviewDayMs);
    decided(carrier, "clear", now - 8 * reviewDayMs);
}

void adminReviewRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/review-list", reviewList);
    r.on("GET", "/api/admin/review-list/activity", reviewActivity);
    r.on("POST", "/api/admin/review-list/decide", reviewDecide);
}

}  // namespace fake
