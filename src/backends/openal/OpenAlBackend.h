#pragma once
// The desktop's sound: plays the engine's audio requests through OpenAL (openal-soft).
//
// One AL source per engine audio source while that source holds a sound (playing or paused);
// a stopped or finished source gives its AL source back to a free list, so the number of AL
// sources stays at the number of sounds that can be heard at once, however many engine
// sources come and go. Each clip's samples are uploaded once, into one AL buffer per clip,
// kept while the clip lives.
//
// Stereo pan: a mono clip is placed on a half circle in front of the listener, relative to the
// listener and without distance attenuation, at the angle the pan asks for (-1 hard left, 0
// ahead, 1 hard right); openal-soft's panner then moves it smoothly from one speaker to the other.
// This works with any OpenAL, where the alternative (switching spatialisation off per source)
// needs an extension. A stereo clip is played as it is: OpenAL does not position
// multi-channel buffers.
//
// OpenAL plays forward only and at a pitch above zero; a negative pitch plays forward at its
// magnitude (the engine's own clock advances by the magnitude too), and a zero pitch as the
// slowest pitch OpenAL takes.
//
// With no sound device the backend accepts every request and does nothing, having said so once
// in the log: "[Audio] no sound device; running silent".
//
// The AL headers stay out of this header; AL ids are plain unsigned ints here.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

namespace eng {

class OpenAlBackend : public AudioBackend {
  public:
    // Opens the named device (nullptr: the system's default) and a context on it.
    explicit OpenAlBackend(const char* deviceName = nullptr);
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    void Submit(const AudioRequest& request) override;
    bool PlaysSamples() const override { return HasDevice(); }

    // False when no device could be opened: the backend is silent.
    bool HasDevice() const { return context_ != nullptr; }
    // The AL source that plays the engine source `sourceId` now, or 0 when it holds no sound.
    unsigned SourceHandle(uint64_t sourceId) const;
    // The AL buffer holding `clip`'s samples, or 0 when it has not been (or could not be) uploaded.
    unsigned BufferHandle(const AudioClip* clip) const;
    // Clips the backend has uploaded (or tried to).
    size_t BufferCount() const { return buffers_.size(); }

  private:
    struct Voice {
        unsigned source = 0;
        AudioClipRef clip;  // keeps the clip, and so its buffer, alive while it sounds
    };
    struct Buffer {
        unsigned buffer = 0;
        std::weak_ptr<const AudioClip> clip;
    };

    void MakeCurrent() const;
    void Start(const AudioRequest& r);
    void Release(uint64_t sourceId);
    void Apply(unsigned source, const AudioRequest& r) const;
    // Moves the playback to r.time when the game moved it (not for the clocks' small drift).
    void Seek(unsigned source, const AudioRequest& r) const;
    unsigned AcquireSource();
    // 0 when the clip has no samples or OpenAL refused them.
    unsigned BufferFor(const AudioClipRef& clip);
    void DropExpiredBuffers();

    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    std::unordered_map<uint64_t, Voice> voices_;
    std::vector<unsigned> freeSources_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
};

// The backend the desktop app installs with SetAudioBackend after creating its engine.
std::unique_ptr<AudioBackend> CreateOpenAlBackend();
// The same on a named device (tests, or a player's choice of output).
std::unique_ptr<AudioBackend> CreateOpenAlBackend(const char* deviceName);

}  // namespace eng
