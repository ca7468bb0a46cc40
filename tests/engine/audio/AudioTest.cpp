#include "engine/audio/Audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/app/Time.h"
#include "support/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

void Put32(std::ofstream& f, uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(char((v >> (8 * i)) & 255));
}
void Put16(std::ofstream& f, uint16_t v) {
    f.put(char(v & 255));
    f.put(char(v >> 8));
}

// A mono 16-bit WAV of a 440 Hz sine; an extra chunk before "data" checks the chunk walk.
void WriteWav(const fs::path& p, int rate, int samples) {
    std::ofstream f(p, std::ios::binary);
    uint32_t data = uint32_t(samples) * 2;
    f.write("RIFF", 4);
    Put32(f, 4 + 24 + 8 + 4 + 8 + data);
    f.write("WAVE", 4);
    f.write("fmt ", 4);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, 1);
    Put32(f, uint32_t(rate));
    Put32(f, uint32_t(rate) * 2);
    Put16(f, 2);
    Put16(f, 16);
    f.write("LIST", 4);
    Put32(f, 4);
    f.write("abcd", 4);
    f.write("data", 4);
    Put32(f, data);
    for (int i = 0; i < samples; ++i) Put16(f, uint16_t(int16_t(8000 * std::sin(i * 2 * 3.14159 * 440 / rate))));
}

// Just the parts of an Ogg Vorbis stream that carry its length: the identification header on
// the first page and the granule position of the last page.
void WriteOggStub(const fs::path& p, uint32_t rate, uint64_t lastGranule) {
    std::ofstream f(p, std::ios::binary);
    auto page = [&](uint64_t granule, const std::string& body) {
        f.write("OggS", 4);
        f.put(0);
        f.put(0);
        for (int i = 0; i < 8; ++i) f.put(char((granule >> (8 * i)) & 255));
        Put32(f, 1);
        Put32(f, 0);
        Put32(f, 0);
        f.put(1);
        f.put(char(body.size()));
        f.write(body.data(), std::streamsize(body.size()));
    };
    std::string id("\x01vorbis", 7);
    id += std::string(4, '\0');  // version
    id += '\x01';                // channels
    for (int i = 0; i < 4; ++i) id += char((rate >> (8 * i)) & 255);
    id += std::string(30 - id.size(), '\0');
    page(0, id);
    page(lastGranule / 2, std::string(20, 'x'));
    page(lastGranule, std::string(20, 'y'));
}

// Runs a function in Update, once per frame.
class Each : public Component {
public:
    std::function<void()> fn;
    void Update() override {
        if (fn) fn();
    }
};

class AudioTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        dir = fs::temp_directory_path() / ("crumbfall-audio-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        WriteWav(dir / "blip.wav", 8000, 800);     // 0.1 s: 6 frames
        WriteWav(dir / "quarter.wav", 8000, 2000); // 0.25 s: 15 frames
        WriteWav(dir / "tick.wav", 8000, 8);       // 1 ms: 1 frame
        WriteWav(dir / "odd.wav", 8000, 840);      // 0.105 s: overlaps 7 frames
        WriteWav(dir / "song.wav", 8000, 16000);   // 2 s
        WriteOggStub(dir / "theme.ogg", 44100, 22050);  // 0.5 s
        std::ofstream(dir / "broken.wav") << "not a wav";
        ASSERT_TRUE(Audio::Get().Init(true, dir.string()));
    }
    void TearDown() override {
        Audio::Get().Shutdown();
        EngineFixture::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    Audio& A() { return Audio::Get(); }
    fs::path dir;
};

TEST_F(AudioTest, ClipLengthsFromTheFileHeaders) {
    struct Case {
        const char* name;
        bool has;
        float seconds;
    } cases[] = {
        {"blip", true, 0.1f}, {"song", true, 2.0f}, {"theme", true, 0.5f},
        {"broken", true, 0.0f}, {"missing", false, 0.0f}, {"", false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(A().HasClip(c.name), c.has);
        EXPECT_NEAR(A().ClipLength(c.name), c.seconds, 1e-4);
    }
}

TEST_F(AudioTest, PlayRecordsAndPlaysForTheClipLengthInFrames) {
    struct Case {
        const char* clip;
        int frames;
    } cases[] = {{"blip", 6}, {"quarter", 15}, {"tick", 1}, {"odd", 7}, {"broken", 1}, {"theme", 30}};
    int src = A().CreateSource();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        A().ClearEvents();
        int64_t startFrame = -1;
        int playingFrames = 0;
        GameObject* o = GameObject::Create("player");
        o->AddComponent<Each>()->fn = [&] {
            if (startFrame < 0) {
                startFrame = Time::frameCount();
                A().Play(src, c.clip, 0.8f);
            }
            if (A().IsPlaying(src)) {
                ++playingFrames;
                EXPECT_EQ(A().CurrentClip(src), c.clip);
            }
        };
        Frames(60);
        EXPECT_EQ(playingFrames, c.frames);
        EXPECT_FALSE(A().IsPlaying(src));
        EXPECT_EQ(A().CurrentClip(src), "");
        ASSERT_EQ(A().Events().size(), 1u);
        const AudioEvent& e = A().Events()[0];
        EXPECT_EQ(e.kind, AudioEvent::Kind::Play);
        EXPECT_EQ(e.source, src);
        EXPECT_EQ(e.clip, c.clip);
        EXPECT_FLOAT_EQ(e.volume, 0.8f);
        EXPECT_EQ(e.frame, startFrame);
        GameObject::DestroyImmediate(o);
    }
}

TEST_F(AudioTest, LoopPlaysUntilStoppedAndARestartReplaces) {
    int a = A().CreateSource();
    int b = A().CreateSource();
    A().Play(a, "blip", 1, true);
    A().Play(b, "blip");
    Frames(600);
    EXPECT_TRUE(A().IsPlaying(a));
    EXPECT_FALSE(A().IsPlaying(b));
    A().Play(a, "song");  // replaces the loop, plays once
    EXPECT_EQ(A().CurrentClip(a), "song");
    Frames(119);
    EXPECT_TRUE(A().IsPlaying(a));
    Frames(1);
    EXPECT_FALSE(A().IsPlaying(a));
    A().Play(a, "blip", 0.5f, true);
    A().SetVolume(a, 0.25f);
    EXPECT_FLOAT_EQ(A().GetVolume(a), 0.25f);
    Frames(3);
    A().Stop(a);
    EXPECT_FALSE(A().IsPlaying(a));
    EXPECT_EQ(A().CurrentClip(a), "");
    const auto& ev = A().Events();
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2].kind, AudioEvent::Kind::Volume);
    EXPECT_EQ(ev.back().kind, AudioEvent::Kind::Stop);
    EXPECT_EQ(ev.back().clip, "blip");
}

// A source that played once goes idle at its end frame, whatever the other sources play and
// whenever it started: a volume change then records no clip for it (the frame loop's audio
// update lets go of the clip), on the very frame IsPlaying turns false.
TEST_F(AudioTest, EachSourceGoesIdleAtItsOwnEndWhateverTheOthersPlay) {
    const int loop = A().CreateSource(), song = A().CreateSource(), tick = A().CreateSource(),
              blip = A().CreateSource();
    const char* clips[4] = {"blip", "song", "", ""};
    int idleSeen[4] = {};
    // Plays at these frames: a long one first, shorter ones later that end before it.
    struct Start {
        int frame, source;
        const char* clip;
    } starts[] = {{10, tick, "tick"}, {14, blip, "blip"}, {30, tick, "blip"}, {31, tick, "tick"}, {40, blip, "odd"}};
    A().Play(loop, "blip", 1, true);
    A().Play(song, "song");
    for (int f = 0; f < 200; ++f) {
        for (const Start& st : starts)
            if (st.frame == f) {
                A().Play(st.source, st.clip);
                clips[st.source] = st.clip;
            }
        Frames(1);
        for (int src : {loop, song, tick, blip}) {
            SCOPED_TRACE(testing::Message() << "frame " << f << ", source " << src);
            A().SetVolume(src, 1);
            const bool playing = A().IsPlaying(src);
            ASSERT_EQ(A().Events().back().clip, playing ? clips[src] : "");
            if (!playing && clips[src][0]) {
                ++idleSeen[src];
                clips[src] = "";
            }
        }
    }
    EXPECT_EQ(idleSeen[loop], 0);
    EXPECT_EQ(idleSeen[song], 1);
    EXPECT_EQ(idleSeen[tick], 2);  // the replaced blip never ends on its own
    EXPECT_EQ(idleSeen[blip], 2);
}

TEST_F(AudioTest, MusicFadesOnTheGameClock) {
    A().PlayMusic("song", 0.6f, true, 0.5f);
    EXPECT_TRUE(A().IsMusicPlaying());
    EXPECT_EQ(A().CurrentMusic(), "song");
    EXPECT_FLOAT_EQ(A().MusicFadeGain(), 0.0f);
    Frames(15);
    EXPECT_NEAR(A().MusicFadeGain(), 0.5f, 1e-4);
    Frames(300);  // loops past the clip's 2 s
    EXPECT_TRUE(A().IsMusicPlaying());
    EXPECT_FLOAT_EQ(A().MusicFadeGain(), 1.0f);

    A().FadeOutMusic(0.5f);
    Frames(15);
    EXPECT_TRUE(A().IsMusicPlaying());
    EXPECT_NEAR(A().MusicFadeGain(), 0.5f, 1e-4);
    Frames(14);
    EXPECT_TRUE(A().IsMusicPlaying());
    Frames(1);
    EXPECT_FALSE(A().IsMusicPlaying());
    EXPECT_EQ(A().CurrentMusic(), "");

    // A track that does not loop ends with its length; a new track replaces the old at once.
    A().PlayMusic("theme", 1, false);
    Frames(29);
    EXPECT_TRUE(A().IsMusicPlaying());
    A().PlayMusic("song");
    EXPECT_EQ(A().CurrentMusic(), "song");
    Frames(10);
    EXPECT_TRUE(A().IsMusicPlaying());
    A().StopMusic();
    EXPECT_FALSE(A().IsMusicPlaying());

    std::vector<AudioEvent::Kind> kinds;
    for (auto& e : A().Events()) kinds.push_back(e.kind);
    using K = AudioEvent::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::MusicPlay, K::MusicFadeOut, K::MusicPlay, K::MusicPlay, K::MusicStop}));
    EXPECT_FLOAT_EQ(A().Events()[1].fadeSeconds, 0.5f);
}

TEST_F(AudioTest, UnknownClipsAndSourcesDoNotCrash) {
    int s = A().CreateSource();
    A().Play(s, "nope");
    EXPECT_FALSE(A().IsPlaying(s));
    EXPECT_EQ(A().CurrentClip(s), "");
    A().Play(s, "blip");
    A().Play(s, "nope");  // a failed start still stops what played
    EXPECT_FALSE(A().IsPlaying(s));
    A().PlayMusic("nope");
    EXPECT_FALSE(A().IsMusicPlaying());
    A().FadeOutMusic(1);
    Frames(2);
    int released = A().CreateSource();
    A().Play(released, "song", 1, true);
    A().ReleaseSource(released);
    EXPECT_FALSE(A().IsPlaying(released));
    EXPECT_EQ(A().CreateSource(), released);  // handed out again, idle
    EXPECT_FALSE(A().IsPlaying(released));
    A().ReleaseSource(released);
    for (int bad : {-1, 99, released}) {
        A().Play(bad, "blip");
        A().Stop(bad);
        A().SetVolume(bad, 1);
        EXPECT_FALSE(A().IsPlaying(bad));
        EXPECT_EQ(A().GetVolume(bad), 0.0f);
        EXPECT_EQ(A().CurrentClip(bad), "");
    }
}

TEST_F(AudioTest, MuteKeepsPlaybackRunning) {
    int s = A().CreateSource();
    A().SetMuted(true, true);
    A().Play(s, "quarter");
    A().PlayMusic("song");
    EXPECT_TRUE(A().effectsMuted());
    EXPECT_TRUE(A().musicMuted());
    Frames(5);
    EXPECT_TRUE(A().IsPlaying(s));
    EXPECT_TRUE(A().IsMusicPlaying());
    A().SetMuted(false, false);
    EXPECT_FALSE(A().effectsMuted());
}

// The window build: with SDL's dummy driver the mixer opens (at the first call after Init); with
// no usable driver it falls back to the headless behaviour instead of failing.
TEST_F(AudioTest, WindowBuildPlaysOrFallsBack) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "crumbfall-no-such-driver", 1);
    EXPECT_TRUE(A().Init(false, dir.string()));
    EXPECT_TRUE(A().headless());
    int s = A().CreateSource();
    A().Play(s, "blip");
    EXPECT_TRUE(A().IsPlaying(s));
    A().Shutdown();

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(A().Init(false, dir.string()));
    // The device opens at the first call after Init, not in Init: start-up does not wait for it.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    const bool noDevice = A().headless();
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
    if (noDevice) GTEST_SKIP() << "no dummy audio driver";
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    std::vector<int> sources;
    for (int i = 0; i < 40; ++i) sources.push_back(A().CreateSource());  // more than the first 32 channels
    A().Play(sources.back(), "song", 0.5f);
    EXPECT_TRUE(A().IsPlaying(sources.back()));
    EXPECT_EQ(A().CurrentClip(sources.back()), "song");
    A().Stop(sources.back());
    EXPECT_FALSE(A().IsPlaying(sources.back()));
    A().PlayMusic("song", 1, true, 0.2f);
    EXPECT_TRUE(A().IsMusicPlaying());
    A().PlayMusic("theme");  // replaces without waiting
    A().StopMusic();
    EXPECT_FALSE(A().IsMusicPlaying());
    A().Play(sources[0], "nope");
    EXPECT_FALSE(A().IsPlaying(sources[0]));
    EXPECT_EQ(A().Events().size(), 6u);
}

}  // namespace
