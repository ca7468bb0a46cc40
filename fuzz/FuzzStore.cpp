// Fuzz target: the preference store reading whatever stands in prefs.json, then the game's
// encrypted records read from it and one save.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/store/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        engine::Log::SetQuiet(true);
        // Done once per process, before the first store is opened; later inputs reuse the loaded
        // settings.
        engine::Config::Load(std::filesystem::path(fuzzsupport::ResourcesDir()) / "config" / "settings.json");
        return fuzzsupport::TempDir("store");
    }();
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
    // The temporary stream closes with this statement, so the store opens on a fully written file.
    std::ofstream(dir / engine::PlayerPrefs::kFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    engine::PlayerPrefs::Open(dir);
    // The result may be null, which is why the save below is guarded.
    std::unique_ptr<GameData> game = GameData::LoadData();
    (void)SecurityPlayerPrefs::GetInt("CurrenLanguage", 0);
    (void)SecurityPlayerPrefs::GetLong("SomeLong", 0);
    (void)SecurityPlayerPrefs::GetFloat("SomeFloat", 0);
    // The same key is read as an int and then as a float, so a value stored as one type is also
    // asked for as the other.
    engine::PlayerPrefs::GetInt("plain", 0);
    engine::PlayerPrefs::GetFloat("plain", 0);
    if (game) game->SaveData();
    // Gives Save a value from this run even when no game record was loaded.
    SecurityPlayerPrefs::SetInt("fuzz", int(size));
    engine::PlayerPrefs::Save();
    // The next input empties the folder and opens the store again, so it must not stay open.
    engine::PlayerPrefs::Close();
    return 0;
}
