#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Random.h"
#include "presentation/AudiosHandler.h"
#include "scene/Sounds.h"
#include "scene/StartupScene.h"

namespace {

using scene::SoundFormat;

struct Expected {
    const char* name;
    float length;
    bool loops;
    bool steady = false;  // a loop that holds one level throughout (the lights' glow)
};
using L = scene::AudioClipLengths;
const Expected kClips[] = {
    {"BGM", L::kBGM, true},
    {"ButtonDown", L::kButtonDown, false},
    {"FitBattery", L::kFitBattery, false},
    {"PopOutBattery", L::kPopOutBattery, false},
    {"SuccessLightOn", L::kSuccessLightOn, true, true},
    {"FitSuccessElectricityBattery", L::kElectricity, false},
    {"FitFailElectricityBattery", L::kElectricity, false},
    {"FullyFitElectricityBattery", L::kFullyFit, false},
    {"BoxBreak", L::kBoxBreak, false},
    {"CoverClose", L::kCover, false},
    {"CoverOpen", L::kCover, false},
    {"GoldenBaseRemoved", L::kGoldenBaseRemoved, false},
};

double Rms(const std::vector<float>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

size_t Samples(double seconds) {
    return static_cast<size_t>(std::lround(seconds * SoundFormat::kSampleRate));
}

// ---------------------------------------------------------------------------------------------
// A time-frequency fingerprint: the clip's energy in 4 equal stretches of time x 8 octave bands,
// as a distribution. Two clips that differ in pitch, brightness, or how their sound moves
// over time (a slide up against a slide down) land far apart.

void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

constexpr int kStretches = 4, kBands = 8;
using Fingerprint = std::array<double, kStretches * kBands>;

Fingerprint FingerprintOf(const eng::AudioClip& clip) {
    constexpr size_t kFrame = 1024;
    const double edges[kBands + 1] = {0, 150, 300, 600, 1200, 2400, 4800, 9600, 1e9};
    Fingerprint fp{};
    const size_t n = clip.samples.size();
    for (size_t start = 0; start + kFrame <= n; start += kFrame / 2) {
        std::vector<std::complex<double>> frame(kFrame);
        for (size_t i = 0; i < kFrame; ++i)
            frame[i] = clip.samples[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / kFrame));
        Fft(frame);
        const int stretch =
            std::min(kStretches - 1, int(double(start + kFrame / 2) / double(n) * kStretches));
        for (size_t k = 1; k < kFrame / 2; ++k) {
            const double hz = double(k) * clip.sampleRate / kFrame;
            int band = 0;
            while (hz >= edges[band + 1]) ++band;
            fp[size_t(stretch * kBands + band)] += std::norm(frame[k]);
        }
    }
    double total = 0;
    for (double e : fp) total += e;
    for (double& e : fp) e /= total;
    return fp;
}

// 0 for the same distribution, 1 for distributions with nothing in common.
double Hellinger(const Fingerprint& a, const Fingerprint& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::pow(std::sqrt(a[i]) - std::sqrt(b[i]), 2);
    return std::sqrt(sum / 2);
}

// ---------------------------------------------------------------------------------------------

TEST(SoundsTest, EveryGameClipHasItsNameFormatAndSceneLength) {
    ASSERT_EQ(scene::SoundClipNames().size(), std::size(kClips));
    for (const Expected& e : kClips) {
        SCOPED_TRACE(e.name);
        const eng::AudioClipRef clip = scene::SynthesiseSound(e.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, e.name);
        EXPECT_FLOAT_EQ(clip->length, e.length);
        EXPECT_EQ(clip->sampleRate, 44100);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_EQ(clip->samples.size(), Samples(e.length));
        EXPECT_EQ(scene::IsLoopingSound(e.name), e.loops);
        EXPECT_NE(std::find(scene::SoundClipNames().begin(), scene::SoundClipNames().end(), e.name),
                  scene::SoundClipNames().end());
    }
    EXPECT_EQ(scene::SynthesiseSound("NoSuchClip"), nullptr);
    EXPECT_EQ(scene::GameSound("NoSuchClip"), nullptr);
    EXPECT_FALSE(scene::IsLoopingSound("NoSuchClip"));
}

TEST(SoundsTest, EveryClipIsClearlyAudibleAndNeverClips) {
    for (const Expected& e : kClips) {
        SCOPED_TRACE(e.name);
        const eng::AudioClip& clip = scene::GameSound(e.name)->Rendered();
        double peak = 0;
        for (float v : clip.samples) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, double(std::fabs(v)));
        }
        EXPECT_LE(peak, 0.9);
        EXPECT_GE(peak, 0.5);  // made loud enough to be heard at the game's low cue volumes
        EXPECT_GT(Rms(clip.samples, 0, clip.samples.size()), 0.05);
    }
}

TEST(SoundsTest, OneShotsRiseFromAndFadeBackToSilence) {
    for (const Expected& e : kClips) {
        if (e.loops) continue;
        SCOPED_TRACE(e.name);
        const std::vector<float>& s = scene::GameSound(e.name)->Rendered().samples;
        const size_t n = s.size();
        // A sound that starts or stops on a non-zero sample clicks; one that is cut off while
        // still loud clicks just the same, so the whole last 2 ms must be near silent too.
        EXPECT_LT(std::fabs(s[0]), 1e-4);
        EXPECT_LT(std::fabs(s[n - 1]), 1e-4);
        for (size_t i = 1; i < 4; ++i) EXPECT_LT(std::fabs(s[i]), 0.1) << "sample " << i;
        const size_t tail = Samples(0.002);
        EXPECT_LT(Rms(s, n - tail, tail), 0.01);
    }
}

TEST(SoundsTest, LoopsJoinWithoutASeam) {
    for (const Expected& e : kClips) {
        if (!e.loops) continue;
        SCOPED_TRACE(e.name);
        const std::vector<float>& s = scene::GameSound(e.name)->Rendered().samples;
        const size_t n = s.size();
        // The jump from the last sample back to the first is no bigger than the signal's own
        // steps around the loop point.
        constexpr size_t kAround = 64;
        double steps = 0;
        for (size_t i = 0; i < kAround; ++i)
            steps += std::fabs(s[i + 1] - s[i]) + std::fabs(s[n - 1 - i] - s[n - 2 - i]);
        const double meanStep = steps / (2 * kAround);
        EXPECT_LE(std::fabs(s[0] - s[n - 1]), 3 * meanStep + 1e-6);
        // And it plays straight through the loop point rather than fading out and back in.
        const double whole = Rms(s, 0, n);
        const size_t ms = Samples(0.001);
        EXPECT_GT(Rms(s, n - ms, ms), 0.05 * whole);
        EXPECT_GT(Rms(s, 0, ms), 0.05 * whole);
        if (!e.steady) continue;
        // Windows of a few periods of the chord's lowest note, so the level is measured, not
        // where in its cycle the waveform happens to be.
        const size_t window = Samples(0.04);
        for (size_t at = 0; at + window <= n; at += window / 2) {
            const double level = Rms(s, at, window);
            EXPECT_GT(level, 0.6 * whole) << "at sample " << at;
            EXPECT_LT(level, 1.6 * whole) << "at sample " << at;
        }
    }
}

TEST(SoundsTest, EveryPairOfClipsSoundsDifferent) {
    std::vector<Fingerprint> prints;
    for (const Expected& e : kClips) prints.push_back(FingerprintOf(scene::GameSound(e.name)->Rendered()));
    for (size_t a = 0; a < prints.size(); ++a)
        for (size_t b = a + 1; b < prints.size(); ++b)
            EXPECT_GT(Hellinger(prints[a], prints[b]), 0.2) << kClips[a].name << " vs " << kClips[b].name;
}

TEST(SoundsTest, SynthesisIsRepeatableAndLeavesTheGamesRandomSequenceAlone) {
    eng::Random::InitState(1234);
    const uint32_t expected = eng::Random::NextU32();
    eng::Random::InitState(1234);
    for (const Expected& e : kClips) {
        SCOPED_TRACE(e.name);
        const eng::AudioClipRef first = scene::SynthesiseSound(e.name);
        const eng::AudioClipRef second = scene::SynthesiseSound(e.name);
        ASSERT_NE(first, second);
        EXPECT_EQ(first->samples, second->samples);
        EXPECT_EQ(scene::GameSound(e.name)->Rendered().samples, first->samples);
        EXPECT_EQ(scene::GameSound(e.name), scene::GameSound(e.name));  // rendered once, shared
    }
    EXPECT_EQ(eng::Random::NextU32(), expected);
}

// The game's clips are made on a thread of their own, or by whoever plays one first; either way
// they are the very samples rendered at once, to the bit.
TEST(SoundsTest, ClipsMadeOffThreadOrWhenFirstPlayedAreTheEagerOnes) {
    std::vector<eng::AudioClipRef> deferred;
    for (const Expected& e : kClips)
        deferred.push_back(eng::MakeDeferredAudioClip(
            e.name, e.length, [name = e.name] { return scene::SynthesiseSound(name); }));
    {
        eng::AudioClipPreparer preparer(deferred);
        // Played from here meanwhile, from the other end of the list, so the two meet halfway.
        for (size_t i = deferred.size(); i-- > deferred.size() / 2;) deferred[i]->Rendered();
        preparer.Wait();
    }
    for (size_t i = 0; i < deferred.size(); ++i) {
        SCOPED_TRACE(kClips[i].name);
        const eng::AudioClipRef eager = scene::SynthesiseSound(kClips[i].name);
        const eng::AudioClip& made = deferred[i]->Rendered();
        EXPECT_EQ(made.sampleRate, eager->sampleRate);
        EXPECT_EQ(made.channels, eager->channels);
        ASSERT_EQ(made.samples.size(), eager->samples.size());
        const size_t bytes = eager->samples.size() * sizeof(float);
        EXPECT_EQ(std::memcmp(made.samples.data(), eager->samples.data(), bytes), 0);
    }
}

class SoundsSceneTest : public test::EngineTest {};

// A backend that says it makes the samples heard, as the sound device's does.
class HearingBackend : public eng::RecordingAudioBackend {
  public:
    bool PlaysSamples() const override { return true; }
};

TEST_F(SoundsSceneTest, TheStartupSceneCarriesTheSynthesisedClipsWhenTheyCanBeHeard) {
    for (const bool heard : {true, false}) {
        SCOPED_TRACE(heard ? "a backend that plays samples" : "no sound");
        engine_.reset();  // a fresh engine, with a fresh (silent) backend
        engine_ = std::make_unique<eng::Engine>(MakeConfig());
        if (heard) eng::SetAudioBackend(std::make_unique<HearingBackend>());
        scene::BuildStartupScene(engine(), {true});
        AudiosHandler* audio = scene().FindObjectOfType<AudiosHandler>();
        ASSERT_NE(audio, nullptr);
        const std::pair<const char*, const eng::AudioClipRef*> fields[] = {
            {"BGM", &audio->BGM},
            {"ButtonDown", &audio->ButtonDown},
            {"FitBattery", &audio->FitBattery},
            {"PopOutBattery", &audio->PopOutBattery},
            {"SuccessLightOn", &audio->SuccessLightOn},
            {"FitSuccessElectricityBattery", &audio->FitSuccessElectricityBattery},
            {"FitFailElectricityBattery", &audio->FitFailElectricityBattery},
            {"FullyFitElectricityBattery", &audio->FullyFitElectricityBattery},
            {"BoxBreak", &audio->BoxBreak},
            {"CoverClose", &audio->CoverClose},
            {"CoverOpen", &audio->CoverOpen},
            {"GoldenBaseRemoved", &audio->GoldenBaseRemoved},
        };
        for (const auto& [name, field] : fields) {
            SCOPED_TRACE(name);
            ASSERT_NE(*field, nullptr);
            EXPECT_EQ((*field)->name, name);
            if (heard) {
                EXPECT_EQ(*field, scene::GameSound(name));
                EXPECT_FALSE((*field)->Rendered().samples.empty());
            } else {
                // Unrendered, but as long as the heard clip: the game's timing does not change.
                EXPECT_EQ(*field, scene::SilentGameSound(name));
                EXPECT_TRUE((*field)->samples.empty());
                EXPECT_EQ((*field)->length, scene::GameSound(name)->length);
            }
        }
    }
}

}  // namespace
