#pragma once
// The game's sound clips, synthesised in code: there are no sound files to ship or load.
//
// Every clip is mono 44.1 kHz float samples in -1..1, peaking at SoundFormat::kPeak, with the
// length the scene gives it (AudioClipLengths). One-shot clips start and end at silence through
// short ramps so they never click; the two loops (the level-end light and the music) are
// periodic, so their last sample runs on into their first without a seam.
//
// Synthesis is deterministic: the same build always renders the same samples. Noisy clips draw
// from their own seeded generator, never from the game's global one, so a sound can never shift
// the game's random sequence. The clips are immutable, so the game's set is rendered once per
// process and shared by every scene built afterwards: deferred clips (eng::MakeDeferredAudioClip)
// whose samples a thread started by the first scene that is heard renders (PrepareGameSounds),
// never the main thread before the first frame; a clip played before that thread has reached it
// is rendered by whoever asks first, to the same samples.

#include <span>
#include <string_view>

#include "engine/Audio.h"

class AudiosHandler;

namespace scene {

struct SoundFormat {
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 1;
    // Loudest sample of every clip; leaves headroom so two overlapping effects rarely clip.
    static constexpr float kPeak = 0.8f;
};

// The name of every game clip, in the order of AudiosHandler's clip fields.
std::span<const std::string_view> SoundClipNames();

// Whether the clip is made to loop (SuccessLightOn, BGM).
bool IsLoopingSound(std::string_view name);

// Renders the named clip afresh; nullptr for a name that is not a game clip.
eng::AudioClipRef SynthesiseSound(std::string_view name);

// The named clip from the process-wide set, its samples rendered on first use (Rendered()) or
// by PrepareGameSounds' thread; nullptr for an unknown name.
eng::AudioClipRef GameSound(std::string_view name);
// Starts rendering the process-wide set on a thread of its own (once per process; the music
// first), and gives the preparer, whose Wait() returns when the whole set is rendered.
eng::AudioClipPreparer& PrepareGameSounds();

// The clip `name` without samples: the same name and length as GameSound's, rendered never. One
// shared clip per name; nullptr for an unknown name.
eng::AudioClipRef SilentGameSound(std::string_view name);
// Gives every clip field of the handler its clip: the synthesised one when the current audio
// backend plays samples (starting PrepareGameSounds), else the silent one (a run without sound
// renders nothing).
void AssignSynthesisedClips(AudiosHandler* audio);

}  // namespace scene
