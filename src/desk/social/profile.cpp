// Player profiles in the Rankings tab: asking for one, the player view with
// its picture, figures, empire, letters and marks, the mute and block
// controls, the moderators' chat sanctions and the castle list; and the name
// links that lead to a profile.
#include <cmath>
#include <cstdio>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/social/empire.hpp"
#include "desk/social/rankings.hpp"
#include "core/game/orders/social.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/social/tab_empire.hpp"
#include "desk/social/tab_mail.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/rich.hpp"
#include "platform/clock.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace {

// Asks for player profiles, draws the one held in st_.prof and carries out what its buttons offer.
// openProfile brings the answer into the Rankings tab, then drawProfile lays the record out from
// top to bottom and passes it on to the social controls and the castle list. A button reports its
// click while being drawn, so actions start in the middle of drawing, and those that leave the
// view return at once. Answers arrive later, and check that the profile they concern is still
// wanted before they touch it.
struct keyLabel {
    const char* key;
    const char* label;
};
constexpr keyLabel sanctionChannels[] = {
    {"all", "All chats"}, {"global", "Global"}, {"empire", "Empire"}, {"zone", "Zones"}, {"help", "Help"}};
constexpr std::pair<int, const char*> sanctionLengths[] = {
    {10, "10 minutes"}, {60, "1 hour"}, {1440, "1 day"}, {10080, "7 days"}, {0, "Permanent"}};

void drawProfilePicture(pane& p) {
    rect b = p.place(96, 96);
    // The box is placed before this test, so a picture out of sight still goes through the layout
    // and what follows keeps its position.
    if (!p.shows(b)) return;
    p.dst.fill(b.x, b.y, b.w, b.h, colBG);
    p.dst.fill(b.x, b.y, b.w, 1, colLine);
    p.dst.fill(b.x, b.y + b.h - 1, b.w, 1, colLine);
    p.dst.fill(b.x, b.y, 1, b.h, colLine);
    p.dst.fill(b.x + b.w - 1, b.y, 1, b.h, colLine);
    const Color shade{74, 58, 40, 255};
    const double mid = b.x + b.w / 2, headY = b.y + 38;
    for (int i = -17; i <= 17; ++i) {
        // The head is a disc of radius 17 drawn in one-pixel rows, with 289 = 17 * 17: the row at
        // i = 0 is 34 wide and those at -17 and 17 have no width.
        const double half = std::sqrt(289.0 - i * i);
        p.dst.fill(mid - half, headY + i, 2 * half, 1, shade);
    }
    const double bottom = b.y + b.h;
    for (int j = 0; j < 34; ++j) {
        // The shoulders are the upper half of an ellipse, 36 to each side and 34 high (1156 = 34 *
        // 34), built upwards from the box's bottom edge. The first row is 72 wide; stopping at j =
        // 33 keeps the root's argument above zero.
        const double half = 36 * std::sqrt(1 - j * j / 1156.0);
        p.dst.fill(mid - half, bottom - 1 - j, 2 * half, 1, shade);
    }
}

}  // namespace

rect nameRect(std::string_view prefix, std::string_view name, double x, double y, double size) {
    // The name starts where the prefix ends, so both must be measured at the size they are drawn
    // in. nameLinkMark takes the 2 extra pixels of width off again for its underline.
    return {x + textWidth(prefix, size), y, textWidth(name, size) + 2, size + 5};
}

bool nameLinkMark(Image& dst, const rect& r, const rect& clip) {
    if (!hoveringIn(r, clip)) return false;
    fillRect(dst, r.x, r.y + r.h - 3, r.w - 2, 1, colGold);
    // The click must lie in both the link and the clip, so the part of a name that is scrolled out
    // of view does not react.
    return clicked(r) && clicked(clip);
}

void socialRankings::openProfile(std::int64_t id, const std::string& name) {
    // Either an id or a name is enough to ask with; with neither, no request goes out.
    if (id <= 0 && name.empty()) return;
    // A profile that is no object shows nothing.
    sendOrder(
        game::orders::Profile{id, name},
        [asked = askProfile()](socialRankings& s, game::orders::Answered<json> prof) {
            // A refusal is told before the stillAsked test, so the player hears of it even after
            // moving on. Only showing the profile depends on the view being unchanged and no newer
            // profile having been asked for.
            if (!prof && !prof.error().is(game::orders::RefusalCode::Unreadable)) return s.sayBad(prof.error().Sentence());
            if (!prof || !s.stillAsked(asked)) return;
            auto& rank = s.st_;
            // Must come before showPlayer, while view still names the list, or "Back" would lose
            // the list it returns to. showPlayer runs last so that the profile is what stays shown
            // after the tab has opened.
            rank.leaving();
            // Opening the tab reloads the list left underneath.
            s.win.openSocial(socRank);
            rank.showPlayer(*prof);
        },
        game::orders::Quietly());
}

void socialRankings::refreshProfile(std::int64_t id) {
    sendOrder(
        game::orders::Profile{id, {}},
        [id](socialRankings& s, game::orders::Answered<json> prof) {
            if (!prof) return;
            auto& rank = s.st_;
            // This request takes no askProfile ticket, so it does not displace a profile being
            // opened meanwhile. The id is compared instead, and an answer for a player no longer
            // shown is dropped.
            if (rank.view != "player" || ji(rank.prof, "id") != id) return;
            rank.prof = std::move(*prof);
        },
        game::orders::Quietly());
}

void socialRankings::profileChat() {
    const auto& prof = st_.prof;
    const std::string handle = js(prof, "handle");
    const std::int64_t id = ji(prof, "id");
    win.setSocialTab(socChat);
    win.chat().chatShowDM(handle, id);
}

rect profileHeading(pane& p, std::string_view name) {
    p.nl();
    rect h = p.textBlockW(name, 17, colGold, p.w - 26);
    // The name may wrap within a width that leaves 26 free at the right. The strip returned is the
    // bottom 30 of the block at full width: a block at y 100 that is 60 high gives a strip at y
    // 130.
    return {h.x, h.y + h.h - 30, p.w, 30};
}

bool socialRankings::mayMark() {
    const std::string tag = myEmpire();
    if (tag.empty()) return false;
    // The powers come with the empire's record; it is asked for once when not yet known.
    auto data = win.empire().data();
    const json* e = data ? &jm(*data, "empire") : nullptr;
    // The record held may be absent or belong to another empire than the viewer's present one; its
    // powers then say nothing about this viewer.
    if (!e || !platform::utf8::equalFold(js(*e, "tag"), tag)) {
        // This runs on each drawing of a profile, so the asked() test is what keeps it from
        // sending a request every time.
        if (!data && !win.empire().asked()) win.empire().empireReload();
        return true;
    }
    return hasPower(js(*e, "my_powers"), 'D');
}

void socialRankings::drawProfile(Image& dst, pane& p) {
    auto& rank = st_;
    // Returning here matters: rankShow has already changed the view, and the rest would still draw
    // the profile just left.
    if (p.link("Back")) return rankShow(rank.back);
    json& prof = rank.prof;
    const std::string handle = js(prof, "handle");
    const auto offers = playerProfileOffers(prof, myEmpire(), mayMark());
    rect strip = profileHeading(p, handle);
    if (offers.report && p.shows(strip) && win.reportMark(dst, strip, p.clip))
        win.askReport("player name (" + handle + ")", {{"kind", "player_name"}, {"ref", handle}});
    p.gap(4);
    drawProfilePicture(p);
    p.gap(6);
    const std::string race = g.assets ? g.assets->RaceName(int(ji(prof, "race"))) : "?";
    const std::string tag = js(prof, "empire");
    for (const auto& row : playerProfileRows(prof, race, platform::unixMillis() / 1000)) {
        p.kv(row.key, row.value);
        // The link uses the bare tag, since the row's value is already dressed as "[NR]" or
        // "none".
        if (row.key == "Empire" && !tag.empty() && p.link("Open the empire [" + tag + "]")) return rankEmpire(tag);
    }
    p.gap(6);
    if (p.button("Write a message", offers.write)) {
        win.setSocialTab(socMail);
        return win.mail().mailWrite(handle, "", 0);
    }
    if (p.button("Chat", offers.chat)) return profileChat();
    // The section appears for any viewer in an empire looking at someone else, while mark and
    // unmark only decide whether its buttons are enabled.
    if (offers.marks) {
        p.nl();
        p.text("Marks are seen by your whole empire and change no rule.", 13, colDim);
        const std::int64_t id = ji(prof, "id");
        if (p.button("Mark friendly", offers.mark, "good")) return rankMark(id, handle, "friendly");
        if (p.button("Mark do not attack", offers.mark)) return rankMark(id, handle, "do_not_attack");
        if (p.button("Remove mark", offers.unmark)) return rankMark(id, handle, "none");
    }
    drawProfileSocial(p, prof);
    drawProfileCastles(p, prof);
}

void socialRankings::drawProfileSocial(pane& p, json& prof) {
    const std::int64_t id = ji(prof, "id");
    // The viewer's own profile, a protected player and a record without a usable id get no
    // controls, and no sanctions either, as those are drawn from here.
    if (js(prof, "relation") == "self" || jb(prof, "protected") || id <= 0) return;
    const std::string handle = js(prof, "handle");
    p.gap(6);
    p.text("Mute hides their chat lines from you. Block also stops their messages. Neither tells them.", 13, colDim);
    // The dialogs' callbacks can run long after this drawing, so they hold a weak pointer and do
    // nothing once the object is gone.
    std::weak_ptr<socialRankings> weak = weak_from_this();
    // One body serves all four orders: each carries the player in ToID and is answered with both
    // switches, so the buttons turn over without loading the profile again.
    auto toggle = [weak, id]<class O>(O order) {
        auto self = weak.lock();
        if (!self) return;
        order.ToID = id;
        // Switches that are no object change nothing.
        self->sendOrder(
            order,
            [id](socialRankings& s, game::orders::Answered<game::orders::PlayerSwitches> r) {
                if (!r && !r.error().is(game::orders::RefusalCode::Unreadable)) return s.sayBad(r.error().Sentence());
                if (!r) return;
                auto& shown = s.st_.prof;
                // Another profile may have been opened before the answer came, and its switches
                // must not be overwritten.
                if (ji(shown, "id") != id) return;
                shown["muted"] = r->Muted;
                shown["blocked"] = r->Blocked;
            },
            game::orders::Quietly());
    };
    // Undoing a mute or block is sent at once, while setting one asks for confirmation first.
    if (jb(prof, "muted")) {
        if (p.button("Unmute", true)) toggle(game::orders::Unmute{});
    } else if (p.button("Mute in chat", true)) {
        ask("Mute " + handle, dialogLines({"Hide the chat lines of " + handle + " from you?"}),
            {{"Mute", [toggle] { toggle(game::orders::Mute{}); }}, {"Cancel", nullptr}});
    }
    if (jb(prof, "blocked")) {
        if (p.button("Unblock", true)) toggle(game::orders::Unblock{});
    } else if (p.button("Block", true, "danger")) {
        ask("Block " + handle,
            dialogLines({"Block " + handle + "? Their chat lines are hidden and their messages never reach you."}),
            {{"Block", [toggle] { toggle(game::orders::Block{}); }}, {"Cancel", nullptr}});
    }
    p.nl();
    if (jb(prof, "moderator")) drawSanctions(p, prof, id, handle);
}

void socialRankings::drawSanctions(pane& p, const json& prof, std::int64_t id, const std::string& name) {
    auto& san = st_.san;
    // The defaults go in once only; setting them on every drawing would undo the choices made with
    // the buttons below.
    if (!san.set) san.defaults();
    p.h3("Chat sanctions");
    p.text("A mute: they cannot write but still read. A timeout: they cannot write and cannot see the chat.", 13,
           colDim);
    std::weak_ptr<socialRankings> weak = weak_from_this();
    const std::int64_t nowMs = platform::unixMillis();
    for (const auto& el : ja(prof, "sanctions")) {
        const json& sn = jm(el);
        const std::string kind = js(sn, "kind");
        p.text(upperFirst(kind) + ", " + js(sn, "channel") + " chat, " + sanctionUntil(ji(sn, "until"), nowMs), 14,
               colOrange);
        if (!js(sn, "by").empty()) p.text("by " + js(sn, "by") + " " + socTime(ji(sn, "at") / 1000), 13, colDim);
        if (p.button("Lift", true, "good")) {
            // The id is copied out now because the record may be replaced before the dialog is
            // answered.
            const std::uint64_t sanction = idOf(jat(sn, "id"));
            ask("Lift", dialogLines({sanctionLiftLine(kind, name)}),
                {{"Lift",
                  [weak, sanction, id] {
                      auto self = weak.lock();
                      if (!self) return;
                      self->sendOrder(
                          game::orders::SanctionLift{sanction},
                          [id](socialRankings& s, game::orders::Answered<game::orders::Done> r) {
                              if (!r) return s.sayBad(r.error().Sentence());
                              // The answer brings no list of sanctions, so the profile is loaded
                              // again to show the change.
                              s.refreshProfile(id);
                          },
                          game::orders::Quietly());
                  }},
                 {"Cancel", nullptr}});
        }
        p.nl();
    }
    p.text("New sanction:", 13, colDim);
    for (const char* k : {"mute", "timeout"})
        if (p.button(upperFirst(k), true, san.kind == k ? selectedKind : "")) san.kind = k;
    p.nl();
    for (const auto& c : sanctionChannels)
        if (p.button(c.label, true, san.channel == c.key ? selectedKind : "")) san.channel = c.key;
    p.nl();
    for (const auto& [mins, label] : sanctionLengths)
        if (p.button(label, true, san.mins == mins ? selectedKind : "")) san.mins = mins;
    p.nl();
    // Worded after the choice buttons above, so a click on one of them already shows in the apply
    // button of the same drawing.
    const auto words = sanctionWords(san, name);
    const std::string& Kind = words.kind;
    if (p.button(words.button, true, "danger")) {
        // The order is a copy of the draft as the dialog words it; changing the draft while the
        // dialog is open does not alter what gets sent. Zero minutes stands for a permanent
        // sanction.
        const game::orders::Sanction order{id, san.kind, san.channel, san.mins};
        ask(Kind, dialogLines({words.line}),
            {{Kind,
              [weak, order, id, Kind] {
                  auto self = weak.lock();
                  if (!self) return;
                  self->sendOrder(
                      order,
                      [id, Kind](socialRankings& s, game::orders::Answered<game::orders::Done> r) {
                          if (!r) return s.sayBad(r.error().Sentence());
                          s.say(Kind + " applied.");
                          s.refreshProfile(id);
                      },
                      game::orders::Quietly());
              }},
             {"Cancel", nullptr}});
    }
    p.nl();
}

void socialRankings::drawProfileCastles(pane& p, const json& prof) {
    if (!jb(prof, "castles_visible")) return;
    p.h3("Castles");
    const json& list = ja(prof, "castles");
    if (list.empty()) p.text("None.", 13, colDim);
    for (const auto& el : list) {
        const json& c = jm(el);
        const int x = int(ji(c, "x")), y = int(ji(c, "y"));
        char xy[64];
        std::snprintf(xy, sizeof xy, "%d, %d", x, y);
        // A castle named Keep at 12, 40 in zone 3 reads "Keep  (12, 40)  -  zone 3"; without a
        // name the coordinates stand alone, and a zone of 0 is left out.
        std::string label = js(c, "name").empty() ? std::string(xy) : js(c, "name") + "  (" + xy + ")";
        if (ji(c, "zone") > 0) label += "  -  zone " + std::to_string(ji(c, "zone"));
        if (p.link(label)) {
            // The map moves to the castle and the social window closes, so that the castle is not
            // hidden behind it.
            centreOn(x, y);
            soc.open = false;
        }
        p.nl();
    }
}

}  // namespace desk
