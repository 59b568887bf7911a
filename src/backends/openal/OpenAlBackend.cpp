#include "openal/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/Log.h"

namespace eng {

namespace {

constexpr float kMinPitch = 1.0f / 1024;
// The engine's clock and OpenAL's playback drift apart by a frame or so; a Change only seeks when
// the positions disagree by more than that, which means the game moved the position itself.
constexpr float kSeekTolerance = 0.1f;
constexpr float kHalfPi = 1.57079632679489662f;

ALCdevice* AsDevice(void* p) {
    return static_cast<ALCdevice*>(p);
}
ALCcontext* AsContext(void* p) {
    return static_cast<ALCcontext*>(p);
}

// The length of the samples the clip sounds with (a deferred clip's, made by now: only a clip
// that has a buffer is ever asked about).
float ClipSeconds(const AudioClip& deferredOrNot) {
    const AudioClip& clip = deferredOrNot.Rendered();
    if (clip.sampleRate <= 0 || clip.channels <= 0) return 0;
    return static_cast<float>(clip.samples.size() / static_cast<size_t>(clip.channels)) /
           static_cast<float>(clip.sampleRate);
}

// The last position OpenAL accepts as an offset: it must lie inside the buffer, and the engine's
// position may sit exactly on the clip's end.
float LastOffset(const AudioClip& clip) {
    return std::max(0.0f, ClipSeconds(clip) - 1.0f / static_cast<float>(clip.Rendered().sampleRate));
}

// How far apart two playback positions are; for a loop, around the loop.
float PositionGap(float a, float b, float length, bool loop) {
    float d = std::fabs(a - b);
    if (loop && length > 0) {
        d = std::fmod(d, length);
        d = std::min(d, length - d);
    }
    return d;
}

// Standard error goes nowhere while the object lives. Opening a device makes the sound stack
// (OpenAL and the ALSA, PulseAudio or JACK libraries under it) print its own lines for every
// output it probes and cannot use; on a machine without sound that is a screenful before our one
// warning, and the warning says all a player needs.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
            // Cannot redirect: leave standard error as it is.
            if (saved_ >= 0) close(saved_);
            saved_ = -1;
        }
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace

OpenAlBackend::OpenAlBackend(const char* deviceName) {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    {
        QuietStderr quiet;
        device = alcOpenDevice(deviceName);
        context = device ? alcCreateContext(device, nullptr) : nullptr;
    }
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
        Log::Warning("[Audio] no sound device; running silent");
        return;
    }
    device_ = device;
    context_ = context;
    // Sounds are placed only to pan them; nothing fades with distance.
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerf(AL_GAIN, 1);
}

OpenAlBackend::~OpenAlBackend() {
    if (!context_) return;
    MakeCurrent();
    for (auto& [id, voice] : voices_) {
        alSourceStop(voice.source);
        alDeleteSources(1, &voice.source);
    }
    for (ALuint source : freeSources_) alDeleteSources(1, &source);
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.buffer);
    if (alcGetCurrentContext() == AsContext(context_)) alcMakeContextCurrent(nullptr);
    alcDestroyContext(AsContext(context_));
    alcCloseDevice(AsDevice(device_));
}

unsigned OpenAlBackend::SourceHandle(uint64_t sourceId) const {
    auto it = voices_.find(sourceId);
    return it == voices_.end() ? 0 : it->second.source;
}

unsigned OpenAlBackend::BufferHandle(const AudioClip* clip) const {
    auto it = buffers_.find(clip);
    return it == buffers_.end() || it->second.clip.expired() ? 0 : it->second.buffer;
}

void OpenAlBackend::MakeCurrent() const {
    // Another backend (a second engine, a test) may have made its own context current.
    if (alcGetCurrentContext() != AsContext(context_)) alcMakeContextCurrent(AsContext(context_));
}

void OpenAlBackend::Submit(const AudioRequest& r) {
    if (!context_) return;
    MakeCurrent();
    auto it = voices_.find(r.source);
    Voice* voice = it == voices_.end() ? nullptr : &it->second;
    // A request about a different clip than the one sounding can only mean we missed a Play.
    const bool sameClip = voice && voice->clip == r.clip;
    switch (r.action) {
        case AudioAction::Play:
            Start(r);
            break;
        case AudioAction::Pause:
            if (sameClip) alSourcePause(voice->source);
            break;
        case AudioAction::UnPause: {
            ALint state = AL_STOPPED;
            if (sameClip) alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
            if (state == AL_PAUSED) {
                Apply(voice->source, r);
                alSourcePlay(voice->source);
            } else {
                Start(r);  // OpenAL lost the sound meanwhile (or never had it): start over from r.time
            }
            break;
        }
        case AudioAction::Stop:
        case AudioAction::End:
            // One-shots end on silence, so cutting one at the engine's end is never heard.
            Release(r.source);
            break;
        case AudioAction::Change:
            if (!sameClip) break;
            Apply(voice->source, r);
            Seek(voice->source, r);
            break;
    }
}

void OpenAlBackend::Start(const AudioRequest& r) {
    const ALuint buffer = BufferFor(r.clip);
    if (!buffer) {
        Release(r.source);  // a clip without samples (a headless placeholder) has nothing to play
        return;
    }
    Voice& voice = voices_[r.source];
    if (!voice.source) voice.source = AcquireSource();
    if (!voice.source) {
        voices_.erase(r.source);
        return;
    }
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(buffer));
    voice.clip = r.clip;
    Apply(voice.source, r);
    alSourcef(voice.source, AL_SEC_OFFSET, std::clamp(r.time, 0.0f, LastOffset(*r.clip)));
    alSourcePlay(voice.source);
}

void OpenAlBackend::Seek(unsigned source, const AudioRequest& r) const {
    ALfloat at = 0;
    alGetSourcef(source, AL_SEC_OFFSET, &at);
    const float length = ClipSeconds(*r.clip);
    if (PositionGap(at, r.time, length, r.loop) > kSeekTolerance)
        alSourcef(source, AL_SEC_OFFSET, std::clamp(r.time, 0.0f, LastOffset(*r.clip)));
}

void OpenAlBackend::Release(uint64_t sourceId) {
    auto it = voices_.find(sourceId);
    if (it == voices_.end()) return;
    const ALuint source = it->second.source;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    freeSources_.push_back(source);
    voices_.erase(it);
}

void OpenAlBackend::Apply(unsigned source, const AudioRequest& r) const {
    alSourcef(source, AL_GAIN, std::clamp(r.volume, 0.0f, 1.0f));
    alSourcef(source, AL_PITCH, std::max(std::fabs(r.pitch), kMinPitch));
    alSourcei(source, AL_LOOPING, r.loop ? AL_TRUE : AL_FALSE);
    // The pan as an angle on the half circle in front of the listener (see the header).
    const float angle = std::clamp(r.panStereo, -1.0f, 1.0f) * kHalfPi;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    alSource3f(source, AL_POSITION, std::sin(angle), 0, -std::cos(angle));
}

unsigned OpenAlBackend::AcquireSource() {
    if (!freeSources_.empty()) {
        const ALuint source = freeSources_.back();
        freeSources_.pop_back();
        return source;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // Out of sources (a device has a fixed number): this sound is skipped, the game goes on.
    return alGetError() == AL_NO_ERROR ? source : 0;
}

unsigned OpenAlBackend::BufferFor(const AudioClipRef& clip) {
    if (!clip) return 0;
    if (auto it = buffers_.find(clip.get()); it != buffers_.end()) {
        if (it->second.clip.lock() == clip) return it->second.buffer;
        // A clip that died left its address to this one; its buffer is attached to no source
        // (every sounding voice keeps its clip alive), so it can go.
        alDeleteBuffers(1, &it->second.buffer);
        buffers_.erase(it);
    }
    DropExpiredBuffers();
    // A deferred clip's samples are made at the latest here, on its first play; clips prepared
    // at launch (AudioClipPreparer) are normally long ready by then.
    const AudioClip& sound = clip->Rendered();
    if (sound.sampleRate <= 0 || (sound.channels != 1 && sound.channels != 2)) return 0;
    const size_t frames = sound.samples.size() / static_cast<size_t>(sound.channels);
    if (frames == 0) return 0;

    // 16-bit PCM is the one sample format every OpenAL takes.
    std::vector<int16_t> pcm(frames * static_cast<size_t>(sound.channels));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(sound.samples[i], -1.0f, 1.0f) * 32767.0f));
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() == AL_NO_ERROR) {
        alBufferData(buffer, sound.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), sound.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
    }
    // A clip OpenAL refuses is remembered as such, so it is reported once and not retried on
    // every play (buffer 0 is OpenAL's "no buffer", safe to delete later).
    if (!buffer) Log::Warning("[Audio] could not load clip " + clip->name);
    buffers_[clip.get()] = Buffer{buffer, clip};
    return buffer;
}

void OpenAlBackend::DropExpiredBuffers() {
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

std::unique_ptr<AudioBackend> CreateOpenAlBackend() {
    return std::make_unique<OpenAlBackend>();
}

std::unique_ptr<AudioBackend> CreateOpenAlBackend(const char* deviceName) {
    return std::make_unique<OpenAlBackend>(deviceName);
}

}  // namespace eng
