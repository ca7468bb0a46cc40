/*
 * Reads levels and spawn tables out of password-protected packed resources and writes the editor's
 * plain text files. A load passes through ReadPackedText for the unzipped text, then FromText,
 * which parses it and runs Check. Saves build a path from Path_Stage and the set letter and end in
 * WriteTextFile. The password override is shared by the loaders and looked up again on each load.
 */
#include "game/core/DataManager.h"

#include <fstream>
#include <system_error>

#include "engine/core/Config.h"
#include "engine/core/FileIo.h"
#include "engine/res/Resources.h"
#include "engine/res/Zip.h"
#include "game/core/Util.h"
#include "game/core/ZipManager.h"

namespace {

// A function-local static, so it is constructed on first use and does not depend on static
// initialisation order across files. Holding nullopt means that the configured password applies.
std::optional<std::string>& ZipCodeOverride() {
    static std::optional<std::string> code;
    return code;
}

}  // namespace

void DataManager::SetZipCode(std::optional<std::string> hex) { ZipCodeOverride() = std::move(hex); }

std::string DataManager::ZipCode() {
    if (ZipCodeOverride()) return *ZipCodeOverride();
    return engine::Config::Get().GetString("archive_password_hex");
}

// On a missing resource the reason is left untouched; LoadFromResourceZip has already cleared it,
// and its callers use the empty text to tell "missing" from "unreadable".
std::optional<std::string> DataManager::ReadPackedText(std::string_view path, std::string* reason) {
    std::optional<std::vector<uint8_t>> bytes = engine::Resources::LoadPackedBytes(path);
    if (!bytes) return std::nullopt;  // a missing resource is no object, silently
    const std::string password = engine::PasswordFromHex(ZipCode());
    std::string why;
    std::optional<std::string> text = ZipManager::UnZipText(*bytes, password, &why);
    if (!text && reason) *reason = std::string(path) + ": " + why;
    return text;
}

// Overload resolution prefers this non-template over the accept-all template, so FromText
// validates a Stage but passes other records straight through.
bool DataManager::Check(const Stage& s, std::string* reason) {
    std::string why = s.Validate();
    if (why.empty()) return true;
    if (reason) *reason = std::move(why);
    return false;
}

std::optional<Stage> DataManager::LoadStage(int stage, int /*set*/, std::string* reason) {
    std::string why;
    std::optional<Stage> s = LoadFromResourceZip<Stage>("Data/Stage/" + std::to_string(stage), &why);
    // PlayProblem is asked only on this road: FromText can accept a level that LoadStage then
    // refuses. Resetting s turns the refusal into the same nullopt as a failed read.
    if (s)
        if (std::string bad = s->PlayProblem(); !bad.empty()) {
            why = std::move(bad);
            s.reset();
        }
    // Must come before the move below, which empties why. A missing stage has no reason and is not
    // logged.
    if (!s && !why.empty()) Util::Debug::LogError("stage " + std::to_string(stage) + " not loaded: " + why);
    if (reason) *reason = std::move(why);
    return s;
}

std::optional<MysteryData> DataManager::LoadMysteryData(int /*set*/, std::string* reason) {
    std::string why;
    std::optional<MysteryData> d = LoadFromResourceZip<MysteryData>("Data/Stage/Item/MysteryData", &why);
    if (!d && !why.empty()) Util::Debug::LogError("MysteryData not loaded: " + why);
    if (reason) *reason = std::move(why);
    return d;
}

std::optional<S_TreeData> DataManager::LoadSTreeData(int /*set*/, std::string* reason) {
    std::string why;
    std::optional<S_TreeData> d = LoadFromResourceZip<S_TreeData>("Data/Stage/Item/S_TreeData", &why);
    if (!d) Util::Debug::LogError("S_TreeData.txt not exist");
    if (reason) *reason = std::move(why);
    return d;
}

// Set 1 and stage 12 with the default folder give assets/stages/B/12.txt. No separator is inserted
// before the letter, so Path_Stage has to end with one.
std::filesystem::path DataManager::StageFilePath(int stage, int set) {
    return std::filesystem::path(Path_Stage + static_cast<char>('A' + set) + "/" + std::to_string(stage) + ".txt");
}

bool DataManager::SaveStage(int stage, const Stage& csd, int set, std::string* error) {
    return SaveToFile(StageFilePath(stage, set), csd, error);
}

bool DataManager::SaveMysteryData(const MysteryData& info, int set, std::string* error) {
    return SaveToFile(std::filesystem::path(Path_Stage + static_cast<char>('A' + set) + "/Item/MysteryData.txt"),
                      info, error);
}

bool DataManager::SaveSTreeData(const S_TreeData& info, int set, std::string* error) {
    return SaveToFile(std::filesystem::path(Path_Stage + static_cast<char>('A' + set) + "/Item/S_TreeData.txt"),
                      info, error);
}

// The error text is assigned only on failure; after a success the caller's string keeps its old
// content.
bool DataManager::WriteTextFile(const std::filesystem::path& path, const std::string& text, std::string* error) {
    std::string why;
    if (engine::WriteFileAtomically(path, text, &why, 0644)) return true;
    if (error) *error = path.string() + ": " + why;
    return false;
}
