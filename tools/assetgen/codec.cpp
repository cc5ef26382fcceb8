/*
 * Converts images between RGBA pixels in memory and GIF or PNG files. For a GIF, the opaque pixels
 * are counted by colour, a median cut reduces those colours to at most 255, and each opaque pixel
 * is mapped to its nearest palette entry before giflib encodes the rows. Index 0 is kept for
 * transparency, so palette colour i is stored at index i + 1. PNG needs no palette and goes
 * through libpng's simplified API in both directions. The readers report failure by returning an
 * empty image, the writers by returning false.
 */
#include "codec.hpp"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace ag {

namespace {

using RGB = std::array<int, 3>;

struct Bucket {
    std::vector<std::pair<RGB, int>> cols;  // colour and pixel count
    int range(int& ch) const {
        // Starts below zero so that even a single colour, with spread 0, sets ch. The strict
        // comparison gives a tie to the earlier channel, red before green before blue.
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 255, hi = 0;
            for (auto& [k, n] : cols) lo = std::min(lo, k[c]), hi = std::max(hi, k[c]);
            if (hi - lo > best) best = hi - lo, ch = c;
        }
        return best;
    }
    long weight() const {
        long w = 0;
        for (auto& e : cols) w += e.second;
        return w;
    }
};

// Median cut over the distinct colours, deterministic in every tie.
std::vector<RGB> palette(const std::map<RGB, int>& hist, int maxColours) {
    std::vector<RGB> out;
    if (static_cast<int>(hist.size()) <= maxColours) {
        for (auto& e : hist) out.push_back(e.first);
        return out;
    }
    std::vector<Bucket> buckets(1);
    for (auto& e : hist) buckets[0].cols.push_back(e);
    while (static_cast<int>(buckets.size()) < maxColours) {
        int pick = -1, pickCh = 0;
        double score = -1;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            if (buckets[i].cols.size() < 2) continue;
            int ch = 0;
            int r = buckets[i].range(ch);
            // Wide boxes and populous boxes both gain priority, the count damped by the root:
            // spread 100 over 400 pixels scores 2000 and beats spread 200 over 64 pixels, which
            // scores 1600.
            double s = r * std::sqrt(static_cast<double>(buckets[i].weight()));
            if (s > score) score = s, pick = static_cast<int>(i), pickCh = ch;
        }
        if (pick < 0) break;
        Bucket& b = buckets[pick];
        // The colours are distinct, so comparing the full colour after the channel leaves no equal
        // elements and std::sort gives one fixed order.
        std::sort(b.cols.begin(), b.cols.end(), [&](auto& x, auto& y) {
            if (x.first[pickCh] != y.first[pickCh]) return x.first[pickCh] < y.first[pickCh];
            return x.first < y.first;
        });
        // The cut falls where the running count reaches half the pixels, and the loop stops before
        // the last colour so that neither side is empty. Counts 1, 1, 1, 5 have half 4 and are cut
        // after the third colour.
        long half = b.weight() / 2, acc = 0;
        std::size_t cut = 1;
        for (std::size_t i = 0; i + 1 < b.cols.size(); ++i) {
            acc += b.cols[i].second;
            cut = i + 1;
            if (acc >= half) break;
        }
        // b refers into buckets, so work on it must end before push_back, which may move the
        // storage.
        Bucket nb;
        nb.cols.assign(b.cols.begin() + static_cast<long>(cut), b.cols.end());
        b.cols.resize(cut);
        buckets.push_back(std::move(nb));
    }
    for (auto& b : buckets) {
        double s[3] = {0, 0, 0};
        long w = b.weight();
        for (auto& [k, n] : b.cols)
            for (int c = 0; c < 3; ++c) s[c] += static_cast<double>(k[c]) * n;
        out.push_back({static_cast<int>(std::lround(s[0] / w)), static_cast<int>(std::lround(s[1] / w)),
                       static_cast<int>(std::lround(s[2] / w))});
    }
    // Two boxes can round to the same mean; sorting brings such duplicates together for unique, so
    // the palette may hold fewer than maxColours.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int gifWrite(GifFileType* g, const GifByteType* data, int n) {
    auto* f = static_cast<std::FILE*>(g->UserData);
    return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(n), f));
}

}  // namespace

bool writeGif(const std::string& path, const Image& img, Col clear) {
    std::map<RGB, int> hist;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const auto* p = img.at(x, y);
            if (p[3] >= 128) hist[{p[0], p[1], p[2]}]++;
        }
    std::vector<RGB> pal = palette(hist, 255);
    // GIF colour tables have a power of two entries, and index 0 needs one beyond the palette: 5
    // colours need 6 entries and get 8, 255 colours get 256.
    int count = 2;
    while (count < static_cast<int>(pal.size()) + 1) count *= 2;

    std::vector<GifColorType> colours(static_cast<std::size_t>(count), GifColorType{0, 0, 0});
    auto q = [](float v) { return static_cast<GifByteType>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    colours[0] = {q(clear.r), q(clear.g), q(clear.b)};
    for (std::size_t i = 0; i < pal.size(); ++i)
        colours[i + 1] = {static_cast<GifByteType>(pal[i][0]), static_cast<GifByteType>(pal[i][1]),
                          static_cast<GifByteType>(pal[i][2])};

    std::map<RGB, int> nearest;
    std::vector<GifPixelType> idx(static_cast<std::size_t>(img.w) * img.h, 0);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const auto* p = img.at(x, y);
            if (p[3] < 128) continue;
            RGB k{p[0], p[1], p[2]};
            auto it = nearest.find(k);
            // Each distinct colour is searched once and remembered; on equal distance the lower
            // index wins.
            if (it == nearest.end()) {
                int best = 0;
                long bd = -1;
                for (std::size_t i = 0; i < pal.size(); ++i) {
                    long d = 0;
                    for (int c = 0; c < 3; ++c) d += static_cast<long>(pal[i][c] - k[c]) * (pal[i][c] - k[c]);
                    if (bd < 0 || d < bd) bd = d, best = static_cast<int>(i) + 1;
                }
                it = nearest.emplace(k, best).first;
            }
            idx[static_cast<std::size_t>(y) * img.w + x] = static_cast<GifPixelType>(it->second);
        }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    int err = 0;
    GifFileType* g = EGifOpen(f, gifWrite, &err);
    if (!g) {
        std::fclose(f);
        return false;
    }
    // Transparency is a GIF89a extension, hence the version, and its control block has to be
    // written before the image it applies to.
    EGifSetGifVersion(g, true);
    ColorMapObject* map = GifMakeMapObject(count, colours.data());
    bool ok = EGifPutScreenDesc(g, img.w, img.h, 8, 0, map) == GIF_OK;
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = 0;
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    ok = ok && EGifPutImageDesc(g, 0, 0, img.w, img.h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < img.h; ++y)
        ok = EGifPutLine(g, &idx[static_cast<std::size_t>(y) * img.w], img.w) == GIF_OK;
    // Runs even when ok is already false, because it also frees g. It leaves f open, as giflib was
    // given a callback and not a file; fclose below then catches errors from buffered bytes.
    ok = EGifCloseFile(g, &err) == GIF_OK && ok;
    GifFreeMapObject(map);
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool writePng(const std::string& path, const Image& img) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    pi.width = static_cast<png_uint_32>(img.w);
    pi.height = static_cast<png_uint_32>(img.h);
    pi.format = PNG_FORMAT_RGBA;
    bool ok = png_image_write_to_file(&pi, path.c_str(), 0, img.px.data(), 0, nullptr) != 0;
    png_image_free(&pi);
    return ok;
}

Image readPng(const std::string& path) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str())) return {};
    // Set between begin and finish, this makes libpng convert whatever the file holds to four
    // 8-bit channels.
    pi.format = PNG_FORMAT_RGBA;
    Image img(static_cast<int>(pi.width), static_cast<int>(pi.height));
    if (!png_image_finish_read(&pi, nullptr, img.px.data(), 0, nullptr)) {
        png_image_free(&pi);
        return {};
    }
    return img;
}

Image readGif(const std::string& path) {
    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    if (!g) return {};
    if (DGifSlurp(g) != GIF_OK || g->ImageCount < 1) {
        DGifCloseFile(g, &err);
        return {};
    }
    const SavedImage& si = g->SavedImages[0];
    const ColorMapObject* map = si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : g->SColorMap;
    GraphicsControlBlock gcb{};
    // A zeroed block would make index 0 transparent, and a file without a control extension leaves
    // the block as set here.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(g, 0, &gcb);
    Image img(g->SWidth, g->SHeight);
    for (int y = 0; y < si.ImageDesc.Height; ++y)
        for (int x = 0; x < si.ImageDesc.Width; ++x) {
            int X = x + si.ImageDesc.Left, Y = y + si.ImageDesc.Top;
            if (X < 0 || Y < 0 || X >= img.w || Y >= img.h || !map) continue;
            int i = si.RasterBits[y * si.ImageDesc.Width + x];
            if (i == gcb.TransparentColor || i >= map->ColorCount) continue;
            auto* o = img.at(X, Y);
            o[0] = map->Colors[i].Red;
            o[1] = map->Colors[i].Green;
            o[2] = map->Colors[i].Blue;
            o[3] = 255;
        }
    DGifCloseFile(g, &err);
    return img;
}

}  // namespace ag
