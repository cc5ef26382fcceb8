/*
 * Runs the console's frame around whichever tab is current. A table indexed by tab id leads to
 * each tab's record, and loading, ticking and drawing all go through it. Opening a tab makes it
 * current and then loads it; after that update ticks it and drawFrame gives it the content
 * rectangle. The alerts are polled separately, whichever tab is shown.
 */
#include "desk/console/admin_scene.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desk/chain.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

// Rows must stand in the order of the enum, since adminTabOf uses the id as the index; a row out
// of place would open another tab's record.
const std::array<adminTabEntry, adminTabCount> adminTabs = {{
    {adminTab::users, "users", "Users", [](adminScene& s) -> consoleTab& { return s.users; }},
    {adminTab::worlds, "worlds", "Worlds", [](adminScene& s) -> consoleTab& { return s.worlds; }},
    {adminTab::newWorld, "new world", "New world", [](adminScene& s) -> consoleTab& { return s.newworld; }},
    {adminTab::review, "review", "Review list", [](adminScene& s) -> consoleTab& { return s.review; }},
    {adminTab::security, "security", "Security", [](adminScene& s) -> consoleTab& { return s.security; }},
    {adminTab::servers, "servers", "Servers", [](adminScene& s) -> consoleTab& { return s.servers; }},
    {adminTab::feedback, "feedback", "Feedback", [](adminScene& s) -> consoleTab& { return s.feedback; }},
}};

// start runs only once the shared pointer exists: its requests hold the console through
// weak_from_this, which is empty inside a constructor, and their answers would be dropped. The
// limit is set before it because start already loads the Users tab.
std::shared_ptr<adminScene> newAdminScene(Game& g) {
    auto s = std::make_shared<adminScene>(g);
    s->users.limit = 50;
    s->start();
    return s;
}

void adminScene::start() {
    std::weak_ptr<adminScene> weak = weak_from_this();
    call("GET", "/api/me", std::nullopt, [weak](const adminResult& res) {
        auto s = weak.lock();
        // On a failed answer selfID stays 0.
        if (s && res) s->selfID = ji(jm(*res, "account"), "id");
    });
    loadAlerts();
    openTab(adminTab::users);
}

void adminScene::loadAlerts() {
    // Stamped when sending, not on the answer, so a slow or failed request is not repeated on
    // every tick. A failure also leaves the last good list in place.
    alertsAt = platform::steadyNow();
    callLatest(alertsReq, "GET", "/api/admin/alerts", std::nullopt, [](adminScene& s, const adminResult& res) {
        if (res) s.alerts = ja(*res, "alerts");
    });
}

void adminScene::openTab(adminTab t) {
    if (std::size_t(t) >= adminTabs.size()) return;
    tab = t;
    adminTabOf(t).of(*this).load(*this);
}

// Goes past openTab, so the Users tab's load is not run; only the account is opened.
void adminScene::openUser(std::int64_t account) {
    tab = adminTab::users;
    users.open(*this, account);
}

void adminScene::openWorld(const std::string& id, bool listAgain) {
    tab = adminTab::worlds;
    if (listAgain) worlds.load(*this);
    worlds.open(*this, id, true);
}

void adminScene::update(Game& game) {
    // A dialog open at the start of the tick takes its Escape, even when that closes it.
    if (!kitTick() && platform::gfx::input().justPressed(platform::gfx::Key::Escape)) {
        // The first Escape only takes the focus from a field; the next one leaves for the home
        // screen.
        if (!ui().kit.focus.empty()) {
            ui().kit.focus.clear();
        } else {
            game.show(openHome(game));
            return;
        }
    }
    if (platform::steadyNow() - alertsAt > alertsEvery) loadAlerts();
    adminTabOf(tab).of(*this).tick(*this);
}

// Each earlier tab takes its label's width plus 30 of padding and a gap of 6. With labels 40 and
// 50 wide, the third button starts at 24 + 76 + 86 = 186.
rect adminScene::tabButton(adminTab t) const {
    double x = 24;
    for (std::size_t i = 0; i < std::size_t(t); ++i) x += textWidth(adminTabs[i].label, 15) + 30 + 6;
    return {x, 56, textWidth(adminTabOf(t).label, 15) + 30, 34};
}

void adminScene::draw(Game& game, Image& dst) {
    drawUnderDialog(dst, game.w, game.h, [&] { drawFrame(game, dst); });
}

void adminScene::drawFrame(Game& game, Image& dst) {
    const double W = game.w, H = game.h;
    // While a dialog is open the frame's own buttons are drawn disabled, so a click meant for the
    // dialog cannot switch tabs beneath it.
    const bool free = !underModal();
    drawText(dst, "Admin", 24, 14, 28, colGold);
    if (buttonColored(dst, backButton(), "Back", free, colButton, colButtonH)) {
        game.show(openHome(game));
        return;
    }
    for (const adminTabEntry& t : adminTabs) {
        const rect r = tabButton(t.id);
        if (buttonColored(dst, r, t.label, t.id != tab && free, colButton, colButtonH)) openTab(t.id);
        // openTab has already changed tab if this button was clicked, so the new tab gets its
        // outline in the same frame.
        if (t.id == tab) strokeRect(dst, r.x, r.y, r.w, r.h, 2, colGold);
    }
    if (buttonColored(dst, refreshButton(), "Refresh", free, colButton, colButtonH)) {
        // The current tab's button is disabled, so reloading that tab goes through here.
        openTab(tab);
        loadAlerts();
    }
    const double top = drawAlerts(dst, 98, W);
    // The 34 left at the bottom holds the status line: with H 800 and top 98 the panel is 668 high
    // and ends at 766, and the text starts at 772.
    content = {24, top, W - 48, H - top - 34};
    fillRect(dst, content.x, content.y, content.w, content.h, colPanel);
    strokeRect(dst, content.x, content.y, content.w, content.h, 1, colLine);
    adminTabOf(tab).of(*this).draw(*this, dst, content);
    // A status text hides "Working...", which is why act clears it before sending.
    if (!status.empty()) drawText(dst, fit(status, 14, W - 48), 24, H - 28, 14, statusBad ? colBad : colGood);
    else if (pending > 0) drawText(dst, "Working...", 24, H - 28, 14, colDim);
    ui().kit.endFrame();
}

void drawTabPending(Image& dst, const rect& r, std::string_view caption) {
    drawText(dst, "The " + std::string(caption) + " tab is not built yet.", r.x + 14, r.y + 14, 14, colDim);
}

}  // namespace desk
