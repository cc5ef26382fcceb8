#include "desk/services.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/gfx/app.hpp"
#include "platform/gfx/sound.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace gfx = platform::gfx;
namespace utf8 = platform::utf8;

std::function<void()> notifySound = [] { playChime(); };
std::function<void()> notifyFlash = [] { flashWindow(); };
std::function<bool()> windowFocused = [] { return gfx::windowFocused(); };

std::string chimePCM() {
    struct tone {
        double freq, start, end;
    };
    constexpr tone tones[] = {{880, 0.00, 0.12}, {1175, 0.10, 0.28}};
    constexpr int frames = 13230;  // 0.3 s
    std::string out(std::size_t(frames) * 4, '\0');
    for (int i = 0; i < frames; ++i) {
        double t = i / double(chimeRate), v = 0;
        for (const auto& tn : tones)
            if (tn.start <= t && t < tn.end)
                v += 0.25 * std::sin(std::numbers::pi * (t - tn.start) / (tn.end - tn.start)) *
                     std::sin(2 * std::numbers::pi * tn.freq * t);
        auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767));  // cut towards zero
        for (int ch = 0; ch < 2; ++ch) {
            out[std::size_t(i) * 4 + ch * 2] = char(u & 0xff);
            out[std::size_t(i) * 4 + ch * 2 + 1] = char(u >> 8);
        }
    }
    return out;
}

chimePlayer::chimePlayer(Opener open) : open_(std::move(open)) {}
chimePlayer::~chimePlayer() = default;

void chimePlayer::play() {
    std::lock_guard l(soundMu);
    if (!soundTried) {
        soundTried = true;
        soundPCM = std::make_shared<const std::string>(chimePCM());
        if (auto out = open_ ? open_(chimeRate) : platform::Expect<std::shared_ptr<gfx::AudioOut>>{}) soundCtx = *out;
    }
    if (!soundCtx) return;
    std::erase_if(soundBusy, [](const auto& v) { return !v->playing(); });
    // Kept here until a later chime finds it ended.
    soundBusy.push_back(soundCtx->play(soundPCM, 0.6));
}

std::size_t chimePlayer::busy() {
    std::lock_guard l(soundMu);
    return soundBusy.size();
}

bool chimePlayer::quiet() {
    std::lock_guard l(soundMu);
    for (const auto& v : soundBusy)
        if (v->playing()) return false;
    return true;
}

void playChime() {
    // Lives for the run: the output stays open once made, and chime tasks may still
    // run while the program ends.
    static auto* player = new chimePlayer([](int rate) { return gfx::AudioOut::open(rate); });
    player->play();
}

void flashWindow() { gfx::flashWindow(); }

bool mentions(std::string_view text, std::string_view handle) { return mentionOf(handle).in(text); }

namespace {
// Letters, numbers and "_" of any script: what may not touch a mention.
bool mentionWord(char32_t r) {
    if (r < 0x80) return r == U'_' || (r >= U'0' && r <= U'9') || ((r | 0x20) >= U'a' && (r | 0x20) <= U'z');
    return utf8::letterOrNumber(r);
}
}  // namespace

mentionOf::mentionOf(std::string_view handle) {
    std::string h = utf8::trimSpace(handle);
    if (!utf8::valid(h)) return;  // no pattern can be made of it
    name_ = utf8::decode(h);
    if (name_.size() < 3) name_.clear();
    if (name_.empty()) return;
    for (char32_t c = 0; c < 0x80; ++c) skip_[c] = !utf8::equalFoldRune(c, name_[0]);
}

bool mentionOf::in(std::string_view text) const {
    if (name_.empty()) return false;
    char32_t before = 0;  // the rune before the one read; none at the start
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        while (j < text.size() && skip_[static_cast<unsigned char>(text[j])]) ++j;
        if (j > i) {
            before = static_cast<unsigned char>(text[j - 1]);
            i = j;
            if (i == text.size()) break;
        }
        const char32_t r = utf8::next(text, i);
        // "@" is no word rune, so "@handle" passes the test before the handle.
        if (utf8::equalFoldRune(r, name_[0]) && !mentionWord(before) && follows(text, i)) return true;
        before = r;
    }
    return false;
}

bool mentionOf::follows(std::string_view text, std::size_t i) const {
    for (std::size_t k = 1; k < name_.size(); ++k)
        if (i == text.size() || !utf8::equalFoldRune(utf8::next(text, i), name_[k])) return false;
    return i == text.size() || !mentionWord(utf8::next(text, i));
}

}  // namespace desk
