// Leaderboards and scores: score reports, the plain top-score query, the
// configured leaderboard that managed code holds through a native handle, and
// the leaderboard screen.
//
// A handle's creation block (after the player lookup) and its score load may
// still run after managed code disposed of the handle: the handle is shared
// by them and by managed code, and lives until the last of them lets go.

#include <mutex>

#include "Modules/GameCenter/GameCenterInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace gamecenter
{
namespace
{
// What GcLeaderboard_LoadScores hands managed code: the GameKit leaderboard
// once the creation block made it, and the managed leaderboard object kept
// alive while the handle exists.
struct GcLeaderboardHandle
{
    // Guards leaderboard and self once the handle is shared: the creation block may store the
    // leaderboard on a GameKit thread while managed code queries or releases the handle.
    std::mutex mutex;
    // Empty until the creation block has run, and emptied again by ReleaseLeaderboard.
    ios::Ref<ios::GKLeaderboard> leaderboard;
    Callback leaderboardObject;
    // The handle itself as the blocks hold it, dropped at disposal.
    std::shared_ptr<GcLeaderboardHandle> self;
};

// Registers itself with the controller as a raw pointer, so it has to stay alive while the screen
// is up; s_LeaderboardScreen owns it until the finish call.
class LeaderboardWrapper : public ios::GKGameCenterControllerDelegate
{
public:
    void ShowLeaderboardUI(const char* identifier, int32_t timeScope)
    {
        m_LeaderboardController = ios::MakeRef<ios::GKGameCenterViewController>();
        m_LeaderboardController->SetGameCenterDelegate(this);
        m_LeaderboardController->viewState = 0;
        // Without an identifier the time scope is not applied either, and the controller keeps its
        // own defaults for both.
        if (identifier != nullptr)
        {
            if (m_LeaderboardController->RespondsToLeaderboardIdentifier())
                m_LeaderboardController->leaderboardIdentifier = identifier;
            else
                m_LeaderboardController->leaderboardCategory = identifier;
            m_LeaderboardController->leaderboardTimeScope = timeScope;
        }
        PresentOnRoot(m_LeaderboardController);
        SetFocus(false);
    }
    void GameCenterViewControllerDidFinish(ios::GKGameCenterViewController* controller) override;

private:
    ios::Ref<ios::GKGameCenterViewController> m_LeaderboardController;
};
// Created on the first show, reused if shown again before finishing, and empty again once the
// screen has finished.
std::unique_ptr<LeaderboardWrapper> s_LeaderboardScreen;

void LeaderboardWrapper::GameCenterViewControllerDidFinish(ios::GKGameCenterViewController* controller)
{
    (void)controller;
    // Moving the owner into a local empties the global at once but keeps this object alive until
    // the function returns; resetting the global here would destroy the object in the middle of
    // its own method.
    std::unique_ptr<LeaderboardWrapper> dropped = std::move(s_LeaderboardScreen);
    DismissOnRoot();
    SetFocus(true);
}

// Splits the 64-bit score into two 32-bit halves. 4294967301, which is 2^32 + 5, gives valueHigh 1
// and valueLow 5. A low half of 0xFFFFFFFF is stored as -1, so whoever joins the halves must treat
// the low one as unsigned. The cast of the date drops its fraction. The strings are managed, so
// the thread must be attached.
void FillScore(GcScoreData& record, const ios::GKScore& score)
{
    const uint64_t value = static_cast<uint64_t>(score.value);
    record.category = ManagedText(score.leaderboardIdentifier);
    record.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    record.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    record.date = static_cast<int32_t>(score.date);
    record.formattedValue = ManagedText(score.formattedValue);
    record.playerID = ManagedText(score.playerID);
    record.rank = score.rank;
}

// The score load of a leaderboard, for a managed leaderboard object (the
// handle's) or without one (the plain query).
void LoadScoresOf(const ios::Ref<ios::GKLeaderboard>& leaderboard, Callback leaderboardObject, Callback callback)
{
    // The handler's copy keeps the leaderboard alive until the load has finished, even if the
    // handle was released meanwhile, and it is read again below for the local score, range and
    // title.
    ios::Ref<ios::GKLeaderboard> board = leaderboard;
    leaderboard->LoadScores(
        [board, leaderboardObject, callback](const std::vector<ios::Ref<ios::GKScore>>& scores, const ios::GKError* error)
        {
            ScriptingThreadAttachScope attach(GetScriptingDomain());
            // If the record class is not found, result stays empty and the loop below is skipped,
            // but the callback is still answered.
            ScriptingClass recordClass = FindScriptingClass(kPlatformAssembly, kPlatformNamespace, "GcScoreData");
            const int32_t count = error != nullptr ? 0 : static_cast<int32_t>(scores.size());
            ScriptingArrayRef result =
                recordClass != nullptr ? NewScriptingArray(recordClass, sizeof(GcScoreData), count) : ScriptingArrayRef();
            if (error != nullptr)
            {
                PrintConsole("Failed to load scores %s\n", error->localizedDescription.c_str());
                // For a managed leaderboard an error queues 0 and calls none of its setters. The
                // plain query has no such flag, so it goes on and delivers an array of length 0.
                if (leaderboardObject)
                {
                    QueuedArguments arguments;
                    arguments.callback = callback;
                    arguments.number = 0;
                    QueueGameCenterCall("LeaderboardCallbackWrapper", std::move(arguments));
                    return;
                }
            }
            for (int32_t i = 0; i < count && result; ++i)
            {
                const ios::GKScore& score = *scores[static_cast<size_t>(i)];
                PrintConsole("Nr %d: %s - %s - %.0f\n", i, score.playerID.c_str(), score.formattedValue.c_str(), score.date);
                FillScore(*static_cast<GcScoreData*>(ScriptingArrayElementAddress(result.Get(), i, sizeof(GcScoreData))), score);
            }
            // The plain query is answered straight from the handler's thread and not through the
            // queue, with the array itself as the result.
            if (!leaderboardObject)
            {
                ScriptingMethodCall arguments;
                arguments.AddObject(callback->Get());
                arguments.AddArray(result.Get());
                InvokeGameCenterMethod("ScoreLoaderCallbackWrapper", arguments);
                return;
            }
            ScriptingObjectPtr target = leaderboardObject->Get();
            {
                ScriptingMethodCall arguments;
                arguments.AddArray(result.Get());
                InvokeObjectMethod(target, "SetScores", arguments);
            }
            // Without a score for the local player, SetLocalScore is not called at all.
            if (const ios::GKScore* local = board->LocalPlayerScore())
            {
                GcScoreData record;
                FillScore(record, *local);
                ScriptingMethodCall arguments;
                arguments.AddStructByAddress(&record);
                InvokeObjectMethod(target, "SetLocalScore", arguments);
            }
            {
                ScriptingMethodCall arguments;
                arguments.AddValue32(board->MaxRange());
                InvokeObjectMethod(target, "SetMaxRange", arguments);
            }
            {
                ScriptingMethodCall arguments;
                arguments.AddStringUTF8(board->Title().c_str());
                InvokeObjectMethod(target, "SetTitle", arguments);
            }
            // Queued after the setters have run, so the managed object is filled in before its
            // callback hears of success.
            QueuedArguments arguments;
            arguments.callback = callback;
            arguments.number = 1;
            QueueGameCenterCall("LeaderboardCallbackWrapper", std::move(arguments));
        });
}

using CreateBlock = std::function<void(const ios::Ref<ios::GKLeaderboard>& leaderboard)>;

// Gives block a new leaderboard on each path. A null array runs it before this returns; any other
// array, even an empty one, goes through the player lookup, and block runs in that handler.
void PerformCreateLeaderboard(ScriptingArrayPtr playerIDs, CreateBlock block)
{
    if (playerIDs == nullptr)
    {
        block(ios::MakeRef<ios::GKLeaderboard>());
        return;
    }
    ios::GKPlayer::LoadPlayersForIdentifiers(TextsOf(playerIDs),
                                             [block](const std::vector<ios::Ref<ios::GKPlayer>>& players, const ios::GKError* error)
                                             {
                                                 if (error != nullptr)
                                                 {
                                                     PrintConsole("Failed to init leaderboard with player ids %s\n",
                                                                  error->localizedDescription.c_str());
                                                     // A failed lookup is logged and the load goes on
                                                     // with a leaderboard that has no player list.
                                                     block(ios::MakeRef<ios::GKLeaderboard>());
                                                     return;
                                                 }
                                                 block(ios::MakeRef<ios::GKLeaderboard>(players));
                                             });
}
} // namespace

// The callback gets 1 or 0 through the queue; the error's text is not passed on. A null
// leaderboard ID becomes an empty string.
void ReportScore(int64_t score, const char* leaderboardID, ScriptingObjectPtr callback)
{
    ios::Ref<ios::GKScore> made = ios::MakeRef<ios::GKScore>(leaderboardID != nullptr ? leaderboardID : "");
    made->value = score;
    Callback held = HoldCallback(callback);
    ios::GKScore::ReportScores({made},
                               [held](const ios::GKError* error)
                               {
                                   QueuedArguments arguments;
                                   arguments.callback = held;
                                   arguments.number = error == nullptr ? 1 : 0;
                                   QueueGameCenterCall("ScoreCallbackWrapper", std::move(arguments));
                               });
}

void LoadScores(const char* leaderboardID, ScriptingObjectPtr callback)
{
    ios::Ref<ios::GKLeaderboard> leaderboard = ios::MakeRef<ios::GKLeaderboard>();
    leaderboard->identifier = leaderboardID != nullptr ? leaderboardID : "";
    leaderboard->timeScope = 2;
    // Start 1 and length 1, the same order as rangeStart and rangeLength below, so one entry is
    // requested.
    leaderboard->range = {1, 1};
    // The null leaderboard object makes LoadScoresOf answer through ScoreLoaderCallbackWrapper.
    LoadScoresOf(leaderboard, nullptr, HoldCallback(callback));
}

void ShowLeaderboardUI(const char* leaderboardID, int32_t timeScope)
{
    if (!s_LeaderboardScreen)
        s_LeaderboardScreen = std::make_unique<LeaderboardWrapper>();
    s_LeaderboardScreen->ShowLeaderboardUI(leaderboardID, timeScope);
}

// Returns a raw pointer that managed code must give back to ReleaseLeaderboard. With null userIDs
// the creation block runs inside this call, so the score load has already been started when the
// handle is returned.
void* CreateLeaderboardLoad(ScriptingObjectPtr leaderboard, ScriptingArrayPtr userIDs, const char* leaderboardID, int32_t rangeStart,
                            int32_t rangeLength, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    std::shared_ptr<GcLeaderboardHandle> handle = std::make_shared<GcLeaderboardHandle>();
    handle->leaderboardObject = HoldCallback(leaderboard);
    // The handle owns itself on purpose: once the blocks have run and dropped their copies, this
    // reference alone keeps the returned pointer valid. ReleaseLeaderboard breaks the cycle.
    handle->self = handle;
    // Copied because the creation block may run after the caller's text is gone.
    const std::string id = leaderboardID != nullptr ? leaderboardID : "";
    Callback held = HoldCallback(callback);
    PerformCreateLeaderboard(userIDs,
                             [handle, id, rangeStart, rangeLength, playerScope, timeScope, held](const ios::Ref<ios::GKLeaderboard>& made)
                             {
                                 made->identifier = id;
                                 made->timeScope = timeScope;
                                 made->playerScope = playerScope;
                                 made->range = {rangeStart, rangeLength};
                                 {
                                     // The lock covers just the store and is let go before the
                                     // score load starts.
                                     std::lock_guard<std::mutex> lock(handle->mutex);
                                     handle->leaderboard = made;
                                 }
                                 LoadScoresOf(made, handle->leaderboardObject, held);
                             });
    return handle.get();
}

// The handle must not have been released yet. A null handle reads false, and so does one whose
// player lookup is still running, as it has no leaderboard so far.
bool IsLeaderboardLoading(void* handle)
{
    GcLeaderboardHandle* record = static_cast<GcLeaderboardHandle*>(handle);
    if (record == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(record->mutex);
    return record->leaderboard && record->leaderboard->IsLoading();
}

// Call it once per handle: afterwards the pointer may be dangling. A null handle is ignored.
void ReleaseLeaderboard(void* handle)
{
    GcLeaderboardHandle* record = static_cast<GcLeaderboardHandle*>(handle);
    if (record == nullptr)
        return;
    // Declared outside the locked block so that it is destroyed after the lock is let go. If this
    // is the last reference, the handle and its mutex die with it, and a mutex must not be
    // destroyed while locked.
    std::shared_ptr<GcLeaderboardHandle> self;
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->leaderboard = nullptr;
        self = std::move(record->self);
    }
    // The blocks still in flight keep the handle (and the managed object)
    // until they have run.
}
} // namespace gamecenter
