/*
 * Mixes overlapping PCM clips into one SDL output device. Callers queue a clip and get a handle to
 * poll; SDL's audio thread then pulls blocks, sums the queued clips and drops the finished ones.
 * The voice list is the state both threads share, and it is touched only under the mutex.
 */
#include "platform/gfx/sound.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform::gfx {

Expect<std::shared_ptr<AudioOut>> AudioOut::open(int rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("cannot start sound: ") + SDL_GetError());
    std::shared_ptr<AudioOut> out(new AudioOut());
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioOut::fill;
    // A raw pointer, so the object must outlive the device; the destructor closes the device
    // before the members go.
    want.userdata = out.get();
    // No changes allowed: SDL converts to whatever the device really takes.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (dev == 0) {
        std::string why = SDL_GetError();
        // dev_ is still 0 here, so the destructor won't quit the subsystem a second time.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("cannot open the sound output: " + why);
    }
    out->dev_ = dev;
    SDL_PauseAudioDevice(dev, 0);
    return out;
}

AudioOut::~AudioOut() {
    if (dev_ == 0) return;
    SDL_CloseAudioDevice(dev_);  // waits for the device's thread
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<Voice> AudioOut::play(std::shared_ptr<const std::string> pcm, double volume) {
    auto v = std::make_shared<Voice>();
    v->pcm_ = std::move(pcm);
    v->volume_ = volume;
    // Less than one stereo frame (4 bytes) is never queued, so fill can dereference pcm_
    // unchecked.
    if (!v->pcm_ || v->pcm_->size() < 4) {
        v->playing_ = false;
        return v;
    }
    std::lock_guard l(mu_);
    voices_.push_back(v);
    return v;
}

void AudioOut::fill(void* self, unsigned char* stream, int len) {
    auto* out = static_cast<AudioOut*>(self);
    std::size_t n = static_cast<std::size_t>(std::max(len, 0)) / 2;  // samples
    // Sums stay in double and are clamped once at the end: two samples of 30000 make 60000,
    // written as 32767.
    std::vector<double> mix(n, 0.0);
    {
        std::lock_guard l(out->mu_);
        for (auto& v : out->voices_) {
            const std::string& pcm = *v->pcm_;
            std::size_t k = 0;
            for (; k < n && v->pos_ + 1 < pcm.size(); ++k, v->pos_ += 2) {
                auto lo = static_cast<unsigned char>(pcm[v->pos_]), hi = static_cast<unsigned char>(pcm[v->pos_ + 1]);
                mix[k] += static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8)) * v->volume_;
            }
            // An odd trailing byte is dropped: with 5 bytes, the clip ends at pos_ 4.
            if (v->pos_ + 1 >= pcm.size()) {
                v->pcm_.reset();
                v->playing_ = false;
            }
        }
        std::erase_if(out->voices_, [](const auto& v) { return !v->playing(); });
    }
    for (std::size_t k = 0; k < n; ++k) {
        auto s = static_cast<std::int16_t>(std::lround(std::clamp(mix[k], -32768.0, 32767.0)));
        auto u = static_cast<std::uint16_t>(s);
        stream[2 * k] = static_cast<unsigned char>(u & 0xff);
        stream[2 * k + 1] = static_cast<unsigned char>(u >> 8);
    }
    if (len % 2) stream[len - 1] = 0;
}

}  // namespace platform::gfx
