#pragma once
// Sound: clips, the audio source component that plays them, and the backend that makes the noise.
//
// A clip is a small immutable value shared by everything that plays it (AudioClipRef). An
// AudioSource keeps the playback state the game reads back (playing, paused, position) and
// advances it every frame in real time, so a non-looping source stops on its own once its clip
// has run out, even with no backend that could tell it so. Every change a backend has to act on
// is reported to the current backend as one AudioRequest carrying the source's whole state; the
// backend never reaches back into the scene.
//
// The backend in use is process-wide and belongs to the current engine: each new engine starts
// with a fresh RecordingAudioBackend, so tests begin with an empty log. A front end installs its
// own backend with SetAudioBackend after it has created its engine.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/Object.h"
#include "engine/Services.h"

namespace eng {

struct AudioClip;
using AudioClipRef = std::shared_ptr<const AudioClip>;

struct AudioClip {
    std::string name;
    float length = 0;  // seconds at pitch 1; 0 sounds for one frame
    // Room for the actual sound, filled by whoever makes the clip (the desktop front end
    // synthesises them); empty in headless runs. Interleaved samples in -1..1.
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    // A clip whose samples take a while to make can leave the three fields above empty and carry
    // their maker instead (MakeDeferredAudioClip): its name and length are there at once, and the
    // samples are made the first time anyone asks for them.
    //
    // The clip whose samples are this clip's sound: this one, or for a deferred clip the one its
    // maker made, made now when nobody has yet. Any thread may ask; a second asker while the
    // samples are being made waits for them, and they are never made twice.
    const AudioClip& Rendered() const;
    // Whether Rendered() would return without making anything.
    bool IsRendered() const;

    struct Deferred;
    std::shared_ptr<Deferred> deferred;
};

// A silent clip with a name and a length, the way tests and headless scenes make them.
AudioClipRef MakeAudioClip(std::string name, float lengthSeconds);
// A clip with a name and a length now, and samples made by `render` when first asked for (see
// AudioClip::Rendered). A render that gives nothing leaves the clip silent.
AudioClipRef MakeDeferredAudioClip(std::string name, float lengthSeconds,
                                   std::function<AudioClipRef()> render);

// Makes deferred clips' samples on a thread of its own, in the order given, so that they are
// ready before anyone plays them and no frame waits for them. A clip someone asks for meanwhile
// is made by whichever thread comes first, once. The preparer's end waits for the clip being
// made and leaves the rest to be made when first asked for. Where there are no threads (a build
// with VOLTARO_SINGLE_THREADED) it starts none: each clip is made when first played.
class AudioClipPreparer {
  public:
    explicit AudioClipPreparer(std::vector<AudioClipRef> clips);
    ~AudioClipPreparer();
    AudioClipPreparer(const AudioClipPreparer&) = delete;
    AudioClipPreparer& operator=(const AudioClipPreparer&) = delete;

    // Returns once every clip's samples are made, making what is left on this thread when there
    // is no preparing thread. One thread at a time (the preparer's owner).
    void Wait();

  private:
    std::vector<AudioClipRef> clips_;
    std::atomic<bool> stop_{false};
#ifndef VOLTARO_SINGLE_THREADED
    std::thread thread_;
#endif
};

enum class AudioAction {
    Play,  // started from `time` (a fresh start, or a restart of a playing source)
    Pause,
    UnPause,  // resumed from `time`
    Stop,     // stopped by the game (or by a new clip, or by the source going away)
    End,      // a non-looping clip ran out
    Change,   // a property changed while the source holds a sound (playing or paused)
};
const char* AudioActionName(AudioAction action);

// What a backend is told, with the source's state after the change.
struct AudioRequest {
    AudioAction action = AudioAction::Play;
    uint64_t source = 0;  // stable per source for its lifetime; never reused by another source
    AudioClipRef clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    float panStereo = 0;
    float time = 0;  // playback position in seconds

    std::string ClipName() const { return clip ? clip->name : std::string(); }
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void Submit(const AudioRequest& request) = 0;
    // Whether this backend makes the clips' samples heard. When it does not (headless, no sound
    // device), clips need only their names and lengths, and nothing has to render their samples.
    virtual bool PlaysSamples() const { return false; }
};

// The headless backend: counts every request and keeps the latest ones, so a test or a trace can
// see what was played without a long run's log growing with it.
class RecordingAudioBackend : public AudioBackend {
  public:
    void Submit(const AudioRequest& request) override;

    // The kept requests of one action, in order; with a clip name, only those for that clip.
    std::vector<AudioRequest> Of(AudioAction action, std::string_view clip = {}) const;
    // Requests of one action since the start (or Clear), kept or not; with a clip name, only
    // those for that clip.
    size_t Count(AudioAction action, std::string_view clip = {}) const;
    // Every request since the start (or Clear).
    uint64_t Total() const { return total_; }
    void Clear();

    std::vector<AudioRequest> requests;  // the latest (see kRecentRequests), oldest first

  private:
    static constexpr size_t kActions = 6;
    static_assert(static_cast<size_t>(AudioAction::Change) + 1 == kActions, "one counter per action");
    using Counts = std::array<uint64_t, kActions>;
    uint64_t total_ = 0;
    Counts counts_{};
    // Per clip name; a game has a fixed set of clips, so this stays small.
    std::map<std::string, Counts, std::less<>> clipCounts_;
};

// The backend of the current engine (a fresh recording one until a front end installs another).
AudioBackend& Audio();
// Installs `backend` for the current engine; nullptr goes back to a fresh recording backend.
void SetAudioBackend(std::unique_ptr<AudioBackend> backend);
// The current backend when it is the recording one, else nullptr.
RecordingAudioBackend* AudioRecording();

class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)
  public:
    static constexpr float kMinPitch = -3, kMaxPitch = 3;

    AudioSource() { WantCallbacks(kCallbackUpdate); }
    // A copy is silent: it gets the clip and settings but not the playback.
    AudioSource(const AudioSource& other);
    AudioSource& operator=(const AudioSource&) = delete;

    const AudioClipRef& clip() const { return clip_; }
    // A new clip stops whatever the source was playing.
    void SetClip(AudioClipRef clip);
    float volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to 0..1
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);  // clamped to kMinPitch..kMaxPitch
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float panStereo() const { return pan_; }
    void SetPanStereo(float pan);  // clamped to -1..1
    // Playback position in seconds of the clip.
    float time() const { return time_; }
    void SetTime(float seconds);  // clamped to the clip

    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }

    // Starts the clip: a paused source goes on where it was, a playing one starts over, a stopped
    // one starts at its position (0 unless set). Without a clip nothing happens.
    void Play();
    void Pause();    // only while playing
    void UnPause();  // only while paused
    void Stop();     // back to the start; nothing to do when already stopped

    // The stable id backends see in AudioRequest::source.
    uint64_t SourceId() const { return id_; }

    void Update() override;
    void OnDestroy() override;

  private:
    enum class State { Stopped, Playing, Paused };
    void Report(AudioAction action) const;
    void ReportChange() const {
        if (state_ != State::Stopped) Report(AudioAction::Change);
    }

    AudioClipRef clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    float pan_ = 0;
    float time_ = 0;
    State state_ = State::Stopped;
    uint64_t startedFrame_ = 0;    // a sound started this frame is not advanced until the next
    uint64_t id_ = NewSourceId();  // copies get their own too
    static uint64_t NewSourceId();
};

}  // namespace eng
