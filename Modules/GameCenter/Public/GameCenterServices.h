#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class Object;

// What the internal calls of the Game Center classes need of the platform's
// Game Center glue. Texts are UTF-8; a null text is "none". Callback objects
// are passed on unchanged; the glue holds them until it answers through the
// managed callback methods. The null default is "no Game Center support":
// IsSupported is false, and the calls then answer as the glue does without
// support (GameCenter.bindings.h), so no other entry is reached.
class GameCenterServices
{
public:
    virtual ~GameCenterServices() = default;

    // The platform's local-player class exists.
    virtual bool IsSupported() { return false; }

    virtual void Authenticate() {}
    virtual bool IsAuthenticated() { return false; }
    virtual core::string UserName() { return core::string(); }
    virtual core::string UserID() { return core::string(); }
    virtual bool IsUnderage() { return false; }
    // The local player's image texture; null when there is none.
    virtual Object* UserImage() { return nullptr; }

    virtual void LoadFriends(ScriptingObjectPtr callback) { (void)callback; }
    virtual void LoadAchievementDescriptions(ScriptingObjectPtr callback) { (void)callback; }
    virtual void LoadAchievements(ScriptingObjectPtr callback) { (void)callback; }
    virtual void ReportProgress(const char* achievementID, double percent, ScriptingObjectPtr callback)
    {
        (void)achievementID;
        (void)percent;
        (void)callback;
    }
    virtual void ReportScore(int64_t score, const char* leaderboardID, ScriptingObjectPtr callback)
    {
        (void)score;
        (void)leaderboardID;
        (void)callback;
    }
    virtual void LoadScores(const char* leaderboardID, ScriptingObjectPtr callback)
    {
        (void)leaderboardID;
        (void)callback;
    }
    virtual void ShowAchievementsUI() {}
    virtual void ShowLeaderboardUI() {}
    virtual void LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback)
    {
        (void)userIDs;
        (void)callback;
    }
    virtual void ResetAllAchievements() {}
    virtual void SetShowDefaultAchievementBanner(bool show) { (void)show; }
    virtual void ShowSpecificLeaderboardUI(const char* leaderboardID, int32_t timeScope)
    {
        (void)leaderboardID;
        (void)timeScope;
    }

    // Starts loading a leaderboard for the managed leaderboard object; the
    // platform leaderboard the loading record holds, null when none was
    // made.
    virtual void* CreateLeaderboardLoad(ScriptingObjectPtr leaderboard, ScriptingArrayPtr userIDs, const char* leaderboardID, int32_t rangeStart,
                                        int32_t rangeLength, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
    {
        (void)leaderboard;
        (void)userIDs;
        (void)leaderboardID;
        (void)rangeStart;
        (void)rangeLength;
        (void)playerScope;
        (void)timeScope;
        (void)callback;
        return nullptr;
    }
    virtual bool IsLeaderboardLoading(void* platformLeaderboard)
    {
        (void)platformLeaderboard;
        return false;
    }
    virtual void ReleaseLeaderboard(void* platformLeaderboard) { (void)platformLeaderboard; }
};
VELTO_SEAM(GameCenterServices, GetGameCenterServices, "")
