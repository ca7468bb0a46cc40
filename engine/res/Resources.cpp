/*
 * Maps resource paths to files under one process-wide root and loads them. The path lookups pass
 * through IsSafePath before the root is joined on; ResolvePacked and ResolveFile then require a
 * regular file, and the readers fetch it whole through ReadWholeFile. ReadPacked goes one step
 * further and lets Zip extract the first entry. A refused or missing resource comes back as an
 * empty optional, or as MissingFile from ReadPacked.
 */
#include "engine/res/Resources.h"

#include "engine/core/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace engine {
namespace {

// Built on first use, so lookups work even if SetRoot was never called. The assignment in SetRoot
// takes no lock, so it belongs before other threads start loading.
std::filesystem::path& RootRef() {
    static std::filesystem::path root = Resources::DefaultRoot();
    return root;
}

// The error_code overload makes a failed lookup count as "no file" instead of throwing.
bool IsRegularFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

void Resources::SetRoot(const std::filesystem::path& root) {
    RootRef() = root;
}
const std::filesystem::path& Resources::Root() {
    return RootRef();
}

std::filesystem::path Resources::ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

std::filesystem::path Resources::DefaultRoot() {
    auto dir = ExecutableDir();
    if (dir.empty()) return std::filesystem::path("resources");
    return dir / "resources";
}

bool Resources::IsSafePath(std::string_view resourcePath) {
    if (resourcePath.empty() || resourcePath.front() == '/') return false;
    // C file calls end a name at the first NUL, so the file opened would not be the path that was
    // checked.
    if (resourcePath.find('\0') != std::string_view::npos) return false;
    const std::filesystem::path p{std::string(resourcePath)};
    if (p.is_absolute()) return false;
    // Whole components are compared: "a/../b" is refused, "a..b" passes.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

std::optional<std::filesystem::path> Resources::PathOf(std::string_view relativePath) {
    if (!IsSafePath(relativePath)) return std::nullopt;
    return Root() / std::filesystem::path(std::string(relativePath));
}

std::optional<std::filesystem::path> Resources::ResolvePacked(std::string_view resourcePath) {
    if (!IsSafePath(resourcePath)) return std::nullopt;
    // The extension is appended to the text because replace_extension would cut a dotted name:
    // "v1.2" must become "v1.2.zip".
    auto p = Root() / std::filesystem::path(std::string(resourcePath) + ".zip");
    if (!IsRegularFile(p)) return std::nullopt;
    return p;
}

std::optional<std::filesystem::path> Resources::ResolveFile(std::string_view relativePath) {
    auto p = PathOf(relativePath);
    if (!p || !IsRegularFile(*p)) return std::nullopt;
    return p;
}

std::optional<std::string> Resources::ReadWholeFile(const std::filesystem::path& file, size_t maxBytes) {
    FileRead r = ReadRegularFile(file, maxBytes);
    if (!r.ok()) return std::nullopt;
    return std::move(r.data);
}

std::optional<std::vector<uint8_t>> Resources::LoadPackedBytes(std::string_view resourcePath) {
    auto p = ResolvePacked(resourcePath);
    if (!p) return std::nullopt;
    auto data = ReadWholeFile(*p);
    if (!data) return std::nullopt;
    return std::vector<uint8_t>(data->begin(), data->end());
}

Zip::ReadResult Resources::ReadPacked(std::string_view resourcePath, const std::string& password) {
    auto bytes = LoadPackedBytes(resourcePath);
    if (!bytes) {
        // LoadPackedBytes does not tell a missing archive from an unreadable one, so both end up
        // as MissingFile.
        Zip::ReadResult r;
        r.error = Zip::Error::MissingFile;
        r.message = "no resource " + std::string(resourcePath);
        return r;
    }
    return Zip::ReadFirstEntry(std::span<const uint8_t>(*bytes), password);
}

std::optional<std::string> Resources::ReadFile(std::string_view relativePath) {
    auto p = ResolveFile(relativePath);
    if (!p) return std::nullopt;
    return ReadWholeFile(*p);
}

}  // namespace engine
