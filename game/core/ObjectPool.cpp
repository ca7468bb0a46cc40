/*
 * Keeps a list of object handles per template name and reuses switched-off objects before building
 * new ones. GetObject treats an inactive entry as idle; the restore methods switch objects off
 * without touching the lists, because a handle is stored when its object is made. Objects can also
 * be destroyed elsewhere, so handles are tested for life before use. The timed components
 * schedule, on each activation, a delayed call that ends in ObjectPool::Restore.
 */
#include "game/core/ObjectPool.h"

#include <algorithm>
#include <exception>

#include "engine/render/Animator.h"
#include "game/core/Util.h"

using engine::GameObject;
using engine::ObjectHandle;
using engine::Transform;

// A handle can still yield an object already marked as destroyed, so a null test alone is not
// enough.
bool ObjectPool::IsLive(ObjectHandle h) {
    GameObject* go = h.Get();
    return go && !go->isDestroyed();
}

void ObjectPool::Awake() {
    Instance = this;
    objectPools.reserve(10);
}

void ObjectPool::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

GameObject* ObjectPool::Make(const std::string& templateName) {
    GameObject* go = engine::Scene::Instantiate(templateName, nullptr);
    if (!go) return nullptr;
    go->transform()->SetPosition({0, 0, 0});
    go->transform()->SetRotationZ(0);
    return go;
}

bool ObjectPool::CreatePool(const std::string& templateName, int initialPoolSize) {
    if (templateName.empty() || !engine::Scene::HasTemplate(templateName) || HasPool(templateName)) return false;
    auto& list = objectPools[templateName];
    // The floor of 10 also keeps a negative size from turning into a huge size_t.
    list.reserve(size_t(std::max(10, initialPoolSize)));
    for (int i = 0; i < initialPoolSize; ++i) {
        GameObject* go = Make(templateName);
        // A failed build ends the filling, yet the pool stays registered and the result is true;
        // GetObject builds more on demand.
        if (!go) break;
        go->SetActive(false);
        go->transform()->SetParent(transform(), true);
        list.push_back(go->handle());
    }
    return true;
}

GameObject* ObjectPool::GetObject(const std::string& templateName, Transform* parent) {
    if (!HasPool(templateName) && !CreatePool(templateName, 1)) {
        Util::Debug::LogError("ObjectPool: no template " + templateName);
        return nullptr;
    }
    auto& list = objectPools[templateName];
    GameObject* idle = nullptr;
    // Dead entries met on the way are erased without advancing i, since the next entry moves into
    // the gap. With [dead, active, idle], i stays 0 after the erase, passes the active entry and
    // stops at 1.
    for (size_t i = 0; i < list.size();) {
        GameObject* go = list[i].Get();
        if (!go || go->isDestroyed()) {
            list.erase(list.begin() + long(i));
            continue;
        }
        if (!go->activeSelf()) {
            idle = go;
            break;
        }
        ++i;
    }
    if (idle) {
        // The parent comes first, so code run by the activation already finds the object in its
        // new place.
        idle->transform()->SetParent(parent, true);
        idle->SetActive(true);
        return idle;
    }
    GameObject* go = Make(templateName);
    if (!go) return nullptr;
    go->transform()->SetParent(parent, true);
    go->SetActive(true);
    list.push_back(go->handle());
    return go;
}

void ObjectPool::Restore(GameObject* instance) {
    if (!instance || instance->isDestroyed()) return;
    instance->SetActive(false);
    instance->transform()->SetParent(transform(), true);
    instance->transform()->SetLocalScale({1, 1, 1});
}

void ObjectPool::Restore_Obj(const std::string& templateName) {
    auto it = objectPools.find(templateName);
    if (it == objectPools.end()) return;
    for (ObjectHandle h : it->second) {
        if (!IsLive(h)) continue;
        GameObject* go = h.Get();
        go->SetActive(false);
        go->transform()->SetParent(transform(), true);
    }
}

void ObjectPool::Restore_All() {
    for (auto& [name, list] : objectPools) {
        bool isCell = false;
        // The first live instance answers for its whole template; with no test set, no template is
        // exempt.
        if (s_cellTest)
            for (ObjectHandle h : list)
                if (IsLive(h)) {
                    isCell = s_cellTest(*h.Get());
                    break;
                }
        if (isCell) continue;
        // These are switched off but not moved under the pool object. GetObject can still reuse
        // them and sets a new parent then.
        for (ObjectHandle h : list)
            if (IsLive(h) && h.Get()->activeSelf()) h.Get()->SetActive(false);
    }
}

void ObjectPool::ClearPool() {
    for (auto& [name, list] : objectPools) {
        if (name == kDefaultEffectTemplate || name == kGetMissionItemTemplate || name == kScoreTextTemplate) continue;
        for (size_t i = 0; i < list.size();) {
            GameObject* go = IsLive(list[i]) ? list[i].Get() : nullptr;
            // The parent test spares inactive objects still under a caller's parent, such as those
            // left by Restore_All. Dead handles also stay in the list until GetObject meets them.
            if (go && !go->activeSelf() && go->transform()->parent() == transform()) {
                GameObject::Destroy(go);
                list.erase(list.begin() + long(i));
                continue;
            }
            ++i;
        }
    }
}

void ObjectPool::OnLowMemory() {
    try {
        ClearPool();
    } catch (const std::exception& e) {
        Util::Debug::LogException(e);
    } catch (...) {
    }
}

std::vector<GameObject*> ObjectPool::Instances(const std::string& templateName) const {
    std::vector<GameObject*> out;
    auto it = objectPools.find(templateName);
    if (it == objectPools.end()) return out;
    for (ObjectHandle h : it->second)
        if (IsLive(h)) out.push_back(h.Get());
    return out;
}

// Counts stored handles, dead ones included, so it can exceed the size of Instances.
size_t ObjectPool::EntryCount(const std::string& templateName) const {
    auto it = objectPools.find(templateName);
    return it == objectPools.end() ? 0 : it->second.size();
}

// ---------------------------------------------------------------------------------------------

void BaseRestore::Restore() {
    if (ObjectPool::Instance) ObjectPool::Instance->Restore(gameObject());
}

void BaseRestore::SetRestoreTime(float time) {
    // Drops the earlier pending call, so a reused object is not sent back by the timer of its
    // previous use.
    CancelInvoke();
    Invoke([this] { Restore(); }, time);
}

void EffectRestore::OnEnable() { SetRestoreTime(RestoreTime); }

void AnimatorRestore::Awake() {
    if (s_bind) {
        s_bind(*this);
        return;
    }
    // Without a custom binding, use the engine animator on the same object.
    if (currentStateLength) return;
    if (auto* a = gameObject()->GetComponent<engine::Animator>()) {
        // Both functions hold a bare pointer, so the Animator must exist whenever this component
        // is activated.
        currentStateLength = [a] { return a->CurrentState().length; };
        restartState = [a] { a->Play(a->currentStateName()); };
    }
}

void AnimatorRestore::OnEnable() {
    if (!currentStateLength) {
        Util::Debug::LogWarning("AnimatorRestore: no animator on " + gameObject()->name());
        SetRestoreTime(0);
        return;
    }
    // Read before the restart and then used as the delay: a length of 0.8 sends the object back
    // 0.8 seconds after activation.
    m_lastStateLength = currentStateLength();
    if (restartState) restartState();
    SetRestoreTime(m_lastStateLength);
}
