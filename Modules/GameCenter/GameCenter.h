#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

class ModuleRegistration;
class Texture2D;
namespace ios
{
class ViewController;
}

// The Game Center glue: the engine's side of the managed GameCenterPlatform
// over GameKit (the Host/iOS stand-in), which it loads by path on first use.
// The platform's internal calls (GameCenter.bindings.h) call it directly
// (GameCenterInternal.h); it answers managed code by calling static
// methods of GameCenterPlatform by name: at once on the calling thread
// (attached to the managed domain for the call), or queued and delivered one
// a frame on the main thread by "PostLateUpdate/ExecuteGameCenterCallbacks".
void RegisterGameCenterModule(ModuleRegistration& registration);

// What the glue needs of the player and the shell: the player's focus (lost
// while a Game Center screen is shown) and the view controller the screens
// are presented on. The platform layer fills both at start-up
// (PlatformDependent). Null: the focus is left alone; no screen is shown.
struct GameCenterPlayerAccess
{
    void (*setPlayerFocus)(bool focus) = nullptr;
    ios::ViewController* (*rootViewController)() = nullptr;
};
VELTO_SEAM(GameCenterPlayerAccess, GetGameCenterPlayerAccess, "")

// The queued call of one frame: the oldest, under the queue's lock, which
// stays held while the managed method runs.
void ExecuteGameCenterCallbacks();
// Calls that wait for a frame.
size_t QueuedGameCenterCallCount();
// Tests only: forgets GameKit's look-up, the kept image, the achievement
// cache and flags, and the queued calls.
void ResetGameCenterForTests();

// The records GameCenterPlatform receives by address or in arrays; their
// layouts are the managed value types'.
struct GcUserProfileData
{
    ScriptingStringRef userName;
    ScriptingStringRef userID;
    int32_t isFriend = 0;
    int32_t reserved = 0;
    ScriptingObjectRef image;
};
static_assert(sizeof(GcUserProfileData) == 32, "the managed player record is 32 bytes");

struct GcAchievementDescriptionData
{
    ScriptingStringRef identifier;
    ScriptingStringRef title;
    ScriptingObjectRef image;
    ScriptingStringRef achievedDescription;
    ScriptingStringRef unachievedDescription;
    int32_t hidden = 0;
    int32_t points = 0;
};
static_assert(sizeof(GcAchievementDescriptionData) == 48, "the managed description record is 48 bytes");

struct GcAchievementData
{
    ScriptingStringRef identifier;
    double percentCompleted = 0.0;
    int32_t completed = 0;
    int32_t hidden = 0;
    int32_t lastReportedDate = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(GcAchievementData) == 32, "the managed achievement record is 32 bytes");

struct GcScoreData
{
    ScriptingStringRef category;
    int32_t valueLow = 0;
    int32_t valueHigh = 0;
    int32_t date = 0;
    int32_t reserved = 0;
    ScriptingStringRef formattedValue;
    ScriptingStringRef playerID;
    int32_t rank = 0;
    int32_t reserved2 = 0;
};
static_assert(sizeof(GcScoreData) == 48, "the managed score record is 48 bytes");
