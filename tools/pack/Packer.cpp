/*
 * Builds the game's resource folder from the source assets: stages, weight tables and tables each
 * become a password-protected zip, and other resources are copied byte for byte. Run reads the
 * password from settings.json, then Collect turns the sources into jobs that already hold their
 * checked bytes. Nothing is written until all those checks have passed. Worker threads then share
 * the job list through an atomic index and use the previous manifest to leave unchanged zips
 * alone. Last, outputs that no longer have a source are removed and the new manifest is written,
 * in that order.
 */
#include "tools/pack/Packer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/crypto/Crypto.h"
#include "engine/res/Resources.h"
#include "engine/res/Zip.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// Lies in the output folder. Collect skips names with a leading dot, so no source can land on it.
constexpr const char* kManifest = ".pack-manifest";

// Copy is written as it is, the others as zips. The values index the counts array at the end of
// Run, so a new kind needs a larger array there.
enum class Kind { Stage, WeightTable, Table, Copy };

// The bytes are kept from the check until the write, so what was checked is what gets packed even
// if the source changes meanwhile. Run fills one Job by position, so the order of the fields
// matters.
struct Job {
    Kind kind;
    fs::path source;
    std::string output;  // relative to --out, '/' separated
    std::string entryName;
    std::string data;  // the source bytes (read while checking)
};

// Errors are counted rather than thrown, so one run can list several problems. There is no lock:
// worker threads collect their messages in writeErrors, and Run reports them after the join.
// Warnings do not count as errors.
struct Report {
    int errors = 0;
    void Error(const fs::path& file, const std::string& why) {
        std::fprintf(stderr, "pack: error: %s: %s\n", file.string().c_str(), why.c_str());
        ++errors;
    }
    void Error(const std::string& why) {
        std::fprintf(stderr, "pack: error: %s\n", why.c_str());
        ++errors;
    }
    void Warning(const fs::path& file, const std::string& why) const {
        std::fprintf(stderr, "pack: warning: %s: %s\n", file.string().c_str(), why.c_str());
    }
};

// The error_code form returns false for a path that is missing or cannot be examined, where the
// plain form could throw.
bool IsDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// One part with a leading dot hides everything below it, so "a/.cache/b.txt" is hidden too.
bool IsHidden(const fs::path& rel) {
    for (const auto& part : rel) {
        const std::string s = part.string();
        if (!s.empty() && s[0] == '.' && s != "." && s != "..") return true;
    }
    return false;
}

// "0" and "12" pass, "012" and "" do not, so a number has just one spelling. Nine digits at most
// keep the value within a 32-bit int.
bool IsStageNumber(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return s == "0" || s[0] != '0';
}

// Compares plain ASCII ranges, so the locale has no say. The source "drop.v2.txt" has the stem
// "drop.v2" and is refused for its dot.
bool IsTableName(const std::string& s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
               c == '-';
    });
}

// Checks a JSON source: valid JSON (a leading UTF-8 BOM allowed) and an object.
std::optional<std::string> JsonProblem(const std::string& text) {
    // Returns the complaint, or nullopt when the text is fine. Only this check leaves the BOM out;
    // the job's data keeps it and it goes into the zip.
    const std::string_view body = engine::StripUtf8Bom(text);
    try {
        const auto j = nlohmann::json::parse(body.begin(), body.end());
        if (!j.is_object()) return std::string("not a JSON object");
    } catch (const nlohmann::json::exception& e) {
        return std::string("invalid JSON: ") + e.what();
    }
    return std::nullopt;
}

// Reads every source, sorts it into jobs and checks it.
std::vector<Job> Collect(const fs::path& assets, Report& report) {
    // A bad source is reported and left out while the walk goes on, so the list may be incomplete.
    // The caller must look at report.errors before using it.
    std::vector<Job> jobs;
    std::error_code ec;
    fs::recursive_directory_iterator it(assets, fs::directory_options::follow_directory_symlink, ec);
    if (ec) {
        report.Error(assets, "cannot list: " + ec.message());
        return jobs;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            report.Error(assets, "cannot list: " + ec.message());
            break;
        }
        const fs::path path = it->path();
        const fs::path rel = path.lexically_relative(assets);
        if (IsHidden(rel)) {
            // IsHidden would turn down each file inside as well; not entering the folder saves
            // walking it.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        // Folders end here, and the iterator goes into them by itself.
        if (!it->is_regular_file(ec)) continue;
        if (rel.extension() == ".md") continue;  // documentation of the sources, not a resource
        // The difficulty tool's curve, kept beside the stages it measures.
        if (rel.parent_path() == fs::path("stages") && rel.extension() == ".svg") continue;

        // The first path part picks the rules. For "stages/A/12.txt", top is "stages", parent
        // "stages/A" and stem "12", which gives "Data/Stage/12.zip". For a file directly in the
        // assets folder, top is its own name, so it becomes a copy.
        const std::string top = rel.begin()->string();
        const std::string relStr = rel.generic_string();
        const std::string ext = rel.extension().string();
        const std::string stem = rel.stem().string();
        const fs::path parent = rel.parent_path();

        Job job;
        job.source = path;
        if (top == "stages") {
            if (parent == fs::path("stages/A") && ext == ".txt") {
                if (!IsStageNumber(stem)) {
                    report.Error(path, "a stage file must be named <number>.txt (no leading zeros)");
                    continue;
                }
                job.kind = Kind::Stage;
                job.output = "Data/Stage/" + stem + ".zip";
            } else if (parent == fs::path("stages/Item") &&
                       (relStr == "stages/Item/MysteryData.txt" || relStr == "stages/Item/S_TreeData.txt")) {
                // Only the two names tested above are weight tables. Another file in that folder
                // gets the warning below, which leaves it out without failing the run.
                job.kind = Kind::WeightTable;
                job.output = "Data/Stage/Item/" + stem + ".zip";
            } else {
                report.Warning(path, "not a stage or weight table; skipped");
                continue;
            }
        } else if (top == "tables") {
            if (parent == fs::path("tables") && ext == ".txt") {
                if (!IsTableName(stem)) {
                    report.Error(path, "a table name may hold letters, digits, '_' and '-' only");
                    continue;
                }
                job.kind = Kind::Table;
                job.output = "Table/" + stem + ".zip";
            } else {
                report.Warning(path, "not a table (tables/<name>.txt); skipped");
                continue;
            }
        } else {
            // Keeps its path relative to the assets folder, and its content is not checked.
            job.kind = Kind::Copy;
            job.output = relStr;
        }
        // The name inside the zip keeps its extension: "12.zip" holds "12.txt".
        job.entryName = rel.filename().string();

        auto data = engine::Resources::ReadWholeFile(path);
        if (!data) {
            report.Error(path, "cannot read");
            continue;
        }
        job.data = std::move(*data);
        if (job.kind == Kind::Stage || job.kind == Kind::WeightTable) {
            if (auto problem = JsonProblem(job.data)) {
                report.Error(path, *problem);
                continue;
            }
        } else if (job.kind == Kind::Table) {
            // Tables are checked for their encoding only, not for their columns or values.
            if (!engine::IsValidUtf8(engine::StripUtf8Bom(job.data))) {
                report.Error(path, "not valid UTF-8 text");
                continue;
            }
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The manifest of the previous run: what it wrote, and for each zip a fingerprint of what went
// into it, so an unchanged zip is not rewritten (AES salts are random: a rewrite would change
// the file on every build) and is not decrypted to be compared either.
//   line 1:  "#pack 2 <password fingerprint>"
//   others:  "<output>\t<content fingerprint or ->\t<size of the output file>"
struct Manifest {
    std::string passwordPrint;
    struct Line {
        std::string print;
        uintmax_t size = 0;
    };
    // Sorted by output name, so the same set of outputs is listed in the same order on each run.
    std::map<std::string, Line> outputs;
};

// Without a manifest the result is empty: the password print matches nothing, so all zips are
// written, and no old file is known to remove.
Manifest ReadManifest(const fs::path& out) {
    Manifest m;
    const auto text = engine::Resources::ReadWholeFile(out / kManifest);
    if (!text) return m;
    size_t start = 0;
    bool first = true;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        const std::string line = text->substr(start, end - start);
        start = end + 1;
        // The header counts only as the first line. Without it passwordPrint stays empty, which
        // forces the zips to be rewritten, but the remaining lines are still read so that stale
        // outputs can be found.
        if (first) {
            first = false;
            if (line.rfind("#pack 2 ", 0) == 0) {
                m.passwordPrint = line.substr(8);
                continue;
            }
        }
        if (line.empty() || line[0] == '#') continue;
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) {  // a version-1 line: the name only
            // The empty print equals no content fingerprint, so this zip is rewritten, yet its
            // name is still known for removal.
            m.outputs[line] = {};
            continue;
        }
        Manifest::Line l;
        // For "Table/a.zip<tab>abc<tab>120", t1 is 11 and t2 is 15, so the print is the 3
        // characters from 12 on and the size is 120.
        l.print = line.substr(t1 + 1, t2 - t1 - 1);
        l.size = std::strtoull(line.c_str() + t2 + 1, nullptr, 10);
        m.outputs[line.substr(0, t1)] = l;
    }
    return m;
}

// The old manifest stays in place until the rename. The "-" keeps three fields on the lines of
// copies, whose print is empty and is not compared.
bool WriteManifest(const fs::path& out, const Manifest& m) {
    std::string text = "#pack 2 " + m.passwordPrint + "\n";
    for (const auto& [name, l] : m.outputs)
        text += name + "\t" + (l.print.empty() ? "-" : l.print) + "\t" + std::to_string(l.size) + "\n";
    const fs::path tmp = out / (std::string(kManifest) + ".tmp");
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o.write(text.data(), std::streamsize(text.size()));
        if (!o) return false;
    }
    std::error_code ec;
    fs::rename(tmp, out / kManifest, ec);
    return !ec;
}

// Never the password itself: a slow one-way function of it.
std::string PasswordFingerprint(const std::string& password) {
    // The salt is fixed so that the same password gives the same print on each run and can be
    // compared with the stored one. 16 bytes become 32 hex digits.
    auto k = engine::crypto::Pbkdf2HmacSha1(password, engine::crypto::AsBytes("crumbfall-pack-manifest"),
                                            20000, 16);
    return k ? engine::crypto::HexEncode(*k) : std::string("?");
}

// The zero byte marks where the name ends, since a file name cannot hold one: name "ab" with data
// "c" differs from "a" with "bc". The name is included because renaming the entry changes the zip
// too.
std::string ContentFingerprint(const Job& j) {
    std::string all = j.entryName;
    all.push_back('\0');
    all += j.data;
    return engine::crypto::Md5Hex(all);
}

// A missing file gives the largest value, which does not match a recorded size, so a deleted zip
// is written again.
uintmax_t FileSize(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? uintmax_t(-1) : n;
}

// Writes a copy unless the target already holds the same bytes.
bool CopyIfChanged(const std::string& data, const fs::path& target, std::string* error) {
    // Leaving an equal file alone also keeps its modification time.
    if (auto existing = engine::Resources::ReadWholeFile(target); existing && *existing == data) return true;
    // The temporary file lies beside the target, so the rename stays in one folder, and a write
    // that fails here leaves the old target as it was.
    const fs::path tmp = target.string() + ".packtmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o.write(data.data(), std::streamsize(data.size()));
        if (!o) {
            *error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        *error = "cannot replace " + target.string() + ": " + ec.message();
        // The message is built before this call because remove overwrites ec.
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

// Returns 0 on success and 1 on an error. opt.quiet drops only the closing summary; errors and
// warnings are still printed.
int Run(const Options& opt) {
    const auto started = std::chrono::steady_clock::now();
    Report report;

    // The setup problems are gathered and tested together further down, so one run can name both
    // folders.
    if (!IsDir(opt.assets)) report.Error(opt.assets, "the assets folder does not exist");
    if (!IsDir(opt.config)) report.Error(opt.config, "the config folder does not exist");
    const fs::path settings = opt.config / "settings.json";
    std::string settingsText;
    std::string password;
    // Without this test a missing config folder would be reported a second time as a missing
    // settings file.
    if (IsDir(opt.config)) {
        auto text = engine::Resources::ReadWholeFile(settings);
        std::error_code ec;
        if (!text || !fs::is_regular_file(settings, ec)) {
            report.Error(settings, "missing or unreadable");
        } else {
            settingsText = std::move(*text);
            // With exceptions turned off, bad JSON comes back as a discarded value, which the next
            // line tests.
            nlohmann::json j = nlohmann::json::parse(settingsText, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                report.Error(settings, "not a JSON object");
            } else {
                auto it = j.find("archive_password_hex");
                if (it == j.end() || !it->is_string()) {
                    report.Error(settings, "archive_password_hex is missing or not a string");
                } else {
                    password = engine::PasswordFromHex(it->get<std::string>());
                    if (password.empty())
                        report.Error(settings,
                                     "archive_password_hex must be a non-empty even count of hex digits");
                }
            }
        }
    }
    if (report.errors) return 1;
    // Tested before any output is touched, so a library without AES support changes nothing on
    // disk.
    if (!engine::Zip::AesSupported()) {
        report.Error("this libzip cannot write WinZip AES-256 entries");
        return 1;
    }

    std::vector<Job> jobs = Collect(opt.assets, report);
    // The settings come from the config folder, which Collect does not walk, so their job is added
    // by hand. The bytes are the ones the password was just read from.
    Job settingsJob{Kind::Copy, settings, "config/settings.json", "settings.json", settingsText};
    jobs.push_back(std::move(settingsJob));

    // Two sources must not land on one output.
    std::map<std::string, const Job*> byOutput;
    // A stage "stages/A/7.txt" and a plain file "Data/Stage/7.zip" would both land on
    // "Data/Stage/7.zip". emplace keeps the first job, so the message can name both sources. The
    // map points into jobs, which must not grow from here on.
    for (const Job& j : jobs) {
        auto [pos, fresh] = byOutput.emplace(j.output, &j);
        if (!fresh) report.Error(j.source, "lands on " + j.output + " like " + pos->second->source.string());
    }
    if (report.errors) {
        std::fprintf(stderr, "pack: %d error(s); nothing written\n", report.errors);
        return 1;
    }

    std::error_code ec;
    fs::create_directories(opt.out, ec);
    if (ec) {
        report.Error(opt.out, "cannot create: " + ec.message());
        return 1;
    }
    // All folders are made here by one thread, so the workers only have to write files. The set
    // asks for each folder once.
    std::set<std::string> folders;
    for (const Job& j : jobs) folders.insert(fs::path(j.output).parent_path().generic_string());
    for (const auto& f : folders) {
        if (f.empty()) continue;
        fs::create_directories(opt.out / f, ec);
        if (ec) {
            report.Error(opt.out / f, "cannot create: " + ec.message());
            return 1;
        }
    }

    // Write, spread over a few threads (each zip derives its AES key with PBKDF2).
    const Manifest previous = ReadManifest(opt.out);
    Manifest current;
    current.passwordPrint = PasswordFingerprint(password);
    // A new password makes every zip out of date, even when its content is the same.
    const bool samePassword = previous.passwordPrint == current.passwordPrint;
    // One slot per job. Each index goes to a single worker, so the slots are filled without a
    // lock.
    std::vector<Manifest::Line> lines(jobs.size());
    std::atomic<size_t> next{0};
    std::atomic<int> written{0};
    std::mutex errorMutex;
    std::vector<std::string> writeErrors;
    auto worker = [&] {
        // next++ is atomic and hands out each index once; a worker ends when it draws one past the
        // end.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const Job& j = jobs[i];
            const fs::path target = opt.out / j.output;
            std::string error;
            bool ok = true;
            if (j.kind == Kind::Copy) {
                ok = CopyIfChanged(j.data, target, &error);
            } else {
                lines[i].print = ContentFingerprint(j);
                auto was = previous.outputs.find(j.output);
                // Comparing the size on disk notices a missing or cut-off zip without opening it.
                const bool upToDate = samePassword && was != previous.outputs.end() &&
                                      was->second.print == lines[i].print &&
                                      was->second.size == FileSize(target);
                if (!upToDate) {
                    ok = engine::Zip::WriteFile(target, {{j.entryName, j.data, true}}, password, &error);
                    if (ok) ++written;
                }
            }
            // Read after the write, so the manifest records the size the file has now.
            lines[i].size = FileSize(target);
            if (!ok) {
                std::lock_guard lock(errorMutex);
                writeErrors.push_back(j.source.string() + ": " + error);
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: for 8 threads, 7 are started here.
    for (unsigned t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // fewer threads; this one does the rest
        }
    }
    worker();
    // Only after the join may lines and writeErrors be read without the mutex.
    for (auto& t : pool) t.join();
    for (const auto& e : writeErrors) report.Error(e);
    // Leaving here keeps the old manifest and the stale files, so the next run compares against
    // the earlier state again.
    if (report.errors) return 1;
    for (size_t i = 0; i < jobs.size(); ++i) current.outputs[jobs[i].output] = lines[i];

    // Remove what an earlier run wrote and no source produces now.
    int removed = 0;
    // Must come before WriteManifest: the new manifest no longer lists these names, so a later run
    // could not find them.
    for (const auto& [old, line] : previous.outputs) {
        // The names come from a text file on disk and are about to be deleted under opt.out, so
        // one that IsSafePath turns down is left alone.
        if (current.outputs.count(old) || !engine::Resources::IsSafePath(old)) continue;
        if (fs::remove(opt.out / old, ec)) ++removed;
    }
    if (!WriteManifest(opt.out, current)) {
        report.Error(opt.out / kManifest, "cannot write");
        return 1;
    }

    if (!opt.quiet) {
        // Indexed by Kind. settings.json counts among the copied files, while written counts zips
        // only.
        int counts[4] = {0, 0, 0, 0};
        for (const Job& j : jobs) ++counts[int(j.kind)];
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf(
            "pack: %d stages, %d weight tables, %d tables, %d files copied; %d zips rewritten, "
            "%d stale removed; %.2f s\n",
            counts[int(Kind::Stage)], counts[int(Kind::WeightTable)], counts[int(Kind::Table)],
            counts[int(Kind::Copy)], written.load(), removed, secs);
    }
    return 0;
}

}  // namespace pack
