// The one store of reusable scene objects. A template is a builder registered by name with
// engine::Scene::RegisterTemplate; the pool keys its lists by that name.
//
//   auto* fx = ObjectPool::Instance->GetObject<ItemEffect>(ObjectPool::kDefaultEffectTemplate, field);
//   ...
//   ObjectPool::Instance->Restore(fx->gameObject());
//
// Idle instances are inactive and sit under the pool object; instances in use are active and
// sit under the parent the caller gave. The pool never resets what a caller changed on an
// instance except its scale, which Restore sets back to 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/object/GameObject.h"

class ObjectPool : public engine::Component {
public:
    // The templates whose idle instances ClearPool keeps (the in-play presentation registers
    // its default piece effect, flying goal icon and floating score text under these names).
    static constexpr const char* kDefaultEffectTemplate = "presentation/PF_DefaultEffect";
    static constexpr const char* kGetMissionItemTemplate = "presentation/PF_GetMissionItem";
    static constexpr const char* kScoreTextTemplate = "presentation/PF_ScoreText";

    static inline ObjectPool* Instance = nullptr;

    // Tells whether an instance carries a cell component; Restore_All leaves the instances
    // of such templates alone. The board wires it once: SetCellComponent<Board>().
    using CellTest = std::function<bool(const engine::GameObject&)>;
    static void SetCellTest(CellTest test) { s_cellTest = std::move(test); }
    template <class T>
    static void SetCellComponent() {
        s_cellTest = [](const engine::GameObject& go) { return go.GetComponent<T>() != nullptr; };
    }

    engine::GameObject* GetObject(const std::string& templateName, engine::Transform* parent);
    template <class T>
    T* GetObject(const std::string& templateName, engine::Transform* parent) {
        engine::GameObject* go = GetObject(templateName, parent);
        return go ? go->GetComponent<T>() : nullptr;
    }
    void Restore(engine::GameObject* instance);
    bool CreatePool(const std::string& templateName, int initialPoolSize);
    void Restore_Obj(const std::string& templateName);
    void Restore_All();
    void ClearPool();
    // The engine's critical memory notice: clears the pool and drops unused resources.
    void OnLowMemory();

    // Inspection (tests, invariants): the template's instances, idle and in use, live only.
    std::vector<engine::GameObject*> Instances(const std::string& templateName) const;
    bool HasPool(const std::string& templateName) const { return objectPools.count(templateName) != 0; }
    size_t EntryCount(const std::string& templateName) const;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::GameObject* Make(const std::string& templateName);
    static bool IsLive(engine::ObjectHandle h);

    std::unordered_map<std::string, std::vector<engine::ObjectHandle>> objectPools;
    static inline CellTest s_cellTest{};
};

// Gives its own object back to the pool through a delayed call of Restore.
class BaseRestore : public engine::Component {
public:
    virtual void Restore();
    void SetRestoreTime(float time);
};

// Returns its object RestoreTime seconds after each activation.
class EffectRestore : public BaseRestore {
public:
    float RestoreTime = 1.0f;
    void OnEnable() override;
};

// Returns its object when the animation state that plays on activation has run once.
//
// The animator is bound when the object is first woken: by AnimatorRestore::s_bind when set,
// else to the engine Animator on the same object (add it before this component), or by
// whoever builds the template, through the two functions below:
//   currentStateLength  the length in seconds of the current state on layer 0
//   restartState        restarts that state from its beginning
// Without a bound animator the object goes back at once.
class AnimatorRestore : public BaseRestore {
public:
    std::function<float()> currentStateLength;
    std::function<void()> restartState;
    float m_lastStateLength = 0;  // the state information last read

    static inline std::function<void(AnimatorRestore&)> s_bind{};

    void Awake() override;
    void OnEnable() override;
};
