// The social window's readings of a world's answers: chat frames and their
// lines filed into channels, empire marks, logs and forum paths, reports,
// profiles' times and sanctions, emoji lists, the rankings and the profiles
// they open. Input: parts separated by 0x1E: a chat frame, an empire answer,
// a forum answer, a reports answer, a profile answer, a rankings answer; the
// first byte of the chat part picks how it is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "desk/social/chat.hpp"
#include "desk/social/empire.hpp"
#include "desk/social/forum.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/rankings.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/social_state.hpp"
#include "desk/ui/formats.hpp"
#include "fuzz_util.hpp"
#include "platform/jsonrec.hpp"

namespace {

using json = nlohmann::json;

json socialDoc(std::string_view part) {
    // Text that does not parse becomes a null value, so the readers below also run on an answer
    // with no fields at all.
    auto doc = platform::parseJSON(part);
    return doc ? std::move(*doc) : json();
}

void socialChat(std::string_view part) {
    // The tab lives on from one input to the next, so channels and lines pile up over the run.
    // That is how the two limits checked below come under pressure, which a single frame might
    // never do.
    static desk::chatTab tab;
    if (part.empty()) return;
    // The low bit of the first byte picks the kind of frame and the byte is then cut off: '1'
    // (0x31) is odd and reads the rest as "chat", '0' (0x30) as "chat_batch".
    auto lines = desk::chatFrameLines((part[0] & 1) ? "chat" : "chat_batch", part.substr(1));
    if (!lines) return;
    for (const auto& l : *lines) {
        auto [m, channel] = desk::chatMsgOf(l);
        tab.put(desk::chatKeyOf(channel, "Ann", m), std::move(m));
    }
    // One channel more than chatChannelsKept is allowed. Both limits are checked after the whole
    // frame is filed, not after each line.
    if (tab.msgs.size() > desk::chatChannelsKept + 1) fuzz::broken("too many chat channels kept");
    for (const auto& [k, list] : tab.msgs)
        if (list.size() > desk::chatKeep) fuzz::broken("too many lines in a channel");
}

void socialEmpire(const json& a) {
    const json& e = desk::jm(a, "empire");
    for (const auto& m : desk::ja(e, "marks")) {
        (void)desk::markLine(m);
        // An unmark request may leave the player out, but an id that is there must be an unsigned
        // integer: a negative number, a fraction or a string copied from the mark stops the run.
        auto r = desk::empUnmark(m);
        if (r.body.contains("player_id") && !r.body["player_id"].is_number_unsigned()) fuzz::broken("a wild player id");
    }
    (void)desk::empLogLines(desk::jat(e, "log"));
    (void)desk::strs(desk::jat(e, "members"));
    (void)desk::empRightsOf(desk::js(e, "powers"), desk::jb(e, "leader"), desk::jb(e, "chosen_leader"));
    (void)desk::idOf(desk::jat(e, "id"));
    (void)desk::emojiCodes(a);
}

void socialForum(const json& a) {
    (void)desk::forumParent(desk::jat(a, "path"));
    // Topics and posts are read independently of each other, so one answer may hold either list,
    // both or neither.
    for (const auto& t : desk::ja(a, "topics")) {
        (void)desk::idOf(desk::jat(t, "id"));
        (void)desk::socTime(desk::ji(desk::jm(t, "last"), "at"));
    }
    for (const auto& p : desk::ja(a, "posts")) {
        (void)desk::forumPostMarks(desk::ji(p, "author"), desk::ji(p, "me"));
        (void)desk::socTime(desk::ji(p, "at"));
    }
}

void socialReports(const json& a) {
    for (const auto& r : desk::ja(a, "reports")) {
        (void)desk::reportHeading(r);
        (void)desk::reportByLine(r);
        for (const auto& l : desk::ja(r, "history")) (void)desk::reportHistLine(l);
        (void)desk::reportKindWords(desk::js(r, "kind"));
    }
}

// Besides the answer's own times, each call asks for the widest gap there is, an end at the
// largest 64-bit value seen from the smallest, whose difference does not fit in 64 bits.
void socialProfile(const json& a) {
    // The present time comes from the answer and not from a clock, so the same input gives the
    // same reading.
    const std::int64_t now = desk::ji(a, "now");
    // Minutes arrive as 64 bits and are held to the 32-bit range before the cast: 3000000000
    // becomes 2147483647 instead of wrapping to a negative length.
    for (const auto& s : desk::ja(a, "sanctions")) {
        (void)desk::sanctionUntil(desk::ji(s, "until"), now);
        (void)desk::sanctionLength(int(std::clamp<std::int64_t>(desk::ji(s, "minutes"), INT32_MIN, INT32_MAX)));
    }
    (void)desk::memberFor(desk::ji(a, "joined"), desk::ji(a, "now_sec"));
    (void)desk::sanctionUntil(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min());
    (void)desk::upperFirst(desk::js(a, "handle"));
}

// A ranking list, then the same answer as a player's and an empire's profile.
void socialRankings(const json& a) {
    for (const char* list : {"ranking", "empires"})
        for (const auto& row : desk::ja(a, list)) {
            (void)desk::rankEmpireName(row);
            (void)desk::rankEmpirePath(desk::js(row, "tag"));
        }
    // Unlike the chat tab this one is new for each answer, so what Back leads to depends on the
    // calls below alone.
    desk::rankTab tab;
    tab.leaving();
    tab.showPlayer(a);
    (void)desk::playerProfileRows(tab.prof, desk::js(a, "race_name"), desk::ji(a, "now"));
    (void)desk::playerProfileOffers(tab.prof, desk::js(a, "my_empire"));
    (void)desk::relationWords(desk::js(a, "relation"));
    (void)desk::rankMarkSaid(desk::js(a, "handle"), desk::js(a, "mark"));
    // The empire is opened while the player's profile is showing. Back must still lead to a list
    // then, not to the profile just left, which the check at the end holds.
    tab.showEmpire(desk::jm(a, "empire"));
    (void)desk::empireProfileRows(tab.ep);
    (void)desk::empireReportable(tab.ep, desk::js(a, "my_empire"));
    if (!desk::rankIsList(tab.back)) fuzz::broken("a profile's Back leads to no list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first part is used without asking for its size, so this relies on parts() giving at
    // least one part even for empty input. The later parts are optional, and a short input leaves
    // out the readers at the end.
    auto p = fuzz::parts(data, size, 6);
    socialChat(p[0]);
    if (p.size() > 1) socialEmpire(socialDoc(p[1]));
    if (p.size() > 2) socialForum(socialDoc(p[2]));
    if (p.size() > 3) socialReports(socialDoc(p[3]));
    if (p.size() > 4) socialProfile(socialDoc(p[4]));
    if (p.size() > 5) socialRankings(socialDoc(p[5]));
    return 0;
}
