// The platform key-value store (the engine's "PlayerPrefs"): a string map in memory, bound to a
// data folder and written there by Save.
//
// - One store per process (static API). Open(dataDir) binds it to a folder and loads
//   <dataDir>/prefs.json; it discards whatever was in memory (saved or not) first. Close()
//   forgets the folder and empties the map (tests use Open/Close to start clean).
// - Values are texts. SetInt/SetFloat store decimal text (floats in the shortest form that reads
//   back exactly, '.' as the decimal point whatever the locale); GetInt/GetFloat parse the whole
//   text and give the default when the key is absent or the text is not such a number.
// - Set/Delete change memory only; Save writes the whole map atomically (temporary file, fsync,
//   rename, fsync of the folder). Before any Open, the store works in memory and Save returns
//   false with a warning (it never writes to a default folder by itself).
// - Save writes only when memory differs from the file. While saves are held (HoldSaves, e.g.
//   during the start-up), Save only notes the request; ReleaseSaves then writes once.
// - The file is one JSON object of string values, keys sorted. A damaged file (truncated, not
//   JSON, not an object of strings, larger than kMaxFileBytes, a folder, FIFO or other
//   non-regular file) reads as empty without a crash or a wait: it is renamed to
//   "prefs.json.damaged" (or "prefs.json.<n>.damaged" if that name is taken) and a warning is
//   logged. A file that exists but cannot be read (permissions) is never written over: the
//   store starts empty, IsReadOnly() answers true and every Save fails (logged once at Open).
//   KeepCopyAside keeps a copy of the file as it is on disk (once per Open), for a caller that
//   found a value it cannot trust. Values are never logged.
// - Texts are kept as given in memory; in the file a text that is not valid UTF-8 has its bad
//   bytes replaced by U+FFFD (JSON holds UTF-8 only).
// - Thread-safe (one mutex), though the game uses it from the main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    static constexpr const char* kFileName = "prefs.json";
    // A store file larger than this is damaged (a whole game's records take some 200 KB).
    static constexpr size_t kMaxFileBytes = 4u << 20;

    // $XDG_DATA_HOME/crumbfall if XDG_DATA_HOME is set to an absolute path, else
    // $HOME/.local/share/crumbfall (else "./crumbfall-data" when HOME is unset too).
    static std::filesystem::path DefaultDataDir();

    // Binds the store to dataDir (created if missing) and loads its file. Returns false when the
    // folder cannot be created; the store is then bound anyway and starts empty.
    static bool Open(const std::filesystem::path& dataDir);
    static void Close();
    static bool IsOpen();
    static std::filesystem::path DataDir();   // empty when not open
    static std::filesystem::path FilePath();  // <dataDir>/prefs.json, empty when not open

    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the map to disk. False (logged) when not open or when writing fails; the previous
    // file is then left as it was.
    static bool Save();
    // Number of keys (for tests and diagnostics).
    static size_t Count();

    // The file exists but could not be read: nothing is saved until the next Open.
    static bool IsReadOnly();
    // Save calls between these only mark the store; the last release writes once if needed.
    static void HoldSaves();
    static bool ReleaseSaves();
    // Files written since the process started (tests and benchmarks count rewrites).
    static size_t WriteCount();
    // Keeps a copy of the file as it is now beside it (once per Open) and logs why.
    static void KeepCopyAside(std::string_view why);
};

}  // namespace engine
