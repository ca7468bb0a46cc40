// The local app store: the store's in-app update and in-app review services,
// shaped as the game's update and review flows use them.
//
// - Requests are operations that complete on a later frame (the engine's frame counter), so a
//   routine waits for them frame by frame; nothing completes inside the call that made it.
// - What the store answers about updates is a setting (`store_update`): "none" (the default:
//   no update), "available" (an update is offered; the immediate flow runs for a moment and
//   reports done: there is nothing to install here), "in_progress" (a developer-triggered
//   update is already running), "fail" (the information request fails), "cancel" (the player
//   cancels the immediate flow: the status is Canceled for a while, then the request is done),
//   "stuck_failed" (the flow reports Failed and never finishes).
// - The review flow's sheet is the game's store page, opened through the checked link path
//   (https only, see engine/text/UrlOpener.h). The setting `store_review` "fail" makes the
//   review request fail with an error code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

enum class UpdateAvailability { Unknown = 0, UpdateNotAvailable = 1, UpdateAvailable = 2, DeveloperTriggeredUpdateInProgress = 3 };
enum class AppUpdateStatus { Unknown = 0, Pending, Downloading, Downloaded, Installing, Installed, Failed, Canceled };
enum class ReviewErrorCode { NoError = 0, PlayStoreNotFound = 1, ErrorRequestingFlow = 2, ErrorLaunchingFlow = 3 };

// An operation that completes at a given frame.
class StoreOperation {
public:
    explicit StoreOperation(int64_t doneFrame) : doneFrame_(doneFrame) {}
    bool IsDone() const;

private:
    int64_t doneFrame_;
};

struct AppUpdateInfoOperation : StoreOperation {
    using StoreOperation::StoreOperation;
    bool success = false;
    UpdateAvailability availability = UpdateAvailability::Unknown;
};

// The immediate update once started: done, or a status that may end the wait.
class AppUpdateRequest {
public:
    AppUpdateRequest(int64_t startFrame, std::string mode) : start_(startFrame), mode_(std::move(mode)) {}
    bool IsDone() const;
    AppUpdateStatus Status() const;

private:
    int64_t start_;
    std::string mode_;
};

struct ImmediateUpdateOptions {
    bool allowAssetPackDeletion = false;
};

struct ReviewInfo {
    std::string storePage;
};

struct ReviewFlowOperation : StoreOperation {
    using StoreOperation::StoreOperation;
    ReviewErrorCode error = ReviewErrorCode::NoError;
    std::shared_ptr<ReviewInfo> info;
};

struct LaunchReviewOperation : StoreOperation {
    using StoreOperation::StoreOperation;
};

class AppStore {
public:
    static AppStore& Get();

    // The answers (normally from the settings; tests set them directly).
    std::string updateMode = "none";
    std::string reviewMode = "ok";
    std::string storePage;  // the game's page in the store

    std::shared_ptr<AppUpdateInfoOperation> RequestAppUpdateInfo() const;
    std::shared_ptr<AppUpdateRequest> StartUpdate(const AppUpdateInfoOperation& info,
                                                  const ImmediateUpdateOptions& options) const;
    std::shared_ptr<ReviewFlowOperation> RequestReviewFlow() const;
    // Shows the review sheet: opens the store page through the checked link path.
    std::shared_ptr<LaunchReviewOperation> LaunchReviewFlow(const ReviewInfo& info);

    // Takes the answers from the settings (store_update, store_review, store_page_url); once
    // per run, on first use of the update or review flow.
    void ConfigureFromSettings();
    bool configured = false;  // Reset counts as configured: tests set the answers themselves

    // How many review sheets were shown (tests).
    int reviewsShown = 0;
    // The defaults (no update, reviews work, no store page).
    void Reset();
};

}  // namespace engine
