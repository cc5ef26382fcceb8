/*
 * Reads the object list and the pictures through openAsset. LoadAssets decodes the list into the
 * tables that the lookups by type and race use, and fails when the list is missing or broken.
 * Pictures are decoded on first use instead, and one that is missing or broken gives a null
 * pointer that callers have to expect. Sprite, SpriteAt and UI all go through load, which keeps
 * every outcome in a cache.
 */
#include "desk/assets.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/embed.hpp"
#include "platform/jsonrec.hpp"

QV_JSON_FIELDS(desk::Object, field("id", &desk::Object::ID), field("name", &desk::Object::Name),
               field("sprite", &desk::Object::Sprite), field("description", &desk::Object::Description),
               field("race", &desk::Object::Race), field("race_name", &desk::Object::RaceName),
               field("kind", &desk::Object::Kind), field("role", &desk::Object::Role))

namespace desk {

namespace gfx = platform::gfx;

// Replaceable source of the files; an empty function is treated as having none.
std::function<std::span<const std::uint8_t>(std::string_view path)> openAsset = platform::embeddedFile;

namespace {

constexpr std::string_view objectList = "assets/objects.json";

bool endsWithPNG(std::string_view name) {
    // Without this test the subtraction below would wrap around for names under four characters.
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".png";
}

// The decoder recognises formats by content; checking the signature first
// makes the name decide, so a GIF named ".png" fails like any broken PNG.
bool looksLike(std::span<const std::uint8_t> b, bool png) {
    static constexpr std::uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png) return b.size() >= 8 && std::equal(pngSig, pngSig + 8, b.begin());
    // A name that does not end in ".png" must hold a GIF; other formats are turned down.
    if (b.size() < 6) return false;
    std::string_view head(reinterpret_cast<const char*>(b.data()), 6);
    return head == "GIF87a" || head == "GIF89a";
}

}  // namespace

std::pair<desk::Object, bool> Assets::Object(int id) const {
    auto it = objs.find(id);
    if (it == objs.end()) return {desk::Object{}, false};
    return {it->second, true};
}

std::string Assets::RaceName(int race) const {
    auto it = races.find(race);
    return it == races.end() ? "?" : raceWords(it->second);
}

std::string raceWords(std::string_view name) {
    // The list writes a race as one word ("NightElf"); players read two.
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Only a capital straight after a small letter starts a new word, so a run of capitals
        // stays together.
        if (i > 0 && c >= 'A' && c <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z') out += ' ';
        out += c;
    }
    return out;
}

const gfx::Image* Assets::Sprite(int type) {
    auto it = objs.find(type);
    if (it == objs.end() || it->second.Sprite.empty()) return nullptr;
    return load(sprites, "sprites", it->second.Sprite);
}

int treeVariant(std::int64_t x, std::int64_t y) {
    // Wrapping 32-bit arithmetic on the cell's low 32 bits, so a cell keeps its tree.
    std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
    h ^= h >> 15;
    h *= 739982445u;
    h ^= h >> 12;
    // The result is 0, 1 or 2 and indexes treeVariants; cell (0, 0) gives 0. Negative coordinates
    // work too, as the casts wrap them modulo 2^32.
    return static_cast<int>(h % 3);
}

const gfx::Image* Assets::SpriteAt(int type, std::int64_t x, std::int64_t y) {
    // Type 1 gets a picture chosen by its cell; if that one does not load, the object's own sprite
    // is used.
    if (type == 1)
        if (const gfx::Image* img = load(sprites, "sprites", treeVariants[treeVariant(x, y)])) return img;
    return Sprite(type);
}

const gfx::Image* Assets::UI(std::string_view name) { return load(ui, "ui", name); }

const gfx::Image* Assets::load(picCache& cache, std::string_view folder, std::string_view name) {
    // A stored empty entry means an earlier load failed; it answers null at once, without trying
    // again.
    if (auto it = cache.find(name); it != cache.end()) return it->second ? &*it->second : nullptr;
    std::string path = "assets/";
    path.append(folder).append("/").append(name);
    std::optional<gfx::Image> pic;
    auto bytes = openAsset ? openAsset(path) : std::span<const std::uint8_t>{};
    if (!bytes.empty() && looksLike(bytes, endsWithPNG(name))) {
        auto img = gfx::decodeImage(bytes, name);
        if (img && !img->empty()) pic = std::move(*img);
    }
    auto [it, _] = cache.emplace(std::string(name), std::move(pic));
    return it->second ? &*it->second : nullptr;
}

platform::Expect<std::shared_ptr<Assets>> LoadAssets() {
    auto bytes = openAsset ? openAsset(objectList) : std::span<const std::uint8_t>{};
    if (bytes.empty()) return platform::fail("assets: " + std::string(objectList) + " is not embedded");
    auto list = platform::decodeText<std::vector<desk::Object>>(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!list) return platform::fail(platform::Error::wrap("assets: " + std::string(objectList), list.error()));
    auto a = std::make_shared<Assets>();
    for (auto& o : *list) {
        // Must come before the move below, which may empty RaceName. If an ID appears twice, the
        // later entry wins.
        if (!o.RaceName.empty()) a->races[o.Race] = o.RaceName;
        a->objs[o.ID] = std::move(o);
    }
    return a;
}

}  // namespace desk
