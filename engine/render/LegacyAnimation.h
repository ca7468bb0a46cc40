// The legacy clip player: a component holding named clips that plays one of them at a time,
// with a per-clip state whose time can be read and set.
//
//   auto* anim = go->AddComponent<LegacyAnimation>();
//   anim->AddClip(popClip);           // the first clip added is the default clip
//   anim->State("pop")->time = 0.4f;  // start part-way in
//   anim->Play();
//
// Play(name) starts that clip from its state's present time (0 unless set, or the clip ended
// and rewound) and stops the others; the pose at that time is written at once. A clip played
// during frame F first advances in frame F + 1 (in Update) by the frame time × the state's
// speed. Wrap modes: Once plays to the end, writes the last pose, then stops and rewinds;
// ClampForever holds the last pose and keeps playing; Loop repeats; PingPong plays back and
// forth. Default takes the component's wrapMode, and when that is Default too the clip's own.
// Events fire as in the animator (AnimationClip.h).
//
// playAutomatically: enabling the component (its object activated) plays the default clip.
// Disabling stops and rewinds every clip.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/render/AnimationClip.h"

namespace engine {

struct AnimationState {
    std::string name;
    ClipRef clip;
    float time = 0;  // seconds into the clip (unwrapped for loops)
    float speed = 1;
    WrapMode wrapMode = WrapMode::Default;
    bool enabled = false;  // playing
    float length() const { return clip ? clip->length() : 0.0f; }
    float normalizedTime() const { return length() > 0 ? time / length() : 0.0f; }
    void SetNormalizedTime(float n) { time = n * length(); }
};

class LegacyAnimation : public Component {
public:
    // Adds (or replaces) a clip under a name (default: the clip's own name).
    void AddClip(ClipRef clip, const std::string& name = "");
    void RemoveClip(const std::string& name);
    int clipCount() const { return int(states_.size()); }

    // The default clip (the first added unless set).
    ClipRef clip() const;
    void SetDefaultClip(const std::string& name);

    bool Play();  // the default clip
    bool Play(const std::string& name);
    void Stop();  // every clip, rewound
    void Stop(const std::string& name);

    bool isPlaying() const;
    bool IsPlaying(const std::string& name) const;

    AnimationState* State(const std::string& name);
    const AnimationState* State(const std::string& name) const;
    // Writes every playing clip's pose at its state's present time.
    void Sample();

    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Entry {
        AnimationState state;
        ClipBinding binding;
        int64_t startedFrame = -1;
        bool advanced = false;
        double time = 0;  // the state's time at full precision (synced with state.time)
    };
    WrapMode EffectiveWrap(const Entry& e) const;
    void SampleEntry(Entry& e);
    Entry* Find(const std::string& name);
    const Entry* Find(const std::string& name) const;

    std::vector<Entry> states_;
    std::string default_;
    uint64_t playSerial_ = 0;
};

}  // namespace engine
