// The local games service: a phone's games service (sign-in, achievements,
// leaderboards, saved games), shaped as the game's games-service facade uses it.
//
// - Everything the service keeps lives in one "cloud" folder: the player profile
//   (player.json), achievement progress (achievements.json), leaderboard scores
//   (leaderboards.json) and one file per saved game ("<name>.snapshot.json"). The folder is a
//   setting: point two data folders (or two machines, through any sync client) at the same
//   folder and they share one account and its saved games.
// - Answers arrive on the main thread on a later frame: each request queues its answer, and
//   Pump (called once a frame by the game's facade) delivers the answers that are due. Nothing
//   answers inside the call that asked.
// - Sign-in is interactive on a phone; here it succeeds with the local profile unless a test
//   scripts another answer (failure, cancel, or no answer at all).
// - Saved games are opened by name with automatic conflict resolution by the longest played
//   time: a sync client that could not merge two writes leaves a conflict copy next to the
//   file ("rf_sd.snapshot (conflicted copy …).json", "rf_sd.snapshot.sync-conflict-….json");
//   every file of the name counts, and the one with the most played time wins. A file that
//   cannot be read counts as played time -1 and loses to any readable one; when it is the only
//   one, the open succeeds and the read fails.
// - Files are written atomically (temporary file in the same folder, flush, rename), so a sync
//   client never sees half a file.
// - Tests script failures of open, commit and read, and of the achievement and score reports.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

enum class SignInStatus { Success = 0, InternalError = 1, Canceled = 2 };
enum class SavedGameStatus { Success = 0, InternalError = 1, BadInputError = 2 };

struct PlayerProfile {
    std::string id;
    std::string name;
};

// What is known of a saved game once it is open.
struct SnapshotMetadata {
    std::string filename;          // the saved game's name ("rf_sd")
    std::filesystem::path file;    // the file chosen by the conflict rule (or the one to create)
    bool exists = false;           // a file was there when it was opened
    bool isOpen = false;
    double playedSeconds = 0;      // the played time written with the last commit (-1: unreadable)
    std::string description;
    int64_t lastModifiedMs = 0;    // Unix time of the last commit, in milliseconds
};

struct AchievementState {
    std::string id;
    double progress = 0;  // 0 … 100
    bool unlocked = false;
};

struct LeaderboardEntry {
    std::string id;
    int64_t bestScore = 0;
    int64_t lastScore = 0;
    bool hasScore = false;
};

class GamesService {
public:
    static GamesService& Get();

    // The folder where the account and its saved games live (created when first written).
    void SetCloudFolder(const std::filesystem::path& folder);
    const std::filesystem::path& CloudFolder() const { return folder_; }

    // --- sign-in -----------------------------------------------------------------------
    bool IsAuthenticated() const { return signedIn_; }
    // The local player (made on the first sign-in: a random id, the user's login name).
    PlayerProfile LocalPlayer() const { return profile_; }
    void Authenticate(std::function<void(SignInStatus)> answer);
    void SignOut() { signedIn_ = false; }

    // --- achievements and leaderboards -----------------------------------------------------
    // Progress of 100 or more unlocks. The answer says whether the report was taken.
    void ReportProgress(const std::string& id, double progress, std::function<void(bool)> answer);
    void ReportScore(const std::string& id, int64_t score, std::function<void(bool)> answer);
    std::vector<AchievementState> Achievements() const;
    std::vector<LeaderboardEntry> Leaderboards() const;

    // --- saved games ---------------------------------------------------------------------
    bool HasSavedGameClient() const { return savedGameClient_; }
    void OpenWithAutomaticConflictResolution(const std::string& filename,
                                             std::function<void(SavedGameStatus, SnapshotMetadata)> answer);
    // Writes the bytes with the played time and description to the opened saved game.
    void CommitUpdate(const SnapshotMetadata& metadata, double playedSeconds, const std::string& description,
                      const std::string& bytes, std::function<void(SavedGameStatus, SnapshotMetadata)> answer);
    void ReadBinaryData(const SnapshotMetadata& metadata, std::function<void(SavedGameStatus, std::string)> answer);

    // Delivers the answers that are due (once a frame, from the main loop's update phase).
    void Pump();
    size_t PendingAnswers() const { return queue_.size(); }

    // --- scripted behaviour for tests ------------------------------------------------------
    struct Script {
        SignInStatus signInAnswer = SignInStatus::Success;
        bool signInNeverAnswers = false;  // the sign-in sheet stays up
        bool failOpen = false;
        bool failCommit = false;
        bool failRead = false;
        bool failReports = false;
        int answerDelayFrames = 1;        // answers come this many pumps later (at least 1)
    };
    Script& script() { return script_; }
    void SetSavedGameClient(bool available) { savedGameClient_ = available; }

    // Forgets the sign-in, the queue and the script (tests, a new run); the folder stays.
    void Reset();

private:
    void Queue(std::function<void()> fn);
    void LoadProfile();
    void LoadProgress();
    bool SaveProgress() const;
    std::vector<std::filesystem::path> SnapshotFiles(const std::string& filename) const;

    std::filesystem::path folder_;
    bool signedIn_ = false;
    bool savedGameClient_ = true;
    PlayerProfile profile_;
    std::map<std::string, AchievementState> achievements_;
    std::map<std::string, LeaderboardEntry> leaderboards_;
    Script script_;
    struct Pending {
        int64_t due;
        std::function<void()> fn;
    };
    std::deque<Pending> queue_;
    int64_t pumps_ = 0;
};

// Writes a file atomically: a temporary file in the same folder, flushed to disk, then renamed
// over the target. False (and the target unchanged) when any step fails.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace engine
