#pragma once

#include "App/Media/Recording/RecordingNames.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

// Work handed from any thread to the main thread, run once per rendered
// frame, and the persistent behaviour that tells managed code about frame
// end, pause and quit.
namespace Recording
{
using FrameAction = managed::Action<>;
using PauseAction = managed::Action<bool>;

// The single helper lives on a game object of its own that survives scene
// loads; its statics are the three events, which any thread may change.
class DispatchHelper final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(DispatchHelper, VeltoEngine::MonoBehaviour)

public:
    static void add_FrameEnded(FrameAction* value);
    static void remove_FrameEnded(FrameAction* value);
    static void add_ApplicationPaused(PauseAction* value);
    static void remove_ApplicationPaused(PauseAction* value);
    static void add_ApplicationQuitting(FrameAction* value);
    static void remove_ApplicationQuitting(FrameAction* value);
    // Makes the helper on first use.
    static managed::Ref<DispatchHelper> get_Instance();

    // The engine's messages.
    void Awake();
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // Yields one end-of-frame wait forever and raises FrameEnded after each.
    managed::Ref<managed::IEnumerator> FrameEndLoop();
};

class DispatchHelperStatics final : public managed::Object
{
    MANAGED_CLASS(DispatchHelperStatics, managed::Object)

public:
    managed::Ref<FrameAction> frameEnded;
    managed::Ref<PauseAction> applicationPaused;
    managed::Ref<FrameAction> applicationQuitting;
    managed::Ref<DispatchHelper> instance;

    void Initialize();
};

// Parameterless actions from any thread, drained in arrival order on the
// main thread at every frame end. No action runs under the lock, so an
// action may enqueue into its own queue (it then runs at the next frame end).
class WorkQueue final : public managed::Object
{
    MANAGED_CLASS(WorkQueue, managed::Object)

public:
    // Subscribes the new queue's Drain to DispatchHelper's frame end.
    static managed::Ref<WorkQueue> Create();
    void Construct();

    // A null action is ignored; so is every action once the queue has been
    // released.
    void Enqueue(FrameAction* action);
    // Actions enqueued before still run; the queue stops and unsubscribes at
    // this point.
    void Release();
    void Drain();

    // The pending actions, or -1 once released (for tests and callers that
    // report).
    int32_t PendingCount();

private:
    managed::Ref<managed::Collections::Generic::List<managed::Ref<FrameAction>>> m_Items;
    managed::Ref<managed::Object> m_Gate;
};

class WorkQueueStatics final : public managed::Object
{
    MANAGED_CLASS(WorkQueueStatics, managed::Object)

public:
    managed::Ref<FrameAction> releaseMarker;

    void Initialize();
};

void RegisterWorkQueueClasses(managed::Image& image);
} // namespace Recording
