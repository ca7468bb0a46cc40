// Stand-ins for a damaged data folder and a full disk, for the store tests.
//
//   FullDisk full(0);        while it lives, no file of this process can grow past N bytes
//                            (writes fail as on a full disk; RLIMIT_FSIZE with SIGXFSZ ignored)
//   MakeFifo(path)           a FIFO where a file should be
//   MakeSparseFile(path, n)  a file of n bytes that takes no room on the disk
//   UnreadableFile(path)     a name that exists but cannot be opened for reading, even as root
//                            (a symbolic link that points at itself)
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace testsupport {

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit l = old_;
        l.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

inline bool MakeFifo(const std::filesystem::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }

inline bool MakeSparseFile(const std::filesystem::path& p, uintmax_t bytes) {
    std::error_code ec;
    { std::ofstream(p, std::ios::binary) << '{'; }
    std::filesystem::resize_file(p, bytes, ec);
    return !ec;
}

inline bool UnreadableFile(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::create_symlink(p.filename(), p, ec);
    return !ec;
}

// Names in a folder (to see that no temporary file was left behind).
inline int CountEntries(const std::filesystem::path& dir) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace testsupport
