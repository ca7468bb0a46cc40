// A unique temporary folder under std::filesystem::temp_directory_path(), removed on
// destruction. Shared by the res/store/crypto tests.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace testsupport {

// Owns one folder on disk: the constructor creates it and the destructor removes it with
// everything inside.
class TestTempDir {
public:
    explicit TestTempDir(std::string_view tag = "crumbfall") {
        // Shared by all instances in the process, so two folders made at the same clock tick still
        // get different names; the process id separates test binaries running side by side.
        static std::atomic<unsigned> counter{0};
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() /
                    (std::string(tag) + "-" + std::to_string(::getpid()) + "-" + std::to_string(now) + "-" +
                     std::to_string(counter++));
            std::error_code ec;
            // create_directory returns false if the folder already exists, so a name in use is
            // never adopted and the next counter value is tried.
            if (std::filesystem::create_directory(path_, ec)) return;
        }
    }
    ~TestTempDir() {
        // With an error code remove_all reports a failed removal there and does not throw a
        // filesystem error out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the original still uses it.
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

    // Writes a file (creating its folders).
    static void Write(const std::filesystem::path& file, std::string_view data) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream o(file, std::ios::binary | std::ios::trunc);
        o.write(data.data(), std::streamsize(data.size()));
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
