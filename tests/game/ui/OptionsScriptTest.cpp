// The options, language, how-to-play, games, quit and rating windows as a player reaches
// them: the game binary runs headless on a prepared data folder through the play script.
// Screenshots of each window in English, Korean and Arabic are checked by their pixels.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "support/PlayFixture.h"
#include "support/ScriptRun.h"

namespace {

using nlohmann::json;

class OptionsScriptTest : public testsupport::PlayFixture {
protected:
    // A later launch: terms accepted, first play done, `stage` the highest open stage.
    void PrepareSave(int stage, int language = 1) {
        GameData gd;
        gd.gameInfo.currentStage = stage;
        gd.gameOption.GamePlayFirst = false;
        gd.gameOption.RateRecodeChk = stage < 24;  // the rating prompt only where a test wants it
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", language);
        SecurityPlayerPrefs::Save();
        engine::PlayerPrefs::Close();  // the game's runs own the store from here on
    }
    std::string Path(const std::string& name) const { return (dataDir / name).string(); }

    // Runs the game on the script; "dump X" and "shot X" write into the data folder.
    using Result = testsupport::GameRun;
    Result Play(const std::string& script) { return testsupport::RunScript(dataDir, script, "--seed 5"); }
    json Dump(const std::string& name) const { return testsupport::ReadJson(dataDir / name); }
    static std::vector<std::string> Texts(const json& dump, const char* what) { return testsupport::Texts(dump, what); }
    static bool Has(const std::vector<std::string>& v, const std::string& s) { return testsupport::Contains(v, s); }
    std::unique_ptr<GameData> Stored() {
        engine::PlayerPrefs::Open(dataDir);
        auto d = GameData::LoadData();
        engine::PlayerPrefs::Close();
        return d;
    }
};

// The way to each window from the map, as script lines.
const char* kToOptions = "tap-name menu\nwait 30\ntap-name options\nwait-window option_window\nwait 20\n";

TEST_F(OptionsScriptTest, KoreanFromTheLanguageWindowRelabelsTheMapAndTheMenuAtOnceAndStays) {
    PrepareSave(5);
    Result r = Play(std::string("wait-screen WorldMap\nwait 30\n") + kToOptions +
                    "tap-name language\nwait-window language_window\nwait 20\ntap-name lang_ko\nwait 10\n"
                    "dump ko.json\nkey back\nwait 20\nkey back\nwait 20\ndump map.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json ko = Dump("ko.json");
    EXPECT_EQ(ko.at("windows"), json::array({"language_window", "option_window"}));
    const auto labels = Texts(ko, "labels");
    EXPECT_TRUE(Has(labels, "언어")) << "the language window's title";
    EXPECT_TRUE(Has(labels, "설정")) << "the options window below it, relabelled at once";
    EXPECT_TRUE(Has(labels, "플레이")) << "the map's play button";
    EXPECT_FALSE(Has(labels, "Settings"));
    const json map = Dump("map.json");
    EXPECT_TRUE(map.at("windows").empty());

    Result again = Play("wait-screen WorldMap\nwait 30\ndump again.json\n");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(Has(Texts(Dump("again.json"), "labels"), "플레이")) << "the choice survives a restart";
}

TEST_F(OptionsScriptTest, TheSoundSwitchesOfTheOptionsWindowSurviveARestart) {
    PrepareSave(5);
    Result r = Play(std::string("wait-screen WorldMap\nwait 30\n") + kToOptions + "tap-name music\ntap-name sound\nwait 10\n");
    ASSERT_EQ(r.status, 0) << r.output;
    auto d = Stored();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->gameOption.Bg_Snd);
    EXPECT_FALSE(d->gameOption.Effect_Snd);
    // Next launch: still off, and switched on again from the window.
    Result again = Play(std::string("wait-screen WorldMap\nwait 30\n") + kToOptions + "tap-name music\nwait 10\n");
    ASSERT_EQ(again.status, 0) << again.output;
    d = Stored();
    EXPECT_TRUE(d->gameOption.Bg_Snd);
    EXPECT_FALSE(d->gameOption.Effect_Snd);
}

TEST_F(OptionsScriptTest, QuittingAsksFirstAndKeepPlayingKeepsPlaying) {
    PrepareSave(5);
    Result r = Play(
        "wait-screen WorldMap\nwait 30\nkey back\nwait-window game_quit_window\nwait 20\ndump asked.json\n"
        "tap-name keep_playing\nwait 30\ndump kept.json\n"
        "tap-name menu\nwait 30\ntap-name exit\nwait-window game_quit_window\nwait 20\ntap-name quit\nwait 5\n");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("line 16: the game has quit"), std::string::npos) << r.output;
    const json asked = Dump("asked.json");
    EXPECT_EQ(asked.at("windows"), json::array({"game_quit_window"}));
    EXPECT_TRUE(Has(Texts(asked, "buttons"), "Keep Playing"));
    const json kept = Dump("kept.json");
    EXPECT_TRUE(kept.at("windows").empty());
    EXPECT_EQ(kept.at("screen"), "WorldMap");
}

TEST_F(OptionsScriptTest, RatingFromThePromptOpensTheStorePageAndThePromptNeverComesBack) {
    PrepareSave(30);
    Result r = Play("wait-screen WorldMap\nwait-window rate_window\nwait 20\ntap-name rate\nwait 30\ndump rated.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Dump("rated.json").at("windows").empty());
    EXPECT_NE(r.output.find("https://crumbfall.example/store"), std::string::npos) << r.output;
    EXPECT_TRUE(Stored()->gameOption.RateRecodeChk);
}

// --- screenshots ---------------------------------------------------------------------------

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class Shot {
public:
    explicit Shot(const std::string& file) : s_(IMG_Load(file.c_str())) {
        if (s_ && s_->format->format != SDL_PIXELFORMAT_RGBA32) {
            SDL_Surface* c = SDL_ConvertSurfaceFormat(s_, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(s_);
            s_ = c;
        }
    }
    ~Shot() {
        if (s_) SDL_FreeSurface(s_);
    }
    bool ok() const { return s_ != nullptr; }
    Rgb At(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    // Pixels in the box that differ from the other shot's.
    int Differ(const Shot& o, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb a = At(x, y), b = o.At(x, y);
                n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
            }
        return n;
    }

private:
    SDL_Surface* s_;
};

TEST_F(OptionsScriptTest, EveryWindowDrawsInEnglishKoreanAndArabic) {
    PrepareSave(30);
    const std::map<std::string, int> languages = {{"en", 1}, {"ko", 0}, {"ar", 6}};
    const char* windows[] = {"options", "language", "info", "games", "achievements", "quit", "rate"};
    for (auto& [code, index] : languages) {
        SCOPED_TRACE(code);
        // The stored language is the run's language.
        engine::PlayerPrefs::Open(dataDir);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", index);
        GameData gd = *GameData::LoadData();
        gd.gameOption.RateRecodeChk = false;
        gd.SaveData();
        SecurityPlayerPrefs::DeleteKey("TimeDataSave");  // the rating prompt is due again
        SecurityPlayerPrefs::Save();
        engine::PlayerPrefs::Close();
        std::filesystem::remove_all(dataDir / "cloud");
        const std::string s = code + "_";
        Result r = Play("wait-screen WorldMap\nwait-window rate_window\nwait 30\nshot " + s + "rate.png\nkey back\nwait 20\n" +
                        kToOptions + "shot " + s + "options.png\n" +
                        "tap-name language\nwait-window language_window\nwait 20\nshot " + s + "language.png\nkey back\nwait 20\n" +
                        "tap-name how_to_play\nwait-window game_info_window\nwait 20\nshot " + s + "info.png\nkey back\nwait 20\n" +
                        "key back\nwait 20\ntap-name menu\nwait 30\ntap-name games\nwait-window game_center_window\nwait 20\n"
                        "shot " + s + "games.png\ntap-name achievements\nwait 40\ndump " + s + "service.json\n"
                        "shot " + s + "achievements.png\nkey back\nwait 20\nkey back\nwait 20\n"
                        "key back\nwait-window game_quit_window\nwait 20\nshot " + s + "quit.png\n");
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* w : windows) ASSERT_TRUE(Shot(Path(s + w + ".png")).ok()) << w;
    }
    // CRUMBFALL_KEEP_SHOTS=DIR keeps the pictures for a look.
    if (const char* keep = std::getenv("CRUMBFALL_KEEP_SHOTS"))
        for (auto& e : std::filesystem::directory_iterator(dataDir))
            if (e.path().extension() == ".png")
                std::filesystem::copy_file(e.path(), std::filesystem::path(keep) / e.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
    for (const char* w : windows) {
        SCOPED_TRACE(w);
        Shot en(Path(std::string("en_") + w + ".png")), ko(Path(std::string("ko_") + w + ".png")),
            ar(Path(std::string("ar_") + w + ".png"));
        // The window's frame: its cream inside, which nothing under the dim reaches, shows
        // between the frame's left edge and the window's first control.
        for (const Shot* shot : {&en, &ko, &ar}) {
            int cream = 0;
            for (int x = 20; x < 140; ++x) {
                Rgb c = shot->At(x, 480);
                cream += c.r > 240 && c.g > 228 && c.b > 200;
            }
            EXPECT_GT(cream, 0) << "the window's cream frame at the left of the screen's middle row";
        }
        // Its texts: the whole window area differs between the languages (the language list
        // names every language in its own script, so only its title changes).
        const int minimum = std::string(w) == "language" ? 40 : 400;
        EXPECT_GT(en.Differ(ko, 0, 0, 540, 960), minimum) << "Korean texts";
        EXPECT_GT(en.Differ(ar, 0, 0, 540, 960), minimum) << "Arabic texts";
    }
}

}  // namespace
