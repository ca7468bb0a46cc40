// Shared by the fuzz targets: where the packed resources are, a private temporary folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

inline std::string ResourcesDir() {
    if (const char* r = std::getenv("CRUMBFALL_RESOURCES")) return r;
    return CRUMBFALL_RESOURCES_DIR;
}

// A folder of its own for this process (removed by the system's temporary-file cleaning).
inline std::filesystem::path TempDir(const std::string& tag) {
    auto p = std::filesystem::temp_directory_path() / ("crumbfall-fuzz-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
}

}  // namespace fuzzsupport
