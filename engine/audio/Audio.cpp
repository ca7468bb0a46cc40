/*
 * Sound calls work on one shared AudioState, reached through S(), which also opens a pending
 * device; Init and Shutdown use State() so that they do not trigger the opening. A source's handle
 * is both its index in sources and its mixer channel number. Play and PlayMusic record the
 * request, look the clip up in a cache, then either compute an end frame (headless) or start the
 * mixer. SourcePlaying and MusicPlaying answer from those end frames or from the mixer, and Update
 * uses them to turn finished playback idle. Init has to come first, since it sets the folder where
 * clips are found.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "engine/app/Time.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int kInitialChannels = 32;
// Record drops the older half of the events when the list reaches the cap of the current mode.
constexpr size_t kEventCapWindow = 1024;
constexpr size_t kEventCapHeadless = 65536;

// Assembles the bytes by hand, so the result does not depend on the host's byte order or
// alignment: 44 AC 00 00 gives 0xAC44, which is 44100.
uint32_t Le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Length of a RIFF/WAVE file from its "fmt " and "data" chunks; 0 when it cannot tell.
float WavLength(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    unsigned char hdr[12];
    if (!f.read(reinterpret_cast<char*>(hdr), 12)) return 0;
    if (std::memcmp(hdr, "RIFF", 4) != 0 || std::memcmp(hdr + 8, "WAVE", 4) != 0) return 0;
    uint32_t byteRate = 0;
    // Chunks may come in varying order with others in between, so walk them one by one; the limit
    // of 64 ends the walk on a malformed file.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char ch[8];
        if (!f.read(reinterpret_cast<char*>(ch), 8)) return 0;
        uint32_t size = Le32(ch + 4);
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !f.read(reinterpret_cast<char*>(fmt), 16)) return 0;
            uint32_t rate = Le32(fmt + 4);
            uint16_t align = Le16(fmt + 12);
            // Sample rate times block size: 44100 Hz with 4-byte frames gives 176400 bytes per
            // second, so 352800 data bytes last 2 s. The header's own byte rate serves only when
            // this product is 0.
            byteRate = rate * align;
            if (byteRate == 0) byteRate = Le32(fmt + 8);
            // 16 bytes of the chunk are already read; skip the rest, plus the pad byte that
            // follows a chunk of odd size.
            f.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(ch, "data", 4) == 0) {
            // Without a preceding "fmt " chunk there is no rate to divide by.
            if (byteRate == 0) return 0;
            // A streamed file may leave the size open (0 or all ones): use what is there.
            if (size == 0 || size == 0xFFFFFFFFu) {
                auto here = f.tellg();
                f.seekg(0, std::ios::end);
                size = uint32_t(f.tellg() - here);
            }
            return float(double(size) / double(byteRate));
        } else {
            f.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
        if (!f) return 0;
    }
    return 0;
}

// Length of an Ogg Vorbis file: the last page's granule position over the sample rate of the
// identification header; 0 when it cannot tell.
float OggLength(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (data.size() < 64 || std::memcmp(data.data(), "OggS", 4) != 0) return 0;
    // First page: header 27 bytes + segment table, then the packet "\x01vorbis".
    size_t segs = data[26];
    size_t pkt = 27 + segs;
    if (pkt + 16 > data.size() || data[pkt] != 1 || std::memcmp(&data[pkt + 1], "vorbis", 6) != 0) return 0;
    // The rate follows the packet type (1 byte), "vorbis" (6), the version (4) and the channel
    // count (1), hence offset 12. The check above has made sure that these four bytes exist.
    uint32_t rate = Le32(&data[pkt + 12]);
    if (rate == 0) return 0;
    // Search backwards for the last page. Starting 27 bytes before the end leaves room for a whole
    // page header, so the granule bytes at i + 6 to i + 13 stay inside the buffer.
    for (size_t i = data.size() - 27; i > 0; --i) {
        if (std::memcmp(&data[i], "OggS", 4) != 0) continue;
        uint64_t g = 0;
        for (int b = 7; b >= 0; --b) g = (g << 8) | data[i + 6 + size_t(b)];
        // All ones means that no packet ends on this page, so it carries no position; an earlier
        // page has to give it.
        if (g == ~uint64_t(0)) continue;
        return float(double(g) / double(rate));
    }
    return 0;
}

int64_t FramesFor(float seconds) {
    // A clip occupies the frames its sound overlaps; exact multiples do not spill into the next.
    int64_t n = int64_t(std::ceil(double(seconds) * 60.0 - 1e-4));
    return std::max<int64_t>(1, n);
}

// Maps 0..1 to the mixer's 0..128, so 0.5 becomes 64; values outside the range are clamped here
// and nowhere earlier.
int MixVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

struct AudioState {
    bool initialised = false;
    bool headless = true;  // nothing is played (asked for, or no device)
    bool mixerOpen = false;
    bool sdlAudioOwned = false;
    bool devicePending = false;  // the window build's device, opened at first use
    std::string dir;

    // One cache entry per name asked for, found or not. The two "tried" flags keep a failed load
    // from being repeated, and its warning from being logged, at each play.
    struct Clip {
        bool exists = false;
        std::string path;
        float length = 0;
        Mix_Chunk* chunk = nullptr;
        bool chunkTried = false;
        Mix_Music* music = nullptr;
        bool musicTried = false;
    };
    std::unordered_map<std::string, Clip> clips;

    struct Source {
        std::string clip;
        float volume = 1;
        bool loop = false;
        bool playing = false;
        int64_t endFrame = 0;  // headless, one past the last frame that plays
        bool released = false;
    };
    std::vector<Source> sources;
    // Released handles; CreateSource takes the most recently released one first.
    std::vector<int> freeSources;
    // Headless: no playing source ends before this frame (the earliest endFrame of the
    // sources that play once), so Update has nothing to find until then. Only ever too early.
    int64_t nextSourceEnd = 0;
    // Channels the mixer has allocated, 0 while headless. A source whose handle is not below this
    // has no channel to act on.
    int channels = 0;

    std::string music;
    float musicVolume = 1;
    bool musicLoop = true;
    bool musicPlaying = false;
    int64_t musicEnd = -1;  // headless: one past the last frame that plays; -1 open-ended
    // Fade limits in game frames, used headless only. Equal fade-in limits mean no fade in, and a
    // fadeOutEnd of -1 means no fade out.
    int64_t fadeInStart = 0, fadeInEnd = 0;
    int64_t fadeOutStart = 0, fadeOutEnd = -1;
    // The gain at the moment the fade out began, so that it starts from the current level instead
    // of jumping to full.
    float fadeOutFrom = 1;

    bool muteEffects = false, muteMusic = false;
    std::vector<AudioEvent> events;

    Clip& Find(const std::string& name) {
        auto it = clips.find(name);
        if (it != clips.end()) return it->second;
        Clip c;
        if (!name.empty() && !dir.empty()) {
            // The order decides: when both files exist, the .wav is used.
            for (const char* ext : {".wav", ".ogg"}) {
                std::string p = dir + "/" + name + ext;
                std::error_code ec;
                if (std::filesystem::is_regular_file(p, ec)) {
                    c.exists = true;
                    c.path = p;
                    c.length = std::strcmp(ext, ".wav") == 0 ? WavLength(p) : OggLength(p);
                    break;
                }
            }
        }
        // A miss is stored as well, so a file added later is not noticed until the cache is
        // cleared. References handed out stay valid while the map grows, because unordered_map
        // does not move its elements.
        return clips.emplace(name, std::move(c)).first->second;
    }

    Mix_Chunk* Chunk(Clip& c) {
        if (!c.chunkTried && c.exists && mixerOpen) {
            c.chunkTried = true;
            c.chunk = Mix_LoadWAV(c.path.c_str());
            if (!c.chunk) Log::Warning("audio: cannot load " + c.path + ": " + Mix_GetError());
            // The file header gave no length, so take it from the decoded samples, which are in
            // the device's format: 352800 bytes at 44100 Hz, stereo, 16 bits are 352800 / (44100 *
            // 2 * 2) = 2 s.
            if (c.chunk && c.length <= 0) {
                int freq = 0, ch = 0;
                Uint16 fmt = 0;
                if (Mix_QuerySpec(&freq, &fmt, &ch) && freq > 0 && ch > 0)
                    c.length = float(double(c.chunk->alen) / (double(freq) * ch * (SDL_AUDIO_BITSIZE(fmt) / 8)));
            }
        }
        return c.chunk;
    }

    // Loads the clip as a music stream, separately from Chunk, so one clip can serve both as an
    // effect and as music.
    Mix_Music* Music(Clip& c) {
        if (!c.musicTried && c.exists && mixerOpen) {
            c.musicTried = true;
            c.music = Mix_LoadMUS(c.path.c_str());
            if (!c.music) Log::Warning("audio: cannot load " + c.path + ": " + Mix_GetError());
        }
        return c.music;
    }

    void Record(AudioEvent e) {
        e.frame = Time::frameCount();
        size_t cap = headless ? kEventCapHeadless : kEventCapWindow;
        // Dropping half at once, rather than one event per call, keeps the cost of shifting the
        // list rare. With a cap of 1024 the newest 512 remain.
        if (events.size() >= cap) events.erase(events.begin(), events.begin() + std::ptrdiff_t(cap / 2));
        events.push_back(std::move(e));
    }

    bool Valid(int s) const { return s >= 0 && size_t(s) < sources.size() && !sources[size_t(s)].released; }

    bool SourcePlaying(int s) const {
        if (!Valid(s)) return false;
        const Source& src = sources[size_t(s)];
        if (!src.playing) return false;
        // A looping source has no end frame and plays until it is stopped. With a start at frame
        // 100 and 6 frames of sound, frames 100 to 105 play and 106 does not.
        if (headless) return src.loop || Time::frameCount() < src.endFrame;
        return s < channels && Mix_Playing(s) != 0;
    }

    bool MusicPlaying() const {
        if (!musicPlaying) return false;
        if (headless) return musicEnd < 0 || Time::frameCount() < musicEnd;
        return Mix_PlayingMusic() != 0;
    }

    void ApplyMusicVolume() {
        // Muting leaves musicVolume untouched, so unmuting brings the old level back.
        if (!headless) Mix_VolumeMusic(muteMusic ? 0 : MixVolume(musicVolume));
    }

    void ApplySourceVolume(int s) {
        if (!headless && s < channels) Mix_Volume(s, muteEffects ? 0 : MixVolume(sources[size_t(s)].volume));
    }

    // The order matters: playback stops before the chunks and music it reads are freed, and they
    // are freed while the mixer is still open. The SDL audio subsystem goes last, and only if
    // OpenDevice started it.
    void CloseMixer() {
        if (mixerOpen) {
            Mix_HaltChannel(-1);
            Mix_HaltMusic();
        }
        for (auto& [name, c] : clips) {
            if (c.chunk) Mix_FreeChunk(c.chunk);
            if (c.music) Mix_FreeMusic(c.music);
        }
        clips.clear();
        if (mixerOpen) {
            Mix_CloseAudio();
            Mix_Quit();
            mixerOpen = false;
        }
        if (sdlAudioOwned) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdlAudioOwned = false;
        }
    }
};

namespace {
AudioState& State() {
    static AudioState s;
    return s;
}

// Opens the mixer on the audio device; false (and a warning) when there is none, and the game
// goes on without sound, exactly like the headless build.
bool OpenDevice(AudioState& s) {
    bool ok = true;
    // If another part of the program has already started SDL audio, it is used but not owned, and
    // CloseMixer leaves it running.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("audio: no audio device (") + SDL_GetError() + "), sounds are not played");
            ok = false;
        } else {
            s.sdlAudioOwned = true;
        }
    }
    if (ok) {
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::Warning(std::string("audio: cannot open the audio device (") + Mix_GetError() +
                         "), sounds are not played");
            Mix_Quit();
            ok = false;
        }
    }
    // Undo what was started here. The headless flag is still true from Init, so later calls take
    // the frame-counting path.
    if (!ok) {
        if (s.sdlAudioOwned) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.sdlAudioOwned = false;
        return false;
    }
    s.mixerOpen = true;
    s.headless = false;
    s.channels = Mix_AllocateChannels(kInitialChannels);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    return true;
}

// The state for every call but Init and Shutdown: a device asked for at Init opens here, at
// the first use (the loop's first Update comes after the first frame is shown).
AudioState& S() {
    AudioState& s = State();
    if (s.devicePending) {
        // Cleared before the attempt, so a machine without a device is tried once and not again at
        // each call.
        s.devicePending = false;
        OpenDevice(s);
    }
    return s;
}
}  // namespace

Audio& Audio::Get() {
    static Audio a;
    return a;
}

bool Audio::Init(bool headless, const std::string& soundsDir) {
    // The assignment below overwrites the mixer handles, so they have to be released first. It
    // also resets volumes, mute flags and recorded events.
    if (State().initialised) Shutdown();
    AudioState& s = State();
    s = AudioState{};
    s.initialised = true;
    s.dir = soundsDir;
    s.headless = true;
    // Only notes that a device is wanted. Until S() opens it the state counts as headless.
    s.devicePending = !headless;
    return true;
}

void Audio::Update() {
    // Finished sources and music go idle and drop their clip. Headless, a clip plays in the
    // frames [start, end): between two frames the state is that of the frame just run.
    AudioState& s = S();
    // With a mixer, only asking each channel shows what has finished, so the scan runs at each
    // Update. Headless, it can wait for the earliest known end.
    if (!s.headless || Time::frameCount() >= s.nextSourceEnd) {
        int64_t next = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i < s.sources.size(); ++i) {
            AudioState::Source& src = s.sources[i];
            if (src.playing && !s.SourcePlaying(int(i))) {
                src.playing = false;
                src.clip.clear();
            }
            // Collects the next end among the sources left. With ends at frames 70 and 130, the
            // scan at 70 clears the first and sets 130 as the next; with none left it is the
            // largest integer, until Play lowers it.
            if (src.playing && !src.loop) next = std::min(next, src.endFrame);
        }
        s.nextSourceEnd = next;
    }
    if (s.musicPlaying && !s.MusicPlaying()) {
        s.musicPlaying = false;
        s.music.clear();
    }
}

void Audio::Shutdown() {
    AudioState& s = State();
    // Cancels a device that was asked for but never used, so a later call does not open it.
    // Recorded events and volumes stay readable until the next Init.
    s.devicePending = false;
    if (!s.initialised) return;
    s.CloseMixer();
    s.sources.clear();
    s.freeSources.clear();
    s.musicPlaying = false;
    s.music.clear();
    s.initialised = false;
    s.headless = true;
}

// Asking counts as a first use: it opens a pending device, so the answer is the outcome of that
// attempt.
bool Audio::headless() const { return S().headless; }

bool Audio::HasClip(const std::string& name) { return S().Find(name).exists; }

float Audio::ClipLength(const std::string& name) {
    AudioState& s = S();
    AudioState::Clip& c = s.Find(name);
    if (!c.exists) return 0;
    // Loading the chunk fills in the length when the file header did not give it.
    if (c.length <= 0 && !s.headless) s.Chunk(c);
    return c.length;
}

int Audio::CreateSource() {
    AudioState& s = S();
    if (!s.freeSources.empty()) {
        int id = s.freeSources.back();
        s.freeSources.pop_back();
        s.sources[size_t(id)] = AudioState::Source{};
        // The channel may still have the volume of the handle's previous owner.
        s.ApplySourceVolume(id);
        return id;
    }
    int id = int(s.sources.size());
    s.sources.emplace_back();
    // Doubling keeps reallocations few: the source with handle 32 takes 32 channels to 64.
    if (!s.headless && id >= s.channels) s.channels = Mix_AllocateChannels(std::max(s.channels * 2, id + 1));
    return id;
}

void Audio::ReleaseSource(int source) {
    AudioState& s = S();
    // This also stops a second release from putting the same handle on the free list twice, which
    // would give two owners one source.
    if (!s.Valid(source)) return;
    if (!s.headless && source < s.channels) Mix_HaltChannel(source);
    s.sources[size_t(source)] = AudioState::Source{};
    s.sources[size_t(source)].released = true;
    s.freeSources.push_back(source);
}

void Audio::Play(int source, const std::string& clip, float volume, bool loop) {
    AudioState& s = S();
    if (!s.Valid(source)) {
        Log::Warning("audio: Play on an unknown source (" + std::to_string(source) + ")");
        return;
    }
    // Recorded before the clip is looked up, so a request for a missing clip appears in the events
    // too.
    s.Record({AudioEvent::Kind::Play, source, clip, volume, loop});
    AudioState::Source& src = s.sources[size_t(source)];
    AudioState::Clip& c = s.Find(clip);
    // A new start replaces whatever the source played.
    if (!s.headless && src.playing && source < s.channels) Mix_HaltChannel(source);
    // Idle until the start has succeeded: the early returns below leave the source silent, but
    // with the new volume and loop flag.
    src.playing = false;
    src.clip.clear();
    src.volume = volume;
    src.loop = loop;
    if (!c.exists) {
        Log::Warning("audio: no clip \"" + clip + "\"");
        return;
    }
    if (s.headless) {
        src.endFrame = Time::frameCount() + FramesFor(c.length);
    } else {
        Mix_Chunk* chunk = s.Chunk(c);
        if (!chunk) return;
        s.ApplySourceVolume(source);
        // For a channel the count is of extra repeats: 0 plays once, -1 repeats without end.
        if (Mix_PlayChannel(source, chunk, loop ? -1 : 0) < 0) {
            Log::Warning("audio: cannot play \"" + clip + "\": " + Mix_GetError());
            return;
        }
    }
    src.playing = true;
    src.clip = clip;
    // Without this, Update could skip its scan past this clip's end while waiting for a longer
    // one.
    if (!loop) s.nextSourceEnd = std::min(s.nextSourceEnd, src.endFrame);
}

void Audio::Stop(int source) {
    AudioState& s = S();
    if (!s.Valid(source)) return;
    // Must come before the name is cleared below, so the event tells which clip was stopped.
    s.Record({AudioEvent::Kind::Stop, source, s.sources[size_t(source)].clip});
    AudioState::Source& src = s.sources[size_t(source)];
    if (!s.headless && source < s.channels) Mix_HaltChannel(source);
    src.playing = false;
    src.clip.clear();
}

void Audio::SetVolume(int source, float volume) {
    AudioState& s = S();
    if (!s.Valid(source)) return;
    AudioState::Source& src = s.sources[size_t(source)];
    s.Record({AudioEvent::Kind::Volume, source, src.clip, volume});
    src.volume = volume;
    s.ApplySourceVolume(source);
}

float Audio::GetVolume(int source) const {
    const AudioState& s = S();
    return s.Valid(source) ? s.sources[size_t(source)].volume : 0.0f;
}

bool Audio::IsPlaying(int source) const { return S().SourcePlaying(source); }

std::string Audio::CurrentClip(int source) const {
    const AudioState& s = S();
    // Goes by SourcePlaying rather than the stored name, which stays set after the end until
    // Update clears it.
    return s.SourcePlaying(source) ? s.sources[size_t(source)].clip : std::string();
}

void Audio::PlayMusic(const std::string& clip, float volume, bool loop, float fadeInSeconds) {
    AudioState& s = S();
    AudioEvent e{AudioEvent::Kind::MusicPlay, -1, clip, volume, loop};
    e.fadeSeconds = fadeInSeconds;
    s.Record(e);
    // Replaces the current track at once (the mixer would otherwise wait for a running
    // fade-out to finish, blocking the frame).
    if (!s.headless) Mix_HaltMusic();
    s.musicPlaying = false;
    s.music.clear();
    // A fade out belongs to the previous track; left set, it would lower the new one's gain.
    s.fadeOutEnd = -1;
    s.musicVolume = volume;
    s.musicLoop = loop;
    AudioState::Clip& c = s.Find(clip);
    if (!c.exists) {
        Log::Warning("audio: no music \"" + clip + "\"");
        return;
    }
    int64_t now = Time::frameCount();
    if (s.headless) {
        s.musicEnd = loop ? -1 : now + FramesFor(c.length);
        s.fadeInStart = now;
        s.fadeInEnd = fadeInSeconds > 0 ? now + FramesFor(fadeInSeconds) : now;
    } else {
        Mix_Music* m = s.Music(c);
        if (!m) return;
        s.ApplyMusicVolume();
        // Unlike a channel's count, the music count is of plays, so 1 plays the track once.
        int loops = loop ? -1 : 1;
        int rc = fadeInSeconds > 0 ? Mix_FadeInMusic(m, loops, int(std::lround(fadeInSeconds * 1000)))
                                   : Mix_PlayMusic(m, loops);
        if (rc != 0) {
            Log::Warning("audio: cannot play music \"" + clip + "\": " + Mix_GetError());
            return;
        }
    }
    s.musicPlaying = true;
    s.music = clip;
}

void Audio::FadeOutMusic(float seconds) {
    AudioState& s = S();
    AudioEvent e{AudioEvent::Kind::MusicFadeOut, -1, s.music, s.musicVolume};
    e.fadeSeconds = seconds;
    s.Record(e);
    if (!s.MusicPlaying()) return;
    if (seconds <= 0) {
        if (!s.headless) Mix_HaltMusic();
        s.musicPlaying = false;
        s.music.clear();
        return;
    }
    if (s.headless) {
        int64_t now = Time::frameCount();
        // Has to be read before the fade-out fields change, since MusicFadeGain computes from
        // them. A fade begun during another one thus continues from the level reached.
        s.fadeOutFrom = MusicFadeGain();
        s.fadeOutStart = now;
        s.fadeOutEnd = now + FramesFor(seconds);
        // A fade may only bring the end forward: a track with 30 frames left still ends after 30
        // when the fade takes 60.
        if (s.musicEnd < 0 || s.fadeOutEnd < s.musicEnd) s.musicEnd = s.fadeOutEnd;
    } else {
        Mix_FadeOutMusic(int(std::lround(seconds * 1000)));
    }
}

void Audio::StopMusic() {
    AudioState& s = S();
    s.Record({AudioEvent::Kind::MusicStop, -1, s.music});
    if (!s.headless) Mix_HaltMusic();
    s.musicPlaying = false;
    s.music.clear();
}

void Audio::SetMusicVolume(float volume) {
    AudioState& s = S();
    s.Record({AudioEvent::Kind::Volume, -1, s.music, volume});
    s.musicVolume = volume;
    s.ApplyMusicVolume();
}

float Audio::GetMusicVolume() const { return S().musicVolume; }

bool Audio::IsMusicPlaying() const { return S().MusicPlaying(); }

std::string Audio::CurrentMusic() const {
    const AudioState& s = S();
    return s.MusicPlaying() ? s.music : std::string();
}

float Audio::MusicFadeGain() const {
    const AudioState& s = S();
    if (!s.MusicPlaying()) return 0;
    if (!s.headless) return 1;
    int64_t now = Time::frameCount();
    float g = 1;
    if (now < s.fadeInEnd && s.fadeInEnd > s.fadeInStart)
        g = float(now - s.fadeInStart) / float(s.fadeInEnd - s.fadeInStart);
    // The lower of both fades wins, so an unfinished fade in cannot raise a track that is fading
    // out. From 0.5 over frames 100 to 160, frame 130 gives 0.5 * (1 - 30/60) = 0.25.
    if (s.fadeOutEnd >= 0 && s.fadeOutEnd > s.fadeOutStart)
        g = std::min(g, s.fadeOutFrom * (1.0f - float(now - s.fadeOutStart) / float(s.fadeOutEnd - s.fadeOutStart)));
    return std::clamp(g, 0.0f, 1.0f);
}

void Audio::SetMuted(bool effects, bool music) {
    AudioState& s = S();
    s.muteEffects = effects;
    s.muteMusic = music;
    for (size_t i = 0; i < s.sources.size(); ++i) s.ApplySourceVolume(int(i));
    s.ApplyMusicVolume();
}

bool Audio::effectsMuted() const { return S().muteEffects; }
bool Audio::musicMuted() const { return S().muteMusic; }

// Refers to the live list, which later calls append to and may trim; copy it to keep a snapshot or
// to iterate while making sound calls.
const std::vector<AudioEvent>& Audio::Events() const { return S().events; }
void Audio::ClearEvents() { S().events.clear(); }

}  // namespace engine
