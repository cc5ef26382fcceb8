#include "desk/console/log_panel.hpp"

#include <charconv>
#include <ctime>
#include <memory>
#include <utility>

#include "desk/console/admin_scene.hpp"
#include "platform/encode.hpp"
#include "desk/ui/answer.hpp"
#include "desk/ui/aside.hpp"
#include "desk/ui/context.hpp"

namespace desk {
namespace {
// A page of the log: its entries as they came, and where the next one starts (0: none).
struct logPage {
    std::vector<json> entries;
    std::int64_t next = 0;
};
}  // namespace
}  // namespace desk

QV_JSON_FIELDS(desk::logPage, field("entries", &desk::logPage::entries), field("next", &desk::logPage::next))

namespace desk {

const std::vector<opt> kindGroups = {
    {"", "Everything"},
    {"account.*", "Account (login, password, email, 2FA)"},
    {"world.*", "World (characters)"},
    {"empire.*", "Empires"},
    {"combat.*", "Combat"},
    {"chat.*", "Chat"},
    {"mail.*", "Mail"},
    {"admin.*", "Admin actions"},
    {"audit.*", "Audit (log reads)"},
};

namespace {

const std::vector<opt> logOrders = {{"newest", "Newest first"}, {"oldest", "Oldest first"}};

// The five text filters: suffix, caption, width, limit.
struct logFilterField {
    const char* suffix;
    const char* caption;
    double w;
    int max;
};
constexpr logFilterField logFilterFields[] = {
    {".kind", "Exact kind or prefix*", 190, 60},  {".source", "Source (login / world id)", 190, 60},
    {".field", "Field key:value", 170, 80},       {".from", "From (YYYY-MM-DD)", 140, 10},
    {".to", "To (YYYY-MM-DD)", 140, 10},
};

std::string_view logTrim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A run of exactly n decimal digits at s[at].
bool logDigits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    for (std::size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    std::from_chars(s.data() + at, s.data() + at + n, out);
    return true;
}

bool logLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int logMonthDays(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && logLeap(y) ? 29 : days[m - 1];
}

// An instant in UTC as RFC 3339, the fraction of a second only as far as it has digits.
std::string logRFC3339(std::time_t t, int ms) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[40];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string s = out;
    if (ms > 0) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03d", ms);
        std::string f = frac;
        while (f.back() == '0') f.pop_back();
        s += f;
    }
    return s + "Z";
}

}  // namespace

std::string dateParam(std::string_view v, bool endOfDay) {
    v = logTrim(v);
    int y = 0, m = 0, d = 0;
    if (v.size() != 10 || v[4] != '-' || v[7] != '-' || !logDigits(v, 0, 4, y) || !logDigits(v, 5, 2, m) ||
        !logDigits(v, 8, 2, d))
        return "";
    if (m < 1 || m > 12 || d < 1 || d > logMonthDays(y, m)) return "";
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = endOfDay ? 23 : 0;
    tm.tm_min = endOfDay ? 59 : 0;
    tm.tm_sec = endOfDay ? 59 : 0;
    tm.tm_isdst = -1;  // the zone's own rule for that day
    const std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31)) return "";
    return logRFC3339(t, endOfDay ? 999 : 0);
}

std::string logTime(std::string_view s) {
    int y, mo, d, h, mi, sec;
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' ||
        s[16] != ':' || !logDigits(s, 0, 4, y) || !logDigits(s, 5, 2, mo) || !logDigits(s, 8, 2, d) ||
        !logDigits(s, 11, 2, h) || !logDigits(s, 14, 2, mi) || !logDigits(s, 17, 2, sec))
        return "";
    if (mo < 1 || mo > 12 || d < 1 || d > logMonthDays(y, mo) || h > 23 || mi > 59 || sec > 60) return "";
    std::size_t i = 19;
    if (i < s.size() && s[i] == '.') {
        ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == start) return "";
    }
    long offset = 0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh = 0, om = 0;
        if (i + 6 != s.size() || s[i + 3] != ':' || !logDigits(s, i + 1, 2, oh) || !logDigits(s, i + 4, 2, om) ||
            oh > 23 || om > 59)
            return "";
        offset = (s[i] == '-' ? -1 : 1) * (oh * 3600L + om * 60L);
        i += 6;
    } else {
        return "";
    }
    if (i != s.size()) return "";
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    const std::time_t t = timegm(&tm) - offset;
    std::tm local{};
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
    return out;
}

std::string encodeQuery(const queryValues& q) {
    std::string out;
    for (const auto& [k, vs] : q)
        for (const auto& v : vs) {
            if (!out.empty()) out += '&';
            out += platform::percentEncode(k, platform::UrlPart::QueryValue) + "=" +
                   platform::percentEncode(v, platform::UrlPart::QueryValue);
        }
    return out;
}

namespace {
trow logRow(const json& e) {
    if (!e.is_object()) return {{ct(""), ct(""), ct(""), ct("")}};
    std::string details;
    for (const auto& f : ja(e, "fields")) {
        if (!details.empty()) details += "   ";
        details += js(f, "key") + ": " + js(f, "value") + (jb(f, "confidential") ? " [c]" : "");
    }
    return {{ct(logTime(js(e, "time"))), cc(js(e, "kind"), colGold), ct(js(e, "source")), ct(details)}};
}
}  // namespace

std::shared_ptr<logPanel> newLogPanel(std::string id, queryValues params, std::vector<std::string> worlds) {
    auto p = std::make_shared<logPanel>();
    p->id = std::move(id);
    p->params = std::move(params);
    p->worlds = std::move(worlds);
    return p;
}

queryValues logPanel::query(std::int64_t at) const {
    queryValues q = params;
    auto put = [&](const char* key, std::string v) {
        if (!v.empty()) q[key] = {std::move(v)};
    };
    if (!worlds.empty()) put("world", ui().kit.choice(id + ".where"));
    std::string kind = ui().kit.value(id + ".kind");
    put("kind", kind.empty() ? ui().kit.choice(id + ".group") : kind);
    put("source", ui().kit.value(id + ".source"));
    put("field", ui().kit.value(id + ".field"));
    if (auto from = ui().kit.value(id + ".from"); !from.empty()) put("from", dateParam(from, false));
    if (auto to = ui().kit.value(id + ".to"); !to.empty()) put("to", dateParam(to, true));
    const std::string order = ui().kit.choice(id + ".order");
    q["order"] = {order.empty() ? "newest" : order};
    q["limit"] = {"50"};
    if (at > 0) q["cursor"] = {std::to_string(at)};
    return q;
}

bool logPanel::filtered() const {
    for (const auto& f : logFilterFields)
        if (!ui().kit.value(id + f.suffix).empty()) return true;
    return !ui().kit.choice(id + ".group").empty() || (!worlds.empty() && !ui().kit.choice(id + ".where").empty());
}

namespace {
// Past this many, the rows a first page replaces are let go of aside; the
// entries it replaces always go with what is left of its answer.
constexpr std::size_t rowsAside = 4096;

// A page read on its request's task: the record, and its entries as the
// array the frame swaps in, moved out of the answer rather than copied.
struct logAnswer {
    platform::Expect<logPage> page = logPage{};
    json entries = json::array();
};

void readPage(adminResult& res, logAnswer& a) {
    // The record is read with its entries taken out, so it holds none of them.
    json list;
    if (res)
        if (auto* at = const_cast<json*>(platform::findKey(*res, "entries")); at && at->is_array())
            list = std::exchange(*at, json::array());
    a.page = decodeAnswer<logPage>(res);
    if (res) *res = json::object();
    if (a.page && list.is_array()) a.entries = std::move(list);
}
}  // namespace

void logPanel::load(adminScene& s, bool first) {
    // A further page continues the table it was asked for; while a first
    // page is out, the table shown is on its way out and there is nothing to
    // continue.
    if (first) more = false;
    else if (!more) return;
    // A page of many thousands is read on the request's task; the frame
    // swaps it in and lets the one it replaces go aside.
    auto made = std::make_shared<madeAside<logAnswer>>();
    // A dropped panel, or an answer overtaken by a newer request, hears nothing.
    s.call(
        "GET", "/api/admin/logs?" + encodeQuery(query(first ? 0 : cursor)), std::nullopt,
        req.bind(weak_from_this(),
                 [first, made](logPanel& p, const adminResult& res) {
                     auto& a = made->v;
                     // A request that could not go out was never read.
                     if (!res) a.page = platform::fail(res.error());
                     p.loaded = true;
                     if (!a.page) {
                         p.msg = adminError(a.page.error());
                         p.more = false;
                         return;
                     }
                     p.msg.clear();
                     if (first) {
                         std::swap(p.entries, a.entries);
                         if (p.rows.rows.size() > rowsAside) letGoAside(std::exchange(p.rows.rows, {}));
                         ++p.firstPages;
                     } else {
                         for (auto& e : a.entries) p.entries.push_back(std::move(e));
                     }
                     p.cursor = a.page->next;
                     p.more = p.cursor > 0;
                     if (first && p.entries.empty())
                         p.msg = p.filtered() ? "No entries match this filter." : "Nothing logged yet.";
                 }),
        [made](adminResult& res) { readPage(res, made->v); });
}

void logPanel::draw(adminScene& s, pane& p) {
    bool restart = false;
    if (!worlds.empty()) {
        std::vector<opt> where = {{"", "Login server"}};
        for (const auto& w : worlds) where.push_back({w, "World: " + w});
        restart |= p.dropdown(id + ".where", "Log", where, "").second;
    }
    restart |= p.dropdown(id + ".group", "Kind", kindGroups, "").second;
    restart |= p.dropdown(id + ".order", "Order", logOrders, "newest").second;
    p.nl();
    for (const auto& f : logFilterFields) {
        p.input(id + f.suffix, f.caption, f.w, f.max);
        restart |= ui().kit.submitted(id + f.suffix);
    }
    // Beside the fields the buttons line up with their boxes; where they do
    // not fit there, they take a row of their own, not lowered.
    const double both = textWidth("Filter", 14) + textWidth("Reset", 14) + 2 * 26 + 8;
    const double drop = p.cx > 0 && p.cx + both <= p.w ? 22 : 0;
    p.lower(drop);
    if (p.button("Filter", true)) restart = true;
    p.lower(drop);
    if (p.button("Reset", true)) {
        for (const auto& f : logFilterFields) {
            ui().kit.field(id + f.suffix, f.caption, f.max);
            ui().kit.setValue(id + f.suffix, "");
        }
        ui().kit.setChoice(id + ".where", "");
        ui().kit.setChoice(id + ".group", "");
        ui().kit.setChoice(id + ".order", "newest");
        restart = true;
    }
    if (restart || !loaded) {
        loaded = true;
        load(s, true);
    }
    static const std::string heads[] = {"When", "What", "Where", "Details"};
    static constexpr double fr[] = {0.17, 0.2, 0.1, 0.53};
    // A further page builds only its own rows.
    rows.grow(firstPages, entries.size(), [&](std::size_t i) { return logRow(entries[i]); });
    p.nl();
    keptTable(p, heads, fr, rows);
    if (more && p.button("Load more", true)) load(s, false);
    if (!msg.empty()) p.text(msg, 13, colDim);
}

}  // namespace desk
