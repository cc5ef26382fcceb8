// The Chat tab: the channel column, the lines with their marks, the error
// strip and the input band.
#include <algorithm>
#include <span>

#include "desk/social/social_window.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/services.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"
#include "desk/ui/rich.hpp"
#include "platform/gfx/input.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;
namespace utf8 = platform::utf8;

std::function<bool()> rightClicked = [] { return gfx::input().mouseJustPressed(gfx::MouseButton::Right); };

namespace {

// s cut to chatShownRunes, with "..." after what is left out.
std::string chatCut(std::string_view s) {
    const std::size_t at = utf8::offset(s, chatShownRunes);
    return at < s.size() ? std::string(s.substr(0, at)) + "..." : std::string(s);
}

const chatShown& chatShownOf(chatMsg& m, const std::string& me) {
    auto& v = m.shown;
    if (v.made && v.handle == me) return v;
    // A live line was searched for the handle as it was filed: a long one is not searched again.
    const bool known = v.namedKnown && v.handle == me;
    v.made = true;
    v.handle = me;
    v.from = chatCut(m.From);
    v.line = v.from + ": " + chatCut(m.Text);
    v.mine = !me.empty() && utf8::equalFold(m.From, me);
    if (!known) v.named = !v.mine && mentions(m.Text, me);
    return v;
}

std::string headingOf(const std::string& key) {
    if (key == "global") return "Global chat";
    if (key == "empire") return "Empire chat";
    if (key == "help") return "Help chat";
    auto [channel, arg] = chatParts(key);
    if (channel == "zone") return "Zone " + arg + " chat";
    return "Conversation with " + arg;
}

}  // namespace

void socialChat::drawChat(Image& dst, const rect& body) {
    auto& c = st_;
    c.init();
    const double x = body.x, y = body.y, h = body.h;
    const rect plain = linesIn(body);
    const double rx = plain.x, rw = plain.w;
    const std::string tag = myEmpire();

    // The channel column.
    {
        pane p = beginPane(dst, "soc.chat.left", {x, y, columnW, h});
        p.h3("Channels");
        auto chosen = [&](std::string_view key) { return c.key == key ? selectedKind : std::string_view(); };
        if (p.button("Global", true, chosen("global"))) chatShow("global");
        if (p.button(tag.empty() ? "Empire" : "Empire [" + tag + "]", !tag.empty(), chosen("empire")))
            chatShow("empire");
        if (p.button("Help", true, chosen("help"))) chatShow("help");
        p.nl();
        if (p.button(port.notificationsOff() ? "Notifications: off" : "Notifications: on", true))
            setNotifyOff(!port.notificationsOff());
        if (!c.zones.empty()) {
            p.h3("Zones");
            for (int z : c.zones) {
                std::string key = "zone:" + std::to_string(z);
                if (p.button("Zone " + std::to_string(z), true, chosen(key))) chatShow(key);
            }
        }
        // Direct conversations this visit has seen.
        bool any = false;
        for (const auto& [key, lines] : c.msgs) {
            if (!key.starts_with("dm:") || key.size() == 3) continue;
            if (!any) p.h3("Direct");
            any = true;
            if (p.button(key.substr(3), true, chosen(key))) chatShow(key);
        }
        p.end();
        fillRect(dst, x + columnW - 1, y, 1, h, colLine);
    }

    if (!c.err.empty() && ui().kit.value(chatInput) != c.errFor) c.err.clear();
    const double errH = c.err.empty() ? 0 : 28;
    const bool help = c.key == "help";
    double top = y, paneH = plain.h - errH;
    if (help) {
        fillRect(dst, rx, y, rw, 30, Color{74, 44, 18, 255});
        drawText(dst, fit("This chat is intended only for help. Other chat will be deleted.", 14, rw - 24), rx + 12,
                 y + 6, 14, Color{255, 200, 120, 255});
        top += 30;
        paneH -= 30;
    }
    if (c.emojiOpen) paneH -= 150;

    // The lines.
    {
        pane p = beginPane(dst, "soc.chat.msgs", {rx, top, rw, paneH});
        const rect clip = p.clip;
        // The player moved the view (the wheel): it follows new lines again only from the end.
        if (p.sc->y != c.drawnY) c.follow = p.sc->y >= p.sc->h - clip.h - 1;
        p.h3(headingOf(c.key));
        if (c.key == "global")
            p.text("Everyone in the world can read this. A message may be refused if you speak too fast.", 13, colDim);
        else if (c.key == "empire" && tag.empty()) p.text("You are not in an empire.", 13, colDim);
        else if (c.key == "help") p.text("Everyone in the world can read this.", 13, colDim);
        else if (c.key.starts_with("zone:")) p.text("Everyone with a castle in this zone can read this.", 13, colDim);
        p.text("Right-click a line to copy it.", 13, colDim);
        auto flag = [&](const std::map<std::string, bool>& m) {
            auto f = m.find(c.key);
            return f != m.end() && f->second;
        };
        if (flag(c.more) && p.link("Older messages")) {
            auto n = c.next.find(c.key);
            chatLoad(c.key, n == c.next.end() ? 0 : n->second);
        }
        const bool staff = isModerator();
        const bool calm = !underModal();
        const std::string me = myHandle();
        const bool direct = c.key.starts_with("dm:");
        auto it = c.msgs.find(c.key);
        // What a click on a line starts (a dialog, a load) changes the lines only later.
        std::span<chatMsg> lines;
        if (it != c.msgs.end()) lines = it->second;
        for (auto& m : lines) {
            // The line's text is worked once, when it is first drawn; a frame builds only the time.
            const chatShown& v = chatShownOf(m, me);
            const std::string prefix = "[" + socTimeMs(m.At) + "] ";
            const std::string line = prefix + v.line;
            const bool mine = v.mine;
            const double bw = p.w - (staff ? 52 : 26);
            // A line that names the player stands on the highlighted rows' ground.
            if (!mine && !direct && !me.empty()) {
                p.nl();
                std::string norm;
                if (line.find('{') != std::string::npos) norm = normCoords(line);
                const std::string& shown = norm.empty() ? line : norm;
                const double lh = 14 + 5, bh = double(wrapCached(shown, 14, bw).size()) * lh;
                rect ground{p.x - 4, p.windowY(p.y), p.w + 4, bh};
                if (p.shows(ground) && v.named)
                    p.dst.fill(ground.x, ground.y, ground.w, ground.h, colHotRow);
            }
            rect b = p.textBlockW(line, 14, mine ? colGold : colText, bw);
            rect block{b.x, b.y, p.w, b.h};
            if (!p.shows(block)) continue;
            if (calm && rightClicked && hoveringIn(block, clip) && rightClicked()) {
                if (ui().clipSet) ui().clipSet(prefix + m.From + ": " + m.Text);
                win.reportSay("Copied.", false);
            }
            if (m.FromID > 0 && calm && nameLinkMark(dst, nameRect(prefix, v.from, b.x, b.y, 14), clip))
                win.rankings().openProfile(m.FromID, m.From);
            double right = block.x + block.w;
            if (staff && m.ID != 0 && win.trashMarkAt(dst, {right - 46, block.y + 2, 18, 18}, block, clip))
                askDeleteChat(m);
            if (m.FromID >= 1 && !mine && win.reportMark(dst, block, clip)) {
                auto [channel, arg] = chatParts(c.key);
                game::Fields f{{"kind", "chat"}, {"channel", channel}, {"ref", std::to_string(m.ID)}};
                if (channel == "zone") f["to_id"] = m.Zone;
                win.askReport("chat message from " + m.From, std::move(f));
            }
        }
        if (lines.empty() && flag(c.loaded)) p.text("No messages yet.", 13, colDim);
        p.end();
        // To the end, now that the content's height is known: at once for a channel just shown;
        // for lines that came, not under the pointer, where a line just aimed at (its report
        // mark) must stay where it is.
        if (c.bottom || (c.follow && !hoveringIn(clip, clip))) {
            p.sc->y = std::max(0.0, p.sc->h - p.clip.h);
            c.bottom = false;
            c.follow = true;
        }
        c.drawnY = p.sc->y;
    }

    if (c.emojiOpen) drawEmojiPicker(dst, {rx, top + paneH, rw, 150});

    if (!c.err.empty()) {
        double sy = y + h - inputH - 28;
        fillRect(dst, rx, sy, rw, 28, Color{58, 30, 26, 255});
        drawText(dst, fit(c.err, 14, rw - 28), rx + 14, sy + 6, 14, colBad);
    }

    // The input band.
    {
        fillRect(dst, rx, y + h - inputH, rw, 1, colLine);
        pane p = beginPane(dst, "soc.chat.in", {rx, y + h - inputH, rw, inputH});
        p.y = 0;  // the input and its label fill the band without a scroll bar
        p.input(chatInput, "Message (Enter sends)", rw - 250, chatMax);
        p.lower(20);
        if (p.button("Emoji", true)) {
            c.emojiOpen = !c.emojiOpen;
            if (c.emojiOpen && c.emoji.empty()) loadEmoji();
        }
        p.lower(20);
        bool canSend = !(c.key == "empire" && tag.empty());
        bool send = p.button("Send", canSend, "good");
        if (canSend && (send || ui().kit.submitted(chatInput))) chatSend();
        p.end();
    }

    chatZones();
    // The keys are the topmost layer's: Enter under a dialog is not the chat's.
    if (!underModal() && gfx::input().justPressed(gfx::Key::Enter) && ui().kit.focus.empty() && !soc.area)
        ui().kit.focus = std::string(chatInput);
}

}  // namespace desk
