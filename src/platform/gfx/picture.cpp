/*
 * Turns PNG or JPEG bytes into a premultiplied image. decodePicture picks the decoder by the
 * leading bytes and lends it a job record, a pixel buffer and library handles from its own frame.
 * The decoder arms its jump point, sets limits, checks the size, reads straight RGBA rows into the
 * buffer and then builds the image with putRow. Library callbacks reach the job through the
 * library's struct, leave the reason in it and jump back; decodePicture puts that reason into its
 * error.
 */
#include "platform/gfx/picture.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace platform::gfx {

namespace {

// Both decoders leave by longjmp on any error. Everything with a destructor
// lives in the caller's frame, made before the jump point, so no destructor
// is ever skipped; after a jump only these records are read.
struct pictureJob {
    std::span<const std::uint8_t> bytes;
    // Read offset of pngRead, never past bytes.size(), so the subtraction there cannot wrap. The
    // JPEG path leaves it at 0.
    std::size_t at = 0;
    std::uint32_t maxSide = 0;
    const Context* ctx = nullptr;
    std::string why;  // the decoder's own words for a failure
    std::jmp_buf jump;
};

// Straight RGBA rows to the image's premultiplied pixels.
void putRow(Image& img, int y, const std::uint8_t* src) {
    auto* dst = img.row(y);
    for (int x = 0; x < img.width(); ++x) {
        auto p = premultiply(src[x * 4], src[x * 4 + 1], src[x * 4 + 2], src[x * 4 + 3]);
        // Red goes in the low byte: opaque pure red becomes 0xFF0000FF.
        dst[x] = std::uint32_t(p.r) | (std::uint32_t(p.g) << 8) | (std::uint32_t(p.b) << 16) | (std::uint32_t(p.a) << 24);
    }
}

// PNG

void pngFail(png_structp png, png_const_charp msg) {
    auto* job = static_cast<pictureJob*>(png_get_error_ptr(png));
    job->why = msg ? msg : "damaged";
    // libpng requires that its error handler does not return, so this jump also ends each
    // png_error call below.
    std::longjmp(job->jump, 1);
}
void pngWarn(png_structp, png_const_charp) {}

// Reads from the bytes; past their end, or once the time is up, the decoder stops.
void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* job = static_cast<pictureJob*>(png_get_io_ptr(png));
    // Time is checked whenever libpng asks for input, so a deadline takes effect at the next read.
    if (job->ctx->done()) png_error(png, "the time for the picture ran out");
    // Compares with what is left instead of adding n to the offset, which could overflow: at 90 of
    // 100 bytes, a read of 12 fails and nothing is copied.
    if (n > job->bytes.size() - job->at) png_error(png, "the picture ends early");
    std::memcpy(out, job->bytes.data() + job->at, n);
    job->at += n;
}

// Every chunk must lie inside the bytes: libpng sizes (and clears) a chunk's
// buffer from its stated length before reading it, so a length far past the
// end costs that much work for nothing.
bool pngChunksInside(std::span<const std::uint8_t> b) {
    // Starts after the 8-byte signature, which the caller has already matched.
    std::size_t at = 8;
    while (at < b.size()) {
        // A chunk is 12 bytes besides its data: length, type and checksum, four each. This test
        // also keeps the subtraction below from wrapping.
        if (b.size() - at < 12) return false;
        const std::uint32_t len = std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
                                  std::uint32_t(b[at + 2]) << 8 | std::uint32_t(b[at + 3]);
        // With 33 bytes and at = 8, a first chunk may state up to 13 bytes of data; 14 is refused.
        if (len > b.size() - at - 12) return false;
        // Anything after IEND is ignored, while running out of bytes without meeting it counts as
        // a cut-off picture.
        if (std::memcmp(b.data() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + std::size_t(len);
    }
    return false;
}

struct pngHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on success and failure alike, including when info was never made.
    ~pngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool decodePNG(pictureJob& job, pngHandles& h, std::vector<std::uint8_t>& px, std::vector<png_bytep>& rows, Image& img) {
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngFail, pngWarn);
    if (!h.png) return false;
    h.info = png_create_info_struct(h.png);
    if (!h.info) return false;
    // Returns 0 when armed and 1 when pngFail jumps here, with the reason already in the job.
    if (setjmp(job.jump)) return false;
    // Limits before the first byte is read.
    png_set_user_limits(h.png, job.maxSide, job.maxSide);
    png_set_chunk_cache_max(h.png, 128);
    png_set_chunk_malloc_max(h.png, maxPictureWork);
    png_set_read_fn(h.png, &job, pngRead);
    png_read_info(h.png, h.info);
    const png_uint_32 w = png_get_image_width(h.png, h.info), ht = png_get_image_height(h.png, h.info);
    if (w == 0 || ht == 0 || w > job.maxSide || ht > job.maxSide) png_error(h.png, "too large");
    const int depth = png_get_bit_depth(h.png, h.info), type = png_get_color_type(h.png, h.info);
    // These steps bring each colour type and depth to four 8-bit channels: palette and grey become
    // RGB, tRNS becomes alpha, and the filler adds 0xff where there is no alpha channel. They must
    // be set before png_read_update_info, which works out the resulting row size.
    if (depth == 16) png_set_strip_16(h.png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(h.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(h.png);
    if (png_get_valid(h.png, h.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(h.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(h.png);
    png_set_filler(h.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(h.png);
    png_read_update_info(h.png, h.info);
    // libpng writes whole rows through bare pointers, so a row must be exactly the stride used
    // below: 400 bytes for a width of 100.
    if (png_get_rowbytes(h.png, h.info) != std::size_t(w) * 4) png_error(h.png, "unexpected row layout");
    px.resize(std::size_t(w) * ht * 4);
    rows.resize(ht);
    // The pointers lead into px, which must not be resized from here on. The full buffer lets an
    // interlaced picture be filled in over several passes.
    for (png_uint_32 y = 0; y < ht; ++y) rows[y] = px.data() + std::size_t(y) * w * 4;
    png_read_image(h.png, rows.data());
    img = Image(int(w), int(ht));
    for (png_uint_32 y = 0; y < ht; ++y) putRow(img, int(y), rows[y]);
    return true;
}

// JPEG

struct jpegError {
    // Must stay the first member: the callbacks cast libjpeg's pointer to it back to the whole
    // jpegError.
    jpeg_error_mgr mgr;
    pictureJob* job = nullptr;
};

void jpegFail(j_common_ptr c) {
    auto* e = reinterpret_cast<jpegError*>(c->err);
    char buf[JMSG_LENGTH_MAX];
    c->err->format_message(c, buf);
    if (e->job->why.empty()) e->job->why = buf;
    std::longjmp(e->job->jump, 1);
}
void jpegQuiet(j_common_ptr, int) {}

// Called through the decoding: the time limit and the number of scans.
void jpegProgress(j_common_ptr c) {
    auto* e = reinterpret_cast<jpegError*>(c->err);
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    // The scan number counts from 1, so scan 64 still passes and scan 65 ends the decoding.
    if (e->job->ctx->done()) e->job->why = "the time for the picture ran out";
    else if (d->input_scan_number > maxPictureScans) e->job->why = "too many scans";
    else return;
    std::longjmp(e->job->jump, 1);
}

struct jpegHandles {
    jpeg_decompress_struct d{};
    jpegError err{};
    jpeg_progress_mgr progress{};
    // Set once creation has succeeded, so a failure inside it does not lead to destroying a
    // half-made decompressor.
    bool made = false;
    ~jpegHandles() {
        if (made) jpeg_destroy_decompress(&d);
    }
};

bool decodeJPEG(pictureJob& job, jpegHandles& h, std::vector<std::uint8_t>& px, Image& img) {
    // The error handlers and the jump point come before creation, which can itself fail. Creation
    // clears the rest of the struct, so the memory limit and progress hook have to follow it.
    h.d.err = jpeg_std_error(&h.err.mgr);
    h.err.mgr.error_exit = jpegFail;
    h.err.mgr.emit_message = jpegQuiet;
    h.err.job = &job;
    if (setjmp(job.jump)) return false;
    jpeg_create_decompress(&h.d);
    h.made = true;
    h.d.mem->max_memory_to_use = long(maxPictureWork);
    h.progress.progress_monitor = jpegProgress;
    h.d.progress = &h.progress;
    jpeg_mem_src(&h.d, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    if (jpeg_read_header(&h.d, TRUE) != JPEG_HEADER_OK) {
        job.why = "no picture";
        std::longjmp(job.jump, 1);
    }
    if (h.d.image_width == 0 || h.d.image_height == 0 || h.d.image_width > job.maxSide ||
        h.d.image_height > job.maxSide) {
        job.why = "too large";
        std::longjmp(job.jump, 1);
    }
    // Takes effect only between reading the header and starting. This libjpeg-turbo format writes
    // an opaque alpha byte, so putRow serves both decoders.
    h.d.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&h.d);
    const std::uint32_t w = h.d.output_width, ht = h.d.output_height;
    // Checked again on the output size, since that is what sizes px and the row addresses.
    if (w == 0 || ht == 0 || w > job.maxSide || ht > job.maxSide || h.d.output_components != 4) {
        job.why = "unexpected layout";
        std::longjmp(job.jump, 1);
    }
    px.resize(std::size_t(w) * ht * 4);
    while (h.d.output_scanline < ht) {
        // libjpeg advances output_scanline itself after each row, which moves both this address
        // and the loop.
        JSAMPROW row = px.data() + std::size_t(h.d.output_scanline) * w * 4;
        if (jpeg_read_scanlines(&h.d, &row, 1) != 1) {
            job.why = "the picture ends early";
            std::longjmp(job.jump, 1);
        }
    }
    jpeg_finish_decompress(&h.d);
    img = Image(int(w), int(ht));
    for (std::uint32_t y = 0; y < ht; ++y) putRow(img, int(y), px.data() + std::size_t(y) * w * 4);
    return true;
}

}  // namespace

Expect<Image> decodePicture(std::span<const std::uint8_t> bytes, std::uint32_t maxSide, const Context& ctx) {
    // The length is tested first, so shorter input is never read past its end.
    const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
    if (!png && !jpeg) return fail("picture: not a PNG or JPEG picture");
    // A context that has already ended returns its own error; one that ends during decoding is
    // reported as a decoding failure.
    if (ctx.done()) return fail(ctx.err());
    pictureJob job;
    job.bytes = bytes;
    job.maxSide = maxSide;
    job.ctx = &ctx;
    std::vector<std::uint8_t> px;
    Image img;
    bool ok;
    if (png && !pngChunksInside(bytes)) return fail("picture: cannot decode the PNG picture: the picture ends early");
    if (png) {
        // The handles are released at the end of this block, while the reason, kept in job,
        // survives for the message below.
        pngHandles h;
        std::vector<png_bytep> rows;
        ok = decodePNG(job, h, px, rows, img);
    } else {
        jpegHandles h;
        ok = decodeJPEG(job, h, px, img);
    }
    if (!ok) return fail("picture: cannot decode the " + std::string(png ? "PNG" : "JPEG") + " picture: " + job.why);
    return img;
}

}  // namespace platform::gfx
