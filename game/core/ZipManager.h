// Reads the text of a packed data file: the first entry of a password zip archive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class ZipManager {
public:
    // The text of the first entry of the archive in `stream`, read with `password` (UTF-8, as
    // engine::PasswordFromHex gives it), with one leading UTF-8 byte-order mark skipped.
    // nullopt when the archive has no entry, is damaged, the password is wrong or the text is
    // not UTF-8; `reason` (if given) then says which. Never throws.
    static std::optional<std::string> UnZipText(std::span<const uint8_t> stream, const std::string& password,
                                                std::string* reason = nullptr);
};
