#include "core/game/model.hpp"
#include "core/game/state_frame.hpp"
#include "platform/clock.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>

#include "platform/sat.hpp"

namespace game {

std::function<void()> visionBuilding;

std::shared_ptr<Map> NewMap() { return std::make_shared<Map>(); }

// Cells are keyed by 32-bit coordinates, so rectangles are cut to that range
// first; nothing outside it can be asked about.
Map::Rect Map::rectOf(const std::vector<std::int64_t>& v) {
    Rect r;
    if (v.size() != 4) return r;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    r.x0 = std::max(v[0], lo);
    r.y0 = std::max(v[1], lo);
    r.x1 = std::min(v[2], hi);
    r.y1 = std::min(v[3], hi);
    return r;
}

std::uint64_t Map::cellKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

static std::uint64_t cellCount(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (x0 > x1 || y0 > y1) return 0;
    unsigned __int128 n = static_cast<unsigned __int128>(x1 - x0 + 1) * static_cast<unsigned __int128>(y1 - y0 + 1);
    return n > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                          : static_cast<std::uint64_t>(n);
}

platform::Expect<bool> Map::Apply(std::string_view typ, std::string_view raw) {
    QV_TRY(auto read, ReadStateFrame(typ, raw));
    if (!read) return false;
    StateFrame f = std::move(*read);
    read.reset();
    switch (f.kind) {
        case StateFrame::Kind::Snapshot: {
            std::unique_lock l(mu);
            ents.swap(f.Ents);
            if (f.ServerTime > 0) skew = platform::satSub(f.ServerTime, platform::unixMillis());
            return true;  // the old entities are freed with f, outside the lock
        }
        case StateFrame::Kind::Region: {
            Rect r = rectOf(f.Rect);
            std::vector<std::shared_ptr<const Entity>> gone;
            std::unique_lock l(mu);
            if (!r.empty())
                for (auto it = ents.begin(); it != ents.end();) {
                    if (r.has(it->second->X, it->second->Y)) {
                        gone.push_back(std::move(it->second));
                        it = ents.erase(it);
                    } else {
                        ++it;
                    }
                }
            for (auto& [id, e] : f.Ents) ents.insert_or_assign(id, std::move(e));
            l.unlock();
            return true;
        }
        case StateFrame::Kind::Vision: applyVision(rectOf(f.Rect), f.Visible); return true;
        case StateFrame::Kind::Change:
        case StateFrame::Kind::Batch: {
            std::unique_lock l(mu);
            for (auto& [id, e] : f.Ents) {
                if (e) ents.insert_or_assign(id, std::move(e));
                else ents.erase(id);
            }
            return f.kind == StateFrame::Kind::Change || f.Any;
        }
    }
    return false;
}

// The work is bounded by the cells stored, never by a rectangle's area: the
// clearing walks whichever is smaller, the rectangle or the set, and the
// adding stops after MaxVisionWork cells (and as many rectangles and
// columns). The new set is built aside and swapped in, so readers wait for
// the swap only, never for the frame's size.
void Map::applyVision(const Rect& r, const std::vector<std::vector<std::int64_t>>& visible) {
    std::lock_guard one(visionMu);
    // Only vision frames write vis and fog, and they hold visionMu: reading
    // them here needs no lock.
    std::unordered_set<std::uint64_t> next;
    if (fog && vis.size() <= MaxSeenCells) next = vis;
    if (!r.empty()) {
        if (cellCount(r.x0, r.y0, r.x1, r.y1) <= next.size()) {
            for (std::int64_t x = r.x0; x <= r.x1; ++x)
                for (std::int64_t y = r.y0; y <= r.y1; ++y) next.erase(cellKey(x, y));
        } else {
            std::erase_if(next, [&](std::uint64_t k) {
                auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(k >> 32));
                auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(k));
                return r.has(x, y);
            });
        }
        // Cells count against one budget, rectangles and columns against
        // another: a rectangle with no rows must not walk all of its columns
        // for nothing.
        std::size_t budget = MaxVisionWork, steps = MaxVisionWork;
        for (const auto& v : visible) {
            if (budget == 0 || steps == 0) break;
            --steps;
            Rect c = rectOf(v);
            c.x0 = std::max(c.x0, r.x0);
            c.y0 = std::max(c.y0, r.y0);
            c.x1 = std::min(c.x1, r.x1);
            c.y1 = std::min(c.y1, r.y1);
            if (c.empty()) continue;
            for (std::int64_t x = c.x0; x <= c.x1 && budget > 0 && steps > 0; ++x, --steps)
                for (std::int64_t y = c.y0; y <= c.y1 && budget > 0; ++y, --budget) next.insert(cellKey(x, y));
        }
    }
    if (visionBuilding) visionBuilding();
    {
        std::unique_lock l(mu);
        vis.swap(next);
        fog = true;
    }
    // The old set is freed here, outside the lock.
}

void Map::SetSkew(std::int64_t ms) {
    std::unique_lock l(mu);
    skew = ms;
}

std::int64_t Map::ServerNow() const {
    auto now = platform::unixMillis();
    std::shared_lock l(mu);
    return platform::satAdd(now, skew);
}

bool Map::Fog() const {
    std::shared_lock l(mu);
    return fog;
}

bool Map::Visible(int x, int y) const {
    std::shared_lock l(mu);
    return !fog || vis.contains(cellKey(x, y));
}

std::size_t Map::Len() const {
    std::shared_lock l(mu);
    return ents.size();
}

std::optional<Entity> Map::Get(std::int64_t id) const {
    std::shared_lock l(mu);
    auto it = ents.find(id);
    if (it == ents.end()) return std::nullopt;
    return *it->second;
}

void Map::Each(const std::function<void(const Entity&)>& f) const {
    std::vector<std::shared_ptr<const Entity>> all;
    {
        std::shared_lock l(mu);
        all.reserve(ents.size());
        for (const auto& [id, e] : ents) all.push_back(e);
    }
    for (const auto& e : all) f(*e);
}

static int classRank(const std::string& c) {
    if (c == "unit") return 0;
    if (c == "building") return 1;
    if (c == "nature") return 2;
    return 3;
}

std::vector<Entity> Map::At(int x, int y) const {
    std::vector<Entity> out;
    {
        std::shared_lock l(mu);
        for (const auto& [id, e] : ents)
            if (e->X == x && e->Y == y) out.push_back(*e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Entity& a, const Entity& b) { return classRank(a.Class) < classRank(b.Class); });
    return out;
}

std::map<std::pair<int, int>, int> Map::NatureNear(int x, int y, int r) const {
    std::map<std::pair<int, int>, int> out;
    std::shared_lock l(mu);
    for (const auto& [id, e] : ents) {
        if (e->Class != "nature") continue;
        std::int64_t dx = std::int64_t(e->X) - x, dy = std::int64_t(e->Y) - y;
        if (dx < -r || dx > r || dy < -r || dy > r || (dx == 0 && dy == 0)) continue;
        out.emplace(std::pair{e->X, e->Y}, e->Type);
    }
    return out;
}

}  // namespace game
