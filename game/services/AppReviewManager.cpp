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
    co_await engine::WaitUntil([request] { return request->IsDone(); });
    if (request->error != engine::ReviewErrorCode::NoError || !request->info) co_return;
    auto launch = store.LaunchReviewFlow(*request->info);
    co_await engine::WaitUntil([launch] { return launch->IsDone(); });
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
