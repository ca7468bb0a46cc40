// Reading and writing whole files safely.
//
// - ReadRegularFile opens without blocking and without following a FIFO or device into a wait:
//   anything but a regular file is refused (NotRegular) before a byte is read, so a FIFO or a
//   folder in place of a save never blocks or throws. A file larger than `maxBytes` is refused
//   (TooLarge) without reading it. A file that exists but cannot be opened or read is
//   Unreadable, told apart from a Missing one, so that callers never mistake "cannot read" for
//   "nothing there" and overwrite it.
// - WriteFileAtomically writes a temporary file in the same folder, checks every write, then
//   fsync and close, renames it over the target and syncs the folder. On any failure the
//   temporary file is removed and the old file is left exactly as it was.
// - Neither throws; neither logs (callers say what the file was for).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };

struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    std::string data;    // the bytes when Ok
    std::string error;   // a short reason otherwise ("permission denied", "not a regular file")
    bool ok() const { return status == ReadStatus::Ok; }
};

FileRead ReadRegularFile(const std::filesystem::path& file, size_t maxBytes);

// False with a reason in `error` when any step fails; the previous file is then untouched.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view data, std::string* error = nullptr,
                         unsigned mode = 0600);

}  // namespace engine
