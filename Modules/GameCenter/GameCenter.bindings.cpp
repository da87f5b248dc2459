/*
 * Routes the managed platform's calls either into the gamecenter glue or to a local answer. Apart
 * from the Loading and Dispose calls, which work from a record, every entry point asks Supported()
 * first. When that is false, operations with a callback build a ScriptingMethodCall and hand it to
 * CallPlatformMethod, which finds the managed method by name and argument count and runs it before
 * the entry point returns. Leaderboards also have state: LoadScores allocates a LeaderboardLoad
 * and returns its address as an integer, Loading reads it, and Dispose must end it.
 */
#include "Modules/GameCenter/GameCenter.bindings.h"

#include <optional>

#include "Modules/GameCenter/GameCenterInternal.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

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
    // Stays null when the load was made without support; Loading and Dispose both test for that
    // before calling the glue.
    void* platformLeaderboard = nullptr;
    // Strong handle: keeps the managed leaderboard alive from LoadScores until Dispose releases
    // it.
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
    // The pointer belongs to this object. Callers here use a temporary, which lives until the
    // whole call expression ends, so the text is valid during the glue call and not after it. An
    // empty managed string gives "", and only a null one gives a null pointer.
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
    // The look-up uses the number of arguments, so all of them must be added before this function
    // is called. Two added arguments find only a method taking two.
    call.method = TryFindScriptingMethod(platform, name, call.count);
    if (call.method != nullptr)
        call.Invoke();
}

// The failure answer of an operation reporting (callback, success).
void AnswerFailure(const char* name, ScriptingObjectPtr callback)
{
    // Arguments are added in the order of the managed method's parameters: the callback first,
    // then the result.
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
    arguments.AddArray(nullptr);
    CallPlatformMethod(name, arguments);
}

void AnswerCallbackOnly(const char* name, ScriptingObjectPtr callback)
{
    ScriptingMethodCall arguments;
    arguments.AddObject(callback);
    CallPlatformMethod(name, arguments);
}

// Asked again on every call; no answer is kept here.
bool Supported()
{
    return gamecenter::GameKitAvailable();
}
} // namespace

void GameCenterPlatform_Authenticate()
{
    if (Supported())
    {
        gamecenter::Authenticate();
        return;
    }
    ScriptingMethodCall arguments;
    arguments.AddInt(0);
    // The text follows the 0 because the managed wrapper takes the result first and the message
    // second.
    arguments.AddStringUTF8("GameCenter is not supported");
    CallPlatformMethod("AuthenticateCallbackWrapper", arguments);
}

bool GameCenterPlatform_GetAuthenticated()
{
    return Supported() && gamecenter::IsAuthenticated();
}

ScriptingStringRef GameCenterPlatform_Internal_UserName()
{
    // The player name's characters are used within this one expression, so even a name returned by
    // value outlives the conversion to a managed string.
    return NewScriptingStringFromUTF8(Supported() ? gamecenter::LocalPlayerName().c_str() : "");
}

ScriptingStringRef GameCenterPlatform_Internal_UserID()
{
    return NewScriptingStringFromUTF8(Supported() ? gamecenter::LocalPlayerID().c_str() : "");
}

bool GameCenterPlatform_GetIsUnderage()
{
    return Supported() && gamecenter::IsLocalPlayerUnderage();
}

ScriptingObjectRef GameCenterPlatform_GetUserImage()
{
    // Null has two causes, no support or no image from the glue, and both return a null reference
    // before a wrapper is asked for.
    Texture2D* image = Supported() ? gamecenter::LocalPlayerImage() : nullptr;
    if (image == nullptr)
        return nullptr;
    return GetOrCreateScriptingWrapper(image);
}

void GameCenterPlatform_LoadFriends(ScriptingObjectPtr callback)
{
    // The return matters: falling through would answer the callback a second time, with a failure.
    if (Supported())
        return gamecenter::LoadFriends(callback);
    ScriptingMethodCall arguments;
    arguments.AddObject(callback);
    arguments.AddInt(0);
    CallPlatformMethod("TriggerFriendsCallbackWrapper", arguments);
}

void GameCenterPlatform_InternalLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    if (Supported())
        return gamecenter::LoadAchievementDescriptions(callback);
    AnswerCallbackOnly("TriggerAchievementDescriptionCallback", callback);
}

void GameCenterPlatform_InternalLoadAchievements(ScriptingObjectPtr callback)
{
    if (Supported())
        return gamecenter::LoadAchievements(callback);
    AnswerNoData("AchievementCallbackWrapper", callback);
}

void GameCenterPlatform_InternalReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback)
{
    // The glue gets a pointer that dies with this statement; gamecenter::ReportProgress copies it
    // into a string before its asynchronous load starts.
    if (Supported())
        return gamecenter::ReportProgress(OptionalText(id).Get(), progress, callback);
    // The identifier and progress are dropped here: a report of 50.0 without support simply calls
    // the wrapper with (callback, false).
    AnswerFailure("ProgressCallbackWrapper", callback);
}

void GameCenterPlatform_InternalReportScore(int64_t score, ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    if (Supported())
        return gamecenter::ReportScore(score, OptionalText(category).Get(), callback);
    AnswerFailure("ScoreCallbackWrapper", callback);
}

void GameCenterPlatform_InternalLoadScores(ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    if (Supported())
        return gamecenter::LoadScores(OptionalText(category).Get(), callback);
    AnswerNoData("ScoreLoaderCallbackWrapper", callback);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    if (Supported())
        gamecenter::ShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    // A null identifier is also what ShowSpecificLeaderboardUI passes on when its managed string
    // is null.
    if (Supported())
        gamecenter::ShowLeaderboardUI(nullptr, 2);
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    if (Supported())
        return gamecenter::LoadUsers(userIds, callback);
    AnswerCallbackOnly("TriggerUsersCallbackWrapper", callback);
}

void GameCenterPlatform_ResetAllAchievements()
{
    if (Supported())
        return gamecenter::ResetAllAchievements();
    ScriptingMethodCall arguments;
    arguments.AddBool(false);
    CallPlatformMethod("TriggerResetAchievementCallback", arguments);
}

void GameCenterPlatform_ShowDefaultAchievementBanner(bool value)
{
    if (Supported())
        gamecenter::SetShowDefaultAchievementBanner(value);
}

void GameCenterPlatform_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    if (Supported())
        gamecenter::ShowLeaderboardUI(OptionalText(leaderboardID).Get(), timeScope);
}

intptr_t GcLeaderboard_GcLeaderboard_LoadScores(ScriptingObjectPtr leaderboard, ScriptingStringPtr leaderboardID, int32_t rangeStart,
                                                int32_t rangeLength, ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope,
                                                ScriptingObjectPtr callback)
{
    // The caller owns this record through the returned integer and must pass it to Dispose exactly
    // once, then stop using it. It is made even without support, so the returned value is not 0 in
    // that case either.
    LeaderboardLoad* record = new LeaderboardLoad();
    record->leaderboard.AcquireStrong(leaderboard);
    if (Supported())
    {
        // A named string rather than a temporary OptionalText, because here null must become empty
        // text instead of a null pointer.
        const core::string id = leaderboardID != nullptr ? ScriptingStringToString(leaderboardID) : core::string();
        record->platformLeaderboard =
            gamecenter::CreateLeaderboardLoad(leaderboard, userIDs, id.c_str(), rangeStart, rangeLength, playerScope, timeScope, callback);
    }
    else
        AnswerFailure("LeaderboardCallbackWrapper", callback);
    return reinterpret_cast<intptr_t>(record);
}

bool GcLeaderboard_GcLeaderboard_Loading(intptr_t record)
{
    const LeaderboardLoad* load = reinterpret_cast<const LeaderboardLoad*>(record);
    // Code that polls a record made without support sees false at once, as it does for a record of
    // 0.
    if (load == nullptr || load->platformLeaderboard == nullptr)
        return false;
    return gamecenter::IsLeaderboardLoading(load->platformLeaderboard);
}

void GcLeaderboard_GcLeaderboard_Dispose(intptr_t record)
{
    LeaderboardLoad* load = reinterpret_cast<LeaderboardLoad*>(record);
    if (load == nullptr)
        return;
    // The platform leaderboard goes first, while the managed leaderboard it was created with is
    // still held by the strong handle.
    if (load->platformLeaderboard != nullptr)
        gamecenter::ReleaseLeaderboard(load->platformLeaderboard);
    load->leaderboard.Release();
    delete load;
}
