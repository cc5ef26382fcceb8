// The chat's channels: filing lines, frames from the link, history, the zone
// list and sending.
#include "desk/social/chat.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/json.hpp"

#include "core/game/orders/social.hpp"
#include "desk/social/social_window.hpp"
#include "desk/services.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "platform/encode.hpp"
#include "platform/jsonrec.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

#include <utf8proc.h>

namespace desk {

using namespace std::chrono_literals;
namespace utf8 = platform::utf8;

void chatTab::init() {
    if (key.empty()) key = "global";
}

bool chatTab::put(const std::string& k, chatMsg m) {
    init();
    auto& list = msgs[k];
    // Lines without an id are never taken for copies of each other.
    if (m.ID != 0 && std::any_of(list.begin(), list.end(), [&](const chatMsg& o) { return o.ID == m.ID; }))
        return false;
    list.push_back(std::move(m));
    std::stable_sort(list.begin(), list.end(), [](const chatMsg& a, const chatMsg& b) { return a.ID < b.ID; });
    if (list.size() > chatKeep) list.erase(list.begin(), list.end() - std::ptrdiff_t(chatKeep));
    filedAt[k] = ++filings;
    forgetOldChannels(k);
    return true;
}

std::vector<std::string> chatTab::forgetOldChannels(const std::string& k) {
    std::vector<std::string> gone;
    while (msgs.size() > chatChannelsKept) {
        std::string oldest;
        std::uint64_t at = UINT64_MAX;
        for (const auto& [ch, when] : filedAt)
            if (ch != key && ch != k && ch != "global" && ch != "help" && ch != "empire" && when < at) {
                oldest = ch;
                at = when;
            }
        if (oldest.empty()) break;
        more.erase(oldest);
        loaded.erase(oldest);
        msgs.erase(oldest);
        next.erase(oldest);
        dmIDs.erase(oldest);
        filedAt.erase(oldest);
        gone.push_back(std::move(oldest));
    }
    return gone;
}

namespace {

// A channel while a batch is filed into it: its lines as a min-heap on (id,
// order of arrival) of at most chatKeep, which is what the sorted list with its
// lowest cut off holds, and the nonzero ids in it. While the lines come in
// ascending ids above all held (a live flood), none can be a copy: the ids are
// gathered only when one comes out of order.
struct chatMerge {
    struct entry {
        std::uint64_t id, seq;
        std::ptrdiff_t ref;  // < 0: the channel's line -ref-1, else the batch's line ref
        bool operator>(const entry& o) const { return id != o.id ? id > o.id : seq > o.seq; }
    };
    std::vector<entry> heap;
    std::unordered_set<std::uint64_t> ids;
    bool counting = false;    // ids holds the heap's nonzero ids
    std::uint64_t top = 0;    // the highest id in the heap so far (while not counting)

    // Whether a line with the nonzero id lid is in the heap.
    bool holds(std::uint64_t lid) {
        if (!counting && lid > top) return false;
        if (!counting) {
            counting = true;
            for (const auto& e : heap)
                if (e.id != 0) ids.insert(e.id);
        }
        return ids.contains(lid);
    }
    void added(std::uint64_t lid) {
        if (counting && lid != 0) ids.insert(lid);
        top = std::max(top, lid);
    }
    void cut(std::uint64_t lid) {
        if (counting && lid != 0) ids.erase(lid);
    }
};

}  // namespace

// Files n lines known by key(i), id(i) and dm(i) with put's results, each
// channel merged once; line(i) gives a line's whole for those kept.
template <class Key, class Id, class Dm, class Line>
std::vector<char> chatTab::putEach(std::size_t n, Key key, Id id, Dm dm, Line line) {
    init();
    std::vector<char> fresh(n, 0);
    std::unordered_map<std::string, chatMerge> work;
    const std::uint64_t batchSeq = std::uint64_t(1) << 32;
    // A run of lines of one channel finds its merge and its filing time once.
    const std::string* lastKey = nullptr;
    chatMerge* w = nullptr;
    std::uint64_t* at = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& k = key(i);
        if (dm(i) > 0) dmIDs[k] = dm(i);
        if (!lastKey || *lastKey != k) {
            auto [it, made] = work.try_emplace(k);
            w = &it->second;
            if (made) {
                const auto& held = msgs[k];
                w->heap.reserve(chatKeep + 1);
                for (std::size_t j = 0; j < held.size(); ++j) {
                    w->heap.push_back({held[j].ID, j, -std::ptrdiff_t(j) - 1});
                    w->added(held[j].ID);
                }
                std::make_heap(w->heap.begin(), w->heap.end(), std::greater<>());
            }
            at = nullptr;
            lastKey = &k;
        }
        const std::uint64_t lid = id(i);
        if (lid != 0 && w->holds(lid)) continue;
        fresh[i] = 1;
        if (!at) at = &filedAt[k];
        *at = ++filings;
        // A line below a full channel's lowest is cut at once: no need to push it.
        chatMerge::entry e{lid, batchSeq + i, std::ptrdiff_t(i)};
        if (w->heap.size() < chatKeep || e > w->heap.front()) {
            w->heap.push_back(e);
            std::push_heap(w->heap.begin(), w->heap.end(), std::greater<>());
            w->added(lid);
            if (w->heap.size() > chatKeep) {
                std::pop_heap(w->heap.begin(), w->heap.end(), std::greater<>());
                w->cut(w->heap.back().id);
                w->heap.pop_back();
            }
        }
        // Only a channel new to the tab can push the channels over their bound.
        if (msgs.size() > chatChannelsKept) {
            for (const auto& gone : forgetOldChannels(k)) work.erase(gone);
            lastKey = nullptr;
        }
    }
    for (auto& [k, w] : work) {
        auto& held = msgs[k];
        std::sort(w.heap.begin(), w.heap.end(), [](const auto& a, const auto& b) { return b > a; });
        std::vector<chatMsg> out;
        out.reserve(w.heap.size());
        for (const auto& e : w.heap)
            out.push_back(e.ref < 0 ? std::move(held[std::size_t(-e.ref - 1)]) : line(std::size_t(e.ref)));
        held = std::move(out);
    }
    return fresh;
}

std::vector<char> chatTab::putAll(const std::vector<chatFiled>& lines) {
    return putEach(
        lines.size(), [&](std::size_t i) -> const std::string& { return lines[i].key; },
        [&](std::size_t i) { return lines[i].m.ID; }, [&](std::size_t i) { return lines[i].dm; },
        [&](std::size_t i) { return lines[i].m; });
}

std::vector<char> chatTab::putAll(const std::vector<chatHead>& heads, const std::function<chatMsg(std::size_t)>& line) {
    return putEach(
        heads.size(), [&](std::size_t i) -> const std::string& { return heads[i].key; },
        [&](std::size_t i) { return heads[i].id; }, [&](std::size_t i) { return heads[i].dm; }, line);
}

bool chatTab::hasZone(int z) const { return std::find(zones.begin(), zones.end(), z) != zones.end(); }

std::pair<std::string, std::string> chatParts(std::string_view key) {
    if (key.starts_with("zone:")) return {"zone", std::string(key.substr(5))};
    if (key.starts_with("dm:")) return {"direct", std::string(key.substr(3))};
    return {std::string(key), ""};
}

std::string lowerName(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) utf8::append(out, char32_t(utf8proc_tolower(utf8proc_int32_t(utf8::next(s, i)))));
    return out;
}

std::string chatKey(std::string_view channel, std::string_view me, std::string_view from, std::string_view to) {
    if (channel == "help" || channel == "empire" || channel == "global") return std::string(channel);
    return "dm:" + lowerName(utf8::equalFold(from, me) ? to : from);
}

std::string chatKeyOf(std::string_view channel, std::string_view me, const chatMsg& m) {
    if (channel == "zone") return "zone:" + std::to_string(m.Zone);
    return chatKey(channel, me, m.From, m.To);
}

namespace {
std::uint64_t chatIdOf(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    std::int64_t i = ji(v);
    return i > 0 ? std::uint64_t(i) : 0;
}
}  // namespace

std::pair<chatMsg, std::string> chatMsgOf(const json& v) {
    chatMsg m;
    const json& from = jm(v, "from");
    const json& to = jm(v, "to");
    m.ID = chatIdOf(jat(v, "id"));
    m.From = js(from, "handle");
    m.FromID = ji(from, "id");
    m.To = js(to, "handle");
    m.ToID = ji(to, "id");
    m.Text = js(v, "text");
    m.At = ji(v, "at");
    m.Zone = int(std::clamp<std::int64_t>(ji(v, "zone"), INT32_MIN, INT32_MAX));
    return {std::move(m), js(v, "channel")};
}

struct chatRead {
    json doc;
    std::vector<const json*> lines;
};

namespace {
// A frame's document and the lines in it (null lines left out); none when the
// frame does not read as such, so a frame with one bad element is ignored whole.
std::optional<chatRead> chatFrameRead(std::string_view kind, std::string_view raw) {
    auto parsed = platform::parseJSON(raw);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    chatRead f{std::move(*parsed), {}};
    const json* one = platform::findKey(f.doc, "message");
    const json* many = platform::findKey(f.doc, "messages");
    auto okLine = [](const json* v) { return !v || v->is_null() || v->is_object(); };
    if (!okLine(one)) return std::nullopt;
    if (many && !many->is_null()) {
        if (!many->is_array()) return std::nullopt;
        for (const auto& e : *many)
            if (!okLine(&e)) return std::nullopt;
    }
    if (kind == "chat") {
        if (one && one->is_object()) f.lines.push_back(one);
    } else if (many && many->is_array()) {
        f.lines.reserve(many->size());
        for (const auto& e : *many)
            if (e.is_object()) f.lines.push_back(&e);
    }
    return f;
}
}  // namespace

std::shared_ptr<chatRead> chatReadFrame(std::string_view kind, std::string_view raw) {
    auto f = chatFrameRead(kind, raw);
    if (!f) return nullptr;
    // The lines point into the document's own storage, which moves along with it.
    return std::make_shared<chatRead>(std::move(*f));
}

std::optional<std::vector<json>> chatFrameLines(std::string_view kind, std::string_view raw) {
    auto f = chatFrameRead(kind, raw);
    if (!f) return std::nullopt;
    std::vector<json> out;
    out.reserve(f->lines.size());
    // The document is ours: its lines move out rather than being copied.
    for (const json* l : f->lines) out.push_back(std::move(*const_cast<json*>(l)));
    return out;
}

std::string socTime(std::int64_t seconds) {
    if (seconds <= 0) return "-";
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return "-";
    static constexpr const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[48];
    if (platform::unixSeconds() - seconds >= 20 * 3600)
        std::snprintf(buf, sizeof buf, "%d %s %02d:%02d", tm.tm_mday, months[tm.tm_mon % 12], tm.tm_hour, tm.tm_min);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return buf;
}

std::string socTimeMs(std::int64_t ms) { return socTime(ms / 1000); }

namespace {
// The text js gives of v, copied into held only when v is no text.
std::string_view textOf(const json& v, std::string& held) {
    if (v.is_string()) return v.get_ref<const std::string&>();
    held = js(v);
    return held;
}
}  // namespace

namespace {
// The members of a line that filing reads, found in one pass over it (a
// member missing reads as null).
struct chatMembers {
    const json *id, *channel, *from, *to, *text, *zone;
};

chatMembers chatMembersOf(const json& line) {
    static const json none;
    chatMembers m{&none, &none, &none, &none, &none, &none};
    if (!line.is_object()) return m;
    for (auto it = line.begin(); it != line.end(); ++it) {
        const std::string& k = it.key();
        const json* v = &it.value();
        if (k == "id") m.id = v;
        else if (k == "channel") m.channel = v;
        else if (k == "from") m.from = v;
        else if (k == "to") m.to = v;
        else if (k == "text") m.text = v;
        else if (k == "zone") m.zone = v;
    }
    return m;
}

chatHead chatHeadFrom(const chatMembers& l, std::string_view me) {
    chatHead h;
    h.id = chatIdOf(*l.id);
    std::string held, fromHeld, toHeld;
    std::string_view channel = textOf(*l.channel, held);
    if (channel == "zone") {
        h.key = "zone:" + std::to_string(std::clamp<std::int64_t>(ji(*l.zone), INT32_MIN, INT32_MAX));
        return h;
    }
    if (channel == "help" || channel == "empire" || channel == "global") {
        h.key = std::string(channel);
        return h;
    }
    const json& from = jm(*l.from);
    const json& to = jm(*l.to);
    std::string_view fromName = textOf(jat(from, "handle"), fromHeld), toName = textOf(jat(to, "handle"), toHeld);
    h.key = chatKey(channel, me, fromName, toName);
    h.direct = channel == "direct";
    if (h.direct) {
        bool mine = !me.empty() && utf8::equalFold(fromName, me);
        h.dm = std::max<std::int64_t>(mine ? ji(to, "id") : ji(from, "id"), 0);
    }
    return h;
}

// What telling of a live line needs, read with its head: whether it is the
// player's own, whether it names them (and then its sender) and its zone.
struct chatTold {
    bool mine = false, named = false;
    int zone = 0;
    std::string from;
};

chatTold chatToldOf(const chatMembers& l, const chatHead& h, std::string_view me, const mentionOf& mention) {
    chatTold t;
    std::string fromHeld, textHeld;
    std::string_view from = textOf(jat(jm(*l.from), "handle"), fromHeld);
    t.mine = !me.empty() && utf8::equalFold(from, me);
    // A direct line is written to the player anyway; only the open channels mention.
    t.named = !me.empty() && !t.mine && !h.direct && mention.in(textOf(*l.text, textHeld));
    if (t.named) t.from = from;
    if (h.key.starts_with("zone:")) t.zone = int(std::clamp<std::int64_t>(ji(*l.zone), INT32_MIN, INT32_MAX));
    return t;
}
}  // namespace

chatHead chatHeadOf(const json& line, std::string_view me) { return chatHeadFrom(chatMembersOf(line), me); }

chatFiling chatFile(chatTab& c, const std::vector<const json*>& lines, std::string_view me) {
    chatFiling out;
    out.heads.reserve(lines.size());
    for (const json* l : lines) out.heads.push_back(chatHeadOf(*l, me));
    out.fresh = c.putAll(out.heads, [&](std::size_t i) { return chatMsgOf(*lines[i]).first; });
    return out;
}

chatFiled chatFiledOf(const json& line, std::string_view me) {
    auto [m, channel] = chatMsgOf(line);
    chatFiled f{chatKeyOf(channel, me, m), std::move(m)};
    f.direct = channel == "direct";
    if (f.direct) {
        // Remember the other player's id: a reply names its recipient by id.
        bool mine = !me.empty() && utf8::equalFold(f.m.From, me);
        f.dm = std::max<std::int64_t>(mine ? f.m.ToID : f.m.FromID, 0);
    }
    return f;
}

namespace {
// A line of a document of ours, read whole: its text moves out of the
// document (a long one is not copied); each line is taken at most once.
chatMsg chatMsgTaken(const json& line) {
    auto& l = const_cast<json&>(line);
    std::string text;
    bool moved = false;
    if (l.is_object())
        if (auto it = l.find("text"); it != l.end() && it->is_string()) {
            text = std::move(it->get_ref<std::string&>());
            moved = true;
        }
    chatMsg m = chatMsgOf(l).first;
    if (moved) m.Text = std::move(text);
    return m;
}
}  // namespace

void socialChat::fileChats(const std::vector<const json*>& lines, bool live, bool own) {
    auto& c = st_;
    std::string me = myHandle();
    // Each line is read in one pass, for filing and for telling of it: a long
    // batch is touched once more only for the lines that stay.
    std::vector<chatHead> heads;
    std::vector<chatTold> told;
    heads.reserve(lines.size());
    const mentionOf mention(live ? me : std::string());
    if (live) told.reserve(lines.size());
    for (const json* l : lines) {
        const chatMembers m = chatMembersOf(*l);
        heads.push_back(chatHeadFrom(m, me));
        if (live) told.push_back(chatToldOf(m, heads.back(), me, mention));
    }
    const auto fresh = c.putAll(heads, [&](std::size_t i) {
        chatMsg m = own ? chatMsgTaken(*lines[i]) : chatMsgOf(*lines[i]).first;
        // The search for a mention just made is the one the Chat tab's
        // highlight needs (a direct line is never searched as it is filed).
        if (live && !heads[i].direct) {
            m.shown.handle = me;
            m.shown.named = told[i].named;
            m.shown.namedKnown = true;
        }
        return m;
    });
    if (!live) return;
    const bool looking = soc.open && soc.tab == socChat;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!fresh[i]) continue;
        const auto& h = heads[i];
        const auto& t = told[i];
        if (t.named) notifyPlayer(t.from + " mentioned you in the chat.");
        // Lines that come while the Chat tab is shown are read; the view follows them itself.
        if (!looking && !t.mine) ++c.unseen;
        else if (t.mine && h.key == c.key) c.bottom = true;  // the player's own line is shown wherever they were
        if (h.key.starts_with("zone:") && !c.hasZone(t.zone)) c.zoneAt = {};
    }
}

void socialChat::onChat(std::string_view kind, std::string_view raw) { onChatRead(chatReadFrame(kind, raw)); }

void socialChat::onChatRead(const std::shared_ptr<chatRead>& read) {
    if (!read) return;
    st_.init();
    // Filed from the document itself, the texts of the lines kept moved out of it.
    port.beginNoticeBatch();
    fileChats(read->lines, true, true);
    port.endNoticeBatch();
}

void socialChat::chatOpened() {
    auto& c = st_;
    c.init();
    c.unseen = 0;
    c.zoneAt = {};
    chatZones();
    chatShow(c.key);
}

void socialChat::chatShow(const std::string& key) {
    auto& c = st_;
    c.init();
    c.key = key.empty() ? "global" : key;
    c.unseen = 0;
    c.bottom = true;
    c.err.clear();
    c.errFor.clear();
    ui().kit.field(chatInput, "Message (Enter sends)", chatMax);
    ui().kit.setValue(chatInput, "");
    if (auto u = c.unsent.find(c.key); u != c.unsent.end()) {
        c.err = std::move(u->second.err);
        c.errFor = u->second.text;
        ui().kit.setValue(chatInput, u->second.text);
        c.unsent.erase(u);
    }
    if (!c.loaded.contains(c.key)) chatLoad(c.key, 0);
}

void socialChat::chatShowDM(const std::string& name, std::int64_t id) {
    std::string key = "dm:" + lowerName(name);
    if (id > 0) st_.dmIDs[key] = id;
    chatShow(key);
}

bool chatPageScrolls(std::string_view shown, std::string_view loaded, std::uint64_t before) {
    return before == 0 && shown == loaded;
}

std::string chatHistoryPath(std::string_view key, std::uint64_t before) {
    auto [channel, arg] = chatParts(key);
    std::string path = "/api/chat/history?channel=" + platform::percentEncode(channel, platform::UrlPart::QueryValue) +
                       "&limit=" + std::to_string(chatPage);
    if (channel == "zone") path += "&with=" + platform::percentEncode(arg, platform::UrlPart::QueryValue);
    else if (channel == "direct") path += "&with_name=" + platform::percentEncode(arg, platform::UrlPart::QueryValue);
    if (before > 0) path += "&before=" + std::to_string(before);
    return path;
}

void socialChat::chatLoad(const std::string& key, std::uint64_t before) {
    auto& c = st_;
    auto [channel, arg] = chatParts(key);
    if (channel == "empire" && myEmpire().empty()) return;
    c.loaded[key] = true;
    restLatest(c.pages[key], "GET", chatHistoryPath(key, before), std::nullopt,
               [key, before](socialChat& self, const json& a, const platform::Error& err) {
                   auto& c = self.st_;
                   if (err) {
                       // Said over its own channel only; another is asked again when shown.
                       if (c.key == key) c.err = restMsg(err);
                       c.loaded.erase(key);
                       return;
                   }
                   // Each line goes under its own channel's key, which may not be the one asked for.
                   std::vector<const json*> lines;
                   for (const auto& l : ja(a, "messages")) lines.push_back(&jm(l));
                   self.fileChats(lines, false);
                   const json& more = jat(a, "more");
                   c.more[key] = more.is_boolean() && more.get<bool>();
                   const json& nx = jat(a, "next");
                   c.next[key] = nx.is_number() ? chatIdOf(nx) : 0;
                   if (chatPageScrolls(c.key, key, before)) c.bottom = true;
               });
}

void socialChat::chatZones() {
    auto& c = st_;
    auto now = platform::steadyNow();
    if (c.zoneAt != platform::Clock::time_point{} && now - c.zoneAt < 30s) return;
    c.zoneAt = now;
    restLatest(c.zonesReq, "GET", "/api/chat/zones", std::nullopt,
               [](socialChat& self, const json& a, const platform::Error& err) {
                   if (err) return;
                   auto& c = self.st_;
                   c.zones.clear();
                   for (const auto& z : ja(a, "zones"))
                       c.zones.push_back(int(std::clamp<std::int64_t>(ji(z), INT32_MIN, INT32_MAX)));
                   std::sort(c.zones.begin(), c.zones.end());
                   if (c.key.starts_with("zone:")) {
                       auto [ch, arg] = chatParts(c.key);
                       if (!c.hasZone(int(ji(json(arg))))) self.chatShow("global");
                   }
               });
}

void socialChat::chatSend() {
    auto& c = st_;
    c.init();
    std::string text = ui().kit.value(chatInput);
    if (text.empty()) return;
    auto [channel, arg] = chatParts(c.key);
    game::orders::Chat order{channel, text, std::nullopt};
    if (channel == "zone") order.ToID = ji(json(arg));
    if (channel == "direct") {
        auto it = c.dmIDs.find(c.key);
        if (it == c.dmIDs.end()) {
            c.err = "Open this conversation from the player's name to write to them.";
            c.errFor = text;
            return;
        }
        order.ToID = it->second;
    }
    ui().kit.setValue(chatInput, "");
    std::string key = c.key;
    sendOrder(
        std::move(order),
        [key, text](socialChat& self, game::orders::Answered<json> line) {
            auto& c = self.st_;
            // A line that came back as no object was still taken.
            if (line || line.error().is(game::orders::RefusalCode::Unreadable)) {
                if (c.key == key) {
                    c.err.clear();
                    c.errFor.clear();
                }
                self.soc.msg.clear();
                if (!line) return;
                auto [m, channel] = chatMsgOf(*line);
                if (c.put(key, std::move(m))) c.bottom = true;
                return;
            }
            // Every failure (refused, not sent, no connection) puts the text back for
            // another try, in its own channel's input: never into another's.
            if (c.key != key) {
                c.unsent[key] = {line.error().Sentence(), text};
                return;
            }
            c.err = line.error().Sentence();
            c.errFor = text;
            ui().kit.setValue(chatInput, text);
        },
        game::orders::Quietly());
}

void socialChat::restoreDirects(const directsKept& kept) {
    for (const auto& [key, id] : kept) {
        st_.msgs[key];
        if (id > 0) st_.dmIDs[key] = id;
    }
}

void socialChat::keepDirects(directsKept& kept) const {
    for (const auto& [key, lines] : st_.msgs)
        if (key.starts_with("dm:") && key.size() > 3) {
            auto id = st_.dmIDs.find(key);
            kept[key] = id != st_.dmIDs.end() ? id->second : kept[key];
        }
}

}  // namespace desk
