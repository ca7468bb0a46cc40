// The packer's work, apart from argument parsing (see main.cpp for what it produces).
#pragma once

#include <filesystem>

namespace pack {

struct Options {
    std::filesystem::path assets;
    std::filesystem::path config;
    std::filesystem::path out;
    bool quiet = false;
};

// Returns the process exit code: 0 done, 1 a broken source or a write failure.
int Run(const Options& options);

}  // namespace pack
