// assetgen: draws the game's embedded pictures and writes its object list.
//
// Usage (from the source tree; the outputs are committed, the build never runs it):
//   build/tools/assetgen/assetgen assets
//       writes assets/objects.json, assets/sprites/*.gif (192 pictures),
//       assets/ui/*.gif (13 pictures), assets/icon.png and the eight pictures
//       of assets/terrain/ (ground tiles, water atlases); every run gives the
//       same bytes.
//   build/tools/assetgen/assetgen --sheet assets /tmp/assets-sheet.png
//       reads the committed files back and lays them out on one PNG to look
//       at: every sprite at 75 px and at 14 px (area-averaged and bilinear, as
//       the map draws them when zoomed out), the interface pictures at their
//       size and at 16 px, and the icon.
//   build/tools/assetgen/assetgen --zoom IN.png OUT.png X Y W H K
//       cuts W x H at (X, Y) out of a PNG and enlarges it K times.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "art.hpp"
#include "art_terrain.hpp"
#include "catalog.hpp"
#include "codec.hpp"

namespace fs = std::filesystem;
using namespace ag;

namespace {

const Col clearColour = hex(0x1c1620);

// Builds the array by hand around one dump per object, so the file has one object per line;
// ordered_json keeps the keys in the order they are set here.
bool writeObjects(const fs::path& file) {
    std::string out = "[\n";
    const auto& all = catalog();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Entry& e = all[i];
        nlohmann::ordered_json j;
        j["id"] = e.id;
        j["name"] = e.name;
        // Object 194 has no sprite: generate skips the same id, so the two tests have to change
        // together.
        j["sprite"] = e.id == 194 ? "" : std::to_string(e.id) + ".gif";
        j["description"] = e.description;
        j["race"] = e.race;
        j["race_name"] = raceNames[e.race];
        j["kind"] = e.kind;
        j["role"] = e.role;
        out += "  " + j.dump() + (i + 1 < all.size() ? ",\n" : "\n");
    }
    out += "]\n";
    std::ofstream f(file, std::ios::binary);
    f << out;
    return static_cast<bool>(f);
}

// Writes the whole asset tree under dir. A file that cannot be written is counted and the rest are
// still attempted; the exit code is 1 if the count is not zero.
int generate(const fs::path& dir) {
    fs::create_directories(dir / "sprites");
    fs::create_directories(dir / "ui");
    int bad = 0;
    auto gif = [&](const fs::path& p, const Image& img) {
        if (!writeGif(p.string(), img, clearColour)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", p.c_str());
            ++bad;
        }
    };
    if (!writeObjects(dir / "objects.json")) ++bad;
    gif(dir / "sprites" / "0.gif", drawUnknown());
    gif(dir / "sprites" / "1.gif", drawTree(0));
    for (int v = 1; v <= 3; ++v) gif(dir / "sprites" / ("1_" + std::to_string(v) + ".gif"), drawTree(v));
    for (const Entry& e : catalog())
        if (e.id != 1 && e.id != 194) gif(dir / "sprites" / (std::to_string(e.id) + ".gif"), drawEntry(e));
    for (const Picture& p : drawUi()) gif(dir / "ui" / p.name, p.img);
    if (!writePng((dir / "icon.png").string(), drawIcon())) ++bad;
    fs::create_directories(dir / "terrain");
    for (const Picture& p : drawTerrain())
        if (!writePng((dir / "terrain" / p.name).string(), p.img)) {
            std::fprintf(stderr, "assetgen: cannot write terrain/%s\n", p.name.c_str());
            ++bad;
        }
    return bad ? 1 : 0;
}

// --- the contact sheet ---

void put(Image& dst, const Image& src, int ox, int oy) {
    // Blends src over dst by the source alpha, clipped at dst's edges, and leaves the touched
    // pixels opaque. A value of 200 at alpha 128 over 100 gives 150.
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            int X = ox + x, Y = oy + y;
            if (X < 0 || Y < 0 || X >= dst.w || Y >= dst.h) continue;
            const auto* s = src.at(x, y);
            auto* d = dst.at(X, Y);
            float a = s[3] / 255.0f;
            for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::lround(s[c] * a + d[c] * (1 - a)));
            d[3] = 255;
        }
}

void fillRect(Image& dst, int x0, int y0, int w, int h, std::uint32_t rgb) {
    for (int y = std::max(0, y0); y < std::min(dst.h, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(dst.w, x0 + w); ++x) {
            auto* d = dst.at(x, y);
            d[0] = (rgb >> 16) & 255;
            d[1] = (rgb >> 8) & 255;
            d[2] = rgb & 255;
            d[3] = 255;
        }
}

// Area-averaged scaling, premultiplied, to w x h.
Image boxScale(const Image& src, int w, int h) {
    Image out(w, h);
    // Each output pixel covers sx by sy source pixels, and a source pixel cut by the edge counts
    // by the part inside. From 75 to 14, sx is about 5.357, so output column 1 spans 5.357 to
    // 10.714: column 5 weighs 0.643, columns 6 to 9 weigh 1 and column 10 weighs 0.714.
    float sx = static_cast<float>(src.w) / w, sy = static_cast<float>(src.h) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            double acc[4] = {0, 0, 0, 0}, area = 0;
            for (int j = static_cast<int>(y0); j < std::min(src.h, static_cast<int>(std::ceil(y1))); ++j)
                for (int i = static_cast<int>(x0); i < std::min(src.w, static_cast<int>(std::ceil(x1))); ++i) {
                    double wx = std::min<float>(x1, i + 1) - std::max<float>(x0, i), wy = std::min<float>(y1, j + 1) - std::max<float>(y0, j);
                    double k = wx * wy;
                    const auto* p = src.at(i, j);
                    double a = p[3] / 255.0;
                    // Weighting colour by alpha keeps the hidden colour of transparent pixels out
                    // of the mean. An opaque 200 and a transparent pixel of equal area give colour
                    // 200 with alpha 128.
                    for (int c = 0; c < 3; ++c) acc[c] += p[c] * a * k;
                    acc[3] += a * k;
                    area += k;
                }
            auto* o = out.at(x, y);
            // Nothing visible was covered, and going on would divide by zero.
            if (acc[3] <= 0) continue;
            for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::lround(std::min(255.0, acc[c] / acc[3])));
            o[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0, acc[3] / area * 255)));
        }
    return out;
}

// Bilinear sampling at pixel centres, as a texture drawn with linear filtering.
Image bilinear(const Image& src, int w, int h) {
    Image out(w, h);
    float sx = static_cast<float>(src.w) / w, sy = static_cast<float>(src.h) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The half-pixel shifts line up pixel centres. Four source pixels are read however
            // strong the reduction: from 75 to 14, output column 0 lands at 2.179 and mixes
            // columns 2 and 3 by 0.821 and 0.179, while column 1 mixes 7 and 8, so columns 4 to 6
            // have no influence.
            float fx = (x + 0.5f) * sx - 0.5f, fy = (y + 0.5f) * sy - 0.5f;
            // floor and not a plain cast, since enlarging gives negative positions at the edge: at
            // twice the size the first fx is -0.25, so ix is -1 and the clamp below reads column
            // 0.
            int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
            float tx = fx - ix, ty = fy - iy;
            double acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    int X = std::clamp(ix + i, 0, src.w - 1), Y = std::clamp(iy + j, 0, src.h - 1);
                    double k = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
                    const auto* p = src.at(X, Y);
                    double a = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c) acc[c] += p[c] * a * k;
                    acc[3] += a * k;
                }
            auto* o = out.at(x, y);
            if (acc[3] <= 0) continue;
            for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::lround(std::min(255.0, acc[c] / acc[3])));
            o[3] = static_cast<std::uint8_t>(std::lround(std::min(1.0, acc[3]) * 255));
        }
    return out;
}

// Digits in a 3 x 5 font, for labelling the sheet.
void number(Image& dst, int x, int y, const std::string& text, std::uint32_t rgb) {
    // Each glyph is 15 characters, five rows of three from the top, with 1 for a filled pixel.
    static const char* glyphs[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
                                     "111100111001111", "111100111101111", "111001010010010", "111101111101111", "111101111001111"};
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            const char* g = glyphs[ch - '0'];
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 3; ++i)
                    if (g[j * 3 + i] == '1') fillRect(dst, x + i, y + j, 1, 1, rgb);
        } else if (ch == '_') {
            fillRect(dst, x, y + 4, 3, 1, rgb);
        }
        x += 4;
    }
}

// Reads the written files back instead of drawing again, so the sheet shows the pictures after
// palette reduction. An unreadable picture is reported and counted; the sheet is still written,
// but the exit code becomes 1.
int sheet(const fs::path& dir, const fs::path& outFile) {
    std::vector<std::pair<std::string, Image>> sprites;
    // A fixed list, not taken from the catalogue: five pictures for ids 0 and 1 plus ids 2 to 188,
    // 192 in all. A sprite with another id shows up here only when the list grows.
    std::vector<std::string> names = {"0", "1", "1_1", "1_2", "1_3"};
    for (int id = 2; id <= 188; ++id) names.push_back(std::to_string(id));
    int missing = 0;
    for (auto& n : names) {
        Image img = readGif((dir / "sprites" / (n + ".gif")).string());
        if (img.w == 0) {
            std::fprintf(stderr, "assetgen: cannot read sprite %s.gif\n", n.c_str());
            ++missing;
        }
        // An empty image is kept too, so the others stay in their places in the grid.
        sprites.push_back({n, img});
    }
    const int cols = 16, cell = 80, small = 14;
    // Rounds up: 192 sprites in 16 columns make 12 rows, so bigH is 1056, smallH 496 and the sheet
    // 1296 by 1680 pixels.
    int rows = static_cast<int>((sprites.size() + cols - 1) / cols);
    int bigH = rows * (cell + 8);
    int smallCell = 20;
    int smallH = rows * smallCell * 2 + 16;
    int uiH = 120;
    Image out(cols * cell + 16, 8 + bigH + smallH + uiH);
    fillRect(out, 0, 0, out.w, out.h, 0x2b2633);
    // 75 px, on grass
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        // Index 17 goes to column 1, row 1, at (88, 96). The row step is 8 more than the cell to
        // leave room for the label under the picture.
        int x = 8 + static_cast<int>(i % cols) * cell, y = 8 + static_cast<int>(i / cols) * (cell + 8);
        fillRect(out, x, y, 75, 75, 0x5e9a3e);
        if (sprites[i].second.w) put(out, sprites[i].second, x, y);
        number(out, x + 1, y + 77, sprites[i].first, 0xe8e0d0);
    }
    // 14 px: area-averaged (top row of each band) and bilinear (bottom row)
    int sy0 = 8 + bigH + 8;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        if (!sprites[i].second.w) continue;
        int col = static_cast<int>(i % cols), row = static_cast<int>(i / cols);
        for (int mode = 0; mode < 2; ++mode) {
            // Columns are 40 px apart, enough for the picture and the label to its right; each row
            // takes two steps of smallCell, one for each scaler.
            int x = 8 + col * (cell / 2) + mode * 0, y = sy0 + row * smallCell * 2 + mode * smallCell;
            fillRect(out, x - 2, y - 2, small + 4, small + 4, 0x5e9a3e);
            put(out, mode ? bilinear(sprites[i].second, small, small) : boxScale(sprites[i].second, small, small), x, y);
            if (mode == 0) number(out, x + small + 3, y + 4, sprites[i].first, 0x9a94a8);
        }
    }
    // interface pictures at their size and at 16 px high, then the icon
    int ux = 8, uy = sy0 + smallH;
    for (const char* n : {"Grass.gif", "compass.gif", "cross.gif", "energy.gif", "food.gif", "gold.gif", "iron.gif", "progbar.gif", "shield.gif", "sword.gif",
                          "target.gif", "tree1.gif", "wood.gif"}) {
        Image img = readGif((dir / "ui" / n).string());
        if (!img.w) {
            std::fprintf(stderr, "assetgen: cannot read ui/%s\n", n);
            ++missing;
            continue;
        }
        fillRect(out, ux - 2, uy - 2, img.w + 4, img.h + 4, 0x1a1c24);
        put(out, img, ux, uy);
        // Keeps the proportions at 16 px high, with at least one pixel of width: 40 x 20 becomes
        // 32 x 16.
        int sw = std::max(1, img.w * 16 / img.h);
        put(out, boxScale(img, sw, 16), ux, uy + img.h + 8);
        // A low picture grows when scaled to 16 px, so the wider of the two versions sets the
        // step.
        ux += std::max(img.w, sw) + 12;
    }
    Image icon = readPng((dir / "icon.png").string());
    if (!icon.w) {
        std::fprintf(stderr, "assetgen: cannot read icon.png\n");
        ++missing;
    } else {
        put(out, icon, ux + 8, uy);
        put(out, boxScale(icon, 32, 32), ux + 80, uy);
        put(out, boxScale(icon, 16, 16), ux + 120, uy);
    }
    if (!writePng(outFile.string(), out)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", outFile.c_str());
        return 1;
    }
    return missing ? 1 : 0;
}

// Cuts a rectangle out of a PNG and enlarges it k times (nearest pixel), for close looks.
int zoom(const fs::path& in, const fs::path& outFile, int x0, int y0, int w, int h, int k) {
    Image src = readPng(in.string());
    if (!src.w) return 1;
    Image out(w * k, h * k);
    for (int y = 0; y < h * k; ++y)
        for (int x = 0; x < w * k; ++x) {
            // Integer division repeats each source pixel k times: with k = 3, output columns 0 to
            // 2 read x0 and 3 to 5 read x0 + 1. Coordinates outside the source repeat its edge
            // pixels.
            int X = std::clamp(x0 + x / k, 0, src.w - 1), Y = std::clamp(y0 + y / k, 0, src.h - 1);
            std::copy_n(src.at(X, Y), 4, out.at(x, y));
        }
    return writePng(outFile.string(), out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The argument count, program name included, tells the modes apart: 2 for a directory, 9 for
    // --zoom with two paths and five numbers, 4 for --sheet. Exit code 2 means wrong usage, 1 a
    // failed run.
    if (argc == 2) return generate(argv[1]);
    if (argc == 9 && std::string(argv[1]) == "--zoom")
        return zoom(argv[2], argv[3], std::stoi(argv[4]), std::stoi(argv[5]), std::stoi(argv[6]), std::stoi(argv[7]), std::stoi(argv[8]));
    if (argc == 4 && std::string(argv[1]) == "--sheet") return sheet(argv[2], argv[3]);
    std::fprintf(stderr, "usage: assetgen ASSETS_DIR | assetgen --sheet ASSETS_DIR OUT.png\n");
    return 2;
}
