// The synthesiser's building blocks: a mono float buffer, oscillators, envelopes, a seeded
// noise source, one-pole filters and a WAV writer. Everything is deterministic.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

// A mono buffer. When `wrap` is set, writes past the end land at the start again, so notes
// that ring over the end of a loop carry on seamlessly into its beginning.
struct Buffer {
    std::vector<float> s;
    bool wrap = false;
    explicit Buffer(double seconds, bool loop = false) : s(size_t(std::lround(seconds * kRate)), 0.0f), wrap(loop) {}
    size_t size() const { return s.size(); }
    void Add(long i, float v) {
        if (wrap) {
            const long n = long(s.size());
            s[size_t(((i % n) + n) % n)] += v;
        } else if (i >= 0 && size_t(i) < s.size()) {
            s[size_t(i)] += v;
        }
    }
};

// xorshift64*: the same noise on every machine.
struct Rng {
    uint64_t x;
    explicit Rng(uint64_t seed) : x(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t Next() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x * 0x2545F4914F6CDD1Dull;
    }
    double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double Signed() { return Uniform() * 2.0 - 1.0; }                                 // [-1, 1)
    int Range(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo)); }        // [lo, hi)
};

enum class Wave { Sine, Triangle, Square, Saw };

// sin(2 pi p) for p in [0, 1), from a table with linear interpolation (fast, and the same
// on every machine).
inline double SinCycle(double p) {
    static const std::vector<double> table = [] {
        std::vector<double> t(4097);
        for (size_t i = 0; i < t.size(); ++i) t[i] = std::sin(kTau * double(i) / 4096.0);
        return t;
    }();
    const double x = p * 4096.0;
    const size_t i = std::min<size_t>(size_t(x), 4095);
    const double f = x - double(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

inline double SinCycles(double cycles) { return SinCycle(cycles - std::floor(cycles)); }

inline double Osc(Wave w, double phase) {  // phase in cycles
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return SinCycle(p);
        case Wave::Triangle: return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
        case Wave::Square: return p < 0.5 ? 1.0 : -1.0;
        case Wave::Saw: return 2 * p - 1;
    }
    return 0;
}

inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Attack, then exponential decay with the given time constant; a short release at the end.
struct Env {
    double attack = 0.005;
    double decay = 0.2;     // time constant of the exponential fall (s); <= 0: hold
    double sustain = 0.0;   // level the decay falls towards
    double release = 0.02;  // linear fade at the very end of the note
    double operator()(double t, double dur) const {
        double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
        double d = decay > 0 ? sustain + (1 - sustain) * std::exp(-std::max(0.0, t - attack) / decay) : 1.0;
        double r = release > 0 ? std::clamp((dur - t) / release, 0.0, 1.0) : 1.0;
        return a * d * r;
    }
};

struct Note {
    double start = 0, dur = 0.2;
    double freq = 440, freqEnd = 0;  // freqEnd > 0: exponential glide over the note
    double amp = 0.5;
    Wave wave = Wave::Sine;
    Env env{};
    double vibratoHz = 0, vibratoDepth = 0;  // depth in semitones
    double tremoloHz = 0, tremoloDepth = 0;  // depth 0..1
};

inline void Tone(Buffer& b, const Note& n) {
    const long i0 = long(std::lround(n.start * kRate));
    const long len = long(std::lround(n.dur * kRate));
    double phase = 0;
    // Exponential glide as a per-sample factor.
    const double glide = (n.freqEnd > 0 && len > 0) ? std::pow(n.freqEnd / n.freq, 1.0 / double(len)) : 1.0;
    double base = n.freq;
    for (long k = 0; k < len; ++k, base *= glide) {
        const double t = double(k) / kRate;
        double f = base;
        if (n.vibratoDepth > 0) f *= std::exp2(n.vibratoDepth * SinCycles(n.vibratoHz * t) / 12.0);
        phase += f / kRate;
        double v = Osc(n.wave, phase) * n.env(t, n.dur) * n.amp;
        if (n.tremoloDepth > 0) v *= 1 - n.tremoloDepth * (0.5 + 0.5 * SinCycles(n.tremoloHz * t));
        b.Add(i0 + k, float(v));
    }
}

// A bell-like candy chime: a few partials that fade faster the higher they are.
inline void Chime(Buffer& b, double start, double freq, double amp, double decay = 0.25, double dur = 0) {
    if (dur <= 0) dur = decay * 5;
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}, {4.2, 0.06}};
    for (auto& p : partials) {
        Note n;
        n.start = start;
        n.dur = dur;
        n.freq = freq * p[0];
        n.amp = amp * p[1];
        n.env = {0.002, decay / p[0], 0.0, 0.01};
        Tone(b, n);
    }
}

// Filtered noise: a low-pass cutoff that glides from lpFrom to lpTo (Hz), then an optional
// high-pass, under an envelope.
struct NoiseBurst {
    double start = 0, dur = 0.2, amp = 0.4;
    double lpFrom = 8000, lpTo = 8000, hp = 0;
    Env env{0.002, 0.08, 0.0, 0.02};
    uint64_t seed = 1;
    double gateHz = 0;  // > 0: random on/off crackle at about this rate
};

inline void Noise(Buffer& b, const NoiseBurst& nb) {
    Rng rng(nb.seed);
    const long i0 = long(std::lround(nb.start * kRate));
    const long len = long(std::lround(nb.dur * kRate));
    double lp = 0, hpState = 0, prev = 0;
    double gate = 1;
    long gateLeft = 0;
    const double hpR = nb.hp > 0 ? std::exp(-kTau * nb.hp / kRate) : 0;
    double a = 0;
    for (long k = 0; k < len; ++k) {
        const double t = double(k) / kRate;
        if ((k & 31) == 0) {  // the cutoff glides slowly: update its coefficient now and then
            const double cut = nb.lpFrom * std::pow(nb.lpTo / nb.lpFrom, t / nb.dur);
            a = 1 - std::exp(-kTau * cut / kRate);
        }
        lp += a * (rng.Signed() - lp);
        double v = lp;
        if (nb.hp > 0) {
            hpState = hpR * (hpState + v - prev);
            prev = v;
            v = hpState;
        }
        if (nb.gateHz > 0) {
            if (gateLeft-- <= 0) {
                gate = rng.Uniform() < 0.5 ? 1.0 : 0.1;
                gateLeft = long(kRate / nb.gateHz * (0.5 + rng.Uniform()));
            }
            v *= gate;
        }
        b.Add(i0 + k, float(v * nb.env(t, nb.dur) * nb.amp));
    }
}

// A soft echo (feedback delay), added in place; used for sparkles.
inline void Echo(Buffer& b, double delaySeconds, double feedback, int taps = 3) {
    const long d = long(delaySeconds * kRate);
    std::vector<float> dry = b.s;
    double g = feedback;
    for (int t = 1; t <= taps; ++t, g *= feedback)
        for (size_t i = 0; i < dry.size(); ++i) b.Add(long(i) + d * t, float(dry[i] * g));
}

// Peak-normalises to `peak`, with a gentle soft clip, and fades the edges of one-shot sounds.
inline void Finish(Buffer& b, double peak, bool fadeEdges) {
    float m = 0;
    for (float v : b.s) m = std::max(m, std::fabs(v));
    if (m > 0) {
        const double g = peak / m;
        for (float& v : b.s) v = float(std::tanh(v * g * 1.2) / std::tanh(1.2));
    }
    if (fadeEdges) {
        const size_t f = std::min<size_t>(b.size() / 4, 64);
        for (size_t i = 0; i < f; ++i) b.s[i] *= float(i) / float(f);
        const size_t r = std::min<size_t>(b.size() / 4, 441);
        for (size_t i = 0; i < r; ++i) b.s[b.size() - 1 - i] *= float(i) / float(r);
    }
}

std::vector<uint8_t> EncodeWav(const Buffer& b);

}  // namespace synth
