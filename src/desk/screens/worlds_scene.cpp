/*
 * Lists the account's worlds as scrolling cards and takes the player from a clicked card to the
 * play screen. Requests run on background tasks that hold the screen weakly and post their answers
 * back; an answer then sets fields that the next draw reads. Entry goes from choose, which asks
 * who the player is, either straight to play or to the race picker, then through chooseZone to
 * join. The busy flag admits one entry request at a time, while loading tracks the list request
 * separately. The optional fields zones, pick and asPick decide which layer is drawn and which one
 * Escape closes.
 */
#include "desk/screens/worlds_scene.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "desk/assets.hpp"
#include "desk/chain.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/netmsg.hpp"
#include "desk/ui/formats.hpp"
#include "platform/gfx/input.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {

// Applies to each request on its own, so an entry made of several calls may take longer in total.
constexpr auto callLimit = std::chrono::seconds(30);

// The castle picture of a race: the lowest-numbered castle object of that race.
const platform::gfx::Image* castleSprite(Game& g, int race) {
    // Without assets the race rows are still drawn, just without a picture.
    if (!g.assets) return nullptr;
    // Stops at the first match, so getting the lowest number relies on objs being walked in
    // ascending id order.
    for (const auto& [id, o] : g.assets->objs)
        if (o.Race == race && o.Role == "castle") return g.assets->Sprite(id);
    return nullptr;
}

}  // namespace

// Needs an entry for each race from 1 to 5: drawRacePicker reads it with at(), which throws on a
// missing key.
const std::map<int, std::string> raceHints = {
    {1, "Elves: swift and learned."},
    {2, "Goblins: cheap and many."},
    {3, "Humans: balanced and adaptable."},
    {4, "Ogres: slow, strong and hard to stop."},
    {5, "Night Elves: stealthy raiders."},
};

std::string worldCardLabel(const game::World& w) {
    std::string label = w.Joined ? "Log Into world" : "Join world";
    if (w.Speed > 1) label += "  x" + std::to_string(w.Speed);
    return label;
}

std::string fitServerText(std::string_view s, double size, double w) {
    // No line on this screen holds more than a few hundred characters.
    constexpr std::size_t longest = 200;
    // The limit counts bytes, so text in a multi-byte script reaches it with fewer characters than
    // ASCII text does.
    if (s.size() > longest) return fit(platform::utf8::slice(s, 0, longest), size, w);
    return fit(s, size, w);
}

worldsScene::cardArea worldsScene::cards(const Game& g) {
    cardArea a;
    // The two branches meet at 680 pixels, where 680 - 40 is also 640, so the column does not jump
    // while the window is resized.
    a.width = g.w < 680 ? g.w - 40 : 640;
    a.left = (g.w - a.width) / 2;
    // The status line keeps its strip whether it shows or not, so cards do not come and go with it.
    a.bottom = statusRect(g).y - 8;
    // A card is 80 high at a pitch of 92, and the last one needs no gap below it, hence the + 12.
    // In a window 768 high, bottom is 700 and (700 - 150 + 12) / 92 gives 6 cards, the last ending
    // at 690. The result is at least 1, however low the window.
    a.fits = std::max(1, static_cast<int>((a.bottom - a.top + 12) / 92));
    return a;
}

// cards() takes the column's lower end from this rectangle, so moving it also changes how many
// cards fit.
rect worldsScene::statusRect(const Game& g) { return {20, g.h - 60.0, g.w - 40.0, 20}; }

void worldsScene::setStatus(std::string text, bool bad) {
    status = std::move(text);
    statusBad = bad;
}

void worldsScene::reload(Game& g) {
    // reload does not test this flag itself; the F5 key and the Refresh button do before calling
    // it.
    loading = true;
    setStatus("", false);
    // Copied here because the task outlives this call and must not read g.sess while the game may
    // be changing it.
    const session sess = g.sess;
    auto post = g.poster();
    // Does not keep a closed screen alive for the length of a request. It is only usable once a
    // shared_ptr owns the screen.
    std::weak_ptr<worldsScene> self = weak_from_this();
    auto st = platform::go([=] {
        auto res = game::Worlds(platform::Context::background().withTimeout(callLimit), sess.LoginURL, sess.Token);
        post([=, res = std::move(res)] {
            // The list belongs to the screen that asked, current or not.
            auto s = self.lock();
            if (!s) return;
            s->loading = false;
            // A failed reload leaves the earlier worlds in place, so their cards stay usable
            // beside the message.
            if (!res) s->setStatus("Could not load the worlds: " + res.error().text(), true);
            else s->worlds = *res;
        });
    });
    // The task never started, so no answer will come to clear loading; left set, it would block F5
    // and Refresh.
    if (!st) {
        loading = false;
        setStatus("Could not load the worlds: " + friendly(st.error()), true);
    }
}

// The zone picker opens with pick still set, so zones has to be tested first. The prefixes keep
// two different pickers for the same world from giving the same key.
std::string worldsScene::shownItem() const {
    if (zones) return "zones:" + zones->world.ID;
    if (pick) return "race:" + pick->ID;
    if (asPick) return "as:" + asPick->ID;
    return "list";
}

void worldsScene::choose(Game& g, const game::World& w) {
    if (busy) return;
    busy = true;
    setStatus("Contacting " + w.Name + "...", false);
    const std::string token = g.sess.Token;
    auto post = g.poster();
    std::weak_ptr<worldsScene> self = weak_from_this();
    Game* gp = &g;
    // Taken before the request starts, so that a picker opened while it runs changes shownItem and
    // makes this ticket stale.
    const auto asked = latestSlot::about(self, [](const worldsScene& s) { return s.shownItem(); });
    auto st = platform::go([=] {
        auto res = game::WhoAmI(platform::Context::background().withTimeout(callLimit), w, token);
        post([=, res = std::move(res)] {
            // Unlike the list's answer, this one can replace the screen on show, so it must not
            // act for a screen the player has left.
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            // Cleared before the ticket is tested, or an abandoned entry would leave the buttons
            // locked.
            s->busy = false;
            // A picker opened over the list meanwhile: this world is no longer the one being entered.
            if (!asked.current()) return s->setStatus("", false);
            if (!res) {
                s->setStatus(describe(res.error()), true);
            } else if (res->Joined) {
                gp->show(openPlay(*gp, w));
            } else {
                s->pick = w;
                // chooseZone takes its ticket from this slot, so tickets handed out under an
                // earlier race picker stop counting here.
                s->picker.drop();
                s->setStatus("", false);
            }
        });
    });
    if (!st) {
        busy = false;
        setStatus(friendly(st.error()), true);
    }
}

void worldsScene::join(Game& g, const game::World& w, int race, std::int64_t zone) {
    // chooseZone's answer clears busy before it calls join; otherwise the call would end here.
    if (busy) return;
    busy = true;
    setStatus("Joining " + w.Name + "...", false);
    const std::string token = g.sess.Token;
    auto post = g.poster();
    std::weak_ptr<worldsScene> self = weak_from_this();
    Game* gp = &g;
    auto st = platform::go([=] {
        auto res = game::Join(platform::Context::background().withTimeout(callLimit), w, token, race, zone);
        post([=, res = std::move(res)] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            s->busy = false;
            if (!res) {
                // Back to the list, where the reason shows.
                s->zones.reset();
                s->pick.reset();
                s->setStatus(describe(res.error()), true);
                return;
            }
            gp->show(openPlay(*gp, w));
        });
    });
    // Ends like a refused join: both pickers close, because the message belongs on the list.
    if (!st) {
        busy = false;
        zones.reset();
        pick.reset();
        setStatus(friendly(st.error()), true);
    }
}

void worldsScene::update(Game& g) {
    using platform::gfx::Key;
    const auto& in = platform::gfx::input();
    // Pickers close even while a request runs. chooseZone's answer then finds pick empty and goes
    // no further.
    if (in.justPressed(Key::Escape)) {
        // The innermost layer closes first; the list itself waits for a running request.
        if (zones) zones.reset();
        else if (pick) pick.reset();
        else if (asPick) asPick.reset();
        else if (!busy) {
            // Returns at once so that F5 in the same frame does not reload a screen that has just
            // been replaced.
            g.show(newHomeScene(g));
            return;
        }
    }
    if (in.justPressed(Key::F5) && !loading) reload(g);
}

void worldsScene::draw(Game& g, Image& dst) {
    // The race and zone pickers cover the whole window: nothing of the list
    // beneath is visible, so none of it may take the click either.
    if (!pick && !zones) {
        const bool stay = [&] {
            // Under the "as" picker the list is still drawn but offers no clicks. The lambda ends
            // this object's life before the picker is drawn, so the picker's own buttons are not
            // affected.
            const clickOffer offer(!asPick);
            return drawList(g, dst);
        }();
        // The list's buttons have already led to another screen, so no picker may be drawn for
        // this one.
        if (!stay) return;
    }
    if (zones) drawZonePicker(g, dst);
    else if (pick) drawRacePicker(g, dst);
    else if (asPick) drawAsPicker(g, dst);
}

bool worldsScene::drawList(Game& g, Image& dst) {
    const double w = g.w;
    drawText(dst, "Quorvane", 40, 28, 30, colGold);
    drawText(dst, fitServerText("Signed in as " + g.sess.Username, 15, w - 80), 40, 70, 15, colDim);

    if (button(dst, {w - 160, 28, 120, 34}, "Sign out", !busy)) {
        g.signOut();
        return false;
    }
    if (button(dst, {w - 420, 28, 110, 34}, "Back", !busy && !pick)) {
        g.show(newHomeScene(g));
        return false;
    }
    if (button(dst, {w - 290, 28, 120, 34}, "Refresh", !loading && !busy)) reload(g);

    centredText(dst, "Choose a world", 0, w, 108, 22, colText);
    const cardArea area = cards(g);
    const int n = static_cast<int>(worlds.size());
    // A first load has the empty area to itself, while a reload gets a small note above the cards.
    // The "no worlds" text also needs an empty status, so a failed load is not reported as an
    // empty server.
    if (loading && worlds.empty()) centredText(dst, "Loading the worlds...", 0, w, 170, 16, colDim);
    else if (loading) drawText(dst, "Loading the worlds...", area.left, 130, 12, colDim);  // over the cards' column
    else if (worlds.empty() && status.empty()) centredText(dst, "This server has no worlds yet.", 0, w, 170, 16, colDim);

    // Cards that do not fit above the status line are reached with the wheel.
    auto [mx, my] = ui().cursorPos();
    const rect column{area.left, area.top, area.width, area.bottom - area.top};
    if (ui().pendingWheel != 0 && column.has(mx, my) && !pick && !asPick)
        firstCard -= static_cast<int>(ui().pendingWheel);
    // When everything fits, n - area.fits is zero or negative and the outer max brings the result
    // back to 0. Repeating this on each draw also corrects the position after the list shrinks or
    // the window grows.
    firstCard = std::max(std::min(firstCard, n - area.fits), 0);
    if (n > area.fits) {
        // With 10 worlds, 6 fitting and firstCard at 2, this reads "3-8 of 10".
        char range[64];
        std::snprintf(range, sizeof range, "%d-%d of %d (wheel scrolls)", firstCard + 1,
                      std::min(firstCard + area.fits, n), n);
        drawText(dst, range, area.left + area.width - textWidth(range, 12), 130, 12, colDim);
    }
    for (int k = 0; k < area.fits && firstCard + k < n; ++k) {
        const rect card = area.card(k);
        const game::World& wd = worlds[static_cast<std::size_t>(firstCard + k)];
        const bool hot = card.has(mx, my) && !pick && !busy;
        fillRect(dst, card.x, card.y, card.w, card.h, hot ? colPanel2 : colPanel);
        strokeRect(dst, card.x, card.y, card.w, card.h, 1, colLine);

        const std::string label = worldCardLabel(wd);
        // The label is measured first and the name gets what is left: 56 is a margin of 20 on both
        // sides plus a gap of 16. A label 160 wide on a 640 card leaves 424 for the name.
        const double lw = textWidth(label, 20);
        drawText(dst, label, card.x + card.w - 20 - lw, card.y + 26, 20, colGold);
        drawText(dst, fitServerText(wd.Name, 22, card.w - lw - 56), card.x + 20, card.y + 12, 22, colText);
        double infoW = card.w - 40;
        if (wd.RulesDiffer) {
            const double rw = textWidth("Custom rules", 13);
            drawText(dst, "Custom rules", card.x + card.w - 20 - rw, card.y + 54, 13, colDim);
            infoW -= rw + 16;
        }
        const std::string players = "  -  " + plural(wd.Players, "player", "players");
        drawText(dst, fitServerText(wd.ID + players, 14, infoW), card.x + 20, card.y + 46, 14, colDim);

        if (clicked(card) && !pick && !asPick) {
            // wd refers into worlds, which a finished reload replaces, so the entry works from its
            // own copy.
            const game::World chosen = wd;
            // Until the persona has loaded, or when there is none, a click goes straight to the
            // who-am-I request.
            if (persona) asPick = chosen;
            else choose(g, chosen);
        }
    }

    if (!status.empty()) {
        const rect sr = statusRect(g);
        centredText(dst, fitServerText(status, 15, sr.w), sr.x, sr.w, sr.y, 15, statusBad ? colBad : colDim);
    }
    return true;
}

// Requires pick to be set. The status shares this panel, so progress and errors of the zone
// request appear here.
void worldsScene::drawRacePicker(Game& g, Image& dst) {
    const double w = g.w, h = g.h;
    const double px = (w - 640) / 2, py = (h - 440) / 2;
    fillRect(dst, 0, 0, w, h, colBG);
    fillRect(dst, px, py, 640, 440, colPanel);
    strokeRect(dst, px, py, 640, 440, 1, colLine);
    centredText(dst, fitServerText("Join " + pick->Name, 26, 600), px, 640, py + 22, 26, colGold);
    centredText(dst, "Choose your race. This cannot be changed later.", px, 640, py + 66, 15, colDim);

    // The fifth row starts at py + 332 and ends at py + 382, 12 pixels above the Back button.
    // Another row would need a taller panel.
    for (int race = 1; race <= 5; ++race) {
        const rect row{px + 30, py + 100 + (race - 1) * 58.0, 580, 50};
        fillRect(dst, row.x, row.y, row.w, row.h, colPanel2);
        strokeRect(dst, row.x, row.y, row.w, row.h, 1, colLine);
        if (const auto* pic = castleSprite(g, race)) {
            platform::gfx::DrawOptions op;
            // Brings a side of 75 pixels down to 46, which with the inset of 2 leaves an even
            // border in the row's height of 50.
            op.geo.scale(46.0 / 75.0, 46.0 / 75.0).translate(row.x + 2, row.y + 2);
            op.filter = platform::gfx::Filter::Linear;
            dst.draw(*pic, op);
        }
        const std::string name = g.assets ? g.assets->RaceName(race) : std::string("?");
        drawText(dst, name, row.x + 62, row.y + 8, 20, colText);
        drawText(dst, raceHints.at(race), row.x + 62, row.y + 31, 13, colDim);
        if (clicked(row) && !busy) {
            const game::World world = *pick;
            chooseZone(g, world, race);
        }
    }
    if (button(dst, {px + 510, py + 394, 100, 32}, "Back", !busy)) {
        pick.reset();
        return;
    }
    // The text may reach px + 500, 10 pixels short of the Back button.
    if (!status.empty()) drawText(dst, fitServerText(status, 14, 470), px + 30, py + 400, 14, statusBad ? colBad : colDim);
}

std::shared_ptr<worldsScene> newWorldsScene(Game& g) {
    // Leaving a world played as the persona: the admin's own session comes back.
    g.restoreSuper();
    // The shared_ptr has to exist before reload, whose weak_from_this would otherwise be empty and
    // its answer dropped.
    auto s = std::make_shared<worldsScene>();
    // reload copies g.sess, so the session must already have been restored by this point.
    s->reload(g);
    s->loadPersona(g);
    return s;
}

}  // namespace desk
