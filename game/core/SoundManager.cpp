#include "game/core/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/audio/Audio.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/Util.h"

namespace {

constexpr double kTimeTolerance = 1e-6;
constexpr float kCrossFadeSeconds = 0.5f;

// The fades use the tween engine's default ease (out-quad).
float EaseOutQuad(float u) { return 1.0f - (1.0f - u) * (1.0f - u); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// SoundSource

SoundSource::SoundSource() : handle_(engine::Audio::Get().CreateSource()) {}

void SoundSource::Play() {
    ++playId_;
    engine::Audio::Get().Play(handle_, clip, volume, loop);
}

void SoundSource::Stop() { engine::Audio::Get().Stop(handle_); }

bool SoundSource::isPlaying() const { return engine::Audio::Get().IsPlaying(handle_); }

void SoundSource::SetVolume(float v) {
    volume = v;
    engine::Audio::Get().SetVolume(handle_, v);
}

void SoundSource::OnDisable() {
    // A source on an inactive object is silent.
    if (isPlaying()) Stop();
}

// ---------------------------------------------------------------------------------------------
// SoundManager

const std::vector<std::string>& SoundManager::DefaultClipList() {
    static const std::vector<std::string> clips = {
        // music
        "intro_bgm", "play_bgm1", "play_bgm2", "clear_bgm",
        // windows, buttons, rewards
        "popup", "play_click", "button_click", "coin", "buy", "star_c", "star1", "star2", "star3",
        "bear_jump", "box_open", "reward", "object_down", "5move_reminder",
        // combo voices
        "compose_well_done", "compose_perfect", "compose_victory", "compose_fantastic",
        "compose_amazing", "compose_follow me",
        // pieces and combos
        "combo1", "combo2", "combo3", "combo4", "combo5", "drop", "4m", "5m", "tm", "shuffle",
        "create_bonus",
        "timebomb_ticking", "timebomb_explode", "timebomb_destroy", "food_down", "bear_destroy",
        "bear_goal", "chameleon_changed", "zivavuva_eat", "zivavuva_jump", "defense_destroy",
        "spiral_destroy",
        // special pieces and boosters
        "bomb", "line", "crossbomb", "lightning", "electricity", "ghost_sound", "swish",
        "line_ready", "butterfly_ready", "ch_2",
        // cell obstacles
        "ice_crush", "cage_destroy", "bread_destroy", "icecream_removed", "icecream_grows",
        "w_crush", "cracker_destroy", "bottle_destroy", "mcolor", "cre_candy2", "blockchange",
    };
    return clips;
}

void SoundManager::SetOptionsSource(OptionsSource source) { s_optionsSource = std::move(source); }

void SoundManager::Awake() {
    m_isBGMPlaying = false;
    m_curBGM = nullptr;
    for (int i = 0; i < m_maxSound; ++i) {
        engine::GameObject* go = engine::GameObject::Create("AuidoSource" + std::to_string(i), transform());
        m_audioSoure.push_back(go->AddComponent<SoundSource>());
        go->SetActive(false);
    }
    if (m_soundList.empty()) m_soundList = DefaultClipList();
    BuildEntries();
}

void SoundManager::Start() {
    SoundOptions o;
    if (s_optionsSource) {
        o = s_optionsSource();
    } else if (GameManager::Instance && GameManager::Instance->m_GameData) {
        const GameOption& opt = GameManager::Instance->m_GameData->gameOption;
        o = {opt.Bg_Snd, opt.Effect_Snd};
    }
    isBGM = o.bgm;
    isEffect = o.effect;
}

void SoundManager::OnDestroy() {
    m_musicJobs.clear();
    m_curBGM = nullptr;
}

void SoundManager::SetSoundList(std::vector<std::string> clips) {
    m_soundList = std::move(clips);
    m_curBGM = nullptr;
    m_isBGMPlaying = false;
    m_musicJobs.clear();
    BuildEntries();
}

void SoundManager::BuildEntries() {
    m_soundData.clear();
    for (const std::string& name : m_soundList) {
        Sound s;
        s.m_clip = name;
        m_soundData.emplace(name, std::move(s));
    }
}

Sound* SoundManager::Lookup(const std::string& clip) {
    auto it = m_soundData.find(clip);
    return it == m_soundData.end() ? nullptr : &it->second;
}

const Sound* SoundManager::FindSound(const std::string& clip) const {
    auto it = m_soundData.find(clip);
    return it == m_soundData.end() ? nullptr : &it->second;
}

SoundSource* SoundManager::PlayClip(Sound& sound, bool loop, float volume, float pitch) {
    // At most one start of a clip per frame, however many callers ask (many pieces land in one
    // frame). The frame number tells the first start apart from "already started", also at game
    // time 0; it is set only for a clip that is there.
    const int64_t frame = engine::Time::frameCount();
    if (sound.m_playStartFrame == frame) return nullptr;
    if (sound.m_clip.empty() || !engine::Audio::Get().HasClip(sound.m_clip)) return nullptr;
    sound.m_playStartFrame = frame;
    sound.m_playStartTime = float(engine::Time::time());
    sound.m_playAudio = nullptr;
    sound.m_playId = 0;

    SoundSource* src = nullptr;
    for (SoundSource* s : m_audioSoure)
        if (!s->isPlaying()) {
            src = s;
            break;
        }
    if (!src) {
        if (!loop) {
            Util::Debug::LogWarning("AudioSource Max: " + sound.m_clip);
            return nullptr;
        }
        engine::GameObject* go = engine::GameObject::Create("MaxSoundOver", transform());
        src = go->AddComponent<SoundSource>();
        m_audioSoure.push_back(src);
        pitch = 1;
    }
    if (!src->gameObject()->activeSelf()) src->gameObject()->SetActive(true);
    // A source that finished since the last clean-up may still be listed as in use: it is
    // listed again below as the newest copy, not turned down as an older one.
    m_useAudioSoure.erase(std::remove(m_useAudioSoure.begin(), m_useAudioSoure.end(), src), m_useAudioSoure.end());
    src->clip = sound.m_clip;
    src->loop = loop;
    src->volume = volume;
    src->pitch = pitch;
    src->Play();
    sound.m_playAudio = src;
    sound.m_playId = src->playId();

    // Turn the earlier copies down: the newest earlier copy to volume * a, the one before it
    // to volume * a^2, and so on.
    std::vector<SoundSource*> copies;
    for (SoundSource* s : m_useAudioSoure)
        if (s->clip == sound.m_clip) copies.push_back(s);
    const size_t n = copies.size();
    for (size_t k = 0; k < n; ++k) copies[k]->SetVolume(volume * std::pow(m_attenuate, float(n - k)));
    m_useAudioSoure.push_back(src);
    return src;
}

void SoundManager::StopSound(Sound& sound) {
    if (!sound.m_playAudio) return;
    // Only our own start is stopped: the source may have been given to another clip since.
    if (sound.m_playAudio->playId() == sound.m_playId) {
        sound.m_playAudio->Stop();
        sound.m_playAudio->clip.clear();
    }
    sound.m_playAudio = nullptr;
    sound.m_playId = 0;
}

void SoundManager::PlayEffect(const std::string& clip, bool loop, float time, float volume, float pitch) {
    if (!isEffect) return;
    Sound* sound = Lookup(clip);
    if (!sound) {
        Util::Debug::LogError("PlayEffect not clip" + clip);
        return;
    }
    if (volume <= 0) volume = m_EffectVolume;
    SoundSource* src = PlayClip(*sound, loop, volume, pitch);
    if (time > 0 && src) {
        const uint64_t id = src->playId();
        Invoke([src, id] {
            if (src->IsPlayingStart(id)) src->Stop();
        }, time);
    }
}

void SoundManager::StopEffect(const std::string& clipName) {
    Sound* sound = Lookup(clipName);
    if (!sound) {
        Util::Debug::LogError("StopEffect not clip" + clipName);
        return;
    }
    StopSound(*sound);
}

void SoundManager::StartTrack(Sound* next, bool loop, float volume) {
    PlayClip(*next, loop, volume, 1);
    m_curBGM = next;
    m_isBGMPlaying = true;
}

void SoundManager::FadeOutTrack(Sound* track, double start, float seconds) {
    // The fade and the stop act on the start of the track that is playing now; a later start
    // of any clip on the same source, or a later current track, is left alone.
    SoundSource* src = track->m_playAudio;
    const uint64_t id = track->m_playId;
    if (src) {
        MusicJob ramp;
        ramp.start = start;
        ramp.duration = seconds;
        ramp.source = src;
        ramp.playId = id;
        ramp.to = 0;
        m_musicJobs.push_back(std::move(ramp));
    }
    MusicJob stop;
    stop.start = start + seconds;
    stop.action = [this, track, src, id] {
        if (src && src->playId() == id) {
            src->Stop();
            src->clip.clear();
        }
        if (track->m_playAudio == src && track->m_playId == id) {
            track->m_playAudio = nullptr;
            track->m_playId = 0;
            if (m_curBGM == track) m_curBGM = nullptr;
        }
    };
    m_musicJobs.push_back(std::move(stop));
}

void SoundManager::PlayBGM(const std::string& clip, bool loop, bool useFade, float volume) {
    if (!isBGM) return;
    if (m_isBGMPlaying && m_curBGM && m_curBGM->m_clip == clip) return;
    Sound* next = Lookup(clip);
    if (!next) Util::Debug::LogError("PlayBGM not clip" + clip);
    if (volume <= 0) volume = m_BGMVolume;

    if (!useFade) {
        StopBGM(false, 0);
        if (next) StartTrack(next, loop, volume);
        return;
    }
    // A newer music call replaces what an older one has not started yet.
    const uint64_t serial = ++m_bgmSerial;
    const double now = engine::Time::time();
    double offset = 0;
    if (m_curBGM && m_isBGMPlaying) {
        FadeOutTrack(m_curBGM, now, kCrossFadeSeconds);
        offset = kCrossFadeSeconds;
    }
    if (!next) return;
    // The new track starts at offset + 0.01 s at volume 0 and rises to its volume from
    // offset + 0.02 s over 0.5 s.
    const double rampStart = now + offset + 0.02;
    MusicJob startJob;
    startJob.start = now + offset + 0.01;
    startJob.serial = serial;
    startJob.action = [this, next, loop, serial, volume, rampStart] {
        StartTrack(next, loop, 0);
        SoundSource* src = next->m_playAudio;
        if (!src) return;
        MusicJob ramp;
        ramp.start = rampStart;
        ramp.duration = kCrossFadeSeconds;
        ramp.serial = serial;
        ramp.source = src;
        ramp.playId = next->m_playId;
        ramp.fromCurrent = false;
        ramp.from = 0;
        ramp.to = volume;
        m_musicJobs.push_back(std::move(ramp));
    };
    m_musicJobs.push_back(std::move(startJob));
}

void SoundManager::StopBGM(bool useFade, float fadetime) {
    m_isBGMPlaying = false;
    ++m_bgmSerial;
    if (!m_curBGM) return;
    if (useFade && fadetime > 0) {
        FadeOutTrack(m_curBGM, engine::Time::time(), fadetime);
        return;
    }
    StopSound(*m_curBGM);
    m_curBGM = nullptr;
}

void SoundManager::RunMusicJobs() {
    const double now = engine::Time::time();
    // Jobs may add jobs; walk by index and sweep the finished ones afterwards.
    std::vector<bool> done(m_musicJobs.size(), false);
    for (size_t i = 0; i < m_musicJobs.size(); ++i) {
        if (i >= done.size()) done.push_back(false);
        MusicJob& job = m_musicJobs[i];
        if (now + kTimeTolerance < job.start) continue;
        if (job.serial != 0 && job.serial != m_bgmSerial) {
            done[i] = true;
            continue;
        }
        if (job.action) {
            auto fn = std::move(job.action);
            done[i] = true;
            fn();  // may push new jobs (invalidates `job`)
            continue;
        }
        if (!job.source || job.source->playId() != job.playId) {
            done[i] = true;
            continue;
        }
        if (!job.begun) {
            job.begun = true;
            if (job.fromCurrent) job.from = job.source->GetVolume();
        }
        const float u = job.duration > 0 ? float(std::clamp((now - job.start) / job.duration, 0.0, 1.0)) : 1.0f;
        job.source->SetVolume(job.from + (job.to - job.from) * EaseOutQuad(u));
        if (u >= 1.0f - 1e-6f) done[i] = true;
    }
    size_t w = 0;
    for (size_t i = 0; i < m_musicJobs.size(); ++i)
        if (!(i < done.size() && done[i])) m_musicJobs[w++] = std::move(m_musicJobs[i]);
    m_musicJobs.resize(w);
}

void SoundManager::LateUpdate() {
    RunMusicJobs();
    for (size_t i = m_useAudioSoure.size(); i-- > 0;) {
        SoundSource* s = m_useAudioSoure[i];
        if (s->isPlaying()) continue;
        if (s->gameObject()->activeSelf()) s->gameObject()->SetActive(false);
        m_useAudioSoure.erase(m_useAudioSoure.begin() + long(i));
    }
}

// ---------------------------------------------------------------------------------------------

void PlayEffectSound::OnEnable() {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayEffect(m_Clip, false, 0, 0, 1);
}
