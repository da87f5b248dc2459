/*
 * Gives scripts the application and time services of the engine and carries engine notifications
 * back to script handlers. Calls outward go through internal call slots, except the level methods,
 * which use the SceneManager. Handlers are kept as combined delegates in one ApplicationStatics
 * object: the add and remove methods replace a field there, and the private entry methods read the
 * same field and invoke it if it is set. Callbacks before rendering take another path, a list of
 * blocks walked under a monitor.
 */
#include "ScriptingApi/Core/Application.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// Each slot pairs a native call shape with a managed signature string. Both have to agree in
// parameter order and types, as the compiler sees the string only as text.
InternalCallSlot<void(int32_t)> s_ApplicationQuit("VeltoEngine.Application::Quit(System.Int32)");
InternalCallSlot<bool()> s_ApplicationIsLoadingLevel("VeltoEngine.Application::get_isLoadingLevel()");
InternalCallSlot<bool()> s_ApplicationIsPlaying("VeltoEngine.Application::get_isPlaying()");
InternalCallSlot<ApplicationPlatform()> s_ApplicationPlatform("VeltoEngine.Application::get_platform()");
InternalCallSlot<Ref<managed::String>()> s_ApplicationPersistentDataPath("VeltoEngine.Application::get_persistentDataPath()");
InternalCallSlot<Ref<managed::String>()> s_ApplicationTemporaryCachePath("VeltoEngine.Application::get_temporaryCachePath()");
InternalCallSlot<void(managed::String*)> s_ApplicationOpenURL("VeltoEngine.Application::OpenURL(System.String)");
InternalCallSlot<int32_t()> s_ApplicationGetTargetFrameRate("VeltoEngine.Application::get_targetFrameRate()");
InternalCallSlot<void(int32_t)> s_ApplicationSetTargetFrameRate("VeltoEngine.Application::set_targetFrameRate(System.Int32)");
InternalCallSlot<InternetReachability()> s_ApplicationInternetReachability("VeltoEngine.Application::get_internetReachability()");
// The result is typed as a plain object; RequestUserAuthorization narrows it to an AsyncOperation.
InternalCallSlot<Ref<managed::Object>(UserAuthorization)> s_ApplicationRequestUserAuthorization(
    "VeltoEngine.Application::RequestUserAuthorization(VeltoEngine.UserAuthorization)");
InternalCallSlot<bool(UserAuthorization)> s_ApplicationHasUserAuthorization(
    "VeltoEngine.Application::HasUserAuthorization(VeltoEngine.UserAuthorization)");

// The Time members are static, so these calls take no object, only the value in the case of the
// setters.
InternalCallSlot<float()> s_TimeGetTime("VeltoEngine.Time::get_time()");
InternalCallSlot<float()> s_TimeGetDeltaTime("VeltoEngine.Time::get_deltaTime()");
InternalCallSlot<float()> s_TimeGetUnscaledTime("VeltoEngine.Time::get_unscaledTime()");
InternalCallSlot<float()> s_TimeGetUnscaledDeltaTime("VeltoEngine.Time::get_unscaledDeltaTime()");
InternalCallSlot<void(float)> s_TimeSetTimeScale("VeltoEngine.Time::set_timeScale(System.Single)");
InternalCallSlot<int32_t()> s_TimeGetFrameCount("VeltoEngine.Time::get_frameCount()");
InternalCallSlot<float()> s_TimeGetRealtimeSinceStartup("VeltoEngine.Time::get_realtimeSinceStartup()");
InternalCallSlot<int32_t()> s_TimeGetCaptureFramerate("VeltoEngine.Time::get_captureFramerate()");
InternalCallSlot<void(int32_t)> s_TimeSetCaptureFramerate("VeltoEngine.Time::set_captureFramerate(System.Int32)");

ApplicationStatics& AppStatics()
{
    // Returns a reference into the runtime's statics, so an assignment through it changes the
    // field that later notifications read.
    return *managed::GetStatics<ApplicationStatics>();
}

// Add and remove on a handler field: the notifications come on the main
// thread, where the app also subscribes.
template <class D> void CombineInto(Ref<D>& field, D* value)
{
    // Combine returns the joined delegate instead of changing the old one, so the result must be
    // stored back. On an empty field the result is simply the new handler.
    field = D::Combine(field.Get(), value);
}
template <class D> void RemoveFrom(Ref<D>& field, D* value)
{
    // Removing the last handler leaves the field null, which is why the entry methods test it
    // before they invoke.
    field = D::Remove(field.Get(), value);
}
} // namespace

// ---- Application ----

void Application::Describe(managed::ClassBuilder<Application>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // For the methods from CallLowMemory on, which deliver notifications and are not meant for
    // scripts to call, hence private.
    constexpr uint32_t kEntry = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "Application", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    // The field is shown on Application but lives in ApplicationStatics. Its name and type appear
    // again in ApplicationStatics::Describe, so a new handler field has to be added in both
    // places.
    d.StaticField("lowMemoryHandler", &ApplicationStatics::lowMemoryHandler, kFieldPrivate);
    d.StaticField("logHandler", &ApplicationStatics::logHandler, kFieldPrivate);
    d.StaticField("threadedLogHandler", &ApplicationStatics::threadedLogHandler, kFieldPrivate);
    d.StaticField("focusChangedHandler", &ApplicationStatics::focusChangedHandler, kFieldPrivate);
    d.StaticField("wantsToQuitHandler", &ApplicationStatics::wantsToQuitHandler, kFieldPrivate);
    d.StaticField("quittingHandler", &ApplicationStatics::quittingHandler, kFieldPrivate);
    d.Method<&Application::Quit>("Quit", kStatic);
    // Shares the managed name Quit with the method above; only the parameter list separates the
    // two.
    d.Method<&Application::QuitWithExitCode>("Quit", kStatic).Params({"exitCode"});
    d.Property<&Application::get_isLoadingLevel>("isLoadingLevel", kStatic);
    d.Property<&Application::get_isPlaying>("isPlaying", kStatic);
    d.Property<&Application::get_platform>("platform", kStatic);
    d.Property<&Application::get_persistentDataPath>("persistentDataPath", kStatic);
    d.Property<&Application::get_temporaryCachePath>("temporaryCachePath", kStatic);
    d.Method<&Application::OpenURL>("OpenURL", kStatic).Params({"url"});
    // Getter and setter are given together, which makes this a property that can be read and
    // written; the ones with a single accessor are read-only.
    d.Property<&Application::get_targetFrameRate, &Application::set_targetFrameRate>("targetFrameRate", kStatic);
    d.Property<&Application::get_internetReachability>("internetReachability", kStatic);
    d.Method<&Application::RequestUserAuthorization>("RequestUserAuthorization", kStatic).Params({"mode"});
    d.Method<&Application::HasUserAuthorization>("HasUserAuthorization", kStatic).Params({"mode"});
    d.Method<&Application::GetLoadedLevelIndex>("GetLoadedLevelIndex", kStatic);
    d.Method<&Application::GetLoadedLevelName>("GetLoadedLevelName", kStatic);
    // The C++ names say which key is used, but both are the managed LoadLevel, chosen by an int or
    // a string argument.
    d.Method<&Application::LoadLevelByIndex>("LoadLevel", kStatic).Params({"index"});
    d.Method<&Application::LoadLevelByName>("LoadLevel", kStatic).Params({"name"});
    // The event accessors are described as plain methods under their add_ and remove_ names.
    d.Method<&Application::add_lowMemory>("add_lowMemory", kStatic).Params({"value"});
    d.Method<&Application::remove_lowMemory>("remove_lowMemory", kStatic).Params({"value"});
    d.Method<&Application::add_logMessage>("add_logMessage", kStatic).Params({"value"});
    d.Method<&Application::remove_logMessage>("remove_logMessage", kStatic).Params({"value"});
    d.Method<&Application::add_logMessageThreaded>("add_logMessageThreaded", kStatic).Params({"value"});
    d.Method<&Application::remove_logMessageThreaded>("remove_logMessageThreaded", kStatic).Params({"value"});
    d.Method<&Application::add_focusChanged>("add_focusChanged", kStatic).Params({"value"});
    d.Method<&Application::remove_focusChanged>("remove_focusChanged", kStatic).Params({"value"});
    d.Method<&Application::add_wantsToQuit>("add_wantsToQuit", kStatic).Params({"value"});
    d.Method<&Application::remove_wantsToQuit>("remove_wantsToQuit", kStatic).Params({"value"});
    d.Method<&Application::add_quitting>("add_quitting", kStatic).Params({"value"});
    d.Method<&Application::remove_quitting>("remove_quitting", kStatic).Params({"value"});
    d.Method<&Application::CallLowMemory>("CallLowMemory", kEntry);
    d.Method<&Application::CallLogCallback>("CallLogCallback", kEntry).Params({"logString", "stackTrace", "type", "invokedOnMainThread"});
    d.Method<&Application::Internal_ApplicationWantsToQuit>("Internal_ApplicationWantsToQuit", kEntry);
    d.Method<&Application::Internal_ApplicationQuit>("Internal_ApplicationQuit", kEntry);
    d.Method<&Application::InvokeFocusChanged>("InvokeFocusChanged", kEntry).Params({"focus"});
    d.Method<&Application::InvokeOnBeforeRender>("InvokeOnBeforeRender", kEntry);
}
MANAGED_CLASS_DEFINE(Application)

void ApplicationStatics::Describe(managed::ClassBuilder<ApplicationStatics>& d)
{
    using namespace managed;
    // Marked static for the managed side, although in C++ they are ordinary members of the one
    // statics object.
    constexpr uint32_t kFlags = kFieldPrivate | kFieldStatic;
    d.Name("VeltoEngine", "Application/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("lowMemoryHandler", &ApplicationStatics::lowMemoryHandler, kFlags);
    d.Field("logHandler", &ApplicationStatics::logHandler, kFlags);
    d.Field("threadedLogHandler", &ApplicationStatics::threadedLogHandler, kFlags);
    d.Field("focusChangedHandler", &ApplicationStatics::focusChangedHandler, kFlags);
    d.Field("wantsToQuitHandler", &ApplicationStatics::wantsToQuitHandler, kFlags);
    d.Field("quittingHandler", &ApplicationStatics::quittingHandler, kFlags);
}
MANAGED_CLASS_DEFINE(ApplicationStatics)

void Application::QuitWithExitCode(int32_t exitCode)
{
    s_ApplicationQuit(exitCode);
}

bool Application::get_isLoadingLevel()
{
    return s_ApplicationIsLoadingLevel();
}

bool Application::get_isPlaying()
{
    return s_ApplicationIsPlaying();
}

ApplicationPlatform Application::get_platform()
{
    return s_ApplicationPlatform();
}

Ref<managed::String> Application::get_persistentDataPath()
{
    return s_ApplicationPersistentDataPath();
}

Ref<managed::String> Application::get_temporaryCachePath()
{
    return s_ApplicationTemporaryCachePath();
}

void Application::OpenURL(managed::String* url)
{
    s_ApplicationOpenURL(url);
}

int32_t Application::get_targetFrameRate()
{
    return s_ApplicationGetTargetFrameRate();
}

void Application::set_targetFrameRate(int32_t value)
{
    s_ApplicationSetTargetFrameRate(value);
}

InternetReachability Application::get_internetReachability()
{
    return s_ApplicationInternetReachability();
}

Ref<AsyncOperation> Application::RequestUserAuthorization(UserAuthorization mode)
{
    // The cast yields null when the engine gives no operation, and the condition then fails.
    if (Ref<AsyncOperation> operation = managed::As<AsyncOperation>(s_ApplicationRequestUserAuthorization(mode).Get()))
        return operation;
    // The fallback is a newly made operation with no engine request behind it, so the caller still
    // gets an object and not null.
    return managed::New<AsyncOperation>();
}

bool Application::HasUserAuthorization(UserAuthorization mode)
{
    return s_ApplicationHasUserAuthorization(mode);
}

int32_t Application::GetLoadedLevelIndex()
{
    // Asks for the active scene on each call, so the answer changes as soon as another scene
    // becomes active.
    return SceneManagement::SceneManager::GetActiveScene().get_buildIndex();
}

Ref<managed::String> Application::GetLoadedLevelName()
{
    return SceneManagement::SceneManager::GetActiveScene().get_name();
}

void Application::LoadLevelByIndex(int32_t index)
{
    // LoadLevel has no mode parameter, so the mode is fixed to Single here and in the overload by
    // name.
    SceneManagement::SceneManager::LoadSceneByIndexAndMode(index, SceneManagement::LoadSceneMode::Single);
}

void Application::LoadLevelByName(managed::String* name)
{
    SceneManagement::SceneManager::LoadSceneByNameAndMode(name, SceneManagement::LoadSceneMode::Single);
}

void Application::add_lowMemory(MemoryWarningCallback* value)
{
    CombineInto(AppStatics().lowMemoryHandler, value);
}

void Application::remove_lowMemory(MemoryWarningCallback* value)
{
    RemoveFrom(AppStatics().lowMemoryHandler, value);
}

void Application::add_logMessage(LogMessageCallback* value)
{
    // Handlers in this field hear only messages logged on the main thread; the threaded field
    // below hears those of every thread.
    CombineInto(AppStatics().logHandler, value);
}

void Application::remove_logMessage(LogMessageCallback* value)
{
    RemoveFrom(AppStatics().logHandler, value);
}

void Application::add_logMessageThreaded(LogMessageCallback* value)
{
    CombineInto(AppStatics().threadedLogHandler, value);
}

void Application::remove_logMessageThreaded(LogMessageCallback* value)
{
    RemoveFrom(AppStatics().threadedLogHandler, value);
}

void Application::add_focusChanged(FocusChangedHandler* value)
{
    CombineInto(AppStatics().focusChangedHandler, value);
}

void Application::remove_focusChanged(FocusChangedHandler* value)
{
    RemoveFrom(AppStatics().focusChangedHandler, value);
}

void Application::add_wantsToQuit(WantsToQuitHandler* value)
{
    CombineInto(AppStatics().wantsToQuitHandler, value);
}

void Application::remove_wantsToQuit(WantsToQuitHandler* value)
{
    RemoveFrom(AppStatics().wantsToQuitHandler, value);
}

void Application::add_quitting(QuittingHandler* value)
{
    CombineInto(AppStatics().quittingHandler, value);
}

void Application::remove_quitting(QuittingHandler* value)
{
    RemoveFrom(AppStatics().quittingHandler, value);
}

void Application::CallLowMemory()
{
    // The delegate is copied to a local before the call, so a handler that unsubscribes while it
    // runs changes the field and not the delegate being invoked. With no subscriber nothing
    // happens.
    if (Ref<MemoryWarningCallback> handler = AppStatics().lowMemoryHandler)
        handler->Invoke();
}

void Application::CallLogCallback(managed::String* logString, managed::String* stackTrace, LogType type, bool invokedOnMainThread)
{
    // A main-thread message goes to logHandler first and then to threadedLogHandler as well, so a
    // handler added to both runs twice for it. A message from another thread skips this block.
    if (invokedOnMainThread)
    {
        if (Ref<LogMessageCallback> handler = AppStatics().logHandler)
            handler->Invoke(logString, stackTrace, type);
    }
    // Outside the condition on purpose of the flag: this handler may run on whichever thread
    // logged the message, so it must not count on the main thread.
    if (Ref<LogMessageCallback> handler = AppStatics().threadedLogHandler)
        handler->Invoke(logString, stackTrace, type);
}

bool Application::Internal_ApplicationWantsToQuit()
{
    Ref<WantsToQuitHandler> handlers = AppStatics().wantsToQuitHandler;
    // Nobody to ask means the quit may go ahead.
    if (!handlers)
        return true;
    // The handlers are called one by one because invoking the combined delegate would return only
    // the last answer and would stop at the first exception.
    Ref<managed::Array<Ref<managed::Delegate>>> entries = handlers->GetInvocationList();
    for (const Ref<managed::Delegate>& entry : *entries)
    {
        // The list holds plain Delegate entries; the cast brings back the type whose Invoke
        // returns a bool.
        Ref<WantsToQuitHandler> handler = managed::Cast<WantsToQuitHandler>(entry.Get());
        try
        {
            // The first refusal decides. With answers true, false, true the third handler is not
            // asked and the result is false.
            if (!handler->Invoke())
                return false;
        }
        catch (const managed::ManagedException& raised)
        {
            // A handler that raises is logged and counts as no objection, and the loop goes on
            // with the next one. Only managed exceptions are caught; a native one leaves the
            // method.
            Debug::LogException(raised.GetException().Get());
        }
    }
    return true;
}

void Application::Internal_ApplicationQuit()
{
    // Invoked as one combined delegate, with no answer to collect. Unlike the question above, an
    // exception is not caught here and reaches the caller.
    if (Ref<QuittingHandler> handler = AppStatics().quittingHandler)
        handler->Invoke();
}

void Application::InvokeFocusChanged(bool focus)
{
    // Every subscriber gets the same focus value; no earlier state is kept or compared here.
    if (Ref<FocusChangedHandler> handler = AppStatics().focusChangedHandler)
        handler->Invoke(focus);
}

void Application::InvokeOnBeforeRender()
{
    // Has no handler field of its own; the callbacks are in the list that BeforeRenderCallbacks
    // guards.
    BeforeRenderCallbacks::Invoke();
}

// ---- BeforeRenderCallbacks ----

void BeforeRenderCallbacks::Describe(managed::ClassBuilder<BeforeRenderCallbacks>& d)
{
    using namespace managed;
    // Abstract and sealed together are how the runtime's metadata expresses a static class, one
    // that can be neither created nor derived from.
    d.Name("VeltoEngine", "BeforeRenderCallbacks", "VeltoEngine.CoreModule.dll").Flags(kTypeAbstract | kTypeSealed);
    // Shown here but stored in BeforeRenderCallbacksStatics, the same split as for the Application
    // handlers.
    d.StaticField("s_List", &BeforeRenderCallbacksStatics::s_List, kFieldPrivate);
    d.Method<&BeforeRenderCallbacks::Invoke>("Invoke", kMethodAssembly | kMethodStatic);
}
MANAGED_CLASS_DEFINE(BeforeRenderCallbacks)

void BeforeRenderCallbacks::OrderBlock::Describe(managed::ClassBuilder<OrderBlock>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "OrderBlock", "VeltoEngine.CoreModule.dll").NestedIn<BeforeRenderCallbacks>().Flags(kTypeSealed);
    // The managed names are order and callback, without the m_ prefix of the C++ members.
    d.Field("order", &OrderBlock::m_Order, kFieldAssembly);
    d.Field("callback", &OrderBlock::m_Callback, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(BeforeRenderCallbacks::OrderBlock)

void BeforeRenderCallbacksStatics::Describe(managed::ClassBuilder<BeforeRenderCallbacksStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "BeforeRenderCallbacks/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("s_List", &BeforeRenderCallbacksStatics::s_List, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(BeforeRenderCallbacksStatics)

void BeforeRenderCallbacksStatics::Initialize()
{
    // Invoke locks and reads the list without a null check, so it relies on this list having been
    // made first.
    s_List = managed::New<BeforeRenderCallbacks::OrderBlockList>();
}

Ref<BeforeRenderCallbacks::OrderBlockList> BeforeRenderCallbacks::GetList()
{
    // Hands out the shared list itself; whoever walks or changes it should hold its monitor, as
    // Invoke does.
    return managed::GetStatics<BeforeRenderCallbacksStatics>()->s_List;
}

void BeforeRenderCallbacks::Invoke()
{
    // One local reference serves Enter, the loop and Exit, so the monitor released is the one that
    // was taken even if the static field changes meanwhile.
    Ref<OrderBlockList> list = GetList();
    // Taken before the try block, so a failing Enter does not lead to an Exit for a monitor that
    // was not acquired.
    managed::Monitor::Enter(list.Get());
    try
    {
        // The count is read again on each pass, so a block that a callback appends to the list
        // still runs in this round. Blocks run in list order; their order value is not looked at
        // here.
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            Ref<OrderBlock> block = list->GetItem(i);
            // An empty entry or a block without a callback is passed over and does not end the
            // round.
            if (block && block->m_Callback)
                block->m_Callback->Invoke();
        }
    }
    catch (...)
    {
        // Releases the monitor before the exception goes on; otherwise other threads would wait
        // for it for good. The callbacks after the failing one are not run in this round.
        managed::Monitor::Exit(list.Get());
        throw;
    }
    // The normal way out; together with the catch block it gives exactly one Exit for the Enter.
    managed::Monitor::Exit(list.Get());
}

// ---- Time ----

void Time::Describe(managed::ClassBuilder<Time>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Time", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Property<&Time::get_time>("time", kStatic);
    d.Property<&Time::get_deltaTime>("deltaTime", kStatic);
    d.Property<&Time::get_unscaledTime>("unscaledTime", kStatic);
    d.Property<&Time::get_unscaledDeltaTime>("unscaledDeltaTime", kStatic);
    // Described as a method and not a property, since this class has a setter for the time scale
    // but no getter.
    d.Method<&Time::set_timeScale>("set_timeScale", kStatic).Params({"value"});
    d.Property<&Time::get_frameCount>("frameCount", kStatic);
    d.Property<&Time::get_realtimeSinceStartup>("realtimeSinceStartup", kStatic);
    // The one Time property with both accessors.
    d.Property<&Time::get_captureFramerate, &Time::set_captureFramerate>("captureFramerate", kStatic);
}
MANAGED_CLASS_DEFINE(Time)

float Time::get_time()
{
    // Read from the engine on every call; like the other getters below, it keeps no copy on this
    // side.
    return s_TimeGetTime();
}

float Time::get_deltaTime()
{
    return s_TimeGetDeltaTime();
}

float Time::get_unscaledTime()
{
    return s_TimeGetUnscaledTime();
}

float Time::get_unscaledDeltaTime()
{
    return s_TimeGetUnscaledDeltaTime();
}

void Time::set_timeScale(float value)
{
    // The value goes to the engine as given, without clamping on this side.
    s_TimeSetTimeScale(value);
}

int32_t Time::get_frameCount()
{
    return s_TimeGetFrameCount();
}

float Time::get_realtimeSinceStartup()
{
    return s_TimeGetRealtimeSinceStartup();
}

int32_t Time::get_captureFramerate()
{
    return s_TimeGetCaptureFramerate();
}

void Time::set_captureFramerate(int32_t value)
{
    // Passed on unchanged; a later get_captureFramerate asks the engine again and does not return
    // a value remembered here.
    s_TimeSetCaptureFramerate(value);
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::UserAuthorization>::Describe(ClassBuilder<VeltoEngine::UserAuthorization>& d)
{
    // The slot signatures for requesting and checking authorization spell this type as
    // VeltoEngine.UserAuthorization, so the namespace and name here have to stay in step with
    // those strings.
    d.Name("VeltoEngine", "UserAuthorization", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::UserAuthorization)

void managed::ClassOf<VeltoEngine::InternetReachability>::Describe(ClassBuilder<VeltoEngine::InternetReachability>& d)
{
    // Used only as a return type above, so it does not appear in the signature string of its slot.
    d.Name("VeltoEngine", "InternetReachability", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::InternetReachability)

void managed::ClassOf<VeltoEngine::ApplicationPlatform>::Describe(ClassBuilder<VeltoEngine::ApplicationPlatform>& d)
{
    // Comes back from the platform slot directly as the enum, with no cast from an integer in
    // between.
    d.Name("VeltoEngine", "ApplicationPlatform", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::ApplicationPlatform)
