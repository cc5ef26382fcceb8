#include "desk/console/admin_scene.hpp"

#include <algorithm>

#include "desk/screens/home_scene.hpp"
#include "desk/ui/kit.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

void worldNames::replace(source from, std::map<std::string, std::string> fresh) {
    if (names[from] == fresh) return;
    names[from] = std::move(fresh);
    std::map<std::string, std::string> all;
    for (const auto& m : names)
        for (const auto& [id, n] : m) all.try_emplace(id, name(id));
    sorted.clear();
    sorted.reserve(all.size());
    for (const auto& [id, n] : all) sorted.push_back({id, n.empty() ? id : n});
    std::stable_sort(sorted.begin(), sorted.end(), [](const opt& a, const opt& b) { return a.t < b.t; });
    ++sorts;
}

std::string worldNames::name(const std::string& id) const {
    // The Worlds list is the fullest account of a world; then the profile, then the account list.
    for (int from : {fromWorlds, fromProfile, fromUsers}) {
        const auto& m = names[std::size_t(from)];
        if (auto it = m.find(id); it != m.end() && !it->second.empty()) return it->second;
    }
    return {};
}

bool worldNames::contains(const std::string& id) const {
    for (const auto& m : names)
        if (m.contains(id)) return true;
    return false;
}

std::size_t worldNames::held() const {
    std::size_t n = 0;
    for (const auto& m : names) n += m.size();
    return n;
}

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
        if (s && res) s->selfID = ji(jm(*res, "account"), "id");
    });
    loadAlerts();
    openTab(tabUsers);
}

void adminScene::loadAlerts() {
    alertsAt = platform::steadyNow();
    std::weak_ptr<adminScene> weak = weak_from_this();
    call("GET", "/api/admin/alerts", std::nullopt, [weak](const adminResult& res) {
        auto s = weak.lock();
        if (!s || !res) return;
        s->alerts = ja(*res, "alerts");
    });
}

void adminScene::openTab(int t) {
    if (t < 0 || t >= adminTabCount) return;
    tab = t;
    switch (t) {
        case tabUsers: return users.load(*this);
        case tabWorlds: return worlds.load(*this);
        case tabNewWorld: return newworld.load(*this);
        case tabReview: return review.load(*this);
        case tabSecurity: return security.load(*this);
        case tabServers: return servers.load(*this);
        case tabFeedback: return feedback.load(*this);
    }
}

void adminScene::update(Game& game) {
    // A dialog open at the start of the tick takes its Escape, even when that closes it.
    const bool dialog = ui().kit.modal.has_value();
    ui().kit.update();
    if (!dialog && !ui().kit.modal && platform::gfx::input().justPressed(platform::gfx::Key::Escape)) {
        if (!ui().kit.focus.empty()) {
            ui().kit.focus.clear();
        } else {
            game.show(newHomeScene(game));
            return;
        }
    }
    if (platform::steadyNow() - alertsAt > alertsEvery) loadAlerts();
    switch (tab) {
        case tabWorlds: worlds.tick(*this); break;
        case tabServers: servers.tick(*this); break;
        case tabUsers: users.update(*this); break;
        case tabReview: review.update(*this); break;
    }
}

rect adminScene::tabButton(int t) const {
    double x = 24;
    for (int i = 0; i < t; ++i) x += textWidth(adminTabNames[std::size_t(i)], 15) + 30 + 6;
    return {x, 56, textWidth(adminTabNames[std::size_t(t)], 15) + 30, 34};
}

void adminScene::draw(Game& game, Image& dst) {
    const double W = game.w, H = game.h;
    const bool free = !ui().kit.modal;
    drawText(dst, "Admin", 24, 14, 28, colGold);
    if (buttonColored(dst, backButton(), "Back", free, colButton, colButtonH)) {
        game.show(newHomeScene(game));
        return;
    }
    for (int t = 0; t < adminTabCount; ++t) {
        const rect r = tabButton(t);
        if (buttonColored(dst, r, adminTabNames[std::size_t(t)], t != tab && free, colButton, colButtonH)) openTab(t);
        if (t == tab) strokeRect(dst, r.x, r.y, r.w, r.h, 2, colGold);
    }
    if (buttonColored(dst, refreshButton(), "Refresh", free, colButton, colButtonH)) {
        openTab(tab);
        loadAlerts();
    }
    const double top = drawAlerts(dst, 98, W);
    content = {24, top, W - 48, H - top - 34};
    fillRect(dst, content.x, content.y, content.w, content.h, colPanel);
    strokeRect(dst, content.x, content.y, content.w, content.h, 1, colLine);
    switch (tab) {
        case tabUsers: users.draw(*this, dst, content); break;
        case tabWorlds: worlds.draw(*this, dst, content); break;
        case tabNewWorld: newworld.draw(*this, dst, content); break;
        case tabReview: review.draw(*this, dst, content); break;
        case tabSecurity: security.draw(*this, dst, content); break;
        case tabServers: servers.draw(*this, dst, content); break;
        case tabFeedback: feedback.draw(*this, dst, content); break;
    }
    if (!status.empty()) drawText(dst, fit(status, 14, W - 48), 24, H - 28, 14, statusBad ? colBad : colGood);
    else if (pending > 0) drawText(dst, "Working...", 24, H - 28, 14, colDim);
    ui().kit.endFrame();
    drawModal(dst, game.w, game.h);
}

void drawTabPending(Image& dst, const rect& r, std::string_view caption) {
    drawText(dst, "The " + std::string(caption) + " tab is not built yet.", r.x + 14, r.y + 14, 14, colDim);
}

}  // namespace desk
