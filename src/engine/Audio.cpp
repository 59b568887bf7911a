/*
 * Turns calls on sources into requests for whichever backend is current. A source changes its own
 * fields first and then sends a snapshot of them, so a request shows the state after the change.
 * The backend sits in one process-wide slot stamped with an engine generation, and a lookup under
 * another generation replaces it, so a reference from Audio() must not be kept across engines or a
 * SetAudioBackend call. Clip samples take a separate path: they are rendered once, by the
 * preparer's thread or by whoever asks first.
 */
#include "engine/Audio.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/Engine.h"

namespace eng {

namespace {

// The backend and the engine generation it belongs to. A backend left over from an earlier
// engine is dropped the first time anyone asks after a new engine has started.
struct BackendSlot {
    std::unique_ptr<AudioBackend> backend;
    uint64_t generation = 0;
};

BackendSlot& Slot() {
    static BackendSlot slot;
    return slot;
}

// 0 stands for no engine. A backend installed before any engine runs gets that stamp, and is
// dropped by the first lookup that sees a different generation.
uint64_t CurrentGeneration() {
    return Engine::HasCurrent() ? Engine::Generation() : 0;
}

uint64_t CurrentFrame() {
    return Engine::HasCurrent() ? Engine::Current().time().frameCount : 0;
}

// std::clamp lets NaN through, so the setters filter with this first. Infinity takes the fallback
// too, not the nearest limit: SetVolume(infinity) gives 0, not 1.
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

AudioClipRef MakeAudioClip(std::string name, float lengthSeconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    // With an infinite length a non-looping source would never reach its end, so anything not
    // finite becomes 0, as negative lengths do.
    clip->length = std::isfinite(lengthSeconds) ? std::max(0.0f, lengthSeconds) : 0.0f;
    return clip;
}

// Held by shared_ptr, so copies of a deferred clip share one render. `ready` exists beside the
// once_flag because a once_flag cannot be asked whether it has run.
struct AudioClip::Deferred {
    std::function<AudioClipRef()> render;
    std::once_flag once;
    AudioClipRef made;
    std::atomic<bool> ready{false};
};

AudioClipRef MakeDeferredAudioClip(std::string name, float lengthSeconds,
                                   std::function<AudioClipRef()> render) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->length = std::isfinite(lengthSeconds) ? std::max(0.0f, lengthSeconds) : 0.0f;
    clip->deferred = std::make_shared<AudioClip::Deferred>();
    clip->deferred->render = std::move(render);
    return clip;
}

const AudioClip& AudioClip::Rendered() const {
    if (!deferred) return *this;
    Deferred& d = *deferred;
    // Later askers block here until the first is done. If the render throws, the flag stays unset
    // and the exception reaches the caller, so the next asker tries again.
    std::call_once(d.once, [&] {
        AudioClipRef made = d.render ? d.render() : nullptr;
        if (!made) made = MakeAudioClip(name, length);
        d.made = std::move(made);
        d.render = nullptr;  // what it held (the recipe's captures) is not needed again
        // Stored last, with release: a thread that reads true through the acquire load in
        // IsRendered also sees `made` filled in.
        d.ready.store(true, std::memory_order_release);
    });
    return *d.made;
}

bool AudioClip::IsRendered() const {
    return !deferred || deferred->ready.load(std::memory_order_acquire);
}

AudioClipPreparer::AudioClipPreparer(std::vector<AudioClipRef> clips) : clips_(std::move(clips)) {
#ifndef VOLTARO_SINGLE_THREADED
    // Started in the body, once clips_ and stop_ are initialised. The list does not change
    // afterwards, so this thread and Wait can both read it without a lock.
    thread_ = std::thread([this] {
        for (const AudioClipRef& clip : clips_) {
            // Looked at only between clips, so a render already under way is finished before the
            // destructor's join returns.
            if (stop_.load(std::memory_order_relaxed)) return;
            if (clip) clip->Rendered();
        }
    });
#endif
}

AudioClipPreparer::~AudioClipPreparer() {
    stop_.store(true, std::memory_order_relaxed);
#ifndef VOLTARO_SINGLE_THREADED
    if (thread_.joinable()) thread_.join();
#endif
}

void AudioClipPreparer::Wait() {
#ifndef VOLTARO_SINGLE_THREADED
    if (thread_.joinable()) thread_.join();
#endif
    // After the join these calls return at once. Without a preparing thread, this loop is what
    // renders the clips.
    for (const AudioClipRef& clip : clips_)
        if (clip) clip->Rendered();
}

const char* AudioActionName(AudioAction action) {
    switch (action) {
        case AudioAction::Play:
            return "Play";
        case AudioAction::Pause:
            return "Pause";
        case AudioAction::UnPause:
            return "UnPause";
        case AudioAction::Stop:
            return "Stop";
        case AudioAction::End:
            return "End";
        case AudioAction::Change:
            return "Change";
    }
    return "?";
}

// The action doubles as the index into the counters. A request without a clip is counted under the
// empty name.
void RecordingAudioBackend::Submit(const AudioRequest& request) {
    const auto action = static_cast<size_t>(request.action);
    ++total_;
    ++counts_[action];
    const std::string_view name = request.clip ? std::string_view(request.clip->name) : std::string_view();
    // The map's transparent comparison allows a lookup by string_view, so a string is built only
    // for a name not counted before.
    auto it = clipCounts_.find(name);
    if (it == clipCounts_.end()) it = clipCounts_.emplace(std::string(name), Counts{}).first;
    ++it->second[action];
    KeepRecent(requests, request);
}

std::vector<AudioRequest> RecordingAudioBackend::Of(AudioAction action, std::string_view clip) const {
    std::vector<AudioRequest> out;
    for (const AudioRequest& r : requests)
        if (r.action == action && (clip.empty() || r.ClipName() == clip)) out.push_back(r);
    return out;
}

size_t RecordingAudioBackend::Count(AudioAction action, std::string_view clip) const {
    const auto a = static_cast<size_t>(action);
    // An empty name means all clips together, so requests that had no clip cannot be counted on
    // their own.
    if (clip.empty()) return counts_[a];
    auto it = clipCounts_.find(clip);
    return it == clipCounts_.end() ? 0 : it->second[a];
}

void RecordingAudioBackend::Clear() {
    requests.clear();
    total_ = 0;
    counts_ = {};
    clipCounts_.clear();
}

AudioBackend& Audio() {
    BackendSlot& slot = Slot();
    const uint64_t generation = CurrentGeneration();
    if (!slot.backend || slot.generation != generation) {
        slot.backend = std::make_unique<RecordingAudioBackend>();
        slot.generation = generation;
    }
    return *slot.backend;
}

void SetAudioBackend(std::unique_ptr<AudioBackend> backend) {
    BackendSlot& slot = Slot();
    slot.backend = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
    // Stamped with the present generation, otherwise the next Audio() call would replace the
    // backend just installed.
    slot.generation = CurrentGeneration();
}

// Goes through Audio(), so asking may itself create the fresh recording backend.
RecordingAudioBackend* AudioRecording() {
    return dynamic_cast<RecordingAudioBackend*>(&Audio());
}

// ---------------------------------------------------------------------------------------------
// AudioSource

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip_(other.clip_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      loop_(other.loop_),
      pan_(other.pan_) {}

// Counts from 1 and is not reset by a new engine, which leaves 0, the default in AudioRequest, to
// no source.
uint64_t AudioSource::NewSourceId() {
    static uint64_t next = 0;
    return ++next;
}

void AudioSource::Report(AudioAction action) const {
    AudioRequest r;
    r.action = action;
    r.source = id_;
    r.clip = clip_;
    r.volume = volume_;
    r.pitch = pitch_;
    r.loop = loop_;
    r.panStereo = pan_;
    r.time = time_;
    Audio().Submit(r);
}

void AudioSource::SetClip(AudioClipRef clip) {
    if (clip == clip_) return;
    // Must come before the swap so that the Stop request still names the old clip.
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(Finite(volume, 0.0f), 0.0f, 1.0f);
    ReportChange();
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = std::clamp(Finite(pitch, 1.0f), kMinPitch, kMaxPitch);
    ReportChange();
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    ReportChange();
}

void AudioSource::SetPanStereo(float pan) {
    pan_ = std::clamp(Finite(pan, 0.0f), -1.0f, 1.0f);
    ReportChange();
}

// Without a clip the length is 0, so the position is 0 too. On a 2 s clip SetTime(5) gives 2, and
// a playing, non-looping source then ends at the next Update that advances it.
void AudioSource::SetTime(float seconds) {
    const float length = clip_ ? clip_->length : 0.0f;
    time_ = std::clamp(Finite(seconds, 0.0f), 0.0f, length);
    ReportChange();
}

// A paused source reports UnPause here, not Play. A restart sends a second Play at time 0 with no
// Stop between, so a backend has to replace the sound it holds for that source.
void AudioSource::Play() {
    if (!clip_) return;
    if (state_ == State::Paused) {
        UnPause();
        return;
    }
    if (state_ == State::Playing) time_ = 0;
    state_ = State::Playing;
    startedFrame_ = CurrentFrame();
    Report(AudioAction::Play);
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    Report(AudioAction::Pause);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    // Set again on resuming, so that the frame of the resume is not added to the position.
    startedFrame_ = CurrentFrame();
    Report(AudioAction::UnPause);
}

void AudioSource::Stop() {
    if (state_ == State::Stopped) return;
    state_ = State::Stopped;
    // Cleared before the report, so the Stop request carries time 0.
    time_ = 0;
    Report(AudioAction::Stop);
}

void AudioSource::Update() {
    if (state_ != State::Playing || !clip_) return;
    // A sound started during this frame has not been heard for a whole frame yet.
    const uint64_t frame = CurrentFrame();
    // A Play in frame 10 is first advanced in frame 11. This is also what keeps a clip of length 0
    // playing until the next frame.
    if (frame == startedFrame_) return;
    // Sound runs in real time: pausing the game by its time scale does not stretch the clips.
    const auto dt = static_cast<float>(Engine::Current().time().unscaledDeltaTime);
    // The position moves forward for negative pitch as well: at pitch -2 a 3 s clip runs out after
    // 1.5 s. Pitch 0 holds it in place.
    time_ += dt * std::fabs(pitch_);
    const float length = clip_->length;
    if (loop_) {
        // Keeps the overshoot: with a 2 s clip, 2.03 becomes 0.03. fmod by 0 would give NaN, hence
        // the length check. No request is sent for a wrap.
        time_ = length > 0 ? std::fmod(time_, length) : 0.0f;
        return;
    }
    // Frame times summed in float land a hair short of the length; 0.1 ms is far below a frame.
    if (time_ + 1e-4f >= length) {
        // The End request carries the full length as its position. Only after it is the time put
        // back to 0, so that the next Play starts from the front.
        time_ = length;
        state_ = State::Stopped;
        Report(AudioAction::End);
        time_ = 0;
    }
}

void AudioSource::OnDestroy() {
    // The backend may hold a voice for this source; it must hear that the source is gone.
    Stop();
}

}  // namespace eng
