// Player profiles in the Rankings tab: asking for one, the player view with
// its picture, the mute and block controls, the moderators' chat sanctions
// and the castle list; and the name links that lead to a profile.
#include <cmath>
#include <cstdio>

#include "desk/social/empire.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/social.hpp"
#include "desk/ui/jsonx.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/rich.hpp"
#include "platform/clock.hpp"

namespace desk {

namespace {

struct keyLabel {
    const char* key;
    const char* label;
};
constexpr keyLabel sanctionChannels[] = {
    {"all", "All chats"}, {"global", "Global"}, {"empire", "Empire"}, {"zone", "Zones"}, {"help", "Help"}};
constexpr std::pair<int, const char*> sanctionLengths[] = {
    {10, "10 minutes"}, {60, "1 hour"}, {1440, "1 day"}, {10080, "7 days"}, {0, "Permanent"}};

bool listView(const std::string& v) { return v != "player" && v != "empire"; }

game::Fields profileFields(std::int64_t id, const std::string& name) {
    if (id > 0) return {{"to_id", id}};
    return {{"to", name}};
}

void drawProfilePicture(pane& p) {
    rect b = p.place(96, 96);
    if (!p.vis(b)) return;
    p.dst.fill(b.x, b.y, b.w, b.h, colBG);
    p.dst.fill(b.x, b.y, b.w, 1, colLine);
    p.dst.fill(b.x, b.y + b.h - 1, b.w, 1, colLine);
    p.dst.fill(b.x, b.y, 1, b.h, colLine);
    p.dst.fill(b.x + b.w - 1, b.y, 1, b.h, colLine);
    const Color shade{74, 58, 40, 255};
    const double mid = b.x + b.w / 2, headY = b.y + 38;
    for (int i = -17; i <= 17; ++i) {
        const double half = std::sqrt(289.0 - i * i);
        p.dst.fill(mid - half, headY + i, 2 * half, 1, shade);
    }
    const double bottom = b.y + b.h;
    for (int j = 0; j < 34; ++j) {
        const double half = 36 * std::sqrt(1 - j * j / 1156.0);
        p.dst.fill(mid - half, bottom - 1 - j, 2 * half, 1, shade);
    }
}

}  // namespace

rect nameRect(std::string_view prefix, std::string_view name, double x, double y, double size) {
    return {x + textWidth(prefix, size), y, textWidth(name, size) + 2, size + 5};
}

bool nameLinkMark(Image& dst, const rect& r, const rect& clip) {
    if (!hoveringIn(r, clip)) return false;
    fillRect(dst, r.x, r.y + r.h - 3, r.w - 2, 1, colGold);
    return pendingClick.ok && r.has(pendingClick.x, pendingClick.y) && clip.has(pendingClick.x, pendingClick.y);
}

void socialWindow::openProfile(std::int64_t id, const std::string& name) {
    if (id <= 0 && name.empty()) return;
    std::weak_ptr<socialWindow> weak = weak_from_this();
    command("profile", profileFields(id, name), [weak](const game::Result& r) {
        auto s = weak.lock();
        if (!s) return;
        if (!r.OK) return s->sayBad(r.Sentence());
        if (!r.Data.is_object()) return;
        auto& rank = s->mod().rank;
        if (listView(rank.view)) rank.back = rank.view;
        s->openSocial(socRank);
        if (rank.back.empty() || !listView(rank.back)) rank.back = "players";
        rank.prof = r.Data;
        rank.view = "player";
    });
}

void socialWindow::refreshProfile(std::int64_t id) {
    std::weak_ptr<socialWindow> weak = weak_from_this();
    command("profile", {{"to_id", id}}, [weak, id](const game::Result& r) {
        auto s = weak.lock();
        if (!s || !r.OK || !r.Data.is_object()) return;
        auto& rank = s->mod().rank;
        if (rank.view != "player" || ji(rank.prof, "id") != id) return;
        rank.prof = r.Data;
    });
}

void socialWindow::profileChat() {
    const auto& prof = mod().rank.prof;
    const std::string handle = js(prof, "handle");
    const std::int64_t id = ji(prof, "id");
    setSocialTab(socChat);
    chatShowDM(handle, id);
}

void socialWindow::drawProfile(Image& dst, const rect& body) {
    auto& rank = mod().rank;
    pane p = beginPane(dst, "soc.profile", body);
    if (p.link("Back")) {
        rank.view = rank.back.empty() ? "players" : rank.back;
        p.end();
        return;
    }
    p.nl();
    json& prof = rank.prof;
    const std::string handle = js(prof, "handle");
    const bool self = js(prof, "relation") == "self";
    rect head = p.place(p.w, 30);
    if (p.vis(head)) p.dst.text(fit(handle, 20, p.w - 30), head.x, head.y + 4, 20, colGold);
    if (!self && reportMark(dst, {head.x, head.y, p.w, head.h}, p.r))
        askReport("player name (" + handle + ")", {{"kind", "player_name"}, {"ref", handle}});
    p.nl();
    drawProfilePicture(p);
    p.nl();
    p.text("In this world: " + memberFor(ji(prof, "joined"), platform::unixMillis() / 1000), 14, colText);
    std::string figures;
    for (const char* k : {"level", "score", "power", "tier"})
        if (!js(prof, k).empty()) figures += (figures.empty() ? "" : "   ") + upperFirst(k) + " " + js(prof, k);
    if (!figures.empty()) p.text(figures, 13, colDim);
    if (!js(prof, "empire").empty()) p.text("Empire: " + js(prof, "empire"), 13, colDim);
    p.nl();
    if (p.button("Write a message", !self)) {
        setSocialTab(socMail);
        mailWrite(handle, "", 0);
        p.end();
        return;
    }
    if (p.button("Chat", !self)) {
        profileChat();
        p.end();
        return;
    }
    p.nl();
    drawProfileSocial(p, prof);
    drawProfileCastles(p, prof);
    p.end();
}

void socialWindow::drawProfileSocial(pane& p, json& prof) {
    const std::int64_t id = ji(prof, "id");
    if (js(prof, "relation") == "self" || jb(prof, "protected") || id <= 0) return;
    const std::string handle = js(prof, "handle");
    p.gap(6);
    p.text("Mute hides their chat lines from you. Block also stops their messages. Neither tells them.", 13, colDim);
    std::weak_ptr<socialWindow> weak = weak_from_this();
    auto send = [weak, id](const char* op) {
        auto self = weak.lock();
        if (!self) return;
        self->command(op, {{"to_id", id}}, [weak, id](const game::Result& r) {
            auto s = weak.lock();
            if (!s) return;
            if (!r.OK) return s->sayBad(r.Sentence());
            if (!r.Data.is_object()) return;
            auto& shown = s->mod().rank.prof;
            if (ji(shown, "id") != id) return;
            shown["muted"] = jb(r.Data, "muted");
            shown["blocked"] = jb(r.Data, "blocked");
        });
    };
    if (jb(prof, "muted")) {
        if (p.button("Unmute", true)) send("unmute");
    } else if (p.button("Mute in chat", true)) {
        ask("Mute " + handle, dialogLines({"Hide the chat lines of " + handle + " from you?"}),
            {{"Mute", [send] { send("mute"); }}, {"Cancel", nullptr}});
    }
    if (jb(prof, "blocked")) {
        if (p.button("Unblock", true)) send("unblock");
    } else if (p.button("Block", true, "danger")) {
        ask("Block " + handle,
            dialogLines({"Block " + handle + "? Their chat lines are hidden and their messages never reach you."}),
            {{"Block", [send] { send("block"); }}, {"Cancel", nullptr}});
    }
    p.nl();
    if (jb(prof, "moderator")) drawSanctions(p, prof, id, handle);
}

void socialWindow::drawSanctions(pane& p, const json& prof, std::int64_t id, const std::string& name) {
    auto& san = mod().rank.san;
    if (!san.set) san.defaults();
    p.h3("Chat sanctions");
    p.text("A mute: they cannot write but still read. A timeout: they cannot write and cannot see the chat.", 13,
           colDim);
    std::weak_ptr<socialWindow> weak = weak_from_this();
    const std::int64_t nowMs = platform::unixMillis();
    for (const auto& el : ja(prof, "sanctions")) {
        const json& sn = jm(el);
        const std::string kind = js(sn, "kind");
        p.text(upperFirst(kind) + ", " + js(sn, "channel") + " chat, " + sanctionUntil(ji(sn, "until"), nowMs), 14,
               colOrange);
        if (!js(sn, "by").empty()) p.text("by " + js(sn, "by") + " " + socTime(ji(sn, "at") / 1000), 13, colDim);
        if (p.button("Lift", true, "good")) {
            const std::uint64_t sanction = idOf(jat(sn, "id"));
            ask("Lift", dialogLines({sanctionLiftLine(kind, name)}),
                {{"Lift",
                  [weak, sanction, id] {
                      auto self = weak.lock();
                      if (!self) return;
                      self->command("sanction_lift", {{"sanction", sanction}}, [weak, id](const game::Result& r) {
                          auto s = weak.lock();
                          if (!s) return;
                          if (!r.OK) return s->sayBad(r.Sentence());
                          s->refreshProfile(id);
                      });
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
        if (p.button(label, san.mins != mins)) san.mins = mins;
    p.nl();
    const auto words = sanctionWords(san, name);
    const std::string& Kind = words.kind;
    if (p.button(words.button, true, "danger")) {
        game::Fields f{{"to_id", id}, {"kind", san.kind}, {"channel", san.channel}, {"n", san.mins}};
        ask(Kind, dialogLines({words.line}),
            {{Kind,
              [weak, f, id, Kind] {
                  auto self = weak.lock();
                  if (!self) return;
                  self->command("sanction", f, [weak, id, Kind](const game::Result& r) {
                      auto s = weak.lock();
                      if (!s) return;
                      if (!r.OK) return s->sayBad(r.Sentence());
                      s->say(Kind + " applied.");
                      s->refreshProfile(id);
                  });
              }},
             {"Cancel", nullptr}});
    }
    p.nl();
}

void socialWindow::drawProfileCastles(pane& p, const json& prof) {
    if (!jb(prof, "castles_visible")) return;
    p.h3("Castles");
    const json& list = ja(prof, "castles");
    if (list.empty()) p.text("None.", 13, colDim);
    for (const auto& el : list) {
        const json& c = jm(el);
        const int x = int(ji(c, "x")), y = int(ji(c, "y"));
        char xy[64];
        std::snprintf(xy, sizeof xy, "%d, %d", x, y);
        std::string label = js(c, "name").empty() ? std::string(xy) : js(c, "name") + "  (" + xy + ")";
        if (ji(c, "zone") > 0) label += "  -  zone " + std::to_string(ji(c, "zone"));
        if (p.link(label)) {
            centreOn(x, y);
            soc.open = false;
        }
        p.nl();
    }
}

}  // namespace desk
