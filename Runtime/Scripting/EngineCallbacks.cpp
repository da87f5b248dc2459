/*
 * Calls managed methods on behalf of native code. An invoker reads its method from a cached
 * record, gives an empty result when the entry is null, and otherwise packs its arguments into a
 * ScriptingMethodCall and runs it. Small helpers keep the exception rule in one place: one clears
 * the caller's slot when nothing will be called, one picks the slot and the logging, and typed
 * ones run the call. The web request and sprite atlas calls go round these helpers because they
 * log exceptions with their own text. Only the audio configuration call keeps state between calls,
 * a nesting depth.
 */
#include "Runtime/Scripting/EngineCallbacks.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The record entry's method, or null (with a given slot cleared) when the
// record lacks it: the invoker then returns its empty result uncalled.
ScriptingMethod EngineCallbackMethod(ScriptingMethod method, ScriptingExceptionRef* exception)
{
    // With a null method no call follows that could write the slot. Without this, a caller that
    // reuses one slot would take an earlier exception for this call's.
    if (method == nullptr && exception != nullptr)
        *exception = nullptr;
    return method;
}

// Applies the exception policy: a caller's slot switches logging off.
ScriptingExceptionRef* EngineCallbackSlot(ScriptingMethodCall& call, ScriptingExceptionRef* exception, ScriptingExceptionRef& own)
{
    // Both branches return a usable slot, so the result can be tested without a null check. Here
    // the logging flag stays as it was, so the exception is logged and nobody has to read `own`.
    if (exception == nullptr)
        return &own;
    // This has to happen before the call runs, which is why the helpers below pick the slot while
    // building the argument of Invoke.
    call.logExceptions = 0;
    return exception;
}

ScriptingObjectRef InvokeEngineCallbackObject(ScriptingMethodCall& call, ScriptingExceptionRef* exception)
{
    // `own` lives in this frame because EngineCallbackSlot may return its address. It has to last
    // until the call has returned.
    ScriptingExceptionRef own;
    return call.Invoke(EngineCallbackSlot(call, exception, own));
}

// A false result can be the method's answer or the sign of an exception. A caller that must tell
// them apart has to pass a slot.
bool InvokeEngineCallbackBool(ScriptingMethodCall& call, ScriptingExceptionRef* exception)
{
    ScriptingExceptionRef own;
    return call.InvokeBool(EngineCallbackSlot(call, exception, own));
}

// As with the bool form, 0 stands both for a real answer and for a failed call.
int32_t InvokeEngineCallbackInt(ScriptingMethodCall& call, ScriptingExceptionRef* exception)
{
    ScriptingExceptionRef own;
    return call.InvokeInt(EngineCallbackSlot(call, exception, own));
}

// A static core-record method without arguments.
ScriptingObjectRef InvokeCoreStatic(ScriptingMethod CoreScriptingClasses::*member, ScriptingExceptionRef* exception)
{
    // The field is read afresh on each call and not kept, so an entry that is null now and filled
    // once the assemblies load works from the next call on.
    ScriptingMethod method = EngineCallbackMethod(GetCoreScriptingClasses().*member, exception);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call(method);
    return InvokeEngineCallbackObject(call, exception);
}

// The same steps as InvokeCoreStatic for the GUI record. A pointer to member belongs to one record
// type, so the core helper cannot take these fields.
ScriptingObjectRef InvokeIMGUIStatic(ScriptingMethod IMGUIScriptingClasses::*member, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetIMGUIScriptingClasses().*member, exception);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call(method);
    return InvokeEngineCallbackObject(call, exception);
}

// Nested configuration-change calls now running (main thread only).
int s_AudioConfigurationChangeDepth = 0;
// The outermost call counts too. It finds depth 0 and raises it to 1, a call nested in it finds 1
// and raises it to 2, and one nested deeper finds 2 and is refused.
constexpr int kMaxAudioConfigurationChangeDepth = 2;
} // namespace

// ---- Core record ----

bool InvokeApplicationWantsToQuit(ScriptingExceptionRef* exception)
{
    // A missing method gives false just as an exception does, so a quit that is not forced is
    // refused in that case as well.
    ScriptingMethod method = EngineCallbackMethod(GetCoreScriptingClasses().applicationInternalApplicationWantsToQuit, exception);
    if (method == nullptr)
        return false;
    ScriptingMethodCall call(method);
    return InvokeEngineCallbackBool(call, exception);
}

void InvokeApplicationQuit(ScriptingExceptionRef* exception)
{
    // The returned object is dropped, so a failure shows only in the caller's slot or in the log.
    InvokeCoreStatic(&CoreScriptingClasses::applicationInternalApplicationQuit, exception);
}

void InvokeApplicationFocusChanged(bool hasFocus, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetCoreScriptingClasses().applicationInvokeFocusChanged, exception);
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.AddBool(hasFocus);
    InvokeEngineCallbackObject(call, exception);
}

ScriptingObjectRef InvokeBuiltinReflectionSystemNew(ScriptingExceptionRef* exception)
{
    return InvokeCoreStatic(&CoreScriptingClasses::builtinRuntimeReflectionSystemInternalBuiltinRuntimeReflectionSystemNew, exception);
}

void InvokeSetReflectionSystemSettingsSystem(ScriptingObjectPtr system, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(
        GetCoreScriptingClasses().scriptableRuntimeReflectionSystemSettingsSetInternalScriptableRuntimeReflectionSystemSettingssystem, exception);
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.AddObject(system);
    InvokeEngineCallbackObject(call, exception);
}

ScriptingObjectRef InvokeGetReflectionSystemSettingsInstance(ScriptingExceptionRef* exception)
{
    return InvokeCoreStatic(
        &CoreScriptingClasses::scriptableRuntimeReflectionSystemSettingsGetInternalScriptableRuntimeReflectionSystemSettingsinstance, exception);
}

bool InvokeReflectionSystemTickRealtimeProbes(ScriptingObjectPtr wrapper, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(
        GetCoreScriptingClasses().scriptableRuntimeReflectionSystemWrapperInternalScriptableRuntimeReflectionSystemWrapperTickRealtimeProbes,
        exception);
    if (method == nullptr)
        return false;
    // The answer comes back through a reference parameter and not as the return value, so the bool
    // helper does not fit. Starting at false gives a defined answer when managed code throws
    // before writing it.
    bool changed = false;
    // The two-argument form names the object the method runs on, unlike the static calls in the
    // rest of this source.
    ScriptingMethodCall call(wrapper, method);
    call.AddStructByAddress(&changed);
    ScriptingExceptionRef own;
    ScriptingExceptionRef* slot = EngineCallbackSlot(call, exception, own);
    call.Invoke(slot);
    // The test goes through `slot` because the exception may sit in the caller's slot or in `own`.
    // It outranks the written value: true followed by a throw still gives false.
    return *slot == nullptr && changed;
}

bool InvokeIsLightmapBakeTypeSupported(int32_t bakeType, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetCoreScriptingClasses().supportedRenderingFeaturesIsLightmapBakeTypeSupportedByRef, exception);
    if (method == nullptr)
        return false;
    // Managed code writes this through its raw address while Invoke runs, so it must stay in this
    // frame until the call has returned. False is also the answer if nothing gets written.
    bool supported = false;
    ScriptingMethodCall call(method);
    call.AddInt(bakeType);
    // The managed side takes the answer's address as a pointer value.
    call.AddIntPtr(reinterpret_cast<intptr_t>(&supported));
    ScriptingExceptionRef own;
    ScriptingExceptionRef* slot = EngineCallbackSlot(call, exception, own);
    call.Invoke(slot);
    return *slot == nullptr && supported;
}

void InvokeSetMouseMoved(ScriptingExceptionRef* exception)
{
    InvokeCoreStatic(&CoreScriptingClasses::sendMouseEventsSetMouseMoved, exception);
}

void InvokeSynchronizationContextExecuteTasks(ScriptingExceptionRef* exception)
{
    InvokeCoreStatic(&CoreScriptingClasses::veltoSynchronizationContextExecuteTasks, exception);
}

void InvokeInitializeSynchronizationContext(ScriptingExceptionRef* exception)
{
    InvokeCoreStatic(&CoreScriptingClasses::veltoSynchronizationContextInitializeSynchronizationContext, exception);
}

// ---- Audio record ----

ScriptingObjectRef InvokeAudioManagerUpdate(ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetAudioScriptingClasses().audioSettingsInvokeOnAudioManagerUpdate, exception);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call(method);
    return InvokeEngineCallbackObject(call, exception);
}

ScriptingObjectRef InvokeAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetAudioScriptingClasses().audioSettingsInvokeOnAudioSourcePlay, exception);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call(method);
    // The source is a plain argument of a static AudioSettings method, not the object the method
    // runs on.
    call.AddObject(source);
    return InvokeEngineCallbackObject(call, exception);
}

void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // There is no caller slot to clear here, so the entry is read directly, and the Invoke below
    // leaves exception logging on.
    ScriptingMethod method = GetAudioScriptingClasses().audioSettingsInvokeOnAudioConfigurationChanged;
    if (method == nullptr)
        return;
    // The missing method is tested first, so the error appears only when a call would really have
    // been made. The refused call leaves the depth unchanged, as it never raised it.
    if (s_AudioConfigurationChangeDepth >= kMaxAudioConfigurationChangeDepth)
    {
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after "
                    "two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device "
                    "changes.");
        return;
    }
    // Each increment needs the decrement after Invoke. A return added between them would leave the
    // count too high for good, and after two such returns every later change would be refused.
    ++s_AudioConfigurationChangeDepth;
    ScriptingMethodCall call(method);
    call.AddBool(deviceWasChanged);
    call.Invoke();
    --s_AudioConfigurationChangeDepth;
}

// ---- Immediate-mode GUI record ----

ScriptingObjectRef InvokeMakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetIMGUIScriptingClasses().eventInternalMakeMasterEventCurrent, exception);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call(method);
    call.AddInt(displayIndex);
    return InvokeEngineCallbackObject(call, exception);
}

ScriptingObjectRef InvokeCallWindowDelegate(ScriptingObjectPtr function, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
                                            int32_t forceRect, float width, float height, ScriptingObjectPtr style,
                                            ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetIMGUIScriptingClasses().guiCallWindowDelegate, exception);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call(method);
    // Arguments are added in the order of the managed parameters. `id` and `instanceID` have the
    // same type, so swapping them would compile and still hand over the wrong values.
    call.AddObject(function);
    call.AddInt(id);
    call.AddInt(instanceID);
    call.AddObject(skin);
    call.AddInt(forceRect);
    call.AddFloat(width);
    call.AddFloat(height);
    call.AddObject(style);
    return InvokeEngineCallbackObject(call, exception);
}

int32_t InvokeGetGUITargetAttrValue(ScriptingObjectPtr type, const core::string& methodName, ScriptingExceptionRef* exception)
{
    // A missing method gives 0, which a caller cannot tell from a real attribute value of 0.
    ScriptingMethod method = EngineCallbackMethod(GetIMGUIScriptingClasses().guiTargetAttributeGetGUITargetAttrValue, exception);
    if (method == nullptr)
        return 0;
    ScriptingMethodCall call(method);
    call.AddObject(type);
    // Only a pointer is passed, without a length, so the name must not contain a NUL character.
    call.AddStringUTF8(methodName.c_str());
    return InvokeEngineCallbackInt(call, exception);
}

// `managedException` is input, the exception the GUI code is asked to deal with. `exception` is
// output and receives one thrown by this call itself.
bool InvokeEndGUIFromException(ScriptingObjectPtr managedException, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetIMGUIScriptingClasses().guiUtilityEndGUIFromException, exception);
    if (method == nullptr)
        return false;
    ScriptingMethodCall call(method);
    call.AddObject(managedException);
    return InvokeEngineCallbackBool(call, exception);
}

ScriptingObjectRef InvokeBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetIMGUIScriptingClasses().guiUtilityBeginGUI, exception);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call(method);
    // Three integers in a row: the compiler cannot catch a wrong order, so keep it in step with
    // the managed method.
    call.AddInt(skinMode);
    call.AddInt(instanceID);
    call.AddInt(useGUILayout);
    return InvokeEngineCallbackObject(call, exception);
}

ScriptingObjectRef InvokeEndGUI(int32_t useGUILayout, ScriptingExceptionRef* exception)
{
    ScriptingMethod method = EngineCallbackMethod(GetIMGUIScriptingClasses().guiUtilityEndGUI, exception);
    if (method == nullptr)
        return nullptr;
    ScriptingMethodCall call(method);
    call.AddInt(useGUILayout);
    return InvokeEngineCallbackObject(call, exception);
}

ScriptingObjectRef InvokeMarkGUIChanged(ScriptingExceptionRef* exception)
{
    return InvokeIMGUIStatic(&IMGUIScriptingClasses::guiUtilityMarkGUIChanged, exception);
}

ScriptingObjectRef InvokeRemoveCapture(ScriptingExceptionRef* exception)
{
    return InvokeIMGUIStatic(&IMGUIScriptingClasses::guiUtilityRemoveCapture, exception);
}

ScriptingObjectRef InvokeTakeCapture(ScriptingExceptionRef* exception)
{
    return InvokeIMGUIStatic(&IMGUIScriptingClasses::guiUtilityTakeCapture, exception);
}

// ---- Prefixed reports ----

core::string InvokeWebRequestRedirectTo(const char* baseUrl, const char* location)
{
    ScriptingMethod method = GetWebRequestScriptingClasses().webRequestUtilsRedirectTo;
    if (method == nullptr)
        return core::string();
    ScriptingMethodCall call(method);
    call.AddStringUTF8(baseUrl);
    call.AddStringUTF8(location);
    // Logging by the call itself is switched off so that the exception appears once, with the
    // prefix given below, and not a second time without it.
    call.logExceptions = 0;
    ScriptingExceptionRef exception;
    ScriptingStringRef url = call.InvokeString(&exception);
    // Tested before the result is converted, because a call that threw has no URL to give.
    if (exception)
    {
        LogScriptingException(exception.Get(), kInstanceIDNone, "VeltoWebRequest redirect failed: ", true);
        return core::string();
    }
    return ScriptingStringToString(url.Get());
}

bool InvokeSpriteAtlasRequestAtlas(const char* tag, bool* raised)
{
    // Cleared before the method is looked up, so the flag is also defined on the early return: a
    // missing method reports no exception.
    if (raised != nullptr)
        *raised = false;
    ScriptingMethod method = GetCoreScriptingClasses().spriteAtlasManagerRequestAtlas;
    if (method == nullptr)
        return false;
    ScriptingMethodCall call(method);
    call.AddStringUTF8(tag);
    call.logExceptions = 0;
    ScriptingExceptionRef exception;
    const bool taken = call.InvokeBool(&exception);
    if (exception)
    {
        LogScriptingException(exception.Get(), kInstanceIDNone,
                              "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.", true);
        if (raised != nullptr)
            *raised = true;
    }
    // An exception does not return early, so false covers both a request nobody took and a
    // listener that threw. `raised` is what separates them.
    return taken;
}

void InvokeSpriteAtlasPostRegisteredAtlas(Object* atlas)
{
    ScriptingMethod method = GetCoreScriptingClasses().spriteAtlasManagerPostRegisteredAtlas;
    if (method == nullptr)
        return;
    // Made only after the method test, so no managed object is created for an atlas when there is
    // nothing to call. It is held in a local until the call is over.
    ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(atlas);
    ScriptingMethodCall call(method);
    call.AddObject(wrapper.Get());
    call.logExceptions = 0;
    ScriptingExceptionRef exception;
    call.Invoke(&exception);
    if (exception)
        LogScriptingException(exception.Get(), kInstanceIDNone,
                              "Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.", true);
}
