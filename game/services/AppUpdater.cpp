#include "game/services/AppUpdater.h"

#include "engine/platform/AppStore.h"

AppUpdater* AppUpdater::Instance() {
    static AppUpdater* instance = [] {
        engine::AppStore::Get().ConfigureFromSettings();
        return new AppUpdater();
    }();
    return instance;
}

engine::Routine AppUpdater::CheckForUpdate() {
    engine::AppStore& store = engine::AppStore::Get();
    auto info = store.RequestAppUpdateInfo();
    // The waits capture plain pointers: the operations live in this routine's frame.
    const engine::AppUpdateInfoOperation* pending = info.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    if (!info->success) co_return;
    if (info->availability != engine::UpdateAvailability::UpdateAvailable) co_return;
    engine::ImmediateUpdateOptions options;
    options.allowAssetPackDeletion = false;
    auto request = store.StartUpdate(*info, options);
    // A cancelled status alone does not end the wait: the store reports the request done.
    while (!request->IsDone()) {
        const engine::AppUpdateStatus s = request->Status();
        if (s == engine::AppUpdateStatus::Unknown || s == engine::AppUpdateStatus::Failed) co_return;
        co_await engine::WaitForNextFrame();
    }
}
