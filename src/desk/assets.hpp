// The embedded object list and pictures: object descriptions by id, race
// names, and sprites and interface pictures decoded on first use and kept.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.hpp"
#include "platform/gfx/image.hpp"

namespace desk {

// One entry of "assets/objects.json": what a kind of game object is called and looks like.
struct Object {
    int ID = 0;
    std::string Name, Sprite, Description;
    int Race = 0;  // 0 nature, 1 to 5 the races
    std::string RaceName, Kind, Role;
};

// Opens an embedded file by its path ("assets/ui/gold.gif"); empty when there is none.
extern std::function<std::span<const std::uint8_t>(std::string_view path)> openAsset;

// The tree's three cell variants, picked by SpriteAt.
inline constexpr const char* treeVariants[3] = {"1_1.gif", "1_2.gif", "1_3.gif"};

// Decoded pictures by file name; a failure is kept as nullopt so it is tried once.
using picCache = std::map<std::string, std::optional<platform::gfx::Image>, std::less<>>;

struct Assets {
    std::map<int, desk::Object> objs;
    std::map<int, std::string> races;
    picCache sprites;
    picCache ui;

    // The object type's description; an empty Object and false when unknown.
    std::pair<desk::Object, bool> Object(int id) const;
    // The race's name, "?" when no entry names it.
    std::string RaceName(int race) const;
    // The type's picture, or null (unknown type, no sprite, or no such picture).
    const platform::gfx::Image* Sprite(int type);
    // Like Sprite, but a tree picks one of three pictures by its cell.
    const platform::gfx::Image* SpriteAt(int type, std::int64_t x, std::int64_t y);
    // A picture of "assets/ui/", or null.
    const platform::gfx::Image* UI(std::string_view name);
    // The loader behind the three: "assets/<folder>/<name>", PNG when the name ends
    // in ".png" (any case) and GIF otherwise, remembered in cache either way.
    const platform::gfx::Image* load(picCache& cache, std::string_view folder, std::string_view name);
};

// A race's name from the object list as players read it: "NightElf" is "Night Elf".
std::string raceWords(std::string_view name);

// Which of treeVariants a tree on cell (x, y) shows.
int treeVariant(std::int64_t x, std::int64_t y);

// Reads and indexes the embedded object list.
platform::Expect<std::shared_ptr<Assets>> LoadAssets();

}  // namespace desk
