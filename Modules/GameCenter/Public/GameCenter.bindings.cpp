/*
 * Connects the managed Game Center classes to the platform glue behind GetGameCenterServices. An
 * entry first asks Supported(): with support it forwards to the glue; without it a getter returns
 * false, null or empty text, a load or report calls its managed result method before returning, so
 * the script's callback is not left waiting, and the Show entries do nothing. A leaderboard load
 * also returns a heap record as an integer handle, which the Loading entry reads and the Dispose
 * entry frees, so a handle must not be used after its disposal.
 */
#include "Modules/GameCenter/Public/GameCenter.bindings.h"

#include <optional>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The leaderboard loading record: the platform leaderboard and the managed
// leaderboard the results are written to.
struct LeaderboardLoad
{
    // Stays null without Game Center support and when the glue made no leaderboard; Loading and
    // Dispose then skip the services.
    void* platformLeaderboard = nullptr;
    ScriptingObjectHandle leaderboard;
};

// A managed string argument as the glue's text: null stays none.
class OptionalText
{
public:
    explicit OptionalText(ScriptingStringPtr string)
    {
        if (string != nullptr)
            m_Text = ScriptingStringToString(string);
    }
    // The pointer is valid as long as this object. The entries pass a temporary, which lives until
    // the end of the whole call expression, so the glue has to copy a text it needs later. An
    // empty managed string gives a pointer to an empty text, not null.
    const char* Get() const { return m_Text ? m_Text->c_str() : nullptr; }

private:
    std::optional<core::string> m_Text;
};

// Calls the managed GameCenterPlatform's static method of that name with the
// arguments; nothing when the class or the method is missing.
void CallPlatformMethod(const char* name, ScriptingMethodCall& call)
{
    ScriptingClass platform = FindScriptingClass("VeltoEngine.GameCenterModule.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform");
    if (platform == nullptr)
        return;
    // The lookup goes by name and argument count, so the arguments must already be in the call
    // when it is handed to this function.
    call.method = TryFindScriptingMethod(platform, name, call.count);
    if (call.method != nullptr)
        call.Invoke();
}

// The failure answer of an operation reporting (callback, success).
void AnswerFailure(const char* name, ScriptingObjectPtr callback)
{
    ScriptingMethodCall arguments;
    arguments.AddObject(callback);
    arguments.AddBool(false);
    CallPlatformMethod(name, arguments);
}

// The failure answer of an operation reporting (callback, data array).
void AnswerNoData(const char* name, ScriptingObjectPtr callback)
{
    ScriptingMethodCall arguments;
    arguments.AddObject(callback);
    // Null rather than an empty array, so the managed side can tell a failed load from one without
    // results.
    arguments.AddArray(nullptr);
    CallPlatformMethod(name, arguments);
}

// For result methods that take the callback alone, the descriptions and the users. No success
// value goes along, so the managed side sees the same call as after a finished load.
void AnswerCallbackOnly(const char* name, ScriptingObjectPtr callback)
{
    ScriptingMethodCall arguments;
    arguments.AddObject(callback);
    CallPlatformMethod(name, arguments);
}

// Folds the support question into one pointer: null means the caller has to answer by itself.
// Nothing is cached, so support is asked anew on each call.
GameCenterServices* Supported()
{
    GameCenterServices& gameCenter = GetGameCenterServices();
    return gameCenter.IsSupported() ? &gameCenter : nullptr;
}
} // namespace

void GameCenterPlatform_Authenticate()
{
    if (GameCenterServices* gameCenter = Supported())
    {
        gameCenter->Authenticate();
        return;
    }
    ScriptingMethodCall arguments;
    // Result 0 with a text is the failed form of the sign-in answer; a successful one is 1 with a
    // null text.
    arguments.AddInt(0);
    arguments.AddStringUTF8("GameCenter is not supported");
    CallPlatformMethod("AuthenticateCallbackWrapper", arguments);
}

bool GameCenterPlatform_GetAuthenticated()
{
    GameCenterServices* gameCenter = Supported();
    return gameCenter != nullptr && gameCenter->IsAuthenticated();
}

ScriptingStringRef GameCenterPlatform_Internal_UserName()
{
    GameCenterServices* gameCenter = Supported();
    // UserName returns its string by value; that temporary lives until the end of this statement,
    // long enough for the managed copy to be made.
    return NewScriptingStringFromUTF8(gameCenter != nullptr ? gameCenter->UserName().c_str() : "");
}

ScriptingStringRef GameCenterPlatform_Internal_UserID()
{
    GameCenterServices* gameCenter = Supported();
    return NewScriptingStringFromUTF8(gameCenter != nullptr ? gameCenter->UserID().c_str() : "");
}

bool GameCenterPlatform_GetIsUnderage()
{
    GameCenterServices* gameCenter = Supported();
    return gameCenter != nullptr && gameCenter->IsUnderage();
}

ScriptingObjectRef GameCenterPlatform_GetUserImage()
{
    GameCenterServices* gameCenter = Supported();
    Object* image = gameCenter != nullptr ? gameCenter->UserImage() : nullptr;
    if (image == nullptr)
        return nullptr;
    return GetOrCreateScriptingWrapper(image);
}

void GameCenterPlatform_LoadFriends(ScriptingObjectPtr callback)
{
    if (GameCenterServices* gameCenter = Supported())
        return gameCenter->LoadFriends(callback);
    ScriptingMethodCall arguments;
    arguments.AddObject(callback);
    // 0 reports failure; a finished friends load passes 1, even for a player without friends.
    arguments.AddInt(0);
    CallPlatformMethod("TriggerFriendsCallbackWrapper", arguments);
}

void GameCenterPlatform_InternalLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    if (GameCenterServices* gameCenter = Supported())
        return gameCenter->LoadAchievementDescriptions(callback);
    AnswerCallbackOnly("TriggerAchievementDescriptionCallback", callback);
}

void GameCenterPlatform_InternalLoadAchievements(ScriptingObjectPtr callback)
{
    if (GameCenterServices* gameCenter = Supported())
        return gameCenter->LoadAchievements(callback);
    AnswerNoData("AchievementCallbackWrapper", callback);
}

void GameCenterPlatform_InternalReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback)
{
    if (GameCenterServices* gameCenter = Supported())
        return gameCenter->ReportProgress(OptionalText(id).Get(), progress, callback);
    AnswerFailure("ProgressCallbackWrapper", callback);
}

void GameCenterPlatform_InternalReportScore(int64_t score, ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    if (GameCenterServices* gameCenter = Supported())
        return gameCenter->ReportScore(score, OptionalText(category).Get(), callback);
    AnswerFailure("ScoreCallbackWrapper", callback);
}

void GameCenterPlatform_InternalLoadScores(ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    if (GameCenterServices* gameCenter = Supported())
        return gameCenter->LoadScores(OptionalText(category).Get(), callback);
    AnswerNoData("ScoreLoaderCallbackWrapper", callback);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    if (GameCenterServices* gameCenter = Supported())
        gameCenter->ShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    if (GameCenterServices* gameCenter = Supported())
        gameCenter->ShowLeaderboardUI();
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    if (GameCenterServices* gameCenter = Supported())
        return gameCenter->LoadUsers(userIds, callback);
    AnswerCallbackOnly("TriggerUsersCallbackWrapper", callback);
}

void GameCenterPlatform_ResetAllAchievements()
{
    if (GameCenterServices* gameCenter = Supported())
        return gameCenter->ResetAllAchievements();
    ScriptingMethodCall arguments;
    arguments.AddBool(false);
    CallPlatformMethod("TriggerResetAchievementCallback", arguments);
}

void GameCenterPlatform_ShowDefaultAchievementBanner(bool value)
{
    if (GameCenterServices* gameCenter = Supported())
        gameCenter->SetShowDefaultAchievementBanner(value);
}

void GameCenterPlatform_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    if (GameCenterServices* gameCenter = Supported())
        gameCenter->ShowSpecificLeaderboardUI(OptionalText(leaderboardID).Get(), timeScope);
}

intptr_t GcLeaderboard_GcLeaderboard_LoadScores(ScriptingObjectPtr leaderboard, ScriptingStringPtr leaderboardID, int32_t rangeStart,
                                                int32_t rangeLength, ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope,
                                                ScriptingObjectPtr callback)
{
    LeaderboardLoad* record = new LeaderboardLoad();
    // Taken before the glue is called, so the managed leaderboard is held while the load that
    // fills it runs. Dispose gives the handle back.
    record->leaderboard.AcquireStrong(leaderboard);
    if (GameCenterServices* gameCenter = Supported())
    {
        // Unlike OptionalText, a null identifier becomes an empty text here, so the glue gets a
        // non-null pointer.
        const core::string id = leaderboardID != nullptr ? ScriptingStringToString(leaderboardID) : core::string();
        record->platformLeaderboard =
            gameCenter->CreateLeaderboardLoad(leaderboard, userIDs, id.c_str(), rangeStart, rangeLength, playerScope, timeScope, callback);
    }
    else
        AnswerFailure("LeaderboardCallbackWrapper", callback);
    // A handle comes back even without support, where the failure answer has already run by now;
    // the caller has to dispose of it all the same.
    return reinterpret_cast<intptr_t>(record);
}

bool GcLeaderboard_GcLeaderboard_Loading(intptr_t record)
{
    const LeaderboardLoad* load = reinterpret_cast<const LeaderboardLoad*>(record);
    if (load == nullptr || load->platformLeaderboard == nullptr)
        return false;
    // No support check is needed: a non-null platform leaderboard can only have come from the glue
    // in the load entry.
    return GetGameCenterServices().IsLeaderboardLoading(load->platformLeaderboard);
}

void GcLeaderboard_GcLeaderboard_Dispose(intptr_t record)
{
    LeaderboardLoad* load = reinterpret_cast<LeaderboardLoad*>(record);
    if (load == nullptr)
        return;
    // The platform leaderboard goes first, while the managed leaderboard it fills is still held;
    // the record is deleted last because both are read from it. A zero handle has returned above.
    if (load->platformLeaderboard != nullptr)
        GetGameCenterServices().ReleaseLeaderboard(load->platformLeaderboard);
    load->leaderboard.Release();
    delete load;
}
