// The resource folder and resource paths.
//
// A resource path names a resource relative to the root, with '/' separators and no extension
// for packed resources: "Data/Stage/12", "Data/Stage/Item/MysteryData", "Table/Text". Packed
// (password zip) resources live as <root>/<path>.zip; every other resource is a plain file
// under the root named with its extension: "sprites/<name>.svg", sounds, "config/settings.json".
//
// The root is the folder the packer wrote (`build/resources`). The game sets it at start-up:
// from `--resources DIR`, else DefaultRoot() ("resources" next to the executable).
//
// Paths that are absolute, empty or contain a ".." component are refused (nothing outside the
// root is ever opened). Missing resources give std::nullopt and are not logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/res/Zip.h"

namespace engine {

class Resources {
public:
    static void SetRoot(const std::filesystem::path& root);
    static const std::filesystem::path& Root();
    // "<folder of this executable>/resources" (from /proc/self/exe; "./resources" if unknown).
    static std::filesystem::path DefaultRoot();
    // The folder holding the running executable (empty if unknown).
    static std::filesystem::path ExecutableDir();

    // Whether a resource path is acceptable (relative, no "..", not empty).
    static bool IsSafePath(std::string_view resourcePath);

    // <root>/<path>.zip if that file exists.
    static std::optional<std::filesystem::path> ResolvePacked(std::string_view resourcePath);
    // <root>/<path> if that file exists (path with its extension).
    static std::optional<std::filesystem::path> ResolveFile(std::string_view relativePath);
    // <root>/<path>, whether or not it exists (std::nullopt only for an unsafe path).
    static std::optional<std::filesystem::path> PathOf(std::string_view relativePath);

    // The raw bytes of the packed resource (the zip archive itself); std::nullopt when missing.
    // This is what the game's loaders hand to the zip reader first.
    static std::optional<std::vector<uint8_t>> LoadPackedBytes(std::string_view resourcePath);

    // The first entry of the packed resource, read with the UTF-8 password. The result's error
    // is MissingFile when there is no such resource. The bytes are returned unchanged (a BOM is
    // kept; see StripUtf8Bom).
    static Zip::ReadResult ReadPacked(std::string_view resourcePath, const std::string& password);

    // The bytes of a plain file under the root; std::nullopt when missing or unreadable.
    static std::optional<std::string> ReadFile(std::string_view relativePath);

    // Reads a whole regular file (any path) without blocking on a FIFO or device; std::nullopt
    // when it is missing, not a regular file, larger than maxBytes or cannot be read. Never
    // throws.
    static constexpr size_t kMaxFileBytes = size_t(512) << 20;
    static std::optional<std::string> ReadWholeFile(const std::filesystem::path& file,
                                                    size_t maxBytes = kMaxFileBytes);
};

}  // namespace engine
