/*
 * Turns the entity list into a "result" frame for the world map. Both forms start from the
 * overview; the detailed one adds a grid of bytes under "tiles", so a client finds the same zone,
 * castle and owner keys in either. Nothing is kept between calls: the result depends on the
 * arguments and the fixed tables. The catalog decides which building types count as castles, and
 * the owner names are gathered while the castles are listed.
 */
#include "fake/world_minimap.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/encode.hpp"

namespace fake {

using nlohmann::json;

// Objects without a role are passed over. The result is a set, so the loops over the entities can
// test a type cheaply.
std::set<int> castleTypesOf(const json& catalog) {
    std::set<int> out;
    for (const auto& o : catalog.value("objects", json::array()))
        if (o.value("role", "") == "castle") out.insert(o.value("id", 0));
    return out;
}

namespace {

// zoneAt in the header has this 3 by 2 grid written out in numbers and zoneNameOf stops at 6, so a
// change of size must be made in all of these places.
constexpr int cols = 3, rows = 2;
// The raster's largest side the fake world makes, whatever is asked.
constexpr std::int64_t maxSide = 2048;

// Neighbours the fake world knows by name.
const std::map<std::int64_t, std::pair<const char*, const char*>> known{{8, {"Grimtooth", "GOB"}}};

std::string relOf(std::int64_t owner, std::int64_t self) {
    if (owner == 0) return "nature";
    return owner == self ? "self" : "enemy";
}

// The seen box cut to the world's cells.
json seenInWorld(const json& seen) {
    // Anything but a list of four is passed on as it came. The upper bounds are inclusive: [-5,
    // -5, 600, 400] becomes [0, 0, 575, 383].
    if (!seen.is_array() || seen.size() != 4) return seen;
    return {std::max(0, seen[0].get<int>()), std::max(0, seen[1].get<int>()),
            std::min(cols * minimapSpan - 1, seen[2].get<int>()), std::min(rows * minimapSpan - 1, seen[3].get<int>())};
}

json overview(const json& m, const json& ents, const json& me, const json& catalog, const json& seen,
              const std::function<std::string(std::int64_t)>& handleOf) {
    const std::int64_t self = me.value("id", std::int64_t(0));
    json zones = json::array();
    // Zones are numbered row by row from 1: gx 2, gy 1 gives 1 * 3 + 2 + 1 = 6, matching zoneAt.
    for (int gy = 0; gy < rows; ++gy)
        for (int gx = 0; gx < cols; ++gx) zones.push_back({{"number", gy * cols + gx + 1}, {"gx", gx}, {"gy", gy}, {"name", zoneNameOf(gy * cols + gx + 1)}});
    const auto castles = castleTypesOf(catalog);
    json list = json::array(), owners = json::object();
    // Adds an owner once, however many castles they hold. Ids of 0 and below get no entry, so
    // nature's castles are listed without an owner record.
    auto name = [&](std::int64_t id) {
        if (id <= 0 || owners.contains(std::to_string(id))) return;
        json o = {{"handle", "player" + std::to_string(id)}, {"rel", relOf(id, self)}, {"empire", ""}};
        if (id == self) o["handle"] = me.value("handle", "");
        else if (std::string h = handleOf ? handleOf(id) : std::string(); !h.empty()) o["handle"] = h;
        // Applied last, so this table wins over handleOf, and it is the one source of an empire
        // tag here.
        if (auto it = known.find(id); it != known.end()) o["handle"] = it->second.first, o["empire"] = it->second.second;
        owners[std::to_string(id)] = o;
    };
    for (const auto& e : ents) {
        if (e.value("class", "") != "building" || !castles.contains(e.value("type", 0))) continue;
        const std::int64_t owner = e.value("owner", std::int64_t(0));
        list.push_back({{"x", e["x"]}, {"y", e["y"]}, {"owner", owner}, {"rel", relOf(owner, self)}});
        name(owner);
    }
    // The client may ask for names of players who have no castle on the map; entries that are not
    // whole numbers are skipped.
    if (const json asked = m.value("entities", json()); asked.is_array())
        for (const auto& id : asked)
            if (id.is_number_integer()) name(id.get<std::int64_t>());
    return {{"zones", zones},
            {"span_x", minimapSpan},
            {"span_y", minimapSpan},
            {"fog", true},
            {"castles", list},
            {"owners", owners},
            {"capped", false},
            {"visible", json::array({seenInWorld(seen)})},
            {"box", {0, 0, cols * minimapSpan - 1, rows * minimapSpan - 1}},
            {"foggy", true}};
}

// One byte a block: ground in bits 0-2, occupant in 3-5, strong in 6.
json raster(const json& m, const json& ents, const json& me, const json& catalog, const json& seen,
            const std::function<std::string(std::int64_t)>& handleOf) {
    const std::int64_t self = me.value("id", std::int64_t(0));
    // The limits keep the sums and products below far from overflow, whatever numbers the order
    // carries.
    const std::int64_t x = std::clamp<std::int64_t>(m.value("x", std::int64_t(0)), -(1 << 30), 1 << 30);
    const std::int64_t y = std::clamp<std::int64_t>(m.value("y", std::int64_t(0)), -(1 << 30), 1 << 30);
    const std::int64_t n = std::clamp<std::int64_t>(m.value("n", std::int64_t(0)), 0, 1 << 20);
    const std::int64_t hh = std::clamp<std::int64_t>(m.value("half_h", std::int64_t(0)), 0, 1 << 20);
    const int block = std::clamp(m.value("block", 1), 1, 16);
    const std::int64_t x0 = x - n, y0 = y - hh;
    // Rounds so that the far edge is covered: n 10 with block 4 gives (20 + 4) / 4 = 6 columns,
    // and n 0 still gives one. Past maxSide the right and lower parts are cut off, as x0 and y0
    // stay put.
    const std::int64_t w = std::min(maxSide, (2 * n + block) / block), h = std::min(maxSide, (2 * hh + block) / block);
    const auto castles = castleTypesOf(catalog);
    std::string bytes(std::size_t(w * h), '\0');
    const std::int64_t worldW = cols * minimapSpan, worldH = rows * minimapSpan;
    for (std::int64_t r = 0; r < h; ++r)
        for (std::int64_t k = 0; k < w; ++k) {
            // A block's upper left cell alone decides whether it is ground (1) or outside the
            // world (0).
            const std::int64_t cx = x0 + k * block, cy = y0 + r * block;
            if (cx >= 0 && cy >= 0 && cx < worldW && cy < worldH) bytes[std::size_t(r * w + k)] = 1;
        }
    for (const auto& e : ents) {
        const std::int64_t ex = e.value("x", 0), ey = e.value("y", 0);
        // Must come before the division, which rounds toward zero: a cell just left of x0 would
        // otherwise land in column 0.
        if (ex < x0 || ey < y0) continue;
        const std::int64_t k = (ex - x0) / block, r = (ey - y0) / block;
        if (k >= w || r >= h) continue;
        auto& b = reinterpret_cast<std::uint8_t&>(bytes[std::size_t(r * w + k)]);
        const std::string cls = e.value("class", "");
        const int type = e.value("type", 0);
        if (cls == "nature") {
            const int ground = type == 194 ? 3 : type == 1 ? 2 : (type >= 186 && type <= 188) ? 4 : 1;
            // Only the ground bits change, so an occupant written earlier stays.
            b = std::uint8_t((b & ~7) | ground);
            continue;
        }
        const std::int64_t owner = e.value("owner", std::int64_t(0));
        // Markers and unowned things leave the block as it is.
        if (owner == 0 || (cls != "building" && cls != "unit")) continue;
        const int occupant = owner == self ? 1 : 4;
        // The ground is kept and the rest replaced, so the last occupant in the list decides the
        // block. An own castle on ground 1 gives 1 + 8 + 64 = 73, another player's 1 + 32 + 64 =
        // 97.
        b = std::uint8_t((b & 0x07) | (occupant << 3) | (castles.contains(type) ? 0x40 : 0));
    }
    json out = overview(m, ents, me, catalog, seen, handleOf);
    out["tiles"] = {{"block", block}, {"x0", x0}, {"y0", y0}, {"w", w}, {"h", h}, {"data", platform::base64Encode(bytes)}};
    return out;
}

}  // namespace

json minimapResult(const json& m, const json& ents, const json& me, const json& catalog, const json& seen,
                   const std::function<std::string(std::int64_t)>& handleOf) {
    json data =
        m.value("detail", false) ? raster(m, ents, me, catalog, seen, handleOf) : overview(m, ents, me, catalog, seen, handleOf);
    return {{"type", "result"}, {"id", m["id"]}, {"ok", true}, {"data", data}};
}

}  // namespace fake
