// Password zips over libzip: read the first entry of an archive, write archives whose entries
// are encrypted with WinZip AES-256, and the archive password conversion.
//
// Reading never throws and never crashes on bad input: a missing file, bytes that are not an
// archive, an archive without entries, a wrong password or damaged entry data all come back as
// a failure with a reason. A wrong password is not trusted to be caught when the entry is opened
// (the WinZip AES check value is only 2 bytes, the traditional one 1 byte): the whole entry is
// always read, then its CRC and (for AES entries) its HMAC-SHA1 authentication code are checked
// here, not left to libzip: libzip 1.7 stops reading an AES entry once the inflater is done and
// never compares the authentication code. Only then is a text returned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The archive password as the config holds it: hex digits, two per byte; the bytes read as
// UTF-16LE text are the password, returned here as UTF-8 (what libzip is given).
// Decoding follows .NET's Encoding.Unicode.GetString: an unpaired surrogate or an odd trailing
// byte becomes U+FFFD. Hex that is not an even count of hex digits (either case) gives "".
std::string PasswordFromHex(std::string_view hex);

// The reverse (for tools and tests): the UTF-8 password as UTF-16LE bytes in lower-case hex.
// Invalid UTF-8 sequences are encoded as U+FFFD.
std::string PasswordToHex(std::string_view utf8Password);

// Removes one leading UTF-8 byte-order mark (EF BB BF), if present.
std::string_view StripUtf8Bom(std::string_view text);

// True when the bytes are valid UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

class Zip {
public:
    enum class Error {
        None,
        MissingFile,    // the archive file does not exist / cannot be opened
        NotAnArchive,   // not a zip, or its directory is damaged
        NoEntry,        // an archive without entries
        WrongPassword,  // the password is wrong (or a password is needed and none was given)
        DamagedEntry,   // the entry's data fail decompression, authentication or CRC
        TooLarge,       // the entry is bigger than the read limit
        Unsupported,    // an encryption or compression method libzip cannot handle
        WriteFailed,    // writing an archive failed
    };
    static const char* ErrorName(Error e);

    struct ReadResult {
        std::optional<std::string> data;  // the entry's bytes, unchanged (a BOM is kept)
        Error error = Error::None;
        std::string message;  // libzip's text for the failure (no password in it)
        explicit operator bool() const { return data.has_value(); }
    };

    struct Entry {
        std::string name;     // the name inside the archive, e.g. "12.txt"
        std::string data;     // the bytes
        bool encrypt = true;  // AES-256 with the archive's password (ignored without a password)
    };

    // Entries bigger than this are refused (protects against a damaged size field).
    static constexpr uint64_t kMaxEntrySize = 256ull * 1024 * 1024;

    // The first entry (index 0) of the archive, read whole. `password` is UTF-8 (see
    // PasswordFromHex); an empty password means none.
    static ReadResult ReadFirstEntry(std::span<const uint8_t> archive, const std::string& password);
    static ReadResult ReadFirstEntry(std::string_view archive, const std::string& password);
    static ReadResult ReadFirstEntryFile(const std::filesystem::path& file, const std::string& password);

    // The names of the entries in order ({} when the archive cannot be opened).
    static std::vector<std::string> EntryNames(std::span<const uint8_t> archive);

    // Writes an archive with the entries in the given order (entry 0 is the first), deflated,
    // each with encrypt set encrypted with WinZip AES-256 under `password` (UTF-8). The file is
    // replaced atomically (libzip writes a temporary file and renames it). Returns false and
    // fills *error on failure.
    static bool WriteFile(const std::filesystem::path& file, const std::vector<Entry>& entries,
                          const std::string& password, std::string* error = nullptr);
    // The same into memory.
    static std::optional<std::vector<uint8_t>> WriteToMemory(const std::vector<Entry>& entries,
                                                             const std::string& password,
                                                             std::string* error = nullptr);

    // Whether this libzip can write / read WinZip AES-256 entries.
    static bool AesSupported();
};

}  // namespace engine
