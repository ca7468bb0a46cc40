// pack: the build-time resource packer.
//
//   pack --assets <repo>/assets --config <repo>/config --out <build>/resources [--quiet]
//
// Writes into --out:
//   Data/Stage/<n>.zip            from assets/stages/A/<n>.txt        (valid JSON object)
//   Data/Stage/Item/<name>.zip    from assets/stages/Item/MysteryData.txt, S_TreeData.txt
//   Table/<name>.zip              from assets/tables/<name>.txt       (valid UTF-8 text)
//   config/settings.json          copied from --config/settings.json
//   everything else under assets/ copied as it is (same relative path)
// Each zip holds one entry (the source text, BOM kept), encrypted with WinZip AES-256 under the
// archive password of settings.json ("archive_password_hex", see engine::PasswordFromHex).
//
// Every source is checked before anything is written; broken sources are all reported, each
// with its file name, and the exit code is then 1 (2 for bad arguments). Hidden files and
// folders (a name starting with '.') and documentation (*.md) are ignored. Files under stages/ or tables/
// that are not one of the forms above are skipped with a warning (they are sources, never shipped in clear).
// Outputs that a previous run wrote (listed in <out>/.pack-manifest) and that no source
// produces any more are removed; files in --out that the packer never wrote are left alone.
// A zip whose source, entry name and password are unchanged since the last run (fingerprints in
// the manifest; the password only as a slow one-way fingerprint) is not rewritten, and copies
// are written only when their bytes differ, so a rebuild leaves unchanged outputs untouched.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pack/Packer.h"

namespace {

void Usage() {
    std::fprintf(stderr, "usage: pack --assets DIR --config DIR --out DIR [--quiet]\n");
}

}  // namespace

int main(int argc, char** argv) {
    pack::Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::filesystem::path& dst) {
            if (i + 1 >= argc) return false;
            dst = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--assets")
            ok = value(opt.assets);
        else if (a == "--config")
            ok = value(opt.config);
        else if (a == "--out")
            ok = value(opt.out);
        else if (a == "--quiet")
            opt.quiet = true;
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "pack: error: unknown argument %s\n", a.c_str());
            ok = false;
        }
        if (!ok) {
            Usage();
            return 2;
        }
    }
    if (opt.assets.empty() || opt.config.empty() || opt.out.empty()) {
        std::fprintf(stderr, "pack: error: --assets, --config and --out are all required\n");
        Usage();
        return 2;
    }
    return pack::Run(opt);
}
