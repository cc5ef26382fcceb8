// Sound output through SDL: one device that mixes every clip started on it, so
// clips may overlap. Clips are 16-bit little-endian stereo PCM at the device's rate.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/error.hpp"

namespace platform::gfx {

// One clip started on an output; it lets go of its samples when it has played.
class Voice {
public:
    bool playing() const { return playing_.load(); }

private:
    friend class AudioOut;
    std::shared_ptr<const std::string> pcm_;
    std::size_t pos_ = 0;  // in bytes
    double volume_ = 1;
    std::atomic<bool> playing_{true};
};

class AudioOut {
public:
    // Opens the default output at rate frames a second, two channels.
    static Expect<std::shared_ptr<AudioOut>> open(int rate);
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Starts pcm (interleaved left, right) at volume (1 is as recorded); it sounds
    // alongside whatever else plays.
    std::shared_ptr<Voice> play(std::shared_ptr<const std::string> pcm, double volume);

private:
    AudioOut() = default;
    static void fill(void* self, unsigned char* stream, int len);

    unsigned dev_ = 0;
    std::mutex mu_;  // guards voices_; the device's own thread mixes them
    std::vector<std::shared_ptr<Voice>> voices_;
};

}  // namespace platform::gfx
