#include "desk/console/admin_scene.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desk/chain.hpp"
#include "desk/ui/aside.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
// Past this many entries, names or options replaced are let go of aside.
constexpr std::size_t namesAside = 4096;

bool optBefore(const opt& a, const opt& b) { return a.t != b.t ? a.t < b.t : a.v < b.v; }

// The name of id: the Worlds list is the fullest account of a world; then the profile, then the account list.
const std::string* nameIn(const worldNames::sourceSet& src, const std::string& id) {
    for (int from : {worldNames::fromWorlds, worldNames::fromProfile, worldNames::fromUsers}) {
        const auto& m = src[std::size_t(from)]->byId;
        if (auto it = m.find(id); it != m.end() && !it->second.empty()) return &it->second;
    }
    return nullptr;
}
}  // namespace

worldNames::prepared worldNames::prepare(source from, table fresh, sourceSet against) {
    prepared p;
    p.same = against[from] && against[from]->byId == fresh;
    auto made = std::make_shared<sourceNames>();
    made->own.reserve(fresh.size());
    for (const auto& [id, n] : fresh) made->own.push_back({id, n.empty() ? id : n});
    std::sort(made->own.begin(), made->own.end(), optBefore);
    made->byId = std::move(fresh);
    p.fresh = std::move(made);
    sourceSet next = against;
    next[from] = p.fresh;
    p.merged = merge(next);
    p.against = std::move(against);
    return p;
}

void worldNames::replace(source from, table fresh) {
    prepared p = prepare(from, std::move(fresh), src);
    replace(from, p);
}

void worldNames::replace(source from, prepared& p) {
    if (!p.fresh || (p.same && p.against[from] == src[from])) return;
    bool othersHeld = true;
    for (int s = 0; s < sourceCount; ++s)
        if (s != from && p.against[s] != src[s]) othersHeld = false;
    // Only src may hold the names replaced now, so they go where they are let go of.
    p.against = {};
    auto old = std::exchange(src[from], std::move(p.fresh));
    auto oldSorted = std::exchange(sorted, othersHeld ? std::move(p.merged) : merge(src));
    ++sorts;
    if (old->own.size() > namesAside) letGoAside(std::move(old));
    if (oldSorted.size() > namesAside) letGoAside(std::move(oldSorted));
}

std::vector<opt> worldNames::merge(const sourceSet& src) {
    // An id stands under the first source, the Worlds list first, that gives
    // it a name, else under the first that lists it; its label is then that
    // source's own. Only ids listed by more than one source need looking up.
    static constexpr source order[] = {fromWorlds, fromProfile, fromUsers};
    auto best = [&](const std::string& id) {
        int first = -1;
        for (source s : order) {
            const auto& m = src[s]->byId;
            auto it = m.find(id);
            if (it == m.end()) continue;
            if (!it->second.empty()) return int(s);
            if (first < 0) first = s;
        }
        return first;
    };
    auto stands = [&](int from, const opt& o) {
        for (int s = 0; s < sourceCount; ++s)
            if (s != from && !src[s]->byId.empty() && src[s]->byId.contains(o.v)) return best(o.v) == from;
        return true;
    };
    std::size_t total = 0;
    for (const auto& n : src) total += n->own.size();
    std::vector<opt> out;
    out.reserve(total);
    std::array<std::size_t, sourceCount> at{};
    auto skip = [&](int s) {
        const auto& own = src[std::size_t(s)]->own;
        while (at[s] < own.size() && !stands(s, own[at[s]])) ++at[s];
    };
    auto head = [&](int s) -> const opt& { return src[std::size_t(s)]->own[at[s]]; };
    auto left = [&](int s) { return at[s] < src[std::size_t(s)]->own.size(); };
    for (int s = 0; s < sourceCount; ++s) skip(s);
    for (;;) {
        int pick = -1;
        for (int s = 0; s < sourceCount; ++s)
            if (left(s) && (pick < 0 || optBefore(head(s), head(pick)))) pick = s;
        if (pick < 0) break;
        out.push_back(head(pick));
        ++at[pick];
        skip(pick);
    }
    return out;
}

std::string worldNames::name(const std::string& id) const {
    const std::string* n = nameIn(src, id);
    return n ? *n : std::string();
}

bool worldNames::contains(const std::string& id) const {
    for (const auto& n : src)
        if (n->byId.contains(id)) return true;
    return false;
}

std::size_t worldNames::held() const {
    std::size_t n = 0;
    for (const auto& m : src) n += m->byId.size();
    return n;
}

const std::array<adminTabEntry, adminTabCount> adminTabs = {{
    {adminTab::users, "users", "Users", [](adminScene& s) -> consoleTab& { return s.users; }},
    {adminTab::worlds, "worlds", "Worlds", [](adminScene& s) -> consoleTab& { return s.worlds; }},
    {adminTab::newWorld, "new world", "New world", [](adminScene& s) -> consoleTab& { return s.newworld; }},
    {adminTab::review, "review", "Review list", [](adminScene& s) -> consoleTab& { return s.review; }},
    {adminTab::security, "security", "Security", [](adminScene& s) -> consoleTab& { return s.security; }},
    {adminTab::servers, "servers", "Servers", [](adminScene& s) -> consoleTab& { return s.servers; }},
    {adminTab::feedback, "feedback", "Feedback", [](adminScene& s) -> consoleTab& { return s.feedback; }},
}};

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
    openTab(adminTab::users);
}

void adminScene::loadAlerts() {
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
    const bool free = !underModal();
    drawText(dst, "Admin", 24, 14, 28, colGold);
    if (buttonColored(dst, backButton(), "Back", free, colButton, colButtonH)) {
        game.show(openHome(game));
        return;
    }
    for (const adminTabEntry& t : adminTabs) {
        const rect r = tabButton(t.id);
        if (buttonColored(dst, r, t.label, t.id != tab && free, colButton, colButtonH)) openTab(t.id);
        if (t.id == tab) strokeRect(dst, r.x, r.y, r.w, r.h, 2, colGold);
    }
    if (buttonColored(dst, refreshButton(), "Refresh", free, colButton, colButtonH)) {
        openTab(tab);
        loadAlerts();
    }
    const double top = drawAlerts(dst, 98, W);
    content = {24, top, W - 48, H - top - 34};
    fillRect(dst, content.x, content.y, content.w, content.h, colPanel);
    strokeRect(dst, content.x, content.y, content.w, content.h, 1, colLine);
    adminTabOf(tab).of(*this).draw(*this, dst, content);
    if (!status.empty()) drawText(dst, fit(status, 14, W - 48), 24, H - 28, 14, statusBad ? colBad : colGood);
    else if (pending > 0) drawText(dst, "Working...", 24, H - 28, 14, colDim);
    ui().kit.endFrame();
}

void drawTabPending(Image& dst, const rect& r, std::string_view caption) {
    drawText(dst, "The " + std::string(caption) + " tab is not built yet.", r.x + 14, r.y + 14, 14, colDim);
}

}  // namespace desk
