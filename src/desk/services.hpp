// The services that tie the program to the desktop: the chime, the window flash
// and the window's focus, each reached through a replaceable function (the
// clipboard's pair, clipGet and clipSet, is the editor's); and the test of
// whether a chat line names the player.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace platform::gfx {
class AudioOut;
class Voice;
}  // namespace platform::gfx

namespace desk {

// Player notifications' sound and flash, and the window's focus (defaults:
// playChime, flashWindow and the framework's focus). Sound and flash run on
// background tasks of their own.
extern std::function<void()> notifySound;
extern std::function<void()> notifyFlash;
extern std::function<bool()> windowFocused;

// The chime: 0.3 s of two tones (880 Hz, then 1,175 Hz) as 44.1 kHz 16-bit
// little-endian stereo PCM, 52,920 bytes.
std::string chimePCM();
inline constexpr int chimeRate = 44100;

// The chime's audio state, shared by every chime task; soundMu guards the rest.
// The output is set up at the first chime, once: when that fails, no chime
// sounds for the rest of the run.
class chimePlayer {
public:
    using Opener = std::function<platform::Expect<std::shared_ptr<platform::gfx::AudioOut>>(int rate)>;
    explicit chimePlayer(Opener open);
    ~chimePlayer();

    // Starts one chime beside those still sounding.
    void play();
    // Chimes started and not yet seen to have ended.
    std::size_t busy();
    // Whether every chime started has ended.
    bool quiet();

private:
    Opener open_;
    std::mutex soundMu;
    bool soundTried = false;
    std::shared_ptr<platform::gfx::AudioOut> soundCtx;
    std::shared_ptr<const std::string> soundPCM;
    std::vector<std::shared_ptr<platform::gfx::Voice>> soundBusy;
};

// The program's chime on the default sound output.
void playChime();
// Flashes the program's window until it has the focus.
void flashWindow();

// Whether text names the player by handle: the handle (trimmed, at least 3 runes)
// in any letter case, not inside a longer word (letters, numbers and "_" of any
// script), optionally after "@".
bool mentions(std::string_view text, std::string_view handle);
// The same test with the handle read once, for many lines; a text is read
// once, without a copy.
class mentionOf {
public:
    explicit mentionOf(std::string_view handle);
    bool in(std::string_view text) const;

private:
    // Whether the handle's runes after its first follow from text[i] on, and then no word rune.
    bool follows(std::string_view text, std::size_t i) const;
    std::u32string name_;  // empty: no line names the handle
    // The ASCII bytes that cannot begin the handle (no byte from 0x80 up is passed over).
    std::array<bool, 256> skip_{};
};

}  // namespace desk
