// A lazily created scene singleton: the first Instance() finds the component in the current
// scene, or else makes a new object named after the type with the component on it. The
// instance is cached until its object is destroyed; it is not kept across scenes.
#pragma once

#include <string>

#include "engine/object/GameObject.h"

template <class T>
class Singleton : public engine::Component {
public:
    static T* Instance() {
        if (T* t = cached_.Get()) return t;
        engine::Scene* scene = engine::Scene::Current();
        if (!scene) return nullptr;
        T* found = scene->FindComponent<T>();
        if (!found) {
            engine::GameObject* go = engine::GameObject::Create(T::kSingletonName);
            found = go->AddComponent<T>();
        }
        cached_.Reset(found);
        return found;
    }
    // Whether an instance exists now (does not create one).
    static bool HasInstance() { return cached_.Get() != nullptr; }

private:
    static inline engine::Ref<T> cached_{};
};
