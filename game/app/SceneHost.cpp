/*
 * Switches scenes over two updates: the first clears away the old root objects and stores the
 * requested name, the second runs that scene's builder.
 */
#include "game/app/SceneHost.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/core/SceneSwitch.h"

void SceneHost::Update() {
    if (!m_build.empty()) {
        std::string name = std::move(m_build);
        // A moved-from string has no guaranteed content, and anything left would start another
        // build.
        m_build.clear();
        auto it = builders.find(name);
        if (it == builders.end()) {
            engine::Log::Error("no scene named " + name);
            return;
        }
        current = name;
        it->second();
        return;
    }
    std::optional<std::string> next = SceneSwitch::Take();
    if (!next) return;
    for (engine::GameObject* root : engine::Scene::Current()->RootObjects()) {
        if (root == gameObject()) continue;
        if (std::find(keep.begin(), keep.end(), root->handle()) != keep.end()) continue;
        engine::GameObject::Destroy(root);
    }
    m_build = *next;
}
