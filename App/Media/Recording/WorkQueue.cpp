/*
 * Carries actions from any thread to the main thread and runs them at frame end. One engine
 * behaviour loops on an end-of-frame wait and raises FrameEnded; a WorkQueue subscribes its Drain
 * to that event when constructed, so queues need no loop of their own. Producers append to a list
 * under the queue's own lock, and Drain empties that list in one go and runs the actions outside
 * the lock. Release travels through the same list as a marker, so a queue shuts down in order with
 * its work. The events sit in one statics object that all queues share.
 */
#include "App/Media/Recording/WorkQueue.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Recording
{
namespace
{
using managed::Ref;
using ActionList = managed::Collections::Generic::List<Ref<FrameAction>>;

DispatchHelperStatics& HelperStatics()
{
    return *managed::GetStatics<DispatchHelperStatics>();
}

// Borrowed pointer: the Ref in the statics keeps the marker alive. Drain compares against this one
// object by address.
FrameAction* ReleaseMarker()
{
    return managed::GetStatics<WorkQueueStatics>()->releaseMarker.Get();
}

// Gives the marker delegate something to point at. Drain recognises the marker before Invoke, so
// this body is not run there.
void ReleaseMarkerBody() {}

// The events change by the runtime's compare-and-swap loop, and a raise
// reads the handler list with ReadField: a plain copy could take hold of a
// list another thread's change had just replaced and freed.
template <class D> void UpdateEvent(Ref<D>& field, D* value, Ref<D> (*change)(D*, D*))
{
    managed::ChangeField(field, value, change);
}

template <class D> Ref<D> Handlers(Ref<D>& field)
{
    return managed::ReadField(field);
}

// Each handler on its own: one that raises is logged and the others still
// run, so one failing queue never stalls the rest.
template <class D, class... A> void RaiseEach(const Ref<D>& handlers, A... args)
{
    if (!handlers)
        return;
    // Works on an array of the handlers taken before the first call, so a handler may change the
    // event while it is being raised. Drain does so when it meets the release marker: it removes
    // itself, and the handlers after it are still called.
    Ref<managed::Array<Ref<managed::Delegate>>> entries = handlers->GetInvocationList();
    for (int32_t i = 0; i < entries->GetLength(); ++i)
    {
        try
        {
            static_cast<D*>(entries->Data()[i].Get())->Invoke(args...);
        }
        catch (const managed::ManagedException& e)
        {
            VeltoEngine::Debug::LogException(e.GetException().Get());
        }
    }
}
} // namespace

void DispatchHelperStatics::Describe(managed::ClassBuilder<DispatchHelperStatics>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "DispatchHelper/Statics", kAppAssembly);
    d.Field("FrameEnded", &DispatchHelperStatics::frameEnded, kFieldPrivate | kFieldStatic);
    d.Field("ApplicationPaused", &DispatchHelperStatics::applicationPaused, kFieldPrivate | kFieldStatic);
    d.Field("ApplicationQuitting", &DispatchHelperStatics::applicationQuitting, kFieldPrivate | kFieldStatic);
    d.Field("Instance", &DispatchHelperStatics::instance, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(DispatchHelperStatics)

void DispatchHelperStatics::Initialize()
{
    Ref<VeltoEngine::GameObject> holder = VeltoEngine::GameObject::Create(managed::String::Create(kDispatchHelperObjectName).Get());
    instance = holder->AddComponent<DispatchHelper>();
    // Without a component there is nothing to run the loop, and FrameEnded would stay silent.
    // FrameEndLoop reads no statics before its first yield, which matters because this object is
    // still being set up here.
    if (instance)
        instance->StartCoroutine(instance->FrameEndLoop().Get());
}

void DispatchHelper::Describe(managed::ClassBuilder<DispatchHelper>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kRecordingNamespace, "DispatchHelper", kAppAssembly).Flags(kTypeSealed);
    // These are the members DispatchHelperStatics describes, listed again under the class that
    // carries the events; a renamed or added field must change in both lists.
    d.StaticField("FrameEnded", &DispatchHelperStatics::frameEnded, kFieldPrivate);
    d.StaticField("ApplicationPaused", &DispatchHelperStatics::applicationPaused, kFieldPrivate);
    d.StaticField("ApplicationQuitting", &DispatchHelperStatics::applicationQuitting, kFieldPrivate);
    d.StaticField("Instance", &DispatchHelperStatics::instance, kFieldPublic);
    d.Method<&DispatchHelper::add_FrameEnded>("add_FrameEnded", kStatic).Params({"value"});
    d.Method<&DispatchHelper::remove_FrameEnded>("remove_FrameEnded", kStatic).Params({"value"});
    d.Method<&DispatchHelper::add_ApplicationPaused>("add_ApplicationPaused", kStatic).Params({"value"});
    d.Method<&DispatchHelper::remove_ApplicationPaused>("remove_ApplicationPaused", kStatic).Params({"value"});
    d.Method<&DispatchHelper::add_ApplicationQuitting>("add_ApplicationQuitting", kStatic).Params({"value"});
    d.Method<&DispatchHelper::remove_ApplicationQuitting>("remove_ApplicationQuitting", kStatic).Params({"value"});
    d.Method<&DispatchHelper::get_Instance>("get_Instance", kStatic);
    d.Method<&DispatchHelper::Awake>("Awake", kMethodPrivate);
    d.Method<&DispatchHelper::OnApplicationPause>("OnApplicationPause", kMethodPrivate).Params({"paused"});
    d.Method<&DispatchHelper::OnApplicationQuit>("OnApplicationQuit", kMethodPrivate);
    d.Method<&DispatchHelper::FrameEndLoop>("FrameEndLoop", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(DispatchHelper)

void DispatchHelper::add_FrameEnded(FrameAction* value)
{
    UpdateEvent<FrameAction>(HelperStatics().frameEnded, value, &FrameAction::Combine);
}

void DispatchHelper::remove_FrameEnded(FrameAction* value)
{
    UpdateEvent<FrameAction>(HelperStatics().frameEnded, value, &FrameAction::Remove);
}

void DispatchHelper::add_ApplicationPaused(PauseAction* value)
{
    UpdateEvent<PauseAction>(HelperStatics().applicationPaused, value, &PauseAction::Combine);
}

void DispatchHelper::remove_ApplicationPaused(PauseAction* value)
{
    UpdateEvent<PauseAction>(HelperStatics().applicationPaused, value, &PauseAction::Remove);
}

void DispatchHelper::add_ApplicationQuitting(FrameAction* value)
{
    UpdateEvent<FrameAction>(HelperStatics().applicationQuitting, value, &FrameAction::Combine);
}

void DispatchHelper::remove_ApplicationQuitting(FrameAction* value)
{
    UpdateEvent<FrameAction>(HelperStatics().applicationQuitting, value, &FrameAction::Remove);
}

Ref<DispatchHelper> DispatchHelper::get_Instance()
{
    return HelperStatics().instance;
}

void DispatchHelper::Awake()
{
    VeltoEngine::Object::DontDestroyOnLoad(get_gameObject().Get());
    VeltoEngine::Object::DontDestroyOnLoad(this);
}

void DispatchHelper::OnApplicationPause(bool paused)
{
    RaiseEach(Handlers(HelperStatics().applicationPaused), paused);
}

void DispatchHelper::OnApplicationQuit()
{
    RaiseEach(Handlers(HelperStatics().applicationQuitting));
}

Ref<managed::IEnumerator> DispatchHelper::FrameEndLoop()
{
    Ref<VeltoEngine::WaitForEndOfFrame> endOfFrame = managed::New<VeltoEngine::WaitForEndOfFrame>();
    for (;;)
    {
        // Waits before raising, so starting the coroutine calls no handler by itself. The one wait
        // object serves every frame.
        co_yield endOfFrame;
        RaiseEach(Handlers(HelperStatics().frameEnded));
    }
}

void WorkQueueStatics::Describe(managed::ClassBuilder<WorkQueueStatics>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "WorkQueue/Statics", kAppAssembly);
    d.Field("ReleaseMarker", &WorkQueueStatics::releaseMarker, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(WorkQueueStatics)

void WorkQueueStatics::Initialize()
{
    releaseMarker = FrameAction::Create(&ReleaseMarkerBody);
}

void WorkQueue::Describe(managed::ClassBuilder<WorkQueue>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "WorkQueue", kAppAssembly).Flags(kTypeSealed);
    d.Field("items", &WorkQueue::m_Items, kFieldPrivate);
    d.Field("gate", &WorkQueue::m_Gate, kFieldPrivate);
    d.StaticField("ReleaseMarker", &WorkQueueStatics::releaseMarker, kFieldPrivate);
    d.Method<&WorkQueue::Construct>(".ctor", kMethodPublic);
    d.Method<&WorkQueue::Enqueue>("Enqueue").Params({"action"});
    d.Method<&WorkQueue::Release>("Release");
    d.Method<&WorkQueue::Drain>("Drain", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(WorkQueue)

Ref<WorkQueue> WorkQueue::Create()
{
    Ref<WorkQueue> queue = managed::New<WorkQueue>();
    queue->Construct();
    return queue;
}

void WorkQueue::Construct()
{
    // The gate and the list must exist before the subscription: Create may run on another thread,
    // and the main thread can call Drain as soon as the event holds it.
    m_Gate = managed::New<managed::Object>();
    m_Items = managed::New<ActionList>();
    DispatchHelper::add_FrameEnded(FrameAction::Create(this, &WorkQueue::Drain).Get());
}

void WorkQueue::Enqueue(FrameAction* action)
{
    // Null is turned away here so that Drain can invoke what it finds without a check.
    if (!action)
        return;
    managed::MonitorScope lock(m_Gate.Get());
    // A null list is the released state, and Drain alone sets it. Between Release and that Drain
    // the list still accepts actions, but they land behind the marker and are dropped unrun.
    if (m_Items)
        m_Items->Add(Ref<FrameAction>(action));
}

void WorkQueue::Release()
{
    // Going through Enqueue gives the marker its place in arrival order. A second Release is
    // harmless: its marker either lies behind the first or meets a null list.
    Enqueue(ReleaseMarker());
}

int32_t WorkQueue::PendingCount()
{
    managed::MonitorScope lock(m_Gate.Get());
    // The marker counts as an entry: two actions and a Release give 3, then -1 after the next
    // Drain. Entries already copied into a running batch are no longer counted.
    return m_Items ? m_Items->GetCount() : -1;
}

void WorkQueue::Drain()
{
    Ref<managed::Array<Ref<FrameAction>>> batch;
    {
        managed::MonitorScope lock(m_Gate.Get());
        if (!m_Items)
            return;
        // Copying and clearing under one lock means an action added by another thread lands either
        // in this batch or in the next, never in both or neither.
        batch = m_Items->ToArray();
        m_Items->Clear();
    }
    FrameAction* marker = ReleaseMarker();
    for (int32_t i = 0; i < batch->GetLength(); ++i)
    {
        FrameAction* action = batch->Data()[i].Get();
        // With A, B, marker, C in the batch, A and B run, the marker ends the queue and C is
        // dropped. An action that A enqueued meanwhile sits in m_Items and goes with the list.
        if (action == marker)
        {
            {
                // The lock is taken again because Enqueue and PendingCount test and use m_Items
                // under it; clearing it unlocked could pull the list away between their test and
                // their use.
                managed::MonitorScope lock(m_Gate.Get());
                m_Items = nullptr;
            }
            // A fresh delegate is enough to unsubscribe, since delegates match by target and
            // method, not by object; Construct therefore keeps no reference to the one it added.
            DispatchHelper::remove_FrameEnded(FrameAction::Create(this, &WorkQueue::Drain).Get());
            return;
        }
        action->Invoke();
    }
}

void RegisterWorkQueueClasses(managed::Image& image)
{
    image.Register<DispatchHelper>();
    image.Register<WorkQueue>();
}
} // namespace Recording
