// The sounds the game plays against the sounds the build makes. The clip names are read from
// the game's own sources (every play call, the clip tables and the hit-sound overrides) and from
// the list of names the game's design gives; each must be a packed WAV and a known clip of the
// sound manager. The WAVs themselves are checked for what a player would hear as a fault:
// clipping, a click at the start or end, silence, a loop that jumps at its seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/core/SoundManager.h"

namespace fs = std::filesystem;

namespace {

// ---- reading the sources ----------------------------------------------------------------------

// The source text with comments blanked out (string literals kept as they stand), so a clip
// named in a comment does not count and a "//" inside a literal does not cut the line.
std::string WithoutComments(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        if (in[i] == '"' || in[i] == '\'') {
            const char q = in[i];
            out += in[i++];
            while (i < in.size() && in[i] != q) {
                if (in[i] == '\\' && i + 1 < in.size()) out += in[i++];
                out += in[i++];
            }
            if (i < in.size()) out += in[i++];
        } else if (in.compare(i, 2, "//") == 0) {
            while (i < in.size() && in[i] != '\n') ++i;
        } else if (in.compare(i, 2, "/*") == 0) {
            const size_t end = in.find("*/", i + 2);
            i = end == std::string::npos ? in.size() : end + 2;
            out += ' ';
        } else {
            out += in[i++];
        }
    }
    return out;
}

std::vector<std::string> Literals(const std::string& text) {
    std::vector<std::string> out;
    static const std::regex lit(R"re("([^"\\]*)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), lit), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

// The first argument of the call whose "(" is at `open`: the text up to the first comma or
// closing parenthesis at the call's own depth.
std::string FirstArgument(const std::string& text, size_t open) {
    int depth = 0;
    bool inString = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) return text.substr(open + 1, i - open - 1);
            --depth;
        } else if (c == ',' && depth == 0) {
            return text.substr(open + 1, i - open - 1);
        }
    }
    return {};
}

struct CodeClips {
    std::map<std::string, std::string> names;  // clip -> where it was found (file and route)
    std::set<std::string> prefixes;            // "combo" of "combo" + std::to_string(n)
    std::set<std::string> players;             // the functions taken as playing a clip in every file
    std::set<std::string> helpers;             // the files' own helpers that play a clip
};

CodeClips Scan();

// The game's sources are read once for all the tests here.
const CodeClips& ScanGameSources() {
    static const CodeClips found = Scan();
    return found;
}

CodeClips Scan() {
    std::vector<std::pair<std::string, std::string>> files;  // relative path, text
    const fs::path root = fs::path(CRUMBFALL_SOURCE_DIR) / "game";
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files.emplace_back(fs::relative(e.path(), CRUMBFALL_SOURCE_DIR).string(), WithoutComments(text));
    }

    CodeClips found;
    // The sound manager's calls, and every helper whose first parameter is a clip name (the
    // files' little Play / PlaySfx / Sound wrappers, a burst routine that takes its sound).
    found.players = {"PlayEffect", "PlayBGM", "StopEffect"};
    static const std::regex wrapper(
        R"re(\b(\w+)\s*\(\s*(?:const\s+char\s*\*|const\s+std::string\s*&|std::string_view|std::string)\s*(?:clip|clipName|sound|sfx)\w*\s*[,)])re");
    // A class's member (`AbilityManager::Sound(const char* clip)`) plays for every file; a free
    // helper only for the file that defines it, so another file's own `Play("idle")` is not read
    // as a clip.
    std::map<std::string, std::set<std::string>> local;  // file -> its helpers
    for (const auto& [path, text] : files)
        for (std::sregex_iterator it(text.begin(), text.end(), wrapper), end; it != end; ++it) {
            const size_t at = size_t(it->position(1));
            const bool member = at >= 2 && text.compare(at - 2, 2, "::") == 0;
            (member ? found.players : local[path]).insert((*it)[1]);
            if (!member) found.helpers.insert((*it)[1]);
        }

    auto add = [&](const std::string& name, const std::string& where) {
        if (!name.empty()) found.names.emplace(name, where);
    };
    for (const auto& [path, text] : files) {
        // Calls: every literal in the first argument (a choice between two tracks names both);
        // a literal followed by "+" is the prefix of a numbered clip.
        static const std::regex call(R"re(\b(\w+)\s*\()re");
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            const std::string fn = (*it)[1];
            const bool own = local[path].count(fn) > 0;
            if (!found.players.count(fn) && !own) continue;
            // `anim->Play("idle")` and `ps.Play()` are animations and particles, not the file's
            // own Play helper.
            const size_t at = size_t(it->position(0));
            const bool member = (at >= 1 && text[at - 1] == '.') || (at >= 2 && text.compare(at - 2, 2, "->") == 0);
            if (member && own && !found.players.count(fn)) continue;
            const std::string arg = FirstArgument(text, size_t(it->position(0) + it->length(0) - 1));
            static const std::regex prefix(R"re("([^"\\]*)"\s*\)?\s*\+)re");  // also std::string("star") + …
            std::smatch pm;
            if (std::regex_search(arg, pm, prefix)) {
                found.prefixes.insert(pm[1]);
                continue;
            }
            for (const std::string& lit : Literals(arg)) add(lit, path + " (call)");
        }
        // Clip tables: arrays whose name says they hold sounds.
        static const std::regex table(R"re(\b\w*[Ss]ound\w*\s*\[[^\]]*\]\s*=\s*\{([^}]*)\})re");
        for (std::sregex_iterator it(text.begin(), text.end(), table), end; it != end; ++it)
            for (const std::string& lit : Literals((*it)[1])) add(lit, path + " (table)");
        // Overrides that answer a sound by name: `const char* HitSound() const override { return "…"; }`.
        static const std::regex answer(R"re(\b\w*Sound\s*\(\s*\)\s*(?:const\s*)?(?:override\s*)?\{\s*return\s+"([^"\\]*)")re");
        for (std::sregex_iterator it(text.begin(), text.end(), answer), end; it != end; ++it)
            add((*it)[1], path + " (hit sound)");
        // Components that play their clip when they are switched on.
        static const std::regex component(R"re(\bm_Clip\s*=\s*"([^"\\]*)")re");
        for (std::sregex_iterator it(text.begin(), text.end(), component), end; it != end; ++it)
            add((*it)[1], path + " (component)");
    }
    return found;
}

// Numbered clips: the numbers the game can put after each prefix.
const std::map<std::string, int>& NumberedClips() {
    static const std::map<std::string, int> m = {
        {"combo", 5},  // "combo" + min(combo count, 5)
        {"star", 3},   // "star" + the star being shown on the result window
    };
    return m;
}

// Every clip name the game's design gives, music first.
// clang-format off
const std::vector<std::string> kDesignClips = {
    "intro_bgm", "play_bgm1", "play_bgm2", "clear_bgm",
    "popup", "play_click", "button_click", "coin", "buy", "star_c", "star1", "star2", "star3",
    "bear_jump", "box_open", "object_down", "5move_reminder",
    "compose_well_done", "compose_perfect", "compose_victory", "compose_fantastic", "compose_amazing",
    "compose_follow me",
    "combo1", "combo2", "combo3", "combo4", "combo5", "drop", "4m", "5m", "tm", "shuffle", "create_bonus",
    "timebomb_ticking", "timebomb_explode", "timebomb_destroy", "food_down", "bear_destroy", "bear_goal",
    "chameleon_changed", "zivavuva_eat", "zivavuva_jump", "defense_destroy", "spiral_destroy",
    "bomb", "line", "crossbomb", "lightning", "electricity", "ghost_sound", "swish", "line_ready",
    "butterfly_ready", "ch_2",
    "ice_crush", "cage_destroy", "bread_destroy", "icecream_removed", "icecream_grows", "w_crush",
    "cracker_destroy", "bottle_destroy", "mcolor", "cre_candy2", "blockchange",
};
// clang-format on

// The clips that are played looping: the music and the opening reward box.
const std::set<std::string> kLoops = {"intro_bgm", "play_bgm1", "play_bgm2", "clear_bgm", "box_open"};
const std::set<std::string> kMusic = {"intro_bgm", "play_bgm1", "play_bgm2", "clear_bgm"};

fs::path SoundsDir() {
    return fs::path(CRUMBFALL_RESOURCES_DIR) / "sounds";
}

// ---- reading the WAVs -------------------------------------------------------------------------

struct Wav {
    int rate = 0, channels = 0, bits = 0;
    std::vector<float> s;  // -1 .. 1
};

std::optional<Wav> ReadWav(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t o) { return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8 | uint32_t(d[o + 2]) << 16 | uint32_t(d[o + 3]) << 24; };
    auto u16 = [&](size_t o) { return uint16_t(d[o] | d[o + 1] << 8); };
    if (d.size() < 12 || std::string(d.begin(), d.begin() + 4) != "RIFF" || std::string(d.begin() + 8, d.begin() + 12) != "WAVE")
        return std::nullopt;
    Wav w;
    bool fmt = false;
    for (size_t o = 12; o + 8 <= d.size();) {
        const std::string id(d.begin() + long(o), d.begin() + long(o) + 4);
        const size_t len = u32(o + 4);
        if (o + 8 + len > d.size()) return std::nullopt;
        if (id == "fmt " && len >= 16) {
            if (u16(o + 8) != 1) return std::nullopt;  // PCM only
            w.channels = u16(o + 10);
            w.rate = int(u32(o + 12));
            w.bits = u16(o + 22);
            fmt = true;
        } else if (id == "data" && fmt && w.bits == 16 && w.channels == 1) {
            for (size_t i = 0; i + 1 < len; i += 2) w.s.push_back(float(int16_t(u16(o + 8 + i))) / 32768.0f);
        }
        o += 8 + len + (len & 1);
    }
    if (!fmt) return std::nullopt;
    return w;
}

// ---- the tests --------------------------------------------------------------------------------

TEST(SoundClips, TheSourceScanFindsThePlayCallsOfEveryKind) {
    const CodeClips& code = ScanGameSources();
    ASSERT_GE(code.names.size(), 40u) << "the scan found too few clip names: it no longer reads the play calls";
    // One name reached by each route, so a scan that misses a route fails here and not silently.
    for (const char* name : {"popup",              // SoundManager::Instance()->PlayEffect("popup")
                             "intro_bgm",          // PlayBGM
                             "play_bgm2",          // the second literal of a choice of tracks
                             "bomb",               // AbilityManager::Sound("bomb")
                             "defense_destroy",    // a burst routine that takes its clip
                             "4m",                 // a table of clips by shape
                             "compose_follow me",  // a table of combo voices
                             "ice_crush"})         // a panel's hit sound
        EXPECT_TRUE(code.names.count(name)) << name;
    EXPECT_TRUE(code.prefixes.count("combo"));
    EXPECT_TRUE(code.helpers.count("PlaySfx"));
    EXPECT_TRUE(code.players.count("Sound"));  // AbilityManager::Sound
}

TEST(SoundClips, EveryClipTheCodePlaysIsPackedAndKnown) {
    const CodeClips& code = ScanGameSources();
    ASSERT_FALSE(code.names.empty());
    const std::vector<std::string>& known = SoundManager::DefaultClipList();
    const std::set<std::string> knownSet(known.begin(), known.end());
    for (const auto& [name, where] : code.names) {
        EXPECT_TRUE(fs::is_regular_file(SoundsDir() / (name + ".wav"))) << name << " from " << where << " is not packed";
        EXPECT_TRUE(knownSet.count(name)) << name << " from " << where << " is not in SoundManager::DefaultClipList";
    }
    for (const std::string& prefix : code.prefixes) {
        const auto it = NumberedClips().find(prefix);
        ASSERT_NE(it, NumberedClips().end()) << "numbered clip \"" << prefix << "\" + n: add its range to the test";
        for (int n = 1; n <= it->second; ++n) {
            const std::string name = prefix + std::to_string(n);
            EXPECT_TRUE(fs::is_regular_file(SoundsDir() / (name + ".wav"))) << name;
            EXPECT_TRUE(knownSet.count(name)) << name;
        }
    }
}

TEST(SoundClips, EveryDesignClipIsPackedAndKnownAndNothingElseIsMade) {
    const std::vector<std::string>& known = SoundManager::DefaultClipList();
    const std::set<std::string> knownSet(known.begin(), known.end());
    EXPECT_EQ(knownSet.size(), known.size()) << "a clip name is listed twice";
    for (const std::string& name : kDesignClips) {
        EXPECT_TRUE(fs::is_regular_file(SoundsDir() / (name + ".wav"))) << name;
        EXPECT_TRUE(knownSet.count(name)) << name;
    }
    // Every WAV the synthesiser makes is a clip the manager knows (no stray or misspelt file).
    int wavs = 0;
    for (const auto& e : fs::directory_iterator(SoundsDir()))
        if (e.path().extension() == ".wav") {
            ++wavs;
            EXPECT_TRUE(knownSet.count(e.path().stem().string())) << e.path().filename() << " is made but never listed";
        }
    EXPECT_EQ(wavs, int(known.size()));
}

// What each clip must be to sound clean: 16-bit mono 44.1 kHz, loud enough to hear, never at full
// scale, short for an effect; a one-shot starts and ends at rest (no click), a loop's last sample
// leads into its first no harder than its own steps inside (no click at the seam).
TEST(SoundClips, EveryClipIsCleanShortOrSeamless) {
    int checked = 0;
    for (const std::string& name : SoundManager::DefaultClipList()) {
        SCOPED_TRACE(name);
        const auto wav = ReadWav(SoundsDir() / (name + ".wav"));
        ASSERT_TRUE(wav.has_value());
        EXPECT_EQ(wav->rate, 44100);
        ASSERT_GT(wav->s.size(), 441u);
        const auto& s = wav->s;
        float peak = 0;
        double sum = 0, sq = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v)), sum += v, sq += double(v) * v;
        const double seconds = double(s.size()) / 44100.0;
        const double rms = std::sqrt(sq / double(s.size()));
        EXPECT_LT(peak, 0.95f) << "too close to full scale";
        EXPECT_GT(peak, 0.3f) << "too quiet";
        EXPECT_GT(rms, 0.01) << "mostly silence";
        EXPECT_LT(std::fabs(sum / double(s.size())), 0.01) << "DC offset";
        if (kMusic.count(name)) {
            EXPECT_GE(seconds, 15.0) << "a music track this short repeats too often";
        } else if (!kLoops.count(name)) {
            EXPECT_LE(seconds, 2.0) << "an effect should be short";
        }
        if (kLoops.count(name)) {
            // The steps inside the clip, sorted; the seam must not be an outlier.
            std::vector<float> steps;
            steps.reserve(s.size());
            for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
            std::sort(steps.begin(), steps.end());
            const float p999 = steps[steps.size() * 999 / 1000];
            EXPECT_LE(std::fabs(s.front() - s.back()), std::max(p999, 0.002f)) << "the loop clicks at its seam";
        } else {
            EXPECT_LT(std::fabs(s.front()), 0.01f) << "starts with a click";
            EXPECT_LT(std::fabs(s.back()), 0.01f) << "ends with a click";
        }
        ++checked;
    }
    EXPECT_GE(checked, int(kDesignClips.size()));
}

}  // namespace
