/*
 * Checks a link's address and hands it to the replacement backend if one is set, else to SDL. The
 * backend sees only addresses that passed IsOpenableUrl.
 */
#include "engine/text/UrlOpener.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::function<bool(const std::string&)>& Backend() {
    // Function-local, so it is built on first use whatever the order of static initialisation.
    static std::function<bool(const std::string&)> backend;
    return backend;
}

// The prefix must be given in lower case; only s is folded, and only ASCII letters.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
}  // namespace

bool IsOpenableUrl(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    if (StartsWithNoCase(url, "https://")) return url.size() > 8 && url[8] != '/';
    if (StartsWithNoCase(url, "mailto:")) return url.size() > 7;
    return false;
}

bool OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("refused to open a link that is not an https: or mailto: address: " + url);
        return false;
    }
    if (auto& b = Backend()) return b(url);
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning(std::string("could not open link: ") + SDL_GetError());
        return false;
    }
    return true;
}

void SetUrlOpenBackend(std::function<bool(const std::string&)> backend) {
    Backend() = std::move(backend);
}

}  // namespace engine
