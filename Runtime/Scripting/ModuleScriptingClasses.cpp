/*
 * Names the managed classes and methods that native code needs from each engine module, and makes
 * the analytics and XR calls among them. A module has one table of rows tied to one assembly,
 * either written out here or expanded from a list macro. RECORD_DESCRIPTION adds the row count,
 * and DEFINE_SCRIPTING_CLASS_RECORD turns that description into the module's record. The Call
 * functions at the end read a method from its record, do nothing when it is null, add the
 * arguments in order and leave the exception handling to InvokeModuleCall.
 */
#include "Runtime/Scripting/ModuleScriptingClasses.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"

namespace
{
// Pastes "Entries" onto the name to find the table, so kUIScriptingClasses needs a
// kUIScriptingClassesEntries declared above it. The table must be a true array: with a pointer the
// sizeof division would give a wrong count. The semicolon is left to the place of use.
#define RECORD_DESCRIPTION(name, assembly) const ScriptingClassRecordDescription name = {assembly, name##Entries, sizeof(name##Entries) / sizeof(name##Entries[0])}

// A row holds the kind, namespace, class and method name, and class rows have null for the method.
// It does not name the record field it fills, so its position is all that can tie it to one. Add,
// remove or move rows only together with the record's fields.
const ScriptingClassRecordEntry kAudioScriptingClassesEntries[] = {
    {kScriptingRecordClass, "VeltoEngine.Audio", "AudioClipPlayable", nullptr},
    {kScriptingRecordClass, "VeltoEngine.Audio", "AudioMixerPlayable", nullptr},
    {kScriptingRecordClass, "VeltoEngine.Audio", "AudioPlayableOutput", nullptr},
    {kScriptingRecordMethod, "VeltoEngine", "AudioClip", "InvokePCMReaderCallback_Internal"},
    {kScriptingRecordMethod, "VeltoEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal"},
    {kScriptingRecordMethod, "VeltoEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged"},
    {kScriptingRecordMethod, "VeltoEngine", "AudioSettings", "InvokeOnAudioManagerUpdate"},
    {kScriptingRecordMethod, "VeltoEngine", "AudioSettings", "InvokeOnAudioSourcePlay"},
    {kScriptingRecordMethod, "VeltoEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesAvailable"},
    {kScriptingRecordMethod, "VeltoEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesOverflow"},
    {kScriptingRecordOptionalClass, "VeltoEngine", "WebCamDevice", nullptr},
};
// The count follows the table by itself: the eleven rows above give 11, and a twelfth would give
// 12 without an edit here.
RECORD_DESCRIPTION(kAudioScriptingClasses, "VeltoEngine.AudioModule.dll");

const ScriptingClassRecordEntry kUIScriptingClassesEntries[] = {
    // Optional: until the UI toolkit's assembly is there, the canvases update
    // without its rebuild and without a message.
    {kScriptingRecordOptionalMethod, "VeltoEngine", "Canvas", "SendWillRenderCanvases"},
};
RECORD_DESCRIPTION(kUIScriptingClasses, "VeltoEngine.UIModule.dll");

// EndContainerGUIFromException and EndGUIFromException are separate methods with rows of their
// own. InvokeEndGUIFromException in EngineCallbacks.cpp uses the second, so take care not to mix
// up the neighbouring rows.
const ScriptingClassRecordEntry kIMGUIScriptingClassesEntries[] = {
    {kScriptingRecordMethod, "VeltoEngine", "Event", "Internal_MakeMasterEventCurrent"},
    {kScriptingRecordMethod, "VeltoEngine", "GUI", "CallWindowDelegate"},
    {kScriptingRecordOptionalClass, "VeltoEngine", "GUIContent", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "GUISkin", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "GUIStyle", nullptr},
    {kScriptingRecordMethod, "VeltoEngine", "GUITargetAttribute", "GetGUITargetAttrValue"},
    {kScriptingRecordMethod, "VeltoEngine", "GUIUtility", "EndContainerGUIFromException"},
    {kScriptingRecordMethod, "VeltoEngine", "GUIUtility", "EndGUIFromException"},
    {kScriptingRecordMethod, "VeltoEngine", "GUIUtility", "ProcessEvent"},
    {kScriptingRecordMethod, "VeltoEngine", "GUIUtility", "BeginGUI"},
    {kScriptingRecordMethod, "VeltoEngine", "GUIUtility", "EndGUI"},
    {kScriptingRecordMethod, "VeltoEngine", "GUIUtility", "MarkGUIChanged"},
    {kScriptingRecordMethod, "VeltoEngine", "GUIUtility", "RemoveCapture"},
    {kScriptingRecordMethod, "VeltoEngine", "GUIUtility", "TakeCapture"},
};
RECORD_DESCRIPTION(kIMGUIScriptingClasses, "VeltoEngine.IMGUIModule.dll");

// Classes only, so no row has a method name. ContactPoint and RaycastHit are optional, and native
// code that uses them has to allow for a null entry, as it does for the others.
const ScriptingClassRecordEntry kPhysicsScriptingClassesEntries[] = {
    {kScriptingRecordClass, "VeltoEngine", "BoxCollider", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "CapsuleCollider", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "Collider", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "Collision", nullptr},
    {kScriptingRecordOptionalClass, "VeltoEngine", "ContactPoint", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "ControllerColliderHit", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "MeshCollider", nullptr},
    {kScriptingRecordOptionalClass, "VeltoEngine", "RaycastHit", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "SphereCollider", nullptr},
};
RECORD_DESCRIPTION(kPhysicsScriptingClasses, "VeltoEngine.PhysicsModule.dll");

// Only the Font callback is a required row here. The class rows are all optional, so an assembly
// without them still gives a usable record.
const ScriptingClassRecordEntry kTextRenderingScriptingClassesEntries[] = {
    {kScriptingRecordOptionalClass, "VeltoEngine", "CharacterInfo", nullptr},
    {kScriptingRecordMethod, "VeltoEngine", "Font", "InvokeTextureRebuilt_Internal"},
    {kScriptingRecordOptionalClass, "VeltoEngine", "TextGenerator", nullptr},
    {kScriptingRecordOptionalClass, "VeltoEngine", "UICharInfo", nullptr},
    {kScriptingRecordOptionalClass, "VeltoEngine", "UILineInfo", nullptr},
    {kScriptingRecordOptionalClass, "VeltoEngine", "UIVertex", nullptr},
};
RECORD_DESCRIPTION(kTextRenderingScriptingClasses, "VeltoEngine.TextRenderingModule.dll");

// The namespace belongs to the row and not to the table: RedirectTo sits in VeltoEngineInternal
// while the others are in VeltoEngine.Networking. The DownloadHandler methods are optional, but
// the certificate check and the redirect are not.
const ScriptingClassRecordEntry kWebRequestScriptingClassesEntries[] = {
    {kScriptingRecordMethod, "VeltoEngine.Networking", "CertificateHandler", "ValidateCertificateNative"},
    {kScriptingRecordOptionalMethod, "VeltoEngine.Networking", "DownloadHandler", "ReceiveData"},
    {kScriptingRecordOptionalMethod, "VeltoEngine.Networking", "DownloadHandler", "GetProgress"},
    {kScriptingRecordOptionalMethod, "VeltoEngine.Networking", "DownloadHandler", "CompleteContent"},
    {kScriptingRecordOptionalMethod, "VeltoEngine.Networking", "DownloadHandler", "ReceiveContentLength"},
    {kScriptingRecordOptionalClass, "VeltoEngine.Networking", "VeltoWebRequestAsyncOperation", nullptr},
    {kScriptingRecordMethod, "VeltoEngineInternal", "WebRequestUtils", "RedirectTo"},
};
RECORD_DESCRIPTION(kWebRequestScriptingClasses, "VeltoEngine.VeltoWebRequestModule.dll");

// The platform class has a row of its own, and each of its methods still repeats the full
// namespace and class name. Every row therefore stands by itself and does not depend on the class
// row before it.
const ScriptingClassRecordEntry kGameCenterScriptingClassesEntries[] = {
    {kScriptingRecordClass, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback"},
    {kScriptingRecordMethod, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper"},
    {kScriptingRecordClass, "VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr},
    {kScriptingRecordClass, "VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr},
    {kScriptingRecordClass, "VeltoEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr},
    {kScriptingRecordClass, "VeltoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr},
};
RECORD_DESCRIPTION(kGameCenterScriptingClasses, "VeltoEngine.GameCenterModule.dll");

// Optional rows differ from the 3D table: Collider2D is optional here although Collider is
// required there, while ContactPoint2D is required and ContactPoint is not. Do not copy the kinds
// from one table to the other.
const ScriptingClassRecordEntry kPhysics2DScriptingClassesEntries[] = {
    {kScriptingRecordOptionalClass, "VeltoEngine", "Collider2D", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "Collision2D", nullptr},
    {kScriptingRecordOptionalClass, "VeltoEngine", "ContactFilter2D", nullptr},
    {kScriptingRecordClass, "VeltoEngine", "ContactPoint2D", nullptr},
    {kScriptingRecordOptionalClass, "VeltoEngine", "PhysicsJobOptions2D", nullptr},
    {kScriptingRecordOptionalClass, "VeltoEngine", "RaycastHit2D", nullptr},
};
RECORD_DESCRIPTION(kPhysics2DScriptingClasses, "VeltoEngine.Physics2DModule.dll");
// Turns one line of a module's list macro into a table row. The kind is pasted onto the prefix, so
// Class becomes kScriptingRecordClass, and the trailing comma lets the expanded lines stand side
// by side in an initializer. `member` is dropped because a row has no place for it.
#define VELTO_MODULE_SCRIPTING_CLASS_ENTRY(member, kind, nameSpace, className, methodName) {kScriptingRecord##kind, nameSpace, className, methodName},
// The rows come from a list macro in an included header, so a change to this module's classes is
// made in that list and not here.
const ScriptingClassRecordEntry kAnalyticsScriptingClassesEntries[] = {VELTO_ANALYTICS_SCRIPTING_CLASSES(VELTO_MODULE_SCRIPTING_CLASS_ENTRY)};
RECORD_DESCRIPTION(kAnalyticsScriptingClasses, "VeltoEngine.VeltoAnalyticsModule.dll");
const ScriptingClassRecordEntry kAnimationScriptingClassesEntries[] = {VELTO_ANIMATION_SCRIPTING_CLASSES(VELTO_MODULE_SCRIPTING_CLASS_ENTRY)};
RECORD_DESCRIPTION(kAnimationScriptingClasses, "VeltoEngine.AnimationModule.dll");
// The list must have at least one line, since an array without a size cannot be built from an
// empty initializer.
const ScriptingClassRecordEntry kXRScriptingClassesEntries[] = {VELTO_XR_SCRIPTING_CLASSES(VELTO_MODULE_SCRIPTING_CLASS_ENTRY)};
RECORD_DESCRIPTION(kXRScriptingClasses, "VeltoEngine.XRModule.dll");
#undef VELTO_MODULE_SCRIPTING_CLASS_ENTRY

// Shared last step of the Call functions. A caller that passes a slot gets the exception there and
// takes over reporting it; without a slot the call's own logging stays on.
void InvokeModuleCall(ScriptingMethodCall& call, ScriptingExceptionRef* exception)
{
    // Gives the call somewhere to put an exception when the caller passed no slot. It is dropped
    // on return, so nothing reaches that caller.
    ScriptingExceptionRef internalException;
    // Must come before Invoke, as the flag governs how that call treats an exception.
    if (exception != nullptr)
        call.logExceptions = 0;
    call.Invoke(exception != nullptr ? exception : &internalException);
}
#undef RECORD_DESCRIPTION
} // namespace

// These stand outside the unnamed namespace because other sources use the records:
// EngineCallbacks.cpp reads the audio, GUI and web request ones. Each line joins a record type to
// the description above with the matching name.
DEFINE_SCRIPTING_CLASS_RECORD(AudioScriptingClasses, kAudioScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(UIScriptingClasses, kUIScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(IMGUIScriptingClasses, kIMGUIScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(PhysicsScriptingClasses, kPhysicsScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(TextRenderingScriptingClasses, kTextRenderingScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(WebRequestScriptingClasses, kWebRequestScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(GameCenterScriptingClasses, kGameCenterScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(Physics2DScriptingClasses, kPhysics2DScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(AnalyticsScriptingClasses, kAnalyticsScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(AnimationScriptingClasses, kAnimationScriptingClasses)
DEFINE_SCRIPTING_CLASS_RECORD(XRScriptingClasses, kXRScriptingClasses)

void CallAnalyticsSessionStateChanged(int32_t sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
                                      ScriptingExceptionRef* exception)
{
    // When the method is null the function returns before `exception` is touched, so a slot keeps
    // what it held. This holds for all the Call functions here, unlike the invokers in
    // EngineCallbacks.cpp, which clear it.
    ScriptingMethod method = GetAnalyticsScriptingClasses().analyticsSessionInfoCallSessionStateChanged;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    // The cast keeps all 32 bits and changes only the type: a state of -1 is passed as 0xFFFFFFFF,
    // which reads as -1 again when taken as signed.
    call.AddValue32(static_cast<uint32_t>(sessionState));
    // The id and the elapsed time are both 64-bit integers, so only the order of these two lines
    // tells them apart.
    call.AddInt64(sessionId);
    call.AddInt64(sessionElapsedTime);
    call.AddBool(sessionChanged);
    InvokeModuleCall(call, exception);
}

void CallRemoteSettingsBeforeFetchFromServer(ScriptingExceptionRef* exception)
{
    ScriptingMethod method = GetAnalyticsScriptingClasses().remoteSettingsRemoteSettingsBeforeFetchFromServer;
    if (method == nullptr)
        return;
    // The call takes no arguments, so it goes straight to the shared step.
    ScriptingMethodCall call(method);
    InvokeModuleCall(call, exception);
}

void CallRemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = GetAnalyticsScriptingClasses().remoteSettingsRemoteSettingsUpdateCompleted;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    // Two booleans follow each other here, first whether the server supplied the update, then
    // whether any setting changed. Swapping them would compile and silently exchange their
    // meaning.
    call.AddBool(wasUpdatedFromServer);
    call.AddBool(settingsChanged);
    call.AddInt(serverResponse);
    InvokeModuleCall(call, exception);
}

void CallRemoteSettingsUpdated(bool wasUpdatedFromServer, ScriptingExceptionRef* exception)
{
    // Takes only the server flag; the changed flag and the response code go with
    // CallRemoteSettingsUpdateCompleted. Neither function calls the other, so the caller decides
    // which notices to send.
    ScriptingMethod method = GetAnalyticsScriptingClasses().remoteSettingsRemoteSettingsUpdated;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.AddBool(wasUpdatedFromServer);
    InvokeModuleCall(call, exception);
}

void CallXRClearManagedDescriptors(ScriptingExceptionRef* exception)
{
    // Covers the descriptors only. The instances have their own call below, and a caller that
    // wants both cleared has to make both calls.
    ScriptingMethod method = GetXRScriptingClasses().internalSubsystemDescriptorsInternalClearManagedDescriptors;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    InvokeModuleCall(call, exception);
}

void CallXRClearManagedInstances(ScriptingExceptionRef* exception)
{
    // Read from the same XR record as the descriptors' method but tested separately, so one call
    // can work while the other does nothing.
    ScriptingMethod method = GetXRScriptingClasses().internalSubsystemInstancesInternalClearManagedInstances;
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    InvokeModuleCall(call, exception);
}
