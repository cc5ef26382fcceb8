// Decoding and encoding pictures through SDL_image.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "platform/gfx/image.hpp"

namespace platform::gfx {

namespace {
void initImageLib() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_TIF); });
}
}  // namespace

Expect<Image> decodeImage(std::span<const std::uint8_t> bytes, std::string_view nameHint) {
    initImageLib();
    if (bytes.empty()) return fail("image: no data");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return fail(std::string("image: ") + SDL_GetError());
    // The content decides the format; the name's ending only breaks ties.
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) return fail(std::string("image: cannot decode ") + std::string(nameHint) + ": " + IMG_GetError());
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return fail(std::string("image: ") + SDL_GetError());
    Image img(c->w, c->h);
    SDL_LockSurface(c);
    for (int y = 0; y < c->h; ++y) {
        const auto* src = static_cast<const std::uint8_t*>(c->pixels) + std::size_t(y) * c->pitch;
        auto* dst = img.row(y);
        for (int x = 0; x < c->w; ++x) {
            auto p = premultiply(src[x * 4], src[x * 4 + 1], src[x * 4 + 2], src[x * 4 + 3]);
            dst[x] = std::uint32_t(p.r) | (std::uint32_t(p.g) << 8) | (std::uint32_t(p.b) << 16) |
                     (std::uint32_t(p.a) << 24);
        }
    }
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return img;
}

namespace {
struct vecSink {
    std::vector<std::uint8_t>* out;
};
size_t sinkWrite(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(ctx->hidden.unknown.data1);
    auto* p = static_cast<const std::uint8_t*>(ptr);
    v->insert(v->end(), p, p + size * num);
    return num;
}
Sint64 sinkSize(SDL_RWops* ctx) { return Sint64(static_cast<std::vector<std::uint8_t>*>(ctx->hidden.unknown.data1)->size()); }
Sint64 sinkSeek(SDL_RWops* ctx, Sint64, int) { return sinkSize(ctx); }
size_t sinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int sinkClose(SDL_RWops* ctx) {
    SDL_FreeRW(ctx);
    return 0;
}
}  // namespace

Expect<std::vector<std::uint8_t>> encodePNG(const Image& img, bool opaque) {
    initImageLib();
    if (img.empty()) return fail("image: nothing to encode");
    auto px = img.straightRGBA(opaque);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), img.width(), img.height(), 32, img.width() * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return fail(std::string("image: ") + SDL_GetError());
    std::vector<std::uint8_t> out;
    SDL_RWops* rw = SDL_AllocRW();
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->write = sinkWrite;
    rw->read = sinkRead;
    rw->seek = sinkSeek;
    rw->size = sinkSize;
    rw->close = sinkClose;
    int rc = IMG_SavePNG_RW(s, rw, 1);
    SDL_FreeSurface(s);
    if (rc != 0 || out.empty()) return fail(std::string("image: cannot encode PNG: ") + IMG_GetError());
    return out;
}

Status savePNG(const Image& img, const std::string& path, bool opaque) {
    QV_TRY(auto png, encodePNG(img, opaque));
    std::FILE* f = std::fopen(path.c_str(), "wb");  // 0666 before the umask
    if (!f) return fail("image: cannot create " + path);
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return fail("image: cannot write " + path);
    return {};
}

}  // namespace platform::gfx
