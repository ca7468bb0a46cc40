/*
 * Drives the sound manager through its public calls and checks the result in the audio engine, by
 * counting recorded start events and by looking at the sources playing now. Tests advance time
 * with Frames at sixty a second, so every start, stop and fade can be placed on an exact frame.
 * The fixture turns effects and music on and collects log lines. It also clears the options source
 * and log sink afterwards, since both are static and would outlive the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Time.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "support/EngineFixture.h"

using engine::Audio;
using engine::AudioEvent;

namespace {

class SoundManagerTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SoundManager::SetOptionsSource(nullptr);
        Util::Debug::bLogWarning = true;
        // The message arrives as a view, so it is copied into a string before the call ends. The
        // lambda holds this fixture, which is why TearDown must take the sink away.
        engine::Log::SetSink([this](engine::LogLevel, std::string_view m) { logged.emplace_back(m); });
        sm = SoundManager::Instance();
        ASSERT_NE(sm, nullptr);
        sm->isEffect = true;
        sm->isBGM = true;
    }
    void TearDown() override {
        engine::Log::SetSink(nullptr);
        Util::Debug::bLogWarning = false;
        SoundManager::SetOptionsSource(nullptr);
        EngineFixture::TearDown();
    }
    // Counts starts over the recorded history, not sources playing now: a clip that has already
    // ended still counts, so tests compare running totals.
    int Starts(const std::string& clip) const {
        int n = 0;
        for (const AudioEvent& e : Audio::Get().Events())
            if (e.kind == AudioEvent::Kind::Play && e.clip == clip) ++n;
        return n;
    }
    // The sources playing `clip` now, oldest start first.
    std::vector<SoundSource*> Playing(const std::string& clip) const {
        std::vector<SoundSource*> out;
        // A source can be handed to another clip, so its current clip is compared as well as its
        // playing state.
        for (SoundSource* s : sm->usedAudioSources())
            if (s->isPlaying() && Audio::Get().CurrentClip(s->handle()) == clip) out.push_back(s);
        return out;
    }
    bool MusicPlaying(const std::string& clip) const { return !Playing(clip).empty(); }
    // Adding a half rounds to the nearest frame: 0.25 s gives int(15.5) = 15 frames and 1.9 s
    // gives 114.
    void Seconds(double s) { Frames(int(s * 60 + 0.5)); }

    SoundManager* sm = nullptr;
    std::vector<std::string> logged;
};

TEST_F(SoundManagerTest, EveryClipTheGamePlaysIsBuilt) {
    for (const std::string& clip : SoundManager::DefaultClipList())
        EXPECT_TRUE(Audio::Get().HasClip(clip)) << clip;
    EXPECT_EQ(sm->audioSources().size(), 30u);
    EXPECT_EQ(sm->audioSources()[29]->gameObject()->name(), "AuidoSource29");
}

TEST_F(SoundManagerTest, OptionsAreReadBeforeTheFirstFrame) {
    // SetUp left both switches on, so a false isBGM after one frame can only come from these
    // options.
    SoundManager::SetOptionsSource([] { return SoundOptions{false, true}; });
    Frames(1);
    EXPECT_FALSE(sm->isBGM);
    EXPECT_TRUE(sm->isEffect);
}

TEST_F(SoundManagerTest, AClipStartsOncePerFrameAlsoAtGameTimeZero) {
    ASSERT_EQ(engine::Time::frameCount(), 0);  // no frame has run: game time 0
    // A guard that took time 0 to mean "not played yet" would let all ten calls through here.
    for (int i = 0; i < 10; ++i) sm->PlayEffect("popup");
    EXPECT_EQ(Starts("popup"), 1);
    Frames(1);
    sm->PlayEffect("popup");
    sm->PlayEffect("popup");
    EXPECT_EQ(Starts("popup"), 2);
}

TEST_F(SoundManagerTest, EarlierCopiesAreTurnedDown) {
    Frames(1);
    sm->isEffect = true;
    // Each copy needs a frame of its own, because a clip starts once per frame.
    for (int i = 0; i < 3; ++i) {
        sm->PlayEffect("popup");
        Frames(1);
    }
    auto copies = Playing("popup");
    ASSERT_EQ(copies.size(), 3u);
    // Each new start multiplies the earlier copies by 0.7, so the first goes 1.0, 0.7, 0.49 over
    // three starts.
    EXPECT_NEAR(copies[0]->GetVolume(), 0.49f, 1e-5);
    EXPECT_NEAR(copies[1]->GetVolume(), 0.7f, 1e-5);
    EXPECT_NEAR(copies[2]->GetVolume(), 1.0f, 1e-5);
}

TEST_F(SoundManagerTest, ASourceThatFinishedIsReusedAtFullVolume) {
    Frames(1);
    sm->isEffect = true;
    sm->PlayEffect("drop");
    // "drop" ends; in the frame after, before the clean-up, it is asked for again.
    while (!Playing("drop").empty()) Frames(1);
    sm->PlayEffect("drop");
    auto copies = Playing("drop");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FLOAT_EQ(copies[0]->GetVolume(), 1.0f);
}

TEST_F(SoundManagerTest, AFullPoolRefusesOneShotsAndGrowsForLoops) {
    Frames(1);
    sm->isEffect = true;
    // Loops do not end by themselves, so thirty starts, one per frame, hold all thirty sources of
    // the pool.
    for (int i = 0; i < 30; ++i) {
        sm->PlayEffect("box_open", true);
        Frames(1);
    }
    sm->PlayEffect("popup");
    EXPECT_EQ(Starts("popup"), 0);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "AudioSource Max: popup"), logged.end());
    sm->PlayEffect("box_open", true);
    ASSERT_EQ(sm->audioSources().size(), 31u);
    EXPECT_EQ(sm->audioSources().back()->gameObject()->name(), "MaxSoundOver");
    EXPECT_TRUE(sm->audioSources().back()->isPlaying());
}

TEST_F(SoundManagerTest, AStopOnlyHitsItsOwnStart) {
    Frames(1);
    sm->isEffect = true;
    // StopEffect after the clip's source went to another clip.
    sm->PlayEffect("drop");
    Frames(10);
    sm->PlayEffect("box_open", true);
    // Confirms that both clips point at one source; without that the stop below would prove
    // nothing.
    ASSERT_EQ(sm->FindSound("drop")->m_playAudio, sm->FindSound("box_open")->m_playAudio);
    sm->StopEffect("drop");
    EXPECT_TRUE(MusicPlaying("box_open"));

    // The stop-after-time of a short clip, after its source went to another clip.
    sm->StopEffect("box_open");
    Frames(2);
    sm->PlayEffect("drop", false, 0.5f);
    // 12 frames are 0.2 s, so the stop due at 0.5 s falls inside the next wait, when the source
    // already belongs to the loop.
    Frames(12);
    sm->PlayEffect("box_open", true);
    Seconds(0.5);
    EXPECT_TRUE(MusicPlaying("box_open"));

    // And the stop-after-time of a clip that still plays.
    sm->PlayEffect("electricity", true, 2.0f);
    Seconds(1.9);
    EXPECT_TRUE(MusicPlaying("electricity"));
    Seconds(0.2);
    EXPECT_FALSE(MusicPlaying("electricity"));
}

TEST_F(SoundManagerTest, EffectsOffPlaysNothingButStillStops) {
    Frames(1);
    sm->isEffect = true;
    sm->PlayEffect("box_open", true);
    sm->isEffect = false;
    Frames(1);
    sm->PlayEffect("popup");
    EXPECT_EQ(Starts("popup"), 0);
    sm->StopEffect("box_open");
    EXPECT_FALSE(MusicPlaying("box_open"));
}

TEST_F(SoundManagerTest, PlayEffectSoundPlaysOnEveryActivation) {
    Frames(1);
    sm->isEffect = true;
    engine::GameObject* go = engine::GameObject::Create("coin fx");
    // Inactive from the start, so m_Clip is set before the first activation plays it.
    go->SetActive(false);
    go->AddComponent<PlayEffectSound>()->m_Clip = "coin";
    EXPECT_EQ(Starts("coin"), 0);
    for (int i = 1; i <= 2; ++i) {
        go->SetActive(true);
        EXPECT_EQ(Starts("coin"), i);
        go->SetActive(false);
        Frames(1);
    }
}

TEST_F(SoundManagerTest, MusicCrossFade) {
    Frames(1);
    // With music off no track may become current, or the next request for the same track would be
    // ignored as already playing.
    sm->isBGM = false;
    sm->PlayBGM("intro_bgm");
    Frames(2);
    EXPECT_EQ(sm->currentBGM(), nullptr);

    sm->isBGM = true;
    sm->PlayBGM("intro_bgm");
    Frames(1);
    ASSERT_TRUE(sm->isBGMPlaying());
    Seconds(1);
    sm->PlayBGM("intro_bgm");  // the same track: nothing
    EXPECT_EQ(Starts("intro_bgm"), 1);
    SoundSource* intro = Playing("intro_bgm").at(0);
    EXPECT_FLOAT_EQ(intro->GetVolume(), 1.0f);

    sm->PlayBGM("play_bgm1");
    Seconds(0.25);
    EXPECT_LT(intro->GetVolume(), 1.0f);
    Seconds(0.25);  // 0.5 s: the old track stops
    EXPECT_FALSE(MusicPlaying("intro_bgm"));
    EXPECT_FALSE(MusicPlaying("play_bgm1"));
    Frames(1);  // 0.51 s: the new one starts silent
    ASSERT_TRUE(MusicPlaying("play_bgm1"));
    // Counted from PlayBGM, the new track starts at frame 31, is still rising at frame 61 and is
    // full at frame 62, which is 1.033 s.
    SoundSource* next = Playing("play_bgm1").at(0);
    EXPECT_FLOAT_EQ(next->GetVolume(), 0.0f);
    Frames(30);  // 1.0167 s: still rising
    EXPECT_LT(next->GetVolume(), 1.0f);
    Frames(1);  // past 1.02 s: at full volume
    EXPECT_FLOAT_EQ(next->GetVolume(), 1.0f);
    EXPECT_EQ(sm->currentBGM()->m_clip, "play_bgm1");
}

// A new track asked for while StopBGM fades the old one out keeps playing after that fade,
// also when it is the same track.
TEST_F(SoundManagerTest, PlayDuringAStopFadeSurvivesTheFade) {
    for (std::string next : {"play_bgm1", "intro_bgm"}) {
        SCOPED_TRACE(next);
        // Cuts the track left by the previous round, so both rounds begin from silence.
        sm->StopBGM(false, 0);
        Frames(1);
        sm->PlayBGM("intro_bgm");
        Seconds(1);
        sm->StopBGM(true, 0.5f);
        Seconds(0.2);
        sm->PlayBGM(next);
        Seconds(1.5);
        EXPECT_TRUE(MusicPlaying(next));
        ASSERT_NE(sm->currentBGM(), nullptr);
        EXPECT_EQ(sm->currentBGM()->m_clip, next);
        EXPECT_TRUE(sm->isBGMPlaying());
        EXPECT_EQ(Playing(next).size(), 1u);
        EXPECT_FLOAT_EQ(Playing(next)[0]->GetVolume(), 1.0f);
    }
}

TEST_F(SoundManagerTest, StopDuringACrossFadeLeavesSilence) {
    Frames(1);
    sm->PlayBGM("intro_bgm");
    Seconds(1);
    sm->PlayBGM("play_bgm1");
    Seconds(0.2);
    // At 0.2 s the new track has not started, so the stop must also cancel its pending start; the
    // long wait would reveal it.
    sm->StopBGM(false, 0);  // the player switches music off mid-fade
    Seconds(1.5);
    EXPECT_FALSE(MusicPlaying("intro_bgm"));
    EXPECT_FALSE(MusicPlaying("play_bgm1"));
    EXPECT_FALSE(sm->isBGMPlaying());
}

}  // namespace
