#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/iOS/GameKit.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

class Texture2D;

// What the three parts of the glue (players, achievements, leaderboards)
// share: result delivery, callback holders and the photo textures.
namespace gamecenter
{
constexpr const char* kPlatformAssembly = "VeltoEngine.GameCenterModule.dll";
constexpr const char* kPlatformNamespace = "VeltoEngine.SocialPlatforms.GameCenter";

// A strong handle on a managed callback, released when the last copy goes
// (the queued call that delivers it drops its copy right after the call).
class CallbackHolder
{
public:
    explicit CallbackHolder(ScriptingObjectPtr callback) { m_Handle.AcquireStrong(callback); }
    ~CallbackHolder() { m_Handle.Release(); }
    CallbackHolder(const CallbackHolder&) = delete;
    CallbackHolder& operator=(const CallbackHolder&) = delete;
    ScriptingObjectPtr Get() const { return m_Handle.GetStrongObject(); }

private:
    ScriptingObjectHandle m_Handle;
};
using Callback = std::shared_ptr<CallbackHolder>;
inline Callback HoldCallback(ScriptingObjectPtr callback)
{
    return std::make_shared<CallbackHolder>(callback);
}

// The immediate call: the calling thread attached to the managed domain for
// its length; a thrown managed exception is logged.
void InvokeGameCenterMethod(const char* methodName, ScriptingMethodCall& arguments);
// The same on a method of a managed object (the leaderboard's).
void InvokeObjectMethod(ScriptingObjectPtr target, const char* methodName, ScriptingMethodCall& arguments);

// The queued forms: the callback first when there is one, then an int32,
// then a text (null stays a null string).
struct QueuedArguments
{
    Callback callback;
    std::optional<int32_t> number;
    bool hasText = false;
    std::optional<std::string> text;
};
void QueueGameCenterCall(const char* methodName, QueuedArguments arguments);

// The player loses or regains focus.
void SetFocus(bool focus);
// Presents the controller over the shell's root view controller (nothing
// without one).
void PresentOnRoot(const ios::Ref<ios::ViewController>& controller);
void DismissOnRoot();

Texture2D* CreatePlaceholderUserImage();
Texture2D* TextureFromUIImage(const ios::Image& image);
// The texture of a photo result: the photo's; with an error the placeholder
// unless a photo came too.
Texture2D* PhotoTexture(const ios::Ref<ios::Image>& photo, const ios::GKError* error);
ScriptingObjectRef WrapperOf(Texture2D* texture);

// The GameKit classes are there (loads GameKit once).
bool GameKitAvailable();
inline ScriptingStringRef ManagedText(const std::string& text)
{
    return NewScriptingStringFromUTF8(text.c_str());
}
// A managed string[] as UTF-8 texts, in order; nulls become "".
std::vector<std::string> TextsOf(ScriptingArrayPtr strings);

// The local player and the other players, for the internal calls. Without
// GameKit: Authenticate answers "AuthenticateCallbackWrapper" with (0,
// "GameCenter is not supported") at once, the flags read false and the texts
// "". The image is the kept photo once signed in, else a new placeholder.
void Authenticate();
bool IsAuthenticated();
std::string LocalPlayerName();
std::string LocalPlayerID();
bool IsLocalPlayerUnderage();
Texture2D* LocalPlayerImage();
void LoadFriends(ScriptingObjectPtr callback);
void LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback);

// Achievements and leaderboards (their own files).
void LoadAchievementDescriptions(ScriptingObjectPtr callback);
void LoadAchievements(ScriptingObjectPtr callback);
void ReportProgress(const char* identifier, double progress, ScriptingObjectPtr callback);
void ResetAllAchievements();
void ShowAchievementsUI();
void SetShowDefaultAchievementBanner(bool show);
void ResetAchievementState();

void ReportScore(int64_t score, const char* leaderboardID, ScriptingObjectPtr callback);
void LoadScores(const char* leaderboardID, ScriptingObjectPtr callback);
void ShowLeaderboardUI(const char* leaderboardID, int32_t timeScope);
void* CreateLeaderboardLoad(ScriptingObjectPtr leaderboard, ScriptingArrayPtr userIDs, const char* leaderboardID, int32_t rangeStart,
                            int32_t rangeLength, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback);
bool IsLeaderboardLoading(void* handle);
void ReleaseLeaderboard(void* handle);
} // namespace gamecenter
