#include "scene/Sounds.h"

// Sections:
//   building blocks  the sample buffer, envelopes, a seeded noise source, filters, tones, sweeps
//   the clips        one function per clip, each a few layers mixed and normalised
//   the table        names, lengths, loops and the shared set
//
// Tones come from a two-term recurrence (one multiply-add chain per sample) and sweeps from a
// phasor whose step is refreshed once per control block, never from sin per sample: that keeps
// the whole set, the twelve-second music included, cheap to render (about 15 ms in an optimised
// build). Even so that is more than the rest of start-up, so the game's set is rendered on a
// thread of its own beside the first frames, or when first played where there are no threads.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "presentation/AudiosHandler.h"
#include "scene/StartupScene.h"

namespace scene {

namespace {

// ---------------------------------------------------------------------------------------------
// Building blocks

constexpr double kRate = SoundFormat::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

int ToSamples(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

// Smooth 0 -> 1 over x in 0..1 (zero slope at both ends, so ramps add no click of their own).
double SmoothStep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Slowly changing values (filter centres, sweep frequencies) are updated once per this many
// samples, 0.7 ms: far too fine to hear, far cheaper than per sample.
constexpr int kControlBlock = 32;

// A sine for modulations, by the recurrence sin(w(n+1)) = 2 cos(w) sin(wn) - sin(w(n-1)).
class Lfo {
  public:
    explicit Lfo(double freq, double phase = 0) {
        const double w = kTau * freq / kRate;
        a1_ = 2 * std::cos(w);
        prev_ = std::sin(phase - w);
        cur_ = std::sin(phase);
    }
    double Next() {
        const double v = cur_;
        const double next = a1_ * cur_ - prev_;
        prev_ = cur_;
        cur_ = next;
        return v;
    }

  private:
    double a1_, prev_, cur_;
};

// A clip being rendered: the samples, and whether writes past the end wrap to the start (loops).
// The mix is kept in float, the clip's own format, so it can become the clip without a copy;
// oscillators and filters compute in double and only their output is rounded.
struct Signal {
    std::vector<float> s;
    bool wrap = false;

    Signal(double seconds, bool loops) : s(static_cast<size_t>(ToSamples(seconds)), 0.0f), wrap(loops) {}
    int size() const { return static_cast<int>(s.size()); }
    double Seconds(int i) const { return i / kRate; }

    // Adds `count` values of gen(i), i = 0.., from sample `first` on. A one-shot drops what
    // falls past its end; a loop folds it back to the start, so a note that rings across the
    // loop point is heard on its way into the next round.
    template <class Gen>
    void Add(int first, int count, Gen&& gen) {
        const int n = size();
        if (n == 0 || count <= 0) return;
        if (wrap) first = ((first % n) + n) % n;
        int i = 0;
        while (i < count) {
            if (first >= n) {
                if (!wrap) return;
                first = 0;
            }
            const int run = std::min(count - i, n - first);
            for (int k = 0; k < run; ++k) s[static_cast<size_t>(first + k)] += static_cast<float>(gen(i + k));
            i += run;
            first += run;
        }
    }
};

// Attack ramp, exponential decay (time constant; 0 holds) and a release ramp to silence at the
// end of the sound's own length.
// A ramp of zero length is no ramp at all (for loops, whose tones run unbroken).
struct Envelope {
    double attack = 0.002;
    double decay = 0;
    double release = 0.005;
};

// A small xorshift generator of the clip's own: noise needs randomness, the game's sequence
// must not see it, and a fixed seed keeps every render identical.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t NextU32() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // -1 .. 1
    double Next() { return NextU32() * (2.0 / 4294967295.0) - 1.0; }
    // lo .. hi
    double Range(double lo, double hi) { return lo + (hi - lo) * (NextU32() / 4294967295.0); }

  private:
    uint32_t state_;
};

class OnePoleLowPass {
  public:
    explicit OnePoleLowPass(double cutoff) { SetCutoff(cutoff); }
    void SetCutoff(double cutoff) { a_ = 1 - std::exp(-kTau * cutoff / kRate); }
    double Run(double x) { return z_ += a_ * (x - z_); }

  private:
    double a_ = 1, z_ = 0;
};

// A resonant band-pass (constant peak gain), for noise shaped into hiss, scrapes and wood.
class BandPass {
  public:
    BandPass(double centre, double q) { Set(centre, q); }
    void Set(double centre, double q) {
        const double w = kTau * std::clamp(centre, 20.0, kRate * 0.45) / kRate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0_ = alpha / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    double Run(double x) {
        const double y = b0_ * x - b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    double b0_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A sine at a fixed frequency under an envelope.
struct Tone {
    double start = 0;  // seconds
    double length = 0.3;
    double freq = 440;
    double amp = 1;
    double phase = 0;  // radians
    Envelope env;
};

// The decaying sine comes from the two-term recurrence y[n] = 2 r cos(w) y[n-1] - r^2 y[n-2],
// which gives amp * r^n * sin(w n + phase) for one multiply-add chain per sample.
void AddTone(Signal& out, const Tone& t) {
    double length = t.length;
    // Past -60 dB a partial is lost under everything else; stopping there saves most of the work.
    if (t.env.decay > 0) length = std::min(length, t.env.attack + 6.9 * t.env.decay);
    const int count = ToSamples(length);
    const int attackN = std::min(ToSamples(t.env.attack), count);
    const int releaseN = std::min(ToSamples(t.env.release), count);
    const int releaseFrom = count - releaseN;
    const double w = kTau * t.freq / kRate;
    const double r = t.env.decay > 0 ? std::exp(-1 / (t.env.decay * kRate)) : 1.0;
    const double a1 = 2 * r * std::cos(w), a2 = r * r;
    double prev = t.amp * std::sin(t.phase - w) / r, cur = t.amp * std::sin(t.phase);
    out.Add(ToSamples(t.start), count, [&](int i) {
        double v = cur;
        if (i < attackN) v *= SmoothStep(static_cast<double>(i) / attackN);
        if (i >= releaseFrom) v *= SmoothStep(static_cast<double>(count - 1 - i) / releaseN);
        const double next = a1 * cur - a2 * prev;
        prev = cur;
        cur = next;
        return v;
    });
}

// A sine whose frequency follows freq(t) (t in seconds from the start of the sweep). The
// frequency is read once per control block and the sine turned by a phasor in between, which
// costs far less than sin per sample and cannot be heard.
template <class Freq>
void AddSweep(Signal& out, double start, double length, double amp, const Envelope& env, Freq&& freq) {
    const int count = ToSamples(length);
    const int attackN = ToSamples(env.attack);
    const int releaseN = ToSamples(env.release);
    const double fall = env.decay > 0 ? std::exp(-1 / (env.decay * kRate)) : 1.0;
    double re = 1, im = 0, cr = 1, ci = 0, level = amp;
    out.Add(ToSamples(start), count, [&](int i) {
        if (i % kControlBlock == 0) {
            const double w = kTau * freq(i / kRate) / kRate;
            cr = std::cos(w);
            ci = std::sin(w);
            const double norm = 1 / std::sqrt(re * re + im * im);
            re *= norm;
            im *= norm;
        }
        double v = level * im;
        if (i < attackN) v *= SmoothStep(static_cast<double>(i) / attackN);
        if (i >= count - releaseN) v *= SmoothStep(static_cast<double>(count - 1 - i) / releaseN);
        const double nre = re * cr - im * ci;
        im = re * ci + im * cr;
        re = nre;
        level *= fall;
        return v;
    });
}

// A burst of noise through a band-pass, under an envelope: clicks, ticks, cracks and grains.
void AddNoiseBurst(Signal& out, Noise& noise, double start, double length, double amp, const Envelope& env,
                   double centre, double q) {
    const int count = ToSamples(length);
    const int attackN = ToSamples(env.attack);
    const int releaseN = ToSamples(env.release);
    const double fall = env.decay > 0 ? std::exp(-1 / (env.decay * kRate)) : 1.0;
    BandPass filter(centre, q);
    double level = amp;
    out.Add(ToSamples(start), count, [&](int i) {
        double shape = 1;
        if (i < attackN) shape = SmoothStep(static_cast<double>(i) / attackN);
        if (i >= count - releaseN) shape *= SmoothStep(static_cast<double>(count - 1 - i) / releaseN);
        const double v = level * shape * filter.Run(noise.Next());
        level *= fall;
        return v;
    });
}

// A bell-like note: a few partials (multiples of the fundamental) that die away faster the
// higher they are.
struct Partial {
    double ratio, amp, decay;
};
// The partials are rendered side by side in one pass, each by AddTone's recurrence: their
// chains are independent, so the processor runs them in parallel.
template <size_t N>
void AddBellOf(Signal& out, double start, double length, double freq, double amp, const Partial* partials,
               double attack) {
    std::array<double, N> a1{}, a2{}, prev{}, cur{};
    double longest = 0, phase = 0.3;
    for (size_t k = 0; k < N; ++k) {
        const Partial& p = partials[k];
        const double w = kTau * freq * p.ratio / kRate;
        const double r = std::exp(-1 / (p.decay * kRate));
        a1[k] = 2 * r * std::cos(w);
        a2[k] = r * r;
        prev[k] = amp * p.amp * std::sin(phase - w) / r;
        cur[k] = amp * p.amp * std::sin(phase);
        longest = std::max(longest, p.decay);
        phase += 1.1;  // staggered phases keep the partials from all cresting on the same sample
    }
    // As in AddTone: stop once even the slowest partial is 60 dB down.
    length = std::min(length, attack + 6.9 * longest);
    const int count = ToSamples(length);
    const int attackN = std::min(ToSamples(attack), count);
    const int releaseN = std::min(ToSamples(std::min(0.08, length / 4)), count);
    const int releaseFrom = count - releaseN;
    out.Add(ToSamples(start), count, [&](int i) {
        double v = 0;
        for (size_t j = 0; j < N; ++j) {
            v += cur[j];
            const double next = a1[j] * cur[j] - a2[j] * prev[j];
            prev[j] = cur[j];
            cur[j] = next;
        }
        if (i < attackN) v *= SmoothStep(static_cast<double>(i) / attackN);
        if (i >= releaseFrom) v *= SmoothStep(static_cast<double>(count - 1 - i) / releaseN);
        return v;
    });
}

void AddBell(Signal& out, double start, double length, double freq, double amp,
             std::initializer_list<Partial> partials, double attack = 0.002) {
    const Partial* p = partials.begin();
    switch (partials.size()) {
        case 0:
            return;
        case 1:
            return AddBellOf<1>(out, start, length, freq, amp, p, attack);
        case 2:
            return AddBellOf<2>(out, start, length, freq, amp, p, attack);
        case 3:
            return AddBellOf<3>(out, start, length, freq, amp, p, attack);
        default:
            return AddBellOf<4>(out, start, length, freq, amp, p, attack);  // a fifth and on are dropped
    }
}

double MidiToHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Scales the signal so its loudest sample is kPeak, and gives a one-shot a last, very short
// fade at both ends so its first and last samples are exactly silent whatever the layers did.
eng::AudioClipRef Finish(std::string_view name, float length, Signal& sig) {
    const int n = sig.size();
    if (!sig.wrap && n > 0) {
        const int fadeIn = std::min(n / 2, ToSamples(0.0008));
        const int fadeOut = std::min(n / 2, ToSamples(0.004));
        for (int i = 0; i < fadeIn; ++i)
            sig.s[static_cast<size_t>(i)] *= static_cast<float>(SmoothStep(static_cast<double>(i) / fadeIn));
        for (int i = 0; i < fadeOut; ++i)
            sig.s[static_cast<size_t>(n - 1 - i)] *=
                static_cast<float>(SmoothStep(static_cast<double>(i) / fadeOut));
    }
    double peak = 0;
    for (float v : sig.s) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    const double gain = peak > 0 ? SoundFormat::kPeak / peak : 0.0;

    auto clip = std::make_shared<eng::AudioClip>();
    clip->name = std::string(name);
    clip->length = length;
    clip->sampleRate = SoundFormat::kSampleRate;
    clip->channels = SoundFormat::kChannels;
    for (float& v : sig.s) v = static_cast<float>(v * gain);
    clip->samples = std::move(sig.s);
    return clip;
}

// ---------------------------------------------------------------------------------------------
// The clips

// A battery snapping into its base: a bright latch click, then the body's low thunk as it seats.
Signal FitBattery(double len) {
    Signal sig(len, false);
    Noise noise(0xF17B);
    AddNoiseBurst(sig, noise, 0, 0.012, 0.9, {0.0003, 0.0012, 0.003}, 3800, 1.2);
    AddTone(sig, {0, 0.03, 3200, 0.25, 0, {0.0004, 0.004, 0.01}});
    const Envelope body{0.002, 0.05, 0.04};
    AddSweep(sig, 0.012, len - 0.02, 1.0, body, [](double t) { return 75 + 120 * std::exp(-t / 0.025); });
    AddSweep(sig, 0.012, len - 0.02, 0.3, body,
             [](double t) { return 2 * (75 + 120 * std::exp(-t / 0.025)); });
    AddNoiseBurst(sig, noise, 0.012, 0.08, 0.35, {0.001, 0.02, 0.03}, 350, 0.8);
    return sig;
}

// A battery lifted out: a short round bubble-pop that rises in pitch.
Signal PopOutBattery(double len) {
    Signal sig(len, false);
    Noise noise(0x909);
    AddNoiseBurst(sig, noise, 0, 0.006, 0.3, {0.0003, 0.0015, 0.002}, 3000, 2);
    AddSweep(sig, 0.002, 0.16, 1.0, {0.0015, 0.03, 0.05},
             [](double t) { return 350 * std::pow(1100.0 / 350.0, std::min(t / 0.035, 1.0)); });
    AddSweep(sig, 0.002, 0.08, 0.12, {0.0015, 0.015, 0.03},
             [](double t) { return 2 * 350 * std::pow(1100.0 / 350.0, std::min(t / 0.035, 1.0)); });
    return sig;
}

// Current arcing through a fitted battery: a mains-like buzz, a falling zap and crackle that
// switches on and off in bursts.
Signal FitSuccessElectricity(double len) {
    Signal sig(len, false);
    Noise noise(0xE1EC);
    const Envelope env{0.003, 0.12, 0.06};
    // The buzz: a band-limited square-ish wave on 120 Hz, its level fluttering at 30 Hz.
    for (int k = 1; k <= 15; ++k) {
        const double amp = (k % 2 ? 1.0 : 0.35) / k;
        AddTone(sig, {0, len, 120.0 * k, 0.45 * amp, 0.2 * k, env});
    }
    Lfo flutter(30);
    for (float& v : sig.s) v = static_cast<float>(v * (0.7 + 0.3 * flutter.Next()));
    AddSweep(sig, 0, 0.14, 0.6, {0.001, 0.05, 0.03},
             [](double t) { return 300 + 2100 * std::exp(-t / 0.03); });
    // Crackle: noise gated by a random on/off pattern, the gate smoothed so it does not click.
    BandPass hiss(3200, 1.4);
    OnePoleLowPass gateSmooth(400);
    double gate = 0;
    int nextFlip = 0;
    const double fall = std::exp(-1 / (0.12 * kRate));
    double level = 0.8;
    sig.Add(0, sig.size() - ToSamples(0.02), [&](int i) {
        if (i >= nextFlip) {
            gate = noise.Range(0, 1) < 0.55 ? 1 : 0;
            nextFlip = i + ToSamples(noise.Range(0.006, 0.02));
        }
        level *= fall;
        return level * gateSmooth.Run(gate) * hiss.Run(noise.Next());
    });
    return sig;
}

// A group that does not fit: soft, low and deflating; a muffled hiss and a sagging hum.
Signal FitFailElectricity(double len) {
    Signal sig(len, false);
    Noise noise(0xF1F1);
    OnePoleLowPass lp1(1800), lp2(1800);
    const int count = sig.size();
    const double fall = std::exp(-1 / (0.11 * kRate));
    double level = 1.0;
    Lfo sputterLfo(18);
    sig.Add(0, count, [&](int i) {
        const double t = sig.Seconds(i);
        if (i % kControlBlock == 0) {
            const double cutoff = 250 + 1550 * std::exp(-t / 0.08);
            lp1.SetCutoff(cutoff);
            lp2.SetCutoff(cutoff);
        }
        const double shape = SmoothStep(t / 0.025) * SmoothStep((count - 1 - i) / (0.05 * kRate));
        if (t > 0.04) level *= fall;
        const double sputter = 0.75 + 0.25 * sputterLfo.Next();
        return level * shape * sputter * lp2.Run(lp1.Run(noise.Next()));
    });
    AddSweep(sig, 0, len, 0.12, {0.025, 0.12, 0.05}, [](double t) { return 55 + 40 * std::exp(-t / 0.1); });
    return sig;
}

// A group fully fitted: a quick rising arpeggio of glassy chimes over a rising glide, with
// sparkles scattered over its tail.
Signal FullyFitElectricity(double len) {
    Signal sig(len, false);
    Noise noise(0x5A4C);
    const int notes[] = {84, 88, 91, 96};  // C6 E6 G6 C7
    for (int k = 0; k < 4; ++k) {
        const double start = 0.06 * k;
        AddBell(sig, start, len - start, MidiToHz(notes[k]), 0.55 - 0.05 * k,
                {{1, 1.0, 0.18}, {2, 0.3, 0.08}, {2.76, 0.12, 0.05}, {3, 0.1, 0.04}});
    }
    AddSweep(sig, 0, 0.3, 0.18, {0.02, 0.12, 0.08},
             [](double t) { return 520 * std::pow(2.0, std::min(t / 0.2, 1.0)); });
    for (int k = 0; k < 16; ++k) {
        const double start = noise.Range(0.12, len - 0.12);
        AddTone(sig, {start,
                      0.07,
                      noise.Range(4200, 8200),
                      noise.Range(0.05, 0.12),
                      noise.Range(0, kTau),
                      {0.001, 0.014, 0.02}});
    }
    return sig;
}

// A base's cover sliding: a plastic scrape whose pitch follows the direction of travel.
// Opening unlatches with a tick and slides up; closing slides down and lands with a clack.
Signal CoverSlide(double len, bool opening) {
    Signal sig(len, false);
    Noise noise(opening ? 0xC0E1 : 0xC0C1);
    const double slideStart = opening ? 0.012 : 0.0;
    const double slideLen = opening ? 0.17 : 0.125;
    const double lo = 700, hi = 2600;
    BandPass scrape(lo, 3);
    const int count = ToSamples(slideLen);
    Lfo grainLfo(60);
    sig.Add(ToSamples(slideStart), count, [&](int i) {
        const double x = static_cast<double>(i) / count;
        if (i % kControlBlock == 0)
            scrape.Set(opening ? lo * std::pow(hi / lo, x) : hi * std::pow(lo / hi, x), 3);
        const double shape = SmoothStep(x / 0.1) * SmoothStep((1 - x) / 0.15);
        const double grain = 0.7 + 0.3 * grainLfo.Next();
        return 0.9 * shape * grain * scrape.Run(noise.Next());
    });
    AddSweep(sig, slideStart, slideLen, 0.12, {0.02, 0, 0.03}, [&](double t) {
        const double x = std::min(t / slideLen, 1.0);
        return opening ? 300 * std::pow(2.0, x) : 600 * std::pow(0.5, x);
    });
    if (opening) {
        AddNoiseBurst(sig, noise, 0, 0.01, 0.8, {0.0003, 0.0015, 0.003}, 4500, 2);
    } else {
        const double land = slideStart + slideLen - 0.005;
        AddNoiseBurst(sig, noise, land, 0.02, 1.0, {0.0003, 0.003, 0.005}, 2000, 1.5);
        AddSweep(sig, land, len - land, 0.9, {0.001, 0.025, 0.02},
                 [](double t) { return 110 + 60 * std::exp(-t / 0.01); });
    }
    return sig;
}

// A wooden box giving way: a thump, a sharp main crack through the wood's resonances, then a
// run of smaller cracks and crunchy splinters thinning out.
Signal BoxBreak(double len) {
    Signal sig(len, false);
    Noise noise(0xB0C5B0C5);
    AddSweep(sig, 0, 0.25, 0.7, {0.002, 0.06, 0.05}, [](double t) { return 60 + 45 * std::exp(-t / 0.03); });
    for (double centre : {520.0, 870.0, 1400.0})
        AddNoiseBurst(sig, noise, 0, 0.12, 1.6, {0.0005, 0.025, 0.03}, centre, 7);
    AddNoiseBurst(sig, noise, 0, 0.01, 0.7, {0.0003, 0.002, 0.004}, 3000, 1);
    double t = 0.02;
    for (int k = 0; k < 10 && t < len - 0.1; ++k) {
        const double amp = 1.2 * (1 - 0.075 * k);
        const double burst = noise.Range(0.02, 0.05);
        AddNoiseBurst(sig, noise, t, burst, amp, {0.0005, burst / 4, 0.01}, noise.Range(400, 2000),
                      noise.Range(5, 9));
        t += noise.Range(0.015, 0.045);
    }
    for (int k = 0; k < 60; ++k) {
        const double at = noise.Range(0.005, len - 0.06);
        const double amp = 0.5 * (1 - at / len);
        AddNoiseBurst(sig, noise, at, 0.004, amp, {0.0003, 0.0012, 0.002}, noise.Range(1500, 5000), 1.5);
    }
    return sig;
}

// Golden bases cleared: a major-pentatonic run upward, each note a pair of slightly detuned
// bells whose beating shimmers, over a high glittering tremolo.
Signal GoldenBaseRemoved(double len) {
    Signal sig(len, false);
    const int notes[] = {81, 83, 85, 88, 90, 93};  // A5 B5 C#6 E6 F#6 A6
    for (int k = 0; k < 6; ++k) {
        const double start = 0.065 * k;
        const double f = MidiToHz(notes[k]);
        for (double detune : {-3.5, 3.5})
            AddBell(sig, start, len - start, f + detune, 0.35,
                    {{1, 1.0, 0.22}, {2, 0.25, 0.1}, {3, 0.08, 0.05}});
    }
    const double bedStart = 0.1, bedLen = len - bedStart;
    Signal glitter(bedLen, false);
    for (double f : {3520.0, 4186.0}) AddTone(glitter, {0, bedLen, f, 0.05, f / 1000, {0.08, 0.2, 0.15}});
    Lfo tremolo(12);
    sig.Add(ToSamples(bedStart), glitter.size(),
            [&](int i) { return glitter.s[static_cast<size_t>(i)] * (0.6 + 0.4 * tremolo.Next()); });
    return sig;
}

// The level-end lights: a warm, softly breathing A-major chord in just intonation. Every
// frequency here, modulations included, is a whole number of cycles over the 1.6 s loop, so
// the signal is exactly periodic and the loop point cannot be heard.
Signal SuccessLightOn(double len) {
    Signal sig(len, true);
    struct Voice {
        double freq, amp, phase;
    };
    // A2 sub, A3 C#4 E4 A4, and a few upper partials for warmth; multiples of 5 Hz, and so of
    // the loop's 0.625 Hz.
    const Voice voices[] = {{110, 0.35, 0.0}, {220, 0.5, 0.7},  {275, 0.4, 1.9},  {330, 0.38, 2.6},
                            {440, 0.3, 4.0},  {550, 0.1, 5.1},  {660, 0.12, 0.4}, {825, 0.06, 3.3},
                            {880, 0.07, 1.2}, {1320, 0.03, 2.2}};
    for (const Voice& v : voices) AddTone(sig, {0, len, v.freq, v.amp, v.phase, {0, 0, 0}});
    // No ramps on these tones: a fade at either end would dip at the loop point.
    Lfo pulse(2.5), swell(0.625);
    for (float& v : sig.s) v = static_cast<float>(v * (0.85 + 0.1 * pulse.Next() + 0.05 * swell.Next()));
    return sig;
}

// Background music: a gentle music-box waltz, eight bars of 3/4 at 120 beats a minute over
// C - Am - F - G twice. Notes that ring past the last bar fold back onto the first, so the
// loop plays on seamlessly.
Signal Bgm(double len) {
    Signal sig(len, true);
    const double beat = len / 24;  // eight bars of three beats
    struct Note {
        double at, beats;
        int midi;
    };
    const Note melody[] = {
        {0, 1, 76},  {1, 1, 79},  {2, 1, 84},   // C:  E G C
        {3, 2, 81},  {5, 1, 76},                // Am: A . E
        {6, 1, 77},  {7, 1, 81},  {8, 1, 84},   // F:  F A C
        {9, 1, 83},  {10, 1, 81}, {11, 1, 79},  // G:  B A G
        {12, 1, 76}, {13, 1, 79}, {14, 1, 84},  // C:  E G C
        {15, 1, 86}, {16, 1, 84}, {17, 1, 81},  // Am: D C A
        {18, 1, 77}, {19, 1, 81}, {20, 1, 79},  // F:  F A G
        {21, 3, 74},                            // G:  D (leads back to E)
    };
    const int roots[] = {48, 45, 41, 43, 48, 45, 41, 43};
    const std::array<int, 3> triads[] = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {59, 62, 67}};
    enum Voice { kMelody, kBass, kChord };
    auto play = [&](Voice voice, double at, double length, int midi) {
        const double f = MidiToHz(midi);
        if (voice == kMelody)
            AddBell(sig, at, length, f, 0.5, {{1, 1.0, 0.45}, {2, 0.2, 0.15}, {3, 0.05, 0.07}}, 0.004);
        else if (voice == kBass)
            AddBell(sig, at, length, f, 0.45, {{1, 1.0, 0.7}, {2, 0.3, 0.3}}, 0.008);
        else
            AddBell(sig, at, length, f, 0.12, {{1, 1.0, 0.22}}, 0.006);
    };
    for (const Note& n : melody) play(kMelody, n.at * beat, std::min(1.3, n.beats * beat + 0.5), n.midi);
    for (int bar = 0; bar < 8; ++bar) {
        const double at = bar * 3 * beat;
        // Bass and chords ring on a little into what follows, so the bar lines (the loop point
        // among them) are never gaps.
        play(kBass, at, 3 * beat + 0.5, roots[bar]);
        for (int b = 1; b <= 2; ++b)
            for (int midi : triads[bar % 4]) play(kChord, at + b * beat, beat + 0.1, midi);
    }
    return sig;
}

// A tiny UI tick: a brief high blip with a touch of click.
Signal ButtonDown(double len) {
    Signal sig(len, false);
    Noise noise(0xB7);
    AddTone(sig, {0, 0.05, 1800, 1.0, 0, {0.0008, 0.009, 0.015}});
    AddTone(sig, {0, 0.03, 3600, 0.2, 0.5, {0.0005, 0.004, 0.01}});
    AddNoiseBurst(sig, noise, 0, 0.005, 0.3, {0.0003, 0.001, 0.002}, 5000, 1.5);
    return sig;
}

// ---------------------------------------------------------------------------------------------
// The table

struct ClipSpec {
    std::string_view name;
    float length;
    bool loops;
    Signal (*render)(double len);
};

const std::array<ClipSpec, 12>& Specs() {
    using L = AudioClipLengths;
    static const std::array<ClipSpec, 12> specs{{
        {"BGM", L::kBGM, true, Bgm},
        {"ButtonDown", L::kButtonDown, false, ButtonDown},
        {"FitBattery", L::kFitBattery, false, FitBattery},
        {"PopOutBattery", L::kPopOutBattery, false, PopOutBattery},
        {"SuccessLightOn", L::kSuccessLightOn, true, SuccessLightOn},
        {"FitSuccessElectricityBattery", L::kElectricity, false, FitSuccessElectricity},
        {"FitFailElectricityBattery", L::kElectricity, false, FitFailElectricity},
        {"FullyFitElectricityBattery", L::kFullyFit, false, FullyFitElectricity},
        {"BoxBreak", L::kBoxBreak, false, BoxBreak},
        {"CoverClose", L::kCover, false, [](double len) { return CoverSlide(len, false); }},
        {"CoverOpen", L::kCover, false, [](double len) { return CoverSlide(len, true); }},
        {"GoldenBaseRemoved", L::kGoldenBaseRemoved, false, GoldenBaseRemoved},
    }};
    return specs;
}

const ClipSpec* FindSpec(std::string_view name) {
    for (const ClipSpec& spec : Specs())
        if (spec.name == name) return &spec;
    return nullptr;
}

}  // namespace

std::span<const std::string_view> SoundClipNames() {
    static const auto names = [] {
        std::array<std::string_view, 12> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = Specs()[i].name;
        return out;
    }();
    return names;
}

bool IsLoopingSound(std::string_view name) {
    const ClipSpec* spec = FindSpec(name);
    return spec && spec->loops;
}

eng::AudioClipRef SynthesiseSound(std::string_view name) {
    const ClipSpec* spec = FindSpec(name);
    if (!spec) return nullptr;
    Signal sig = spec->render(spec->length);
    return Finish(spec->name, spec->length, sig);
}

namespace {

// The process-wide set: every clip's name and length at once, its samples when first asked for.
const std::array<eng::AudioClipRef, 12>& DeferredSet() {
    static const std::array<eng::AudioClipRef, 12> clips = [] {
        std::array<eng::AudioClipRef, 12> out;
        for (size_t i = 0; i < out.size(); ++i) {
            const ClipSpec& spec = Specs()[i];
            out[i] = eng::MakeDeferredAudioClip(std::string(spec.name), spec.length,
                                                [name = spec.name] { return SynthesiseSound(name); });
        }
        return out;
    }();
    return clips;
}

}  // namespace

eng::AudioClipRef GameSound(std::string_view name) {
    const auto& clips = DeferredSet();
    for (size_t i = 0; i < clips.size(); ++i)
        if (Specs()[i].name == name) return clips[i];
    return nullptr;
}

eng::AudioClipPreparer& PrepareGameSounds() {
    // The music first: it is by far the longest to make, and the only clip that can be asked for
    // as the game starts (when the player left it switched on). The rest follow in table order.
    static eng::AudioClipPreparer preparer([] {
        std::vector<eng::AudioClipRef> order{GameSound("BGM")};
        for (const eng::AudioClipRef& clip : DeferredSet())
            if (clip != order.front()) order.push_back(clip);
        return order;
    }());
    return preparer;
}

eng::AudioClipRef SilentGameSound(std::string_view name) {
    static std::once_flag once;
    static std::array<eng::AudioClipRef, 12> clips;
    std::call_once(once, [] {
        for (size_t i = 0; i < clips.size(); ++i)
            clips[i] = eng::MakeAudioClip(std::string(Specs()[i].name), Specs()[i].length);
    });
    for (size_t i = 0; i < clips.size(); ++i)
        if (Specs()[i].name == name) return clips[i];
    return nullptr;
}

void AssignSynthesisedClips(AudiosHandler* audio) {
    if (!audio) return;
    // Rendering every clip takes longer than the rest of start-up: a run nobody hears skips it,
    // and one that is heard makes them beside the first frames rather than before them.
    const bool heard = eng::Audio().PlaysSamples();
    if (heard) PrepareGameSounds();
    auto clip = heard ? &GameSound : &SilentGameSound;
    audio->BGM = clip("BGM");
    audio->ButtonDown = clip("ButtonDown");
    audio->FitBattery = clip("FitBattery");
    audio->PopOutBattery = clip("PopOutBattery");
    audio->SuccessLightOn = clip("SuccessLightOn");
    audio->FitSuccessElectricityBattery = clip("FitSuccessElectricityBattery");
    audio->FitFailElectricityBattery = clip("FitFailElectricityBattery");
    audio->FullyFitElectricityBattery = clip("FullyFitElectricityBattery");
    audio->BoxBreak = clip("BoxBreak");
    audio->CoverClose = clip("CoverClose");
    audio->CoverOpen = clip("CoverOpen");
    audio->GoldenBaseRemoved = clip("GoldenBaseRemoved");
}

}  // namespace scene
