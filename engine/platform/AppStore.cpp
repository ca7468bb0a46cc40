/*
 * Answers update and review requests from a few setting strings, with completion measured against
 * the engine's frame count. The request calls return an operation whose result is already filled
 * in but which reports done one frame later, so callers poll IsDone before they use it.
 * ConfigureFromSettings has to run before the first request for the settings to take effect; until
 * then the defaults answer.
 */
#include "engine/platform/AppStore.h"

#include "engine/app/Time.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/text/UrlOpener.h"

namespace engine {

namespace {
// How long the local immediate update "runs" before it reports done, in frames.
constexpr int64_t kUpdateFlowFrames = 30;
int64_t Frame() { return Time::frameCount(); }
}  // namespace

bool StoreOperation::IsDone() const { return Frame() >= doneFrame_; }

bool AppUpdateRequest::IsDone() const {
    // This mode never reports done, so a waiting loop has to look at Status as well. In the other
    // modes a request started at frame 100 is done from frame 130.
    if (mode_ == "stuck_failed") return false;
    return Frame() >= start_ + kUpdateFlowFrames;
}

AppUpdateStatus AppUpdateRequest::Status() const {
    if (mode_ == "stuck_failed") return AppUpdateStatus::Failed;
    // Canceled shows from the first frame, while IsDone still waits out the 30 frames.
    if (mode_ == "cancel") return AppUpdateStatus::Canceled;
    if (IsDone()) return AppUpdateStatus::Installed;
    return AppUpdateStatus::Downloading;
}

AppStore& AppStore::Get() {
    static AppStore s;
    return s;
}

void AppStore::ConfigureFromSettings() {
    if (configured) return;
    configured = true;
    const Config& cfg = Config::Get();
    updateMode = cfg.GetString("store_update", "none");
    reviewMode = cfg.GetString("store_review", "ok");
    storePage = cfg.GetString("store_page_url", "");
}

void AppStore::Reset() {
    updateMode = "none";
    reviewMode = "ok";
    storePage.clear();
    reviewsShown = 0;
    // Stops a later ConfigureFromSettings from replacing these values or those a test sets next.
    configured = true;
}

std::shared_ptr<AppUpdateInfoOperation> AppStore::RequestAppUpdateInfo() const {
    auto op = std::make_shared<AppUpdateInfoOperation>(Frame() + 1);
    op->success = updateMode != "fail";
    if (updateMode == "available" || updateMode == "cancel" || updateMode == "stuck_failed")
        op->availability = UpdateAvailability::UpdateAvailable;
    else if (updateMode == "in_progress")
        op->availability = UpdateAvailability::DeveloperTriggeredUpdateInProgress;
    else
        op->availability = UpdateAvailability::UpdateNotAvailable;
    return op;
}

std::shared_ptr<AppUpdateRequest> AppStore::StartUpdate(const AppUpdateInfoOperation& info,
                                                        const ImmediateUpdateOptions& options) const {
    (void)options;
    if (info.availability == UpdateAvailability::UpdateAvailable)
        Log::Info("store: the immediate update runs (the local store has nothing to install)");
    // The request holds its own copy of the mode, so changing updateMode later does not alter an
    // update already started.
    return std::make_shared<AppUpdateRequest>(Frame(), updateMode);
}

std::shared_ptr<ReviewFlowOperation> AppStore::RequestReviewFlow() const {
    auto op = std::make_shared<ReviewFlowOperation>(Frame() + 1);
    if (reviewMode == "fail") {
        op->error = ReviewErrorCode::PlayStoreNotFound;
    } else {
        op->info = std::make_shared<ReviewInfo>();
        op->info->storePage = storePage;
    }
    return op;
}

std::shared_ptr<LaunchReviewOperation> AppStore::LaunchReviewFlow(const ReviewInfo& info) {
    // The call is counted even when there is no page to open.
    ++reviewsShown;
    if (info.storePage.empty())
        Log::Warning("store: no store page is set; the review sheet has nothing to show");
    else
        OpenUrl(info.storePage);  // refuses anything but https: and mailto:
    return std::make_shared<LaunchReviewOperation>(Frame() + 1);
}

}  // namespace engine
