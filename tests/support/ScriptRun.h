// Runs the real game binary headless on a play script, as a player drives it, and reads back
// what it left: the dumps (JSON), the frames (PNG) and the store of its data folder.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct GameRun {
    int status = -1;  // the exit status, -1 when the game did not exit normally
    std::string output;  // stdout and stderr together
};

// Runs `crumbfall --headless --resources <built resources> <options>` and waits for it.
// `env` is put in front of the command (e.g. "LANG=ko_KR.UTF-8").
// `resources` replaces the built resources (e.g. a copy with changed settings).
inline GameRun RunCrumbfall(const std::string& options, const std::string& env = "",
                            const std::filesystem::path& resources = CRUMBFALL_RESOURCES_DIR) {
    const std::string cmd = env + (env.empty() ? "" : " ") + CRUMBFALL_BINARY + " --headless --resources '" +
                            resources.string() + "' " + options + " 2>&1";
    GameRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) r.output.append(buf, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// A script's `dump NAME` and `shot NAME` lines with a bare name write into `folder`.
inline std::string ScriptInFolder(const std::string& script, const std::filesystem::path& folder) {
    std::string text;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        for (const char* cmd : {"dump ", "shot "}) {
            if (line.rfind(cmd, 0) != 0) continue;
            const std::string name = line.substr(5);
            if (!name.empty() && name[0] != '/') line = cmd + (folder / name).string();
        }
        text += line + "\n";
    }
    return text;
}

// Writes the script into the data folder and runs the game on that folder. The locale is
// English unless `env` says otherwise, so that a test does not depend on the machine's.
inline GameRun RunScript(const std::filesystem::path& dataDir, const std::string& script,
                         const std::string& options = "--seed 4", const std::string& env = "",
                         const std::filesystem::path& resources = CRUMBFALL_RESOURCES_DIR) {
    std::filesystem::create_directories(dataDir);
    const std::filesystem::path file = dataDir / "script.txt";
    std::ofstream(file) << ScriptInFolder(script, dataDir);
    return RunCrumbfall("--data-dir '" + dataDir.string() + "' --script '" + file.string() + "' " + options,
                        "LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= " + env, resources);
}

inline nlohmann::json ReadJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << p << " is not a JSON file";
    return j;
}

// The texts of a dump's "buttons" or "labels", topmost first.
inline std::vector<std::string> Texts(const nlohmann::json& dump, const char* what) {
    std::vector<std::string> out;
    for (const nlohmann::json& b : dump.at(what)) out.push_back(b.value("text", ""));
    return out;
}

inline bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

inline bool HasLabel(const nlohmann::json& dump, const std::string& text) { return Contains(Texts(dump, "labels"), text); }

inline bool HasButton(const nlohmann::json& dump, const std::string& name) {
    for (const nlohmann::json& b : dump.at("buttons"))
        if (b.value("name", "") == name) return true;
    return false;
}

// A frame read back as 32-bit ARGB.
struct Png {
    SDL_Surface* s = nullptr;
    explicit Png(const std::filesystem::path& p) {
        if (SDL_Surface* raw = IMG_Load(p.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Png() { SDL_FreeSurface(s); }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    explicit operator bool() const { return s != nullptr; }
    int w() const { return s->w; }
    int h() const { return s->h; }
    uint32_t At(int x, int y) const { return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]; }
    int R(int x, int y) const { return int((At(x, y) >> 16) & 255); }
    int G(int x, int y) const { return int((At(x, y) >> 8) & 255); }
    int B(int x, int y) const { return int(At(x, y) & 255); }
    // Sum of the three channels of one pixel (0..765).
    int Brightness(int x, int y) const { return R(x, y) + G(x, y) + B(x, y); }
    // Mean channel value of a box (0..255).
    double Brightness(int x0, int y0, int w, int h) const {
        double sum = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) sum += Brightness(x, y);
        return sum / (3.0 * w * h);
    }
};

// Keeps a file as a test artefact under build/test-artifacts/<group>/<as>.
inline void KeepArtifact(const std::filesystem::path& file, const std::string& group, const std::string& as) {
    const auto dir = std::filesystem::path(CRUMBFALL_RESOURCES_DIR).parent_path() / "test-artifacts" / group;
    std::filesystem::create_directories(dir);
    std::error_code ec;
    std::filesystem::copy_file(file, dir / as, std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "keeping " << file << ": " << ec.message();
}

}  // namespace testsupport
