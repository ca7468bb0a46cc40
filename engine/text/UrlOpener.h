// Opening a link from a label with the system (browser or mail app).
//
// Only web pages over https and mail links (mailto:) are opened; any other address (http:,
// file:, javascript:, intent:, custom schemes, relative paths) and any address holding control
// characters or spaces is refused and logged. The address goes to SDL_OpenURL as it stands; no
// shell is involved.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Whether an address may be opened (https: or mailto:, scheme in any case, no control
// characters or white space, something after the scheme).
bool IsOpenableUrl(std::string_view url);

// Opens an allowed address; returns false (and logs) when it is refused or the system fails.
bool OpenUrl(const std::string& url);

// Replaces what opens an allowed address (tests, headless runs); nullptr: SDL_OpenURL.
void SetUrlOpenBackend(std::function<bool(const std::string&)> backend);

}  // namespace engine
