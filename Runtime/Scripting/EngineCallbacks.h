#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class Object;

// The engine's calls into managed code for the record methods it invokes
// most: one invoker per method, over the core record and the audio and
// immediate-mode GUI records.
//
// Every invoker takes, last, an optional exception slot. Given one, a
// managed exception is left there, not logged, and the caller reports it;
// without one the exception is logged. Either way the result is then empty:
// null, false or 0. A record entry that was not found is never called: the
// invoker returns the same empty result (and clears a given slot).
//
// Threads: main thread only; none of them takes a lock.

// Core record.
// False after an exception: a quit that is not forced is then refused.
bool InvokeApplicationWantsToQuit(ScriptingExceptionRef* exception = nullptr);
void InvokeApplicationQuit(ScriptingExceptionRef* exception = nullptr);
void InvokeApplicationFocusChanged(bool hasFocus, ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeBuiltinReflectionSystemNew(ScriptingExceptionRef* exception = nullptr);
void InvokeSetReflectionSystemSettingsSystem(ScriptingObjectPtr system, ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeGetReflectionSystemSettingsInstance(ScriptingExceptionRef* exception = nullptr);
// Whether the realtime probes changed, written by the wrapper through its
// boolean reference parameter.
bool InvokeReflectionSystemTickRealtimeProbes(ScriptingObjectPtr wrapper, ScriptingExceptionRef* exception = nullptr);
bool InvokeIsLightmapBakeTypeSupported(int32_t bakeType, ScriptingExceptionRef* exception = nullptr);
void InvokeSetMouseMoved(ScriptingExceptionRef* exception = nullptr);
void InvokeSynchronizationContextExecuteTasks(ScriptingExceptionRef* exception = nullptr);
void InvokeInitializeSynchronizationContext(ScriptingExceptionRef* exception = nullptr);

// Audio record.
ScriptingObjectRef InvokeAudioManagerUpdate(ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionRef* exception = nullptr);
// Managed configuration-change listeners may change the configuration again,
// which lands here nested: two nested calls run, a third is refused with an
// error; exceptions are logged.
void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);

// Immediate-mode GUI record.
ScriptingObjectRef InvokeMakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeCallWindowDelegate(ScriptingObjectPtr function, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
                                            int32_t forceRect, float width, float height, ScriptingObjectPtr style,
                                            ScriptingExceptionRef* exception = nullptr);
int32_t InvokeGetGUITargetAttrValue(ScriptingObjectPtr type, const core::string& methodName, ScriptingExceptionRef* exception = nullptr);
bool InvokeEndGUIFromException(ScriptingObjectPtr managedException, ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeEndGUI(int32_t useGUILayout, ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeMarkGUIChanged(ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeRemoveCapture(ScriptingExceptionRef* exception = nullptr);
ScriptingObjectRef InvokeTakeCapture(ScriptingExceptionRef* exception = nullptr);

// Calls whose exception the engine reports with its own prefix.
// The redirected URL; empty after an exception, which is logged once with
// "VeltoWebRequest redirect failed: " before it.
core::string InvokeWebRequestRedirectTo(const char* baseUrl, const char* location);
// Whether a listener took the request for the atlas tagged `tag` (false
// without the managed method); an exception is logged after "Sprite Atlas :
// Exception triggering SpriteAtlasManager.atlasRequested callback." and
// reported through `raised`.
bool InvokeSpriteAtlasRequestAtlas(const char* tag, bool* raised = nullptr);
// Tells managed code that `atlas` got registered, passing its managed object
// (made when it has none); an exception is logged after "Sprite Atlas :
// Exception triggering SpriteAtlasManager.onAtlasRegistered callback.".
// Nothing without the method.
void InvokeSpriteAtlasPostRegisteredAtlas(Object* atlas);
