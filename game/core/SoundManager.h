// Every sound of the game: short effects by clip name and one music track at a time with
// cross-fades, over a pool of sound sources made up front.
//
//   SoundManager::Instance()->PlayEffect("popup");
//   SoundManager::Instance()->PlayBGM("intro_bgm", true, true, 0);
//
// The two switches isBGM / isEffect are copied from the saved options before the manager's
// first frame (see SetOptionsSource); the menu and the pause window flip them afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/object/GameObject.h"
#include "game/core/Singleton.h"

// One sound source on its own scene object (a thin component over an engine audio source).
class SoundSource : public engine::Component {
public:
    SoundSource();

    std::string clip;  // the clip set for the next Play; cleared by a stop
    bool loop = false;
    float volume = 1;
    float pitch = 1;  // kept for callers; the engine plays every clip at its own pitch

    void Play();
    void Stop();
    bool isPlaying() const;
    void SetVolume(float v);
    float GetVolume() const { return volume; }

    int handle() const { return handle_; }
    // Counts the starts of this source: a holder that remembers the id it got from Play can
    // tell whether the source still plays its own start or has since been given to another.
    uint64_t playId() const { return playId_; }
    bool IsPlayingStart(uint64_t id) const { return id != 0 && id == playId_ && isPlaying(); }

    void OnDisable() override;

private:
    int handle_ = -1;
    uint64_t playId_ = 0;
};

// One clip of the list.
struct Sound {
    std::string m_clip;                  // clip name; empty means no clip
    SoundSource* m_playAudio = nullptr;  // the source that last started this clip
    uint64_t m_playId = 0;               // which start of m_playAudio was ours
    float m_playStartTime = 0;           // game time of the last start
    int64_t m_playStartFrame = -1;       // frame of the last start; -1 before the first
};

// The options the manager reads when it starts.
struct SoundOptions {
    bool bgm = true;     // GameOption.Bg_Snd
    bool effect = true;  // GameOption.Effect_Snd
};

class SoundManager : public Singleton<SoundManager> {
public:
    static constexpr const char* kSingletonName = "SoundManager";

    // Every clip the game plays (the default m_soundList; the build synthesises each one).
    static const std::vector<std::string>& DefaultClipList();

    // Where the saved options come from. Unset: GameManager's save data (gameOption.Bg_Snd and
    // Effect_Snd), or a fresh save's defaults (both on) when there is none yet.
    using OptionsSource = std::function<SoundOptions()>;
    static void SetOptionsSource(OptionsSource source);

    int m_maxSound = 30;
    bool isBGM = false;
    bool isEffect = false;
    float m_attenuate = 0.7f;
    float m_EffectVolume = 1.0f;
    float m_BGMVolume = 1.0f;

    bool isBGMPlaying() const { return m_isBGMPlaying; }
    const Sound* currentBGM() const { return m_curBGM; }

    void PlayEffect(const std::string& clip, bool loop = false, float time = 0, float volume = 0, float pitch = 1);
    void StopEffect(const std::string& clipName);
    void PlayBGM(const std::string& clip, bool loop = true, bool useFade = true, float volume = 0);
    void StopBGM(bool useFade, float fadetime);

    // Replaces the clip list (names must be unique) and rebuilds the entries.
    void SetSoundList(std::vector<std::string> clips);
    const std::vector<std::string>& soundList() const { return m_soundList; }
    const Sound* FindSound(const std::string& clip) const;

    const std::vector<SoundSource*>& audioSources() const { return m_audioSoure; }
    const std::vector<SoundSource*>& usedAudioSources() const { return m_useAudioSoure; }

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // A volume ramp or a timed action of the music, run on the game clock.
    struct MusicJob {
        double start = 0;
        float duration = 0;  // 0: an action
        uint64_t serial = 0;  // 0: always runs; else only while no newer music call came
        SoundSource* source = nullptr;  // ramps: the track they act on
        uint64_t playId = 0;
        bool fromCurrent = true;  // ramps: start from the volume the source has when it begins
        float from = 0, to = 0;
        bool begun = false;
        std::function<void()> action;
    };

    SoundSource* PlayClip(Sound& sound, bool loop, float volume, float pitch);
    void StopSound(Sound& sound);
    Sound* Lookup(const std::string& clip);
    void BuildEntries();
    void StartTrack(Sound* next, bool loop, float volume);
    void FadeOutTrack(Sound* track, double start, float seconds);
    void RunMusicJobs();

    std::vector<std::string> m_soundList;
    std::unordered_map<std::string, Sound> m_soundData;
    std::vector<SoundSource*> m_audioSoure;
    std::vector<SoundSource*> m_useAudioSoure;
    Sound* m_curBGM = nullptr;
    bool m_isBGMPlaying = false;
    uint64_t m_bgmSerial = 0;
    std::vector<MusicJob> m_musicJobs;

    static inline OptionsSource s_optionsSource{};
};

// Plays its effect whenever its object is activated.
class PlayEffectSound : public engine::Component {
public:
    std::string m_Clip;
    void OnEnable() override;
};
