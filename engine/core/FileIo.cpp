/*
 * Reads whole regular files up to a size limit, and replaces files so that a reader finds either
 * the old content or the new. Reading checks the opened descriptor before it takes data; writing
 * goes through a temporary file, a flush and a rename, in that order. Failures come back as a
 * status or false with the system's reason, and Fd closes the descriptor on the early returns.
 */
#include "engine/core/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {
namespace {

// Closes a descriptor once, at the end of a scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Hands the descriptor to the caller, who must close it; the destructor then does nothing.
    int Release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

std::string Reason(int err) { return std::strerror(err); }

// Flushes the folder entry, so that a rename survives a power loss. It is best effort: failures
// are not reported.
void SyncFolder(const std::filesystem::path& dir) {
#ifdef O_DIRECTORY
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)dir;
#endif
}

}  // namespace

FileRead ReadRegularFile(const std::filesystem::path& file, size_t maxBytes) {
    FileRead r;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (f.fd < 0) {
        const int err = errno;
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        r.status = err == ENOENT || err == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
        r.error = Reason(err);
        return r;
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the answer holds for the file being read
    // even if the name is replaced meanwhile.
    if (::fstat(f.fd, &st) != 0) {
        r.status = ReadStatus::Unreadable;
        r.error = Reason(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.status = ReadStatus::NotRegular;
        r.error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        return r;
    }
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
        r.status = ReadStatus::TooLarge;
        r.error = std::to_string(uint64_t(st.st_size)) + " bytes, more than the " + std::to_string(maxBytes) +
                  " allowed";
        return r;
    }
    std::string data;
    data.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            r.status = ReadStatus::Unreadable;
            r.error = Reason(errno);
            return r;
        }
        if (n == 0) break;
        // The file may grow while it is read; the limit holds for what is read too.
        if (data.size() + size_t(n) > maxBytes) {
            r.status = ReadStatus::TooLarge;
            r.error = "grew past the " + std::to_string(maxBytes) + " bytes allowed";
            return r;
        }
        data.append(buf, size_t(n));
    }
    r.status = ReadStatus::Ok;
    r.data = std::move(data);
    return r;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view data, std::string* error,
                         unsigned mode) {
    // Process id and counter together keep concurrent writers, in this process or another, from
    // sharing a temporary file.
    static std::atomic<unsigned> serial{0};
    // It lies beside the target because rename cannot cross file systems.
    const std::filesystem::path tmp =
        file.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    // Removes the temporary file; the target is untouched, as the rename is the last step that can
    // fail.
    auto fail = [&](const std::string& what, int err) {
        if (error) *error = what + ": " + Reason(err);
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return false;
    };
    Fd f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, mode_t(mode))};
    if (f.fd < 0) return fail("cannot create " + tmp.string(), errno);
    size_t done = 0;
    while (done < data.size()) {
        // A write may take only part of the data, so continue from what is done.
        const ssize_t n = ::write(f.fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write " + tmp.string(), errno);
        }
        // No progress without an error would loop forever, so it is reported as a full disk.
        if (n == 0) return fail("cannot write " + tmp.string(), ENOSPC);
        done += size_t(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(f.fd) != 0) return fail("cannot flush " + tmp.string(), errno);
    // Closed by hand because close can report a late write error, which the destructor would
    // ignore.
    if (::close(f.Release()) != 0) return fail("cannot close " + tmp.string(), errno);
    if (std::rename(tmp.c_str(), file.c_str()) != 0) return fail("cannot replace " + file.string(), errno);
    SyncFolder(file.parent_path());
    return true;
}

}  // namespace engine
