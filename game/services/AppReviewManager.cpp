#include "game/services/AppReviewManager.h"

#include "engine/object/GameObject.h"
#include "engine/platform/AppStore.h"

AppReviewManager* AppReviewManager::Instance() {
    static AppReviewManager* instance = [] {
        engine::AppStore::Get().ConfigureFromSettings();
        return new AppReviewManager();
    }();
    return instance;
}

engine::Routine AppReviewManager::LaunchReviewFlow() {
    engine::AppStore& store = engine::AppStore::Get();
    auto request = store.RequestReviewFlow();
    // The waits capture plain pointers: the operations live in this routine's frame.
    const engine::ReviewFlowOperation* pending = request.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    if (request->error != engine::ReviewErrorCode::NoError || !request->info) co_return;
    auto launch = store.LaunchReviewFlow(*request->info);
    const engine::LaunchReviewOperation* launching = launch.get();
    co_await engine::WaitUntil([launching] { return launching->IsDone(); });
}

namespace {
// The review flow's runner: a component on a scene object of its own, so that closing the
// rating window (or any other) does not stop the flow.
class ReviewRunner : public engine::Component {};
}  // namespace

void AppReviewManager::StartReviewFlow() {
    static engine::ObjectHandle runnerObject;
    engine::GameObject* obj = runnerObject.Get();
    if (!obj) {
        obj = engine::GameObject::Create("AppReviewManager");
        obj->AddComponent<ReviewRunner>();
        runnerObject = obj->handle();
    }
    obj->GetComponent<ReviewRunner>()->StartRoutine(LaunchReviewFlow());
}
