// synth --out DIR: makes every sound of the game as 16-bit mono 44.1 kHz WAV files
// (<clip>.wav): short candy-like effects and a few looping music beds. Same output every run.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/synth/Dsp.h"

namespace synth {

std::vector<uint8_t> EncodeWav(const Buffer& b) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    out.reserve(44 + b.size() * 2);
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i])); };
    const uint32_t data = uint32_t(b.size() * 2);
    tag("RIFF"); u32(36 + data); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(1); u32(kRate); u32(kRate * 2); u16(2); u16(16);
    tag("data"); u32(data);
    for (float v : b.s) {
        const long q = std::lround(std::clamp(double(v), -1.0, 1.0) * 32767.0);
        u16(uint16_t(int16_t(q)));
    }
    return out;
}

namespace {

// --- little helpers for the recipes ----------------------------------------------------------

Note N(double start, double dur, double freq, double amp, Wave w = Wave::Sine, Env e = {}) {
    Note n;
    n.start = start;
    n.dur = dur;
    n.freq = freq;
    n.amp = amp;
    n.wave = w;
    n.env = e;
    return n;
}

Note Glide(double start, double dur, double f0, double f1, double amp, Wave w = Wave::Sine, Env e = {}) {
    Note n = N(start, dur, f0, amp, w, e);
    n.freqEnd = f1;
    return n;
}

NoiseBurst Nz(double start, double dur, double amp, double lp0, double lp1, double hp, Env e, uint64_t seed) {
    NoiseBurst nb;
    nb.start = start;
    nb.dur = dur;
    nb.amp = amp;
    nb.lpFrom = lp0;
    nb.lpTo = lp1;
    nb.hp = hp;
    nb.env = e;
    nb.seed = seed;
    return nb;
}

// A bubbly pop: a fast upward sine sweep with a quick decay.
void Pop(Buffer& b, double t, double f0, double f1, double amp, double dur = 0.09) {
    Tone(b, Glide(t, dur, f0, f1, amp, Wave::Sine, {0.001, dur / 3, 0, 0.01}));
}

// A sparkle: a few quick high chimes, slightly random in pitch and time.
void Sparkle(Buffer& b, double t, double len, int count, double baseNote, uint64_t seed, double amp = 0.25) {
    Rng r(seed);
    const int pent[] = {0, 2, 4, 7, 9, 12, 14, 16};
    for (int i = 0; i < count; ++i) {
        const double at = t + len * i / count + r.Uniform() * 0.01;
        Chime(b, at, MidiHz(baseNote + pent[r.Range(0, 8)]), amp * (0.7 + 0.3 * r.Uniform()), 0.08);
    }
}

void Boom(Buffer& b, double t, double f0, double f1, double dur, double amp, uint64_t seed) {
    Tone(b, Glide(t, dur, f0, f1, amp, Wave::Sine, {0.003, dur / 3, 0, 0.05}));
    Noise(b, Nz(t, dur, amp * 0.8, 3000, 200, 0, {0.002, dur / 5, 0, 0.05}, seed));
}

void Whoosh(Buffer& b, double t, double dur, double amp, double lp0, double lp1, uint64_t seed) {
    Noise(b, Nz(t, dur, amp, lp0, lp1, 300, {dur * 0.4, dur * 0.5, 0, dur * 0.3}, seed));
}

// A short jingle of (note, beats) pairs with chimes and a soft triangle under them.
void Jingle(Buffer& b, double t, double beat, const std::vector<std::pair<double, double>>& notes, double amp) {
    double at = t;
    for (auto [note, beats] : notes) {
        Chime(b, at, MidiHz(note), amp, 0.18);
        Tone(b, N(at, beat * beats + 0.15, MidiHz(note - 12), amp * 0.35, Wave::Triangle, {0.01, 0.2, 0.2, 0.08}));
        at += beat * beats;
    }
}

using Recipe = std::function<Buffer()>;

Buffer Fx(double seconds, const std::function<void(Buffer&)>& body, double peak = 0.7) {
    Buffer b(seconds);
    body(b);
    Finish(b, peak, true);
    return b;
}

// --- music beds --------------------------------------------------------------------------------

// I vi IV V and friends, as semitone offsets from the tonic.
const std::vector<int> I{0, 4, 7}, ii{2, 5, 9}, iii{4, 7, 11}, IV{5, 9, 12}, V{7, 11, 14}, vi{9, 12, 16};

struct Song {
    double bpm;
    int root;                           // MIDI note of the key's tonic
    std::vector<std::vector<int>> a;    // the four chords of the A section, one a bar
    std::vector<std::vector<int>> b;    // the four chords of the B section
    uint64_t seed;
    double melodyAmp = 0.2;
    bool bouncy = false;                // a plucky bass on every beat and a busier beat
    std::string form = "AABA";          // the order of the sections; the track loops after the last
};

// One note of a melody: where it starts and how long it lasts in eighths, and its step on a
// two-octave pentatonic ladder.
struct MelodyNote {
    int slot, len, step;
};

// A two-bar motif: a few notes on the eighth grid, walking the ladder in small steps.
std::vector<MelodyNote> Motif(Rng& r, int startStep, bool busy) {
    std::vector<MelodyNote> m;
    int step = startStep;
    for (int slot = 0; slot < 16;) {
        const bool strong = slot % 4 == 0;
        if (!strong && r.Uniform() < (busy ? 0.2 : 0.4)) {  // a rest now and then, never on the beat
            ++slot;
            continue;
        }
        const int len = std::min(16 - slot, (r.Uniform() < (busy ? 0.7 : 0.45)) ? 1 : (r.Uniform() < 0.7 ? 2 : 3));
        step = std::clamp(step + r.Range(-2, 3), 0, 9);
        m.push_back({slot, len, step});
        slot += len;
    }
    return m;
}

int LadderNote(int root, int step) {
    const int pent[] = {0, 2, 4, 7, 9};
    return root + 12 + pent[step % 5] + 12 * (step / 5);
}

int NearestChordTone(int root, const std::vector<int>& chord, int note) {
    int best = note, bestDist = 99;
    for (int tone : chord)
        for (int o = 0; o <= 36; o += 12) {
            const int c = root + tone + o;
            if (std::abs(c - note) < bestDist) bestDist = std::abs(c - note), best = c;
        }
    return best;
}

// A loopable track in sections: each section is a motif and its answer over four chords; A comes
// back unchanged, B climbs higher on its own motif, and the last section ends on the tonic so the
// loop lands home. Under the melody: a soft detuned pad, the bass, a light kick and clap, and a
// shaker. Rendered into a wrapping buffer, so notes ringing past the end fall into the start and
// the loop point is seamless.
Buffer Music(const Song& s) {
    const double beat = 60.0 / s.bpm;
    const double eighth = beat / 2;
    const int bars = 4 * int(s.form.size());
    Buffer b(bars * 4 * beat, true);
    Rng r(s.seed);
    // The motifs of each section, drawn once: a section sounds the same each time it comes.
    const std::vector<MelodyNote> motifA = Motif(r, 4, s.bouncy), motifB = Motif(r, 6, s.bouncy);
    std::vector<MelodyNote> answerA = motifA, answerB = motifB;  // the same rhythm, a new ending
    for (auto* ans : {&answerA, &answerB})
        for (size_t k = ans->size() > 2 ? ans->size() - 2 : 0; k < ans->size(); ++k)
            (*ans)[k].step = std::clamp((*ans)[k].step + r.Range(-2, 2), 0, 9);

    for (size_t sec = 0; sec < s.form.size(); ++sec) {
        const bool isB = s.form[sec] == 'B';
        const auto& chords = isB ? s.b : s.a;
        const double t0 = double(sec) * 16 * beat;
        for (int bar = 0; bar < 4; ++bar) {
            const double tb = t0 + bar * 4 * beat;
            const auto& ch = chords[size_t(bar)];
            // Pad: the chord's tones, two detuned sines each, slow in and out.
            for (int tone : ch)
                for (double det : {-0.06, 0.06}) {
                    Note n = N(tb, 4 * beat + 0.3, MidiHz(s.root + tone + det), 0.04, Wave::Sine, {0.35, 0, 0, 0.45});
                    n.tremoloHz = 0.5;
                    n.tremoloDepth = 0.15;
                    Tone(b, n);
                }
            // Bass: the root on beats 1 and 3 (bouncy: every beat, with octave jumps).
            const int bassNote = s.root + ch[0] - 24;
            for (int q = 0; q < 4; ++q) {
                if (!s.bouncy && (q % 2)) continue;
                const int oct = (s.bouncy && q % 2) ? 12 : 0;
                Tone(b, N(tb + q * beat, beat * (s.bouncy ? 0.9 : 1.8), MidiHz(bassNote + oct), 0.15, Wave::Triangle,
                          {0.01, s.bouncy ? 0.15 : 0.4, 0.3, 0.06}));
            }
            // Beat: a soft kick on 1 and 3 (bouncy: every beat), a clap on 2 and 4, a shaker on the eighths.
            for (int q = 0; q < 4; ++q) {
                const double tq = tb + q * beat;
                if (q % 2 == 0 || s.bouncy)
                    Tone(b, Glide(tq, 0.14, 130, 48, q % 2 ? 0.18 : 0.3, Wave::Sine, {0.002, 0.05, 0, 0.03}));
                if (q % 2 == 1)
                    Noise(b, Nz(tq, 0.12, 0.1, 5000, 2500, 900, {0.001, 0.035, 0, 0.02},
                                s.seed * 977 + uint64_t(sec * 64 + bar * 4 + q)));
            }
            for (int e = 0; e < 8; ++e)
                Noise(b, Nz(tb + e * eighth, 0.05, (e % 2) ? 0.045 : 0.022, 9000, 9000, 4000, {0.002, 0.018, 0, 0.01},
                            s.seed * 131 + uint64_t(sec * 64 + bar * 8 + e)));
        }
        // Melody: the motif over bars 1-2, its answer over bars 3-4; the strong beats land on
        // chord tones, and the very last note of the track on the tonic.
        const bool last = sec + 1 == s.form.size();
        for (int half = 0; half < 2; ++half) {
            const auto& notes = half == 0 ? (isB ? motifB : motifA) : (isB ? answerB : answerA);
            for (size_t k = 0; k < notes.size(); ++k) {
                const MelodyNote& mn = notes[k];
                const int bar = half * 2 + mn.slot / 8;
                const auto& ch = chords[size_t(bar)];
                int note = LadderNote(s.root, mn.step + (isB ? 1 : 0));
                if (mn.slot % 8 == 0 || mn.len >= 3) note = NearestChordTone(s.root + 12, ch, note);
                if (last && half == 1 && k + 1 == notes.size()) note = NearestChordTone(s.root + 12, {0}, note);
                const double at = t0 + half * 8 * beat + mn.slot * eighth;
                const double len = mn.len * eighth;
                Tone(b, N(at, len + 0.05, MidiHz(note), s.melodyAmp, Wave::Triangle, {0.008, 0.25, 0.25, 0.05}));
                Tone(b, N(at, len + 0.05, MidiHz(note + 12), s.melodyAmp * 0.22, Wave::Sine, {0.004, 0.12, 0, 0.04}));
            }
        }
    }
    Finish(b, 0.5, false);
    return b;
}


// A seamless shimmer loop for the opening reward box.
Buffer BoxOpenLoop() {
    Buffer b(1.6, true);
    Rng r(77);
    const int pent[] = {0, 2, 4, 7, 9, 12, 14, 16, 19};
    for (int i = 0; i < 16; ++i) Chime(b, i * 0.1 + r.Uniform() * 0.02, MidiHz(84 + pent[r.Range(0, 9)]), 0.18, 0.09);
    Note hum = N(0, 1.6, MidiHz(72), 0.06, Wave::Sine, {0, 0, 0, 0});
    hum.tremoloHz = 2.5;  // 4 cycles per loop: seamless
    hum.tremoloDepth = 0.5;
    Tone(b, hum);
    Finish(b, 0.6, false);
    return b;
}

std::vector<std::pair<std::string, Recipe>> Recipes() {
    std::vector<std::pair<std::string, Recipe>> r;
    auto add = [&](std::string name, Recipe fn) { r.emplace_back(std::move(name), std::move(fn)); };

    // Music.
    // The start screen and the world map: easy-going; in play: one bouncy, one dreamier;
    // bonus time after a clear: quick and festive.
    add("intro_bgm", [] { return Music({104, 60, {I, vi, IV, V}, {IV, V, iii, vi}, 11}); });
    add("play_bgm1", [] { return Music({126, 65, {I, IV, vi, V}, {ii, V, I, vi}, 23, 0.19, true}); });
    add("play_bgm2", [] { return Music({112, 67, {vi, IV, I, V}, {IV, I, ii, V}, 37}); });
    add("clear_bgm", [] { return Music({144, 60, {I, IV, V, I}, {vi, IV, ii, V}, 51, 0.22, true}); });

    // Windows and buttons.
    add("popup", [] { return Fx(0.18, [](Buffer& b) { Pop(b, 0, 380, 980, 0.6, 0.12); Chime(b, 0.05, 1318.5, 0.15, 0.05); }); });
    add("play_click", [] { return Fx(0.16, [](Buffer& b) { Chime(b, 0, 1046.5, 0.4, 0.04); Chime(b, 0.045, 1568, 0.35, 0.05); }); });
    add("button_click", [] { return Fx(0.08, [](Buffer& b) {
        Tone(b, Glide(0, 0.06, 1400, 900, 0.5, Wave::Sine, {0.001, 0.015, 0, 0.01}));
        Noise(b, Nz(0, 0.02, 0.2, 6000, 6000, 2000, {0.0005, 0.005, 0, 0.005}, 5));
    }); });
    add("coin", [] { return Fx(0.45, [](Buffer& b) {
        Tone(b, N(0, 0.08, 987.8, 0.3, Wave::Square, {0.001, 0.05, 0, 0.01}));
        Tone(b, N(0.07, 0.38, 1318.5, 0.3, Wave::Square, {0.001, 0.12, 0, 0.05}));
        Chime(b, 0.07, 2637, 0.12, 0.08);
    }); });
    add("buy", [] { return Fx(0.7, [](Buffer& b) {
        Tone(b, N(0, 0.08, 987.8, 0.28, Wave::Square, {0.001, 0.05, 0, 0.01}));
        Tone(b, N(0.07, 0.3, 1318.5, 0.28, Wave::Square, {0.001, 0.1, 0, 0.05}));
        Sparkle(b, 0.18, 0.35, 6, 84, 9);
    }); });
    add("star_c", [] { return Fx(0.5, [](Buffer& b) { Chime(b, 0, MidiHz(88), 0.4, 0.12); Sparkle(b, 0.04, 0.25, 4, 91, 3, 0.15); Echo(b, 0.07, 0.3); }); });
    for (int i = 1; i <= 3; ++i)
        add("star" + std::to_string(i), [i] { return Fx(0.8, [i](Buffer& b) {
            const double root = 79 + (i == 1 ? 0 : i == 2 ? 4 : 7);
            Chime(b, 0, MidiHz(root), 0.45, 0.2);
            Chime(b, 0.0, MidiHz(root + 12), 0.2, 0.15);
            Sparkle(b, 0.05, 0.4, 3 + 2 * i, root + 5, uint64_t(100 + i), 0.14);
            Echo(b, 0.09, 0.3);
        }); });
    add("bear_jump", [] { return Fx(0.4, [](Buffer& b) {
        Note n = Glide(0, 0.35, 220, 660, 0.5, Wave::Sine, {0.005, 0.15, 0, 0.05});
        n.vibratoHz = 14;
        n.vibratoDepth = 0.8;
        Tone(b, n);
    }); });
    add("box_open", [] { return BoxOpenLoop(); });
    add("object_down", [] { return Fx(0.2, [](Buffer& b) {
        Tone(b, Glide(0, 0.18, 190, 85, 0.7, Wave::Sine, {0.002, 0.05, 0, 0.03}));
        Noise(b, Nz(0, 0.05, 0.2, 1200, 400, 0, {0.001, 0.015, 0, 0.01}, 8));
    }); });
    add("5move_reminder", [] { return Fx(0.45, [](Buffer& b) {
        Tone(b, N(0, 0.14, 880, 0.35, Wave::Triangle, {0.005, 0.1, 0.4, 0.03}));
        Tone(b, N(0.2, 0.2, 880, 0.35, Wave::Triangle, {0.005, 0.1, 0.4, 0.05}));
        Tone(b, N(0.2, 0.2, 1108.7, 0.2, Wave::Sine, {0.005, 0.1, 0.4, 0.05}));
    }); });

    // Combo voices: cheerful jingles that grow with the combo.
    const double q = 0.085;
    add("compose_well_done", [q] { return Fx(0.7, [q](Buffer& b) { Jingle(b, 0, q, {{72, 1}, {76, 1}, {79, 2}}, 0.35); }); });
    add("compose_perfect", [q] { return Fx(0.8, [q](Buffer& b) { Jingle(b, 0, q, {{74, 1}, {77, 1}, {81, 1}, {86, 2}}, 0.35); }); });
    add("compose_victory", [q] { return Fx(0.95, [q](Buffer& b) { Jingle(b, 0, q, {{72, 1}, {72, 1}, {72, 1}, {76, 2}, {79, 3}}, 0.35); }); });
    add("compose_fantastic", [q] { return Fx(1.0, [q](Buffer& b) { Jingle(b, 0, q, {{76, 1}, {79, 1}, {84, 1}, {79, 1}, {84, 1}, {88, 3}}, 0.33); Sparkle(b, 0.5, 0.3, 5, 91, 41, 0.1); }); });
    add("compose_amazing", [q] { return Fx(1.05, [q](Buffer& b) { Jingle(b, 0, q, {{72, 1}, {76, 1}, {79, 1}, {84, 1}, {88, 1}, {91, 3}}, 0.33); Sparkle(b, 0.5, 0.35, 6, 93, 43, 0.1); }); });
    add("compose_follow me", [q] { return Fx(1.15, [q](Buffer& b) { Jingle(b, 0, q, {{79, 1}, {84, 1}, {88, 1}, {91, 1}, {88, 1}, {91, 1}, {96, 3}}, 0.32); Sparkle(b, 0.55, 0.4, 8, 93, 47, 0.1); Echo(b, 0.1, 0.25); }); });

    // Pieces.
    const int comboNotes[] = {72, 74, 76, 79, 81};
    for (int i = 1; i <= 5; ++i)
        add("combo" + std::to_string(i), [i, comboNotes] { return Fx(0.35, [i, comboNotes](Buffer& b) {
            const double f = MidiHz(comboNotes[i - 1]);
            Pop(b, 0, f * 0.5, f, 0.35, 0.06);
            Chime(b, 0.02, f, 0.4, 0.09);
            Chime(b, 0.02, f * 1.5, 0.12, 0.06);
        }); });
    // A column landing: heard after nearly every move, so soft and short.
    add("drop", [] { return Fx(0.08, [](Buffer& b) { Tone(b, Glide(0, 0.07, 520, 300, 0.35, Wave::Sine, {0.001, 0.02, 0, 0.01})); }, 0.45); });
    // No move left: the pieces are riffled like cards under a soft whoosh.
    add("shuffle", [] { return Fx(0.6, [](Buffer& b) {
        Whoosh(b, 0, 0.5, 0.3, 1200, 6000, 291);
        for (int i = 0; i < 10; ++i)
            Noise(b, Nz(0.03 + i * 0.04, 0.03, 0.35, 7000, 3000, 1500, {0.0005, 0.008, 0, 0.01}, uint64_t(292 + i)));
        Tone(b, Glide(0.05, 0.45, 400, 800, 0.1, Wave::Triangle, {0.05, 0.2, 0, 0.1}));
    }); });
    add("tm", [] { return Fx(0.4, [](Buffer& b) {
        Tone(b, Glide(0, 0.25, 700, 1600, 0.25, Wave::Sine, {0.005, 0.1, 0, 0.05}));
        Chime(b, 0.1, 1760, 0.35, 0.08);
        Echo(b, 0.06, 0.3);
    }); });
    add("create_bonus", [] { return Fx(0.5, [](Buffer& b) {
        for (int i = 0; i < 5; ++i) Chime(b, i * 0.05, MidiHz(76 + i * 3), 0.3, 0.07);
        Echo(b, 0.07, 0.25);
    }); });
    add("timebomb_ticking", [] { return Fx(0.3, [](Buffer& b) {
        Tone(b, N(0, 0.04, 1900, 0.45, Wave::Square, {0.0005, 0.008, 0, 0.005}));
        Tone(b, N(0.15, 0.04, 1500, 0.4, Wave::Square, {0.0005, 0.008, 0, 0.005}));
    }); });
    add("timebomb_explode", [] { return Fx(1.0, [](Buffer& b) { Boom(b, 0, 140, 35, 0.95, 0.8, 61); Noise(b, Nz(0, 0.3, 0.3, 9000, 1500, 500, {0.001, 0.08, 0, 0.05}, 62)); }); });
    add("timebomb_destroy", [] { return Fx(0.35, [](Buffer& b) { Pop(b, 0, 300, 900, 0.4, 0.08); Noise(b, Nz(0, 0.25, 0.35, 5000, 800, 200, {0.001, 0.06, 0, 0.03}, 63)); }); });
    add("food_down", [] { return Fx(0.5, [](Buffer& b) {
        Tone(b, Glide(0, 0.32, 1400, 500, 0.3, Wave::Sine, {0.01, 0.3, 0.2, 0.05}));
        Tone(b, Glide(0.32, 0.15, 200, 90, 0.5, Wave::Sine, {0.002, 0.04, 0, 0.03}));
    }); });
    add("bear_destroy", [] { return Fx(0.35, [](Buffer& b) {
        Note n = Glide(0, 0.3, 420, 260, 0.5, Wave::Sine, {0.003, 0.1, 0, 0.04});
        n.vibratoHz = 22;
        n.vibratoDepth = 1.5;
        Tone(b, n);
    }); });
    add("bear_goal", [] { return Fx(0.55, [](Buffer& b) { Chime(b, 0, MidiHz(79), 0.4, 0.1); Chime(b, 0.1, MidiHz(84), 0.4, 0.15); Echo(b, 0.08, 0.25); }); });
    add("chameleon_changed", [] { return Fx(0.55, [](Buffer& b) {
        Note n = Glide(0, 0.5, 500, 1000, 0.35, Wave::Triangle, {0.02, 0.3, 0.3, 0.08});
        n.vibratoHz = 9;
        n.vibratoDepth = 1.2;
        Tone(b, n);
        Sparkle(b, 0.2, 0.25, 3, 88, 71, 0.12);
    }); });
    add("zivavuva_eat", [] { return Fx(0.4, [](Buffer& b) {
        for (int i = 0; i < 3; ++i) {
            Noise(b, Nz(i * 0.11, 0.07, 0.5, 2500, 900, 150, {0.002, 0.02, 0, 0.02}, uint64_t(80 + i)));
            Tone(b, Glide(i * 0.11, 0.06, 260, 180, 0.25, Wave::Sine, {0.002, 0.02, 0, 0.02}));
        }
    }); });
    add("zivavuva_jump", [] { return Fx(0.35, [](Buffer& b) {
        Note n = Glide(0, 0.3, 300, 900, 0.45, Wave::Sine, {0.004, 0.12, 0, 0.04});
        n.vibratoHz = 11;
        n.vibratoDepth = 0.6;
        Tone(b, n);
    }); });
    add("defense_destroy", [] { return Fx(0.3, [](Buffer& b) {
        Noise(b, Nz(0, 0.25, 0.6, 7000, 1200, 400, {0.0005, 0.04, 0, 0.03}, 90));
        Tone(b, Glide(0, 0.12, 600, 250, 0.3, Wave::Triangle, {0.001, 0.03, 0, 0.02}));
    }); });
    add("spiral_destroy", [] { return Fx(0.45, [](Buffer& b) {
        Note n = Glide(0, 0.4, 1500, 400, 0.35, Wave::Sine, {0.005, 0.2, 0, 0.05});
        n.tremoloHz = 18;
        n.tremoloDepth = 0.7;
        Tone(b, n);
        Pop(b, 0, 300, 700, 0.3, 0.07);
    }); });

    // Special pieces and boosters.
    add("bomb", [] { return Fx(0.75, [](Buffer& b) { Boom(b, 0, 120, 40, 0.7, 0.8, 101); Pop(b, 0, 200, 500, 0.25, 0.05); }); });
    add("line", [] { return Fx(0.45, [](Buffer& b) {
        Whoosh(b, 0, 0.42, 0.5, 1200, 9000, 111);
        Tone(b, Glide(0, 0.3, 600, 2200, 0.18, Wave::Saw, {0.002, 0.12, 0, 0.05}));
    }); });
    add("crossbomb", [] { return Fx(0.95, [](Buffer& b) {
        Boom(b, 0, 110, 35, 0.9, 0.75, 121);
        Whoosh(b, 0.02, 0.6, 0.45, 1500, 8000, 122);
    }); });
    add("lightning", [] { return Fx(0.65, [](Buffer& b) {
        NoiseBurst nb = Nz(0, 0.6, 0.6, 9000, 3000, 800, {0.001, 0.25, 0, 0.05}, 131);
        nb.gateHz = 60;
        Noise(b, nb);
        Tone(b, Glide(0, 0.2, 2400, 300, 0.25, Wave::Saw, {0.001, 0.06, 0, 0.03}));
    }); });
    add("electricity", [] { return Fx(0.65, [](Buffer& b) {
        Note n = N(0, 0.6, 110, 0.25, Wave::Square, {0.01, 0.3, 0.3, 0.08});
        n.tremoloHz = 30;
        n.tremoloDepth = 0.6;
        Tone(b, n);
        NoiseBurst nb = Nz(0, 0.6, 0.25, 6000, 6000, 1500, {0.005, 0.3, 0.3, 0.08}, 141);
        nb.gateHz = 90;
        Noise(b, nb);
    }); });
    add("ghost_sound", [] { return Fx(0.7, [](Buffer& b) {
        Note n = Glide(0, 0.65, 520, 780, 0.35, Wave::Sine, {0.12, 0.3, 0.3, 0.15});
        n.vibratoHz = 5;
        n.vibratoDepth = 0.7;
        Tone(b, n);
        Tone(b, Glide(0, 0.65, 1040, 1560, 0.08, Wave::Sine, {0.15, 0.3, 0.3, 0.15}));
    }); });
    add("swish", [] { return Fx(0.3, [](Buffer& b) { Whoosh(b, 0, 0.28, 0.6, 800, 7000, 151); }); });
    add("line_ready", [] { return Fx(0.55, [](Buffer& b) {
        Note n = Glide(0, 0.5, 300, 1400, 0.3, Wave::Triangle, {0.05, 0, 0, 0.05});
        n.tremoloHz = 20;
        n.tremoloDepth = 0.4;
        Tone(b, n);
    }); });
    add("butterfly_ready", [] { return Fx(0.55, [](Buffer& b) {
        for (int i = 0; i < 6; ++i) Chime(b, i * 0.07, MidiHz(i % 2 ? 86 : 83), 0.25, 0.05);
        Whoosh(b, 0, 0.45, 0.15, 2000, 5000, 161);
    }); });
    // A four-piece shape made a line or a butterfly: a bright two-step "ta-da".
    add("4m", [] { return Fx(0.6, [](Buffer& b) {
        Tone(b, Glide(0, 0.18, 500, 1300, 0.22, Wave::Triangle, {0.005, 0.08, 0, 0.04}));
        Chime(b, 0.07, MidiHz(84), 0.4, 0.12);
        Chime(b, 0.15, MidiHz(91), 0.35, 0.14);
        Sparkle(b, 0.2, 0.2, 4, 91, 271, 0.1);
        Echo(b, 0.08, 0.25);
    }); });
    // Five in a line made a rainbow: a quick rising run over a shimmering hum.
    add("5m", [] { return Fx(1.0, [](Buffer& b) {
        const int run[] = {72, 76, 79, 84, 88, 91, 96};
        for (int i = 0; i < 7; ++i) Chime(b, i * 0.045, MidiHz(run[i]), 0.3, 0.12);
        Note hum = N(0.1, 0.8, MidiHz(84), 0.12, Wave::Sine, {0.05, 0.3, 0, 0.2});
        hum.vibratoHz = 6;
        hum.vibratoDepth = 0.3;
        Tone(b, hum);
        Sparkle(b, 0.3, 0.45, 8, 93, 281, 0.1);
        Echo(b, 0.09, 0.3);
    }); });
    add("ch_2", [] { return Fx(0.45, [](Buffer& b) {
        Tone(b, Glide(0, 0.4, 400, 1600, 0.3, Wave::Sine, {0.05, 0, 0, 0.05}));
        Sparkle(b, 0.15, 0.25, 4, 86, 171, 0.15);
    }); });

    // Cell obstacles.
    add("ice_crush", [] { return Fx(0.4, [](Buffer& b) {
        Noise(b, Nz(0, 0.35, 0.45, 12000, 6000, 2500, {0.0005, 0.07, 0, 0.04}, 181));
        Chime(b, 0, 2793, 0.15, 0.05);
        Chime(b, 0.03, 3520, 0.12, 0.04);
    }); });
    add("cage_destroy", [] { return Fx(0.35, [](Buffer& b) {
        for (double f : {523.0, 1190.0, 1730.0, 2460.0}) Tone(b, N(0, 0.3, f, 0.18, Wave::Sine, {0.0005, 0.06, 0, 0.03}));
        Noise(b, Nz(0, 0.05, 0.3, 8000, 3000, 1000, {0.0005, 0.01, 0, 0.01}, 191));
    }); });
    add("bread_destroy", [] { return Fx(0.35, [](Buffer& b) {
        for (int i = 0; i < 4; ++i) Noise(b, Nz(i * 0.05, 0.09, 0.45 - i * 0.08, 3000, 1000, 200, {0.001, 0.025, 0, 0.02}, uint64_t(200 + i)));
    }); });
    add("icecream_removed", [] { return Fx(0.3, [](Buffer& b) {
        Tone(b, Glide(0, 0.2, 600, 200, 0.45, Wave::Sine, {0.002, 0.06, 0, 0.03}));
        Noise(b, Nz(0, 0.12, 0.25, 2000, 500, 100, {0.002, 0.03, 0, 0.02}, 211));
    }); });
    add("icecream_grows", [] { return Fx(0.45, [](Buffer& b) { for (int i = 0; i < 4; ++i) Pop(b, i * 0.08, 250 + 80 * i, 600 + 150 * i, 0.35, 0.07); }); });
    add("w_crush", [] { return Fx(0.3, [](Buffer& b) {
        for (int i = 0; i < 3; ++i) Noise(b, Nz(i * 0.04, 0.08, 0.5, 6000, 2000, 600, {0.0005, 0.02, 0, 0.02}, uint64_t(220 + i)));
    }); });
    add("cracker_destroy", [] { return Fx(0.3, [](Buffer& b) {
        Noise(b, Nz(0, 0.2, 0.6, 5000, 1500, 300, {0.0005, 0.03, 0, 0.02}, 231));
        Tone(b, Glide(0, 0.08, 900, 400, 0.25, Wave::Triangle, {0.0005, 0.02, 0, 0.01}));
    }); });
    add("bottle_destroy", [] { return Fx(0.45, [](Buffer& b) {
        Chime(b, 0, 1975, 0.35, 0.08);
        Chime(b, 0.04, 2637, 0.25, 0.07);
        Noise(b, Nz(0.02, 0.2, 0.25, 12000, 7000, 3000, {0.001, 0.05, 0, 0.03}, 241));
    }); });
    // A piece standing on a magic colour tile takes another colour: a wobbly rising bloop.
    add("mcolor", [] { return Fx(0.5, [](Buffer& b) {
        Note n = Glide(0, 0.36, 640, 1050, 0.32, Wave::Sine, {0.01, 0.18, 0, 0.05});
        n.vibratoHz = 13;
        n.vibratoDepth = 1.0;
        Tone(b, n);
        Chime(b, 0.16, MidiHz(90), 0.22, 0.07);
        Chime(b, 0.23, MidiHz(95), 0.18, 0.07);
    }); });
    add("cre_candy2", [] { return Fx(0.35, [](Buffer& b) { Pop(b, 0, 350, 1000, 0.4, 0.08); Chime(b, 0.05, MidiHz(88), 0.3, 0.08); }); });
    add("blockchange", [] { return Fx(0.5, [](Buffer& b) {
        Whoosh(b, 0, 0.35, 0.35, 1000, 6000, 251);
        Chime(b, 0.25, MidiHz(84), 0.3, 0.08);
        Chime(b, 0.3, MidiHz(91), 0.2, 0.08);
    }); });
    return r;
}

bool WriteIfChanged(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) return true;
        }
    }
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace
}  // namespace synth

int main(int argc, char** argv) {
    std::string outDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) outDir = argv[++i];
        else {
            std::fprintf(stderr, "usage: synth --out DIR\n");
            return 2;
        }
    }
    if (outDir.empty()) {
        std::fprintf(stderr, "usage: synth --out DIR\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "synth: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    // The clips are independent: make them on a few threads; the output does not depend on it.
    const auto recipes = synth::Recipes();
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < recipes.size();) {
            const synth::Buffer b = recipes[i].second();
            const auto path = std::filesystem::path(outDir) / (recipes[i].first + ".wav");
            if (!synth::WriteIfChanged(path, synth::EncodeWav(b))) {
                std::fprintf(stderr, "synth: cannot write %s\n", path.string().c_str());
                ++failed;
            }
        }
    };
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < n; ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    return failed ? 1 : 0;
}
