// Loading a scene by name ("Threematch", the game; "EditorMode", the level editor). A request
// is carried out by the app's scene host at the start of the next frame: every object of the
// current scene is destroyed at the end of this one, and the named scene is built in the next.
// Without a host (tests) the request only waits to be taken.
#pragma once

#include <optional>
#include <string>
#include <utility>

class SceneSwitch {
public:
    static void Load(std::string name) { Pending() = std::move(name); }
    static std::optional<std::string> Take() {
        std::optional<std::string> p = std::move(Pending());
        Pending().reset();
        return p;
    }
    static bool IsPending() { return Pending().has_value(); }

private:
    static std::optional<std::string>& Pending() {
        static std::optional<std::string> pending;
        return pending;
    }
};
