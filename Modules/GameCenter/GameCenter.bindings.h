#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.SocialPlatforms.GameCenter's
// GameCenterPlatform and GcLeaderboard, calling the Game Center glue
// (GameCenterInternal.h). All are static and raise nothing of their own; a
// null string is passed on as no text.
//
// Without Game Center support the calls answer as the glue does then:
// Authenticate calls the managed "AuthenticateCallbackWrapper" with (0,
// "GameCenter is not supported"); each asynchronous operation calls its
// managed callback method at once with failure (false, a null array or
// result 0, as the method takes); the flags read false, the user name and
// id "" and the image null; the screens show nothing. The callback methods
// are the managed GameCenterPlatform's, found by name; without that class
// nothing is called.

void GameCenterPlatform_Authenticate();
bool GameCenterPlatform_GetAuthenticated();
ScriptingStringRef GameCenterPlatform_Internal_UserName();
ScriptingStringRef GameCenterPlatform_Internal_UserID();
bool GameCenterPlatform_GetIsUnderage();
ScriptingObjectRef GameCenterPlatform_GetUserImage();
void GameCenterPlatform_LoadFriends(ScriptingObjectPtr callback);
void GameCenterPlatform_InternalLoadAchievementDescriptions(ScriptingObjectPtr callback);
void GameCenterPlatform_InternalLoadAchievements(ScriptingObjectPtr callback);
void GameCenterPlatform_InternalReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback);
void GameCenterPlatform_InternalReportScore(int64_t score, ScriptingStringPtr category, ScriptingObjectPtr callback);
void GameCenterPlatform_InternalLoadScores(ScriptingStringPtr category, ScriptingObjectPtr callback);
void GameCenterPlatform_Internal_ShowAchievementsUI();
void GameCenterPlatform_Internal_ShowLeaderboardUI();
void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback);
void GameCenterPlatform_ResetAllAchievements();
void GameCenterPlatform_ShowDefaultAchievementBanner(bool value);
void GameCenterPlatform_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope);

// A loading record for the managed leaderboard (the record's owner); the
// leaderboard identifier null becomes "". Without support the record holds
// no platform leaderboard and "LeaderboardCallbackWrapper" answers failure.
intptr_t GcLeaderboard_GcLeaderboard_LoadScores(ScriptingObjectPtr leaderboard, ScriptingStringPtr leaderboardID, int32_t rangeStart,
                                                int32_t rangeLength, ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope,
                                                ScriptingObjectPtr callback);
bool GcLeaderboard_GcLeaderboard_Loading(intptr_t record);
// Releases the platform leaderboard and frees the record; 0 does nothing.
void GcLeaderboard_GcLeaderboard_Dispose(intptr_t record);
