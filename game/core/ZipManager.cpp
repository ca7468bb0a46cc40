/*
 * Runs the packed bytes through engine::Zip, then the byte-order-mark strip and the UTF-8 check; a
 * failure at either stage leaves through one lambda that fills the optional reason.
 */
#include "game/core/ZipManager.h"

#include "engine/res/Zip.h"

std::optional<std::string> ZipManager::UnZipText(std::span<const uint8_t> stream, const std::string& password,
                                                 std::string* reason) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    engine::Zip::ReadResult r = engine::Zip::ReadFirstEntry(stream, password);
    if (!r.data) {
        std::string why = engine::Zip::ErrorName(r.error);
        if (!r.message.empty()) why += ": " + r.message;
        return fail(std::move(why));
    }
    // The view points into r, so the text is copied on return.
    std::string_view text = engine::StripUtf8Bom(*r.data);
    if (!engine::IsValidUtf8(text)) return fail("the entry is not UTF-8 text");
    return std::string(text);
}
