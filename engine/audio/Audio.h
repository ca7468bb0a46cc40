// Sound: clips by name, a fixed set of sources, music with fades.
//
// Clips are files under "<resources>/sounds/<name>.wav" (or .ogg), loaded on first use and kept.
// A source plays one clip at a time with its own volume and loop flag. In the headless build
// nothing is played: every call is recorded (see Events()) and sources still report playing
// for the clip's length, on the game clock, so game logic that waits on sounds behaves alike.
// The window build opens the audio device at the first call after Init (the loop's first
// Update, after the first frame is shown, unless a sound is asked for sooner), so start-up
// does not wait for the sound system; without a device it goes on like the headless build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct AudioEvent {
    enum class Kind { Play, Stop, Volume, MusicPlay, MusicFadeOut, MusicStop } kind;
    int source = -1;   // -1 for music
    std::string clip;
    float volume = 1;
    bool loop = false;
    float fadeSeconds = 0;
    int64_t frame = 0;
};

class Audio {
public:
    static Audio& Get();
    bool Init(bool headless, const std::string& soundsDir);
    void Update();  // once per frame: advances headless playback and finished sources
    void Shutdown();
    bool headless() const;

    // Clips.
    bool HasClip(const std::string& name);
    float ClipLength(const std::string& name);  // seconds, 0 if unknown

    // Sources: CreateSource returns a handle >= 0.
    int CreateSource();
    // Stops the source and hands its handle back for reuse by a later CreateSource (sources of
    // a scene that goes away). Using a released handle does nothing.
    void ReleaseSource(int source);
    void Play(int source, const std::string& clip, float volume = 1.0f, bool loop = false);
    void Stop(int source);
    void SetVolume(int source, float volume);
    float GetVolume(int source) const;
    bool IsPlaying(int source) const;
    std::string CurrentClip(int source) const;  // empty when idle

    // Music: one stream, with fades in and out (seconds).
    void PlayMusic(const std::string& clip, float volume = 1.0f, bool loop = true, float fadeInSeconds = 0);
    void FadeOutMusic(float seconds);
    void StopMusic();
    void SetMusicVolume(float volume);
    bool IsMusicPlaying() const;
    std::string CurrentMusic() const;
    float GetMusicVolume() const;
    // The level of the running fade in (0..1) or out (1..0) on the game clock; 1 when no fade
    // runs, 0 when no music plays. Headless only: the window build leaves fades to the mixer
    // and reports 1 while music plays.
    float MusicFadeGain() const;

    // Global switches (the options window's sound and music toggles).
    // Muted sources and music keep playing (and reporting IsPlaying) at volume 0.
    void SetMuted(bool effects, bool music);
    bool effectsMuted() const;
    bool musicMuted() const;

    // Headless record (also kept in the window build, capped): what was asked, in order.
    const std::vector<AudioEvent>& Events() const;
    void ClearEvents();
};

}  // namespace engine
