#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

// The running app's facts and controls (quit, folders, URL opening, target
// frame rate, reachability, camera and microphone authorisation, the active
// scene) and the managed end of the engine's notifications: log messages,
// low memory, focus, quit and before-render. Time is the frame clock.
namespace VeltoEngine
{
namespace delegate_tags
{
struct MemoryWarningCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
struct LogMessageCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

using MemoryWarningCallback = managed::DelegateOf<delegate_tags::MemoryWarningCallbackTag, void()>;
using LogMessageCallback = managed::DelegateOf<delegate_tags::LogMessageCallbackTag, void(managed::String*, managed::String*, LogType)>;

// Bits of the media to ask for.
enum class UserAuthorization : int32_t
{
    WebCam = 1,
    Microphone = 2,
};

enum class InternetReachability : int32_t
{
    NotReachable = 0,
    CarrierDataNetwork = 1,
    LocalAreaNetwork = 2,
};

enum class ApplicationPlatform : int32_t
{
    IPhonePlayer = 8,
};

class Application final : public managed::Object
{
    MANAGED_CLASS(Application, managed::Object)

public:
    using FocusChangedHandler = managed::Action<bool>;
    using WantsToQuitHandler = managed::Func<bool>;
    using QuittingHandler = managed::Action<>;

    // Records the request only: the app ends after the current frame.
    static void Quit() { QuitWithExitCode(0); }
    static void QuitWithExitCode(int32_t exitCode);
    static bool get_isLoadingLevel();
    static bool get_isPlaying();
    static ApplicationPlatform get_platform();
    static managed::Ref<managed::String> get_persistentDataPath();
    static managed::Ref<managed::String> get_temporaryCachePath();
    static void OpenURL(managed::String* url);
    static int32_t get_targetFrameRate();
    static void set_targetFrameRate(int32_t value);
    static InternetReachability get_internetReachability();
    // A request while another is pending logs an error and answers an
    // operation without native part, already done.
    static managed::Ref<AsyncOperation> RequestUserAuthorization(UserAuthorization mode);
    static bool HasUserAuthorization(UserAuthorization mode);

    static int32_t GetLoadedLevelIndex();
    static managed::Ref<managed::String> GetLoadedLevelName();
    static void LoadLevelByIndex(int32_t index);
    static void LoadLevelByName(managed::String* name);

    // Subscriptions to the notifications (combined in subscription order).
    static void add_lowMemory(MemoryWarningCallback* value);
    static void remove_lowMemory(MemoryWarningCallback* value);
    static void add_logMessage(LogMessageCallback* value);
    static void remove_logMessage(LogMessageCallback* value);
    static void add_logMessageThreaded(LogMessageCallback* value);
    static void remove_logMessageThreaded(LogMessageCallback* value);
    static void add_focusChanged(FocusChangedHandler* value);
    static void remove_focusChanged(FocusChangedHandler* value);
    static void add_wantsToQuit(WantsToQuitHandler* value);
    static void remove_wantsToQuit(WantsToQuitHandler* value);
    static void add_quitting(QuittingHandler* value);
    static void remove_quitting(QuittingHandler* value);

    // The engine's entries.
    static void CallLowMemory();
    // Main-thread records go to the log handler, then every record to the
    // threaded one.
    static void CallLogCallback(managed::String* logString, managed::String* stackTrace, LogType type, bool invokedOnMainThread);
    // The handlers in order until the first false; one that raises is logged
    // and skipped.
    static bool Internal_ApplicationWantsToQuit();
    static void Internal_ApplicationQuit();
    static void InvokeFocusChanged(bool focus);
    static void InvokeOnBeforeRender();

private:
    Application() = default;
};

class ApplicationStatics final : public managed::Object
{
    MANAGED_CLASS(ApplicationStatics, managed::Object)

public:
    managed::Ref<MemoryWarningCallback> lowMemoryHandler;
    managed::Ref<LogMessageCallback> logHandler;
    managed::Ref<LogMessageCallback> threadedLogHandler;
    managed::Ref<Application::FocusChangedHandler> focusChangedHandler;
    managed::Ref<Application::WantsToQuitHandler> wantsToQuitHandler;
    managed::Ref<Application::QuittingHandler> quittingHandler;
};

// The before-render callbacks, in list order.
class BeforeRenderCallbacks final : public managed::Object
{
    MANAGED_CLASS(BeforeRenderCallbacks, managed::Object)

public:
    class OrderBlock final : public managed::Object
    {
        MANAGED_CLASS(OrderBlock, managed::Object)

    public:
        OrderBlock() = default;
        OrderBlock(int32_t order, managed::Action<>* callback) : m_Order(order), m_Callback(callback) {}

        int32_t m_Order = 0;
        managed::Ref<managed::Action<>> m_Callback;
    };
    using OrderBlockList = managed::Collections::Generic::List<managed::Ref<OrderBlock>>;

    static managed::Ref<OrderBlockList> GetList();
    // Under the list's lock; a callback that raises ends the frame's calls
    // (the lock is released first).
    static void Invoke();

private:
    BeforeRenderCallbacks() = default;
};

class BeforeRenderCallbacksStatics final : public managed::Object
{
    MANAGED_CLASS(BeforeRenderCallbacksStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<BeforeRenderCallbacks::OrderBlockList> s_List;
};

// The engine's frame clock (seconds, 32-bit floats).
class Time final : public managed::Object
{
    MANAGED_CLASS(Time, managed::Object)

public:
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    // Below 0 is refused with a logged error; the old scale stays.
    static void set_timeScale(float value);
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
    static int32_t get_captureFramerate();
    static void set_captureFramerate(int32_t value);

private:
    Time() = default;
};

template <class R, class... A, class Builder> void delegate_tags::MemoryWarningCallbackTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "MemoryWarningCallback", "VeltoEngine.CoreModule.dll");
}

template <class R, class... A, class Builder> void delegate_tags::LogMessageCallbackTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "LogMessageCallback", "VeltoEngine.CoreModule.dll");
}
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::UserAuthorization)
MANAGED_ENUM(VeltoEngine::InternetReachability)
MANAGED_ENUM(VeltoEngine::ApplicationPlatform)
