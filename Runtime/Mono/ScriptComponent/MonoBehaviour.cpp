/*
 * Drives a script instance through its engine lifetime: awake, enable, start, the per-frame
 * updates, the GUI, render and audio hooks, disable and destroy. AddToManager joins the lists for
 * the messages a class implements, and RemoveFromManager leaves them. A behaviour's first update
 * takes the full path in CallUpdateMessage, which may leave a direct call in the list node; later
 * frames then go through RunDirectUpdates until the call is withdrawn or its checks fail. Direct
 * calls rely on the counted instance in m_UpdateTarget, so they must be withdrawn before that
 * reference goes. Script code can destroy its own behaviour, so the sequences hold a local counted
 * instance and test that it still lives between calls.
 */
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Mono/ExecutionOrder.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Coroutine.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Mono/ScriptMethodCallByName.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

namespace
{
constexpr int32_t kLazyStartMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                                   DelayedCallManager::kRunStartupFrame;
constexpr float kLazyStartTime = -10.0f;

int CallStartIfNeededDelayed(Object* object, void*)
{
    // The call was scheduled with an instance id, not a pointer, so the behaviour may be gone by
    // the time it runs.
    if (object != nullptr)
        static_cast<MonoBehaviour*>(object)->CallStartIfNeeded();
    return 1;
}

void* GetMonoBehaviourManagedObjectHost(Object* object)
{
    // The cast to the interface must come before the conversion to void*: with two base classes,
    // the IManagedObjectHost part can lie at another address than the Object, and a reader of the
    // void* could not correct that.
    return static_cast<IManagedObjectHost*>(static_cast<MonoBehaviour*>(object));
}

MonoScriptCache* ScriptCacheOfHost(Object& host)
{
    return static_cast<MonoBehaviour&>(host).GetScriptCache();
}

const MonoBehaviourPropertyBinding kEnabledPropertyBinding{};

const TypeAttribute kMonoBehaviourAttributes[] = {{TypeOf<IManagedObjectHost>(), &GetMonoBehaviourManagedObjectHost}};

bool HasAnyStartMessage(const MonoBehaviour& behaviour)
{
    // Either message is enough, because CallStartIfNeeded runs both. AddToManager and
    // RemoveFromManager use this same test, so a start that was scheduled is also cancelled.
    return behaviour.GetMethod(kScriptMessageCoroutineStart) != nullptr || behaviour.GetMethod(kScriptMessageCoroutineMain) != nullptr;
}

bool IsGameObjectActive(const MonoBehaviour& behaviour)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    // A behaviour without a game object, such as a scriptable object, counts as inactive here.
    return gameObject != nullptr && gameObject->IsActive();
}

// Calls a message of the method table when the class has it; false when the
// behaviour's instance no longer lives afterwards.
bool CallMessageIfSet(MonoBehaviour& behaviour, const ScriptingObjectRef& instance, int message)
{
    ScriptingMethod method = behaviour.GetMethod(message);
    // The call's own result is dropped: an exception in the message does not end the caller's
    // sequence, only a dead instance does. A class without the message gives true while the
    // instance lives.
    if (method != nullptr)
        CallMessage(behaviour, instance.Get(), method);
    return IsScriptInstanceAlive(instance.Get());
}
} // namespace

VELTO_IMPLEMENT_OBJECT_TRANSFER(MonoBehaviour)

void RegisterClass_MonoBehaviour(const char* moduleName)
{
    // The last argument is the length of kMonoBehaviourAttributes and has to grow with the table.
    RegisterObjectClass<MonoBehaviour>(MonoBehaviour::kPersistentTypeID, "MonoBehaviour", "", moduleName, kMonoBehaviourAttributes, 1);
}

MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this), m_RenderObjectNode(this)
{
    m_Reference.SetHost(*this);
}

MonoBehaviour::~MonoBehaviour()
{
    void (*freeGUIState)(void*) = GetScriptComponentModules().freeGUIState;
    if (m_GUIState != nullptr && freeGUIState != nullptr)
        freeGUIState(m_GUIState);
    m_Reference.Release(*this);
    // When the behaviour is destroyed inside an update call, this queues the counted reference, so
    // the managed instance outlives the native object until the outermost update call returns.
    LetUpdateTargetGo();
}

namespace
{
// The main thread's update calls in progress, and the releases that wait for
// none to be.
int s_UpdateCallDepth = 0;
std::mutex s_QueuedReleasesMutex;
std::vector<ScriptingObjectRef> s_QueuedReleases;
// Lets the end of an update call see that nothing waits without taking the mutex.
std::atomic<bool> s_HasQueuedReleases{false};

void ApplyQueuedReleases()
{
    std::vector<ScriptingObjectRef> released;
    {
        std::lock_guard<std::mutex> lock(s_QueuedReleasesMutex);
        released.swap(s_QueuedReleases);
        // Cleared while the lock is held. Cleared after unlocking, it could wipe out the flag of a
        // release queued in between, which would then sit unnoticed until another one came.
        s_HasQueuedReleases.store(false, std::memory_order_relaxed);
    }
    // Let go outside the lock: a finalizer may release again.
    released.clear();
}

// Counts nesting, so that an update started from within another does not release too early: the
// depth goes 1, 2, back to 1 with nothing let go, and only the step to 0 empties the queue.
class UpdateCallScope
{
public:
    UpdateCallScope() { ++s_UpdateCallDepth; }
    ~UpdateCallScope()
    {
        if (--s_UpdateCallDepth == 0 && s_HasQueuedReleases.load(std::memory_order_acquire))
            ApplyQueuedReleases();
    }
    // A copy would lower the depth a second time without having raised it.
    UpdateCallScope(const UpdateCallScope&) = delete;
    UpdateCallScope& operator=(const UpdateCallScope&) = delete;
};

// The update manager's direct calls of started script components' message:
// each entry's target is its behaviour's counted update target and `data`
// the method that target was checked for (one with a checked-target thunk),
// both withdrawn whenever either changes. What a behaviour is not told of is checked here without reading
// the behaviour: its holder letting the instance go (on any thread) clears
// the instance's native pointer before the handle, and a holder takes
// another instance only once empty, so the instance still pointing at the
// behaviour means the holder holds it; its game object's activity and its
// game object move the direct-update stamp. Either failing sends the entry
// through the full update, which decides. A run of entries shares one
// update-call scope (releases queued meanwhile are let go when the run ends)
// and one caller.
template <int Message> void RunDirectUpdates(BehaviourUpdateWalk& walk)
{
    UpdateCallScope scope;
    managed::NoArgumentCaller caller;
    ScriptingExceptionRef exception;
    // The walk's place is held here and handed back when the run ends: no
    // call reads it (a nested update walks with a place of its own). The
    // array is read again at every step.
    const std::vector<BehaviourCallEntry>& entries = *walk.entries;
    size_t index = walk.index;
    // Read once, so the run keeps its bound even when a call makes the array grow.
    const size_t end = walk.end;
    do
    {
        const BehaviourCallEntry& entry = entries[index];
        ++index;
        // In a do-while, continue goes to the condition below, so the bound is still tested after
        // an empty entry.
        if (entry.behaviour == nullptr)
            continue;
        MonoBehaviour& script = static_cast<MonoBehaviour&>(*entry.behaviour);
        ScriptingObjectPtr instance = static_cast<ScriptingObjectPtr>(entry.direct.target);
        ScriptingMethod method = static_cast<ScriptingMethod>(entry.direct.data);
        // Copied before the call because the script may destroy its behaviour, and the exception
        // log must not read it afterwards.
        const InstanceID id = entry.direct.id;
        // The entry is read no more: the call may move the array.
        if (entry.direct.stamp != GetDirectUpdateStamp() || ReadCachedPtr(instance) != &script) [[unlikely]]
        {
            // The full path repeats each check from the start and, if they pass, sets a new direct
            // call with a current stamp, so a moved stamp costs an entry one slow call and not one
            // per frame.
            script.CallUpdateMessage(Message);
            continue;
        }
        caller.CallCheckedThunkDroppingResult(method, instance, &exception);
        if (exception != nullptr) [[unlikely]]
        {
            LogScriptingException(exception.Get(), id, nullptr, true);
            // The holder is shared by the whole run; left set, it would make the next entry log
            // this exception again.
            exception = nullptr;
        }
    } while (index < end && (entries[index].direct.run == &RunDirectUpdates<Message> || entries[index].behaviour == nullptr));
    // The walk resumes at the first entry this run did not take. If entries 4 to 6 use this
    // function and a live entry 7 uses another, the index handed back is 7.
    walk.index = index;
}

// By message index: Update (0), LateUpdate (1), FixedUpdate (2).
constexpr void (*kDirectUpdateRuns[])(BehaviourUpdateWalk&) = {
    &RunDirectUpdates<0>,
    &RunDirectUpdates<1>,
    &RunDirectUpdates<2>,
};
// CallUpdateMessage indexes the table above with the message number, so renumbering the messages
// would make a direct call run another message's loop.
static_assert(kScriptMessageUpdate == 0 && kScriptMessageLateUpdate == 1 && kScriptMessageFixedUpdate == 2,
              "the direct calls are listed by message index");
} // namespace

void ReleaseScriptInstanceAtSafePoint(ScriptingObjectRef instance)
{
    // Both conditions are needed: letting go of the last reference inside an update could free the
    // instance whose method is still on the stack.
    const bool safe = s_UpdateCallDepth == 0 && CurrentThreadIsMainThread();
    if (instance != nullptr && !safe)
    {
        std::lock_guard<std::mutex> lock(s_QueuedReleasesMutex);
        // Queued before the flag is raised, so whoever sees the flag finds the entry once it has
        // the lock.
        s_QueuedReleases.push_back(std::move(instance));
        s_HasQueuedReleases.store(true, std::memory_order_release);
        return;
    }
    instance = nullptr;
    // A release at a safe point also empties what other threads queued since the last update, even
    // when the instance passed in is null.
    if (safe && s_HasQueuedReleases.load(std::memory_order_acquire))
        ApplyQueuedReleases();
}

size_t GetQueuedScriptInstanceReleaseCount()
{
    std::lock_guard<std::mutex> lock(s_QueuedReleasesMutex);
    return s_QueuedReleases.size();
}

void MonoBehaviour::LetUpdateTargetGo()
{
    // The list entries hold the instance as a plain pointer, so they are withdrawn before the
    // reference that keeps it alive is given up.
    WithdrawDirectUpdates();
    if (m_UpdateTarget != nullptr)
        ReleaseScriptInstanceAtSafePoint(std::move(m_UpdateTarget));
    // The checks were made for the old target's class. Kept, they would let an instance of another
    // class be called without a class check.
    std::fill(std::begin(m_UpdateTargetCheckedMethods), std::end(m_UpdateTargetCheckedMethods), nullptr);
}

void MonoBehaviour::WithdrawDirectUpdates()
{
    m_UpdateNode.WithdrawDirectCall();
    m_LateUpdateNode.WithdrawDirectCall();
    m_FixedUpdateNode.WithdrawDirectCall();
}

BehaviourListNode* MonoBehaviour::UpdateNodeOf(int message)
{
    switch (message)
    {
        case kScriptMessageUpdate:
            return &m_UpdateNode;
        case kScriptMessageLateUpdate:
            return &m_LateUpdateNode;
        case kScriptMessageFixedUpdate:
            return &m_FixedUpdateNode;
        default:
            // CallUpdateMessage takes null to mean that no direct call can be set for this
            // message.
            return nullptr;
    }
}

void ReleaseScriptComponentAtEngineCleanup(Object& behaviour)
{
    if (behaviour.IsDerivedFrom<MonoBehaviour>())
        static_cast<MonoBehaviour&>(behaviour).ReleaseManagedReference();
}

void MonoBehaviour::InitializeClass()
{
    GetMessageHandler().SetScriptDispatch(TypeOf<MonoBehaviour>(), &DispatchEngineMessage, &CanDispatchEngineMessage);
    RegisterFieldRenaming("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldRenaming("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    // Lets code that knows only the host object reach its script cache without knowing the
    // MonoBehaviour type.
    GetHostScriptCacheServices().query = &ScriptCacheOfHost;
    ScriptComponentModules& modules = GetScriptComponentModules();
    if (modules.registerPropertyBinding != nullptr)
        modules.registerPropertyBinding(MonoBehaviourPropertyBinding::kBindingKind, &kEnabledPropertyBinding);
}

void MonoBehaviour::CleanupClass()
{
    ScriptComponentModules& modules = GetScriptComponentModules();
    if (modules.unregisterPropertyBinding != nullptr)
        modules.unregisterPropertyBinding(MonoBehaviourPropertyBinding::kBindingKind);
    GetHostScriptCacheServices().query = nullptr;
}

// ---- Serialized form ----

template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference is transferred in two passes with the name between them. This fixes the order
    // of the serialized fields, so moving one of these lines changes the stored layout.
    m_Reference.Transfer(*this, transfer, true);
    transfer.Transfer(m_Name, "m_Name", kHideInEditor | kSkippableField);
    m_Reference.Transfer(*this, transfer, false);
}

// ---- Object operations ----

void MonoBehaviour::LeaveAllLists()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    // Comes after the nodes have left their lists, when no update manager can reach this behaviour
    // through them and the counted instance has no more use.
    LetUpdateTargetGo();
}

void MonoBehaviour::PrepareForDestruction()
{
    // A record left behind would point at a freed behaviour.
    StopAllCoroutines(*this);
    LeaveAllLists();
    void (*releaseAudioFilter)(void*) = GetScriptComponentModules().releaseAudioFilter;
    if (m_AudioFilter != nullptr && releaseAudioFilter != nullptr)
        releaseAudioFilter(m_AudioFilter);
    // Cleared so that GetAudioFilter and SetAudioFilterBypass cannot use the released filter.
    m_AudioFilter = nullptr;
    // The instance goes only after the coroutines and list entries that work with it.
    m_Reference.Release(*this);
    Super::PrepareForDestruction();
}

bool MonoBehaviour::IsInstanceAlive() const
{
    ScriptingObjectRef instance = GetInstance();
    return IsScriptInstanceAlive(instance.Get());
}

void MonoBehaviour::ResetExtra()
{
    ScriptingObjectRef instance = GetInstance();
    // Sent only outside play, and found by name instead of through the method table.
    if (instance != nullptr && !IsWorldPlaying())
        CallMethodByName(*this, instance.Get(), "Reset");
}

const char* MonoBehaviour::GetName() const
{
    // m_Name serves only behaviours without a game object. The pointer returned for it is good
    // until the name next changes.
    return GetGameObjectPtr() != nullptr ? Component::GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    // On a game object a null name is passed on as it is; without one it becomes the empty name.
    if (GetGameObjectPtr() != nullptr)
        Component::SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

void MonoBehaviour::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // GetSupportedMessages depends on the methods of the script's class, which loading may have
    // changed, so the game object's mask is rebuilt even when no instance exists.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RecomputeMessageMask();
    ScriptingObjectRef instance = GetInstance();
    if (instance == nullptr)
    {
        Super::AwakeAfterLoad(mode);
        return;
    }
    MonoScriptCache* cache = GetScriptCache();
    const bool stateMachine = m_Reference.IsStateMachineBehaviour();
    const bool active = IsGameObjectActive(*this);
    if ((mode & kAwakeAnimationWrite) != 0 && active && !stateMachine)
        CallMessageIfSet(*this, instance, kScriptMessageDidApplyAnimationProperties);
    // No awake or enable message is sent from here for an enabled script on an active game object:
    // AddToManager sends them when the behaviour joins its managers.
    if (!stateMachine && GetEnabled() && active)
    {
        Super::AwakeAfterLoad(mode);
        return;
    }

    const bool scriptableObject = !stateMachine && m_Reference.GetScriptKind() == kScriptKindScriptableObject;
    // A state machine behaviour qualifies when it is enabled, has a cache, and is either shared
    // between animators or not persistent. One loaded as a persistent asset and not shared gets no
    // awake here.
    const bool sharedStateMachine =
        stateMachine && GetEnabled() && cache != nullptr && (cache->isSharedBetweenAnimators != 0 || !IsPersistent());
    // Three kinds are awakened here: a disabled script on an active game object, which gets
    // "Awake" but no "OnEnable"; a scriptable object, which has no game object to be active; and a
    // qualifying state machine behaviour.
    if (m_DidAwake == 0 && ((!stateMachine && active) || scriptableObject || sharedStateMachine))
    {
        CallAwake();
        if (!IsScriptInstanceAlive(instance.Get()))
            return;
    }
    if (scriptableObject || sharedStateMachine)
    {
        if (!CallMessageIfSet(*this, instance, kScriptMessageEnableInternal))
            return;
        if (!CallMessageIfSet(*this, instance, kScriptMessageEnable))
            return;
    }
    Super::AwakeAfterLoad(mode);
}

// ---- Component operations ----

uint32_t MonoBehaviour::GetSupportedMessages()
{
    if (m_Reference.IsInstanceMissing(*this))
        return 0;
    const MessageRegistry& registry = GetMessageHandler().GetMessageRegistry();
    const uint64_t wanted = MessageIdentifier::kSendToScripts | MessageIdentifier::kUseScriptInterestMask;
    uint32_t mask = 0;
    for (size_t i = 0; i < registry.GetMessageCount(); ++i)
    {
        const uint64_t options = registry.GetMessage(static_cast<int32_t>(i)).options;
        // Both option bits must be set, not just one. Registered messages follow the built-in ones
        // in the method table, so registered message 5 sits at kBuiltinScriptMessageCount + 5.
        if ((options & wanted) == wanted && GetMethod(kBuiltinScriptMessageCount + static_cast<int>(i)) != nullptr)
            mask |= 1u << ((options >> 32) % 32);
    }
    return mask;
}

void MonoBehaviour::WillDestroy()
{
    // Reached again when a message sent below, such as "OnDestroy", destroys the behaviour once
    // more. The inner request is logged and dropped, so no message is sent twice.
    if (m_Destroying != 0)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", GetInstanceID());
        return;
    }
    m_Destroying = 1;
    ScriptingObjectRef instance = GetInstance();
    // A behaviour that was never awakened gets no "OnDestroy".
    if (instance == nullptr || m_DidAwake == 0)
        return;
    // Scriptable objects got their enable messages from AwakeAfterLoad and not from AddToManager,
    // so the matching disable messages are sent here and not by RemoveFromManager.
    if (m_Reference.GetScriptKind() == kScriptKindScriptableObject)
    {
        CallMessageIfSet(*this, instance, kScriptMessageDisable);
        if (IsScriptInstanceAlive(instance.Get()))
            CallMessageIfSet(*this, instance, kScriptMessageDisableInternal);
    }
    if (IsScriptInstanceAlive(instance.Get()))
        CallMessageIfSet(*this, instance, kScriptMessageDestroy);
}

void MonoBehaviour::Deactivate(DeactivateOperation operation)
{
    // Deactivation ends the coroutines, whereas RemoveFromManager, which runs when a behaviour is
    // disabled, does not touch them.
    StopAllCoroutines(*this);
    Super::Deactivate(operation);
}

// ---- Lifecycle ----

void MonoBehaviour::CallStartIfNeeded()
{
    if (m_DidStart != 0)
        return;
    // Set before the calls: the script can cause another update, GUI or render call while it
    // starts, and that call must not start it again.
    m_DidStart = 1;
    if (ScriptingMethod main = GetMethod(kScriptMessageCoroutineMain))
        CallMethodAndStartCoroutine(*this, main, nullptr);
    if (ScriptingMethod start = GetMethod(kScriptMessageCoroutineStart))
        CallMethodAndStartCoroutine(*this, start, nullptr);
}

void MonoBehaviour::CallUpdateMessage(int message)
{
    // Read before anything is checked: a change made from here on moves it.
    const uint32_t stamp = GetDirectUpdateStamp();
    if (m_Reference.IsStateMachineBehaviour())
        return;
    // A strong holder's object is called through the counted update target,
    // taken again only when the holder holds another object; a weak holder's
    // is resolved and counted per call. Either stays alive through the call:
    // the target is let go at a safe point only.
    ScriptingObjectPtr instance = GetScriptingObjectHandle().GetStrongObject();
    ScriptingObjectRef resolved;
    if (instance == nullptr)
    {
        // With no strong object there is nothing to keep between frames, so a target left from an
        // earlier strong holder is dropped and its direct calls with it.
        LetUpdateTargetGo();
        resolved = GetInstance();
        instance = resolved.Get();
        if (instance == nullptr)
            return;
    }
    else if (instance != m_UpdateTarget.Get())
    {
        WithdrawDirectUpdates();
        // Set aside so that the new target and the cleared checks are in place before the old
        // instance is let go, which may run other code.
        ScriptingObjectRef previous = std::move(m_UpdateTarget);
        m_UpdateTarget = instance;
        std::fill(std::begin(m_UpdateTargetCheckedMethods), std::end(m_UpdateTargetCheckedMethods), nullptr);
        ReleaseScriptInstanceAtSafePoint(std::move(previous));
    }
    // Opened before the start messages as well, so an instance released during "Start" also stays
    // alive until this call returns.
    UpdateCallScope scope;
    if (m_DidStart == 0)
        CallStartIfNeeded();
    ScriptingMethod method = GetMethod(message);
    // Tested after the start messages, because these may have destroyed the behaviour or
    // deactivated its game object.
    if (method == nullptr || ReadCachedPtr(instance) == nullptr || !IsGameObjectActive(*this))
        return;
    // The message itself: straight to the method, past the general invoke's
    // argument array (the exception logged as CallMessage logs it); the
    // counted target's class is checked once per method, not on every call.
    ScriptingExceptionRef exception;
    managed::NoArgumentCaller caller;
    // The comparison must come first: instance is not null here, so equality proves that the
    // target is set, and the check reads the target's class.
    if (instance == m_UpdateTarget.Get() && IsUpdateTargetCheckedFor(message, method))
    {
        // Set before the call, so that a change the call makes withdraws it.
        // A direct call needs the method's checked-target thunk.
        BehaviourListNode* node = method->GetCheckedTargetThunk() != nullptr ? UpdateNodeOf(message) : nullptr;
        // A direct call skips CallStartIfNeeded, so it is set only once the behaviour has started.
        if (node != nullptr && m_DidStart != 0)
            node->SetDirectCall({kDirectUpdateRuns[message], instance, method, stamp, GetInstanceID()});
        caller.CallOnCheckedTarget(method, instance, &exception);
    }
    else
        caller.Call(method, instance, &exception);
    if (exception != nullptr) [[unlikely]]
        LogScriptingException(exception.Get(), GetInstanceID(), nullptr, true);
}

bool MonoBehaviour::IsUpdateTargetCheckedFor(int message, ScriptingMethod method)
{
    // The cast turns a negative number into a huge one, so a single comparison refuses both -1 and
    // 3.
    if (static_cast<size_t>(message) >= std::size(m_UpdateTargetCheckedMethods))
        return false;
    ScriptingMethod& checked = m_UpdateTargetCheckedMethods[message];
    // The method must not be null, since an empty slot is null too and would count as checked. The
    // caller has already ruled that out.
    if (checked == method)
        return true;
    // A target of another class takes the checked call, which refuses it.
    if (!m_UpdateTarget->GetClass()->IsSubclassOf(method->GetClass()))
        return false;
    // Only a success is remembered; a target that fails is tested again on every call.
    checked = method;
    return true;
}

void MonoBehaviour::Update()
{
    CallUpdateMessage(kScriptMessageUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMessage(kScriptMessageFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMessage(kScriptMessageLateUpdate);
}

void MonoBehaviour::CallAwake()
{
    // Set first, so an "Awake" that leads back into AddToManager or AwakeAfterLoad is not run
    // twice. It stays set even when there is no instance.
    m_DidAwake = 1;
    ScriptingObjectRef instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!CallMessageIfSet(*this, instance, kScriptMessageInternalAwake))
        return;
    ScriptingMethod awake = GetMethod(kScriptMessageAwake);
    if (awake == nullptr)
        return;
    // A failed call with a dead instance is left alone. Otherwise the behaviour is disabled, which
    // makes AddToManager stop at its GetEnabled test before any enable message.
    if (!CallMessage(*this, instance.Get(), awake) && IsScriptInstanceAlive(instance.Get()))
        SetEnabled(false);
}

void MonoBehaviour::AddToManager()
{
    ScriptingObjectRef instance = GetInstance();
    if (instance == nullptr || m_Reference.IsStateMachineBehaviour())
        return;
    // Scheduling the start covers classes that have "Start" but no update message. If an update,
    // GUI or render call comes first, it starts the script and the delayed call then finds nothing
    // to do.
    if (HasAnyStartMessage(*this))
    {
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->CallDelayed(&CallStartIfNeededDelayed, GetInstanceID(), nullptr, nullptr, kLazyStartMode, kLazyStartTime, 0.0f);
    }
    const int32_t order = GetScriptCache() != nullptr ? GetScriptCache()->executionOrder : 0;
    // The lists are joined before "Awake" runs. The early returns further down do not undo that;
    // leaving is the work of LeaveAllLists.
    if (GetMethod(kScriptMessageUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptMessageFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptMessageLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    ScriptComponentModules& modules = GetScriptComponentModules();
    if (GetMethod(kScriptMessageRenderObject) != nullptr && modules.joinRenderObjectList != nullptr)
        modules.joinRenderObjectList(m_RenderObjectNode);
    if (GetMethod(kScriptMessageGUI) != nullptr)
    {
        if (modules.joinGUIList == nullptr)
            PrintConsole("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
        else
        {
            if (modules.guiLayoutValue != nullptr)
                m_GUILayoutValue = modules.guiLayoutValue(GetClass());
            modules.joinGUIList(m_GUINode);
        }
    }

    // "Awake" runs once per behaviour, while the enable messages below run each time it joins its
    // managers.
    if (m_DidAwake == 0)
    {
        CallAwake();
        if (!IsScriptInstanceAlive(instance.Get()) || !GetEnabled())
            return;
    }
    if (GetMethod(kScriptMessageEnableInternal) != nullptr && IsGameObjectActive(*this))
        CallMessage(*this, instance.Get(), GetMethod(kScriptMessageEnableInternal));
    if (ScriptingMethod enable = GetMethod(kScriptMessageEnable))
    {
        // Tested again, because the internal enable message may just have deactivated the game
        // object.
        if (IsGameObjectActive(*this))
            CallMessage(*this, instance.Get(), enable);
        if (!IsScriptInstanceAlive(instance.Get()) || !GetEnabled())
            return;
    }
    // Reached only if the script is still alive and enabled, so one that switched itself off in
    // "OnEnable" registers no image effect.
    RegisterImageEffect();
    SetAudioFilterBypass(false);
}

void MonoBehaviour::RemoveFromManager()
{
    // The lists are left before the disable messages run, so no manager calls the script while it
    // is being disabled or afterwards.
    LeaveAllLists();
    ScriptingObjectRef instance = GetInstance();
    ScriptComponentModules& modules = GetScriptComponentModules();
    if (instance != nullptr && GetMethod(kScriptMessageRenderImage) != nullptr && modules.removeImageEffect != nullptr)
        modules.removeImageEffect(*this);
    if (instance == nullptr || m_Reference.IsStateMachineBehaviour())
        return;
    if (!CallMessageIfSet(*this, instance, kScriptMessageDisable))
        return;
    // The reverse of enabling, where the internal message comes first and the script's own second.
    if (!CallMessageIfSet(*this, instance, kScriptMessageDisableInternal))
        return;
    if (HasAnyStartMessage(*this))
    {
        // The id and the function pointer must match those given in AddToManager. A script
        // disabled before it started keeps m_DidStart at 0 and is scheduled again when it next
        // joins.
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->CancelCallDelayed(GetInstanceID(), &CallStartIfNeededDelayed, nullptr, nullptr);
    }
    SetAudioFilterBypass(true);
}

// ---- GUI, rendering and audio hooks ----

bool MonoBehaviour::DoGUI(int32_t a, int32_t b, int32_t c)
{
    ScriptingMethod onGUI = GetMethod(kScriptMessageGUI);
    if (m_Reference.IsInstanceMissing(*this) || !m_Reference.HasMethodTable() || onGUI == nullptr)
        return false;
    CallStartIfNeeded();
    ScriptComponentModules& modules = GetScriptComponentModules();
    if (modules.dispatchGUI == nullptr)
        return false;
    return modules.dispatchGUI(a, b, c, m_GUIState, onGUI, GetInstanceID());
}

void MonoBehaviour::RegisterImageEffect()
{
    ScriptComponentModules& modules = GetScriptComponentModules();
    ScriptingClass klass = GetClass();
    if (modules.registerImageEffect == nullptr || GetMethod(kScriptMessageRenderImage) == nullptr || klass == nullptr)
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    auto has = [klass](ScriptingClass attribute) { return attribute != nullptr && ScriptingClassHasAttribute(klass, attribute); };
    const bool toLDR = core != nullptr && has(core->imageEffectTransformsToLDR);
    // The stage is 0 for opaque, 2 for after scale and 1 for neither. A class with both attributes
    // gets 0, as opaque is tested first. Without the core classes the result is stage 1 and no LDR
    // conversion.
    int32_t stage = 1;
    if (core != nullptr && has(core->imageEffectOpaque))
        stage = 0;
    else if (core != nullptr && has(core->imageEffectAfterScale))
        stage = 2;
    modules.registerImageEffect(*this, toLDR, stage);
}

void MonoBehaviour::CallOnRenderImage(ScriptingObjectPtr source, ScriptingObjectPtr destination)
{
    if (m_Reference.IsStateMachineBehaviour())
        return;
    ScriptingObjectRef instance = GetInstance();
    if (instance == nullptr)
        return;
    CallStartIfNeeded();
    ScriptingMethod method = GetMethod(kScriptMessageRenderImage);
    // The start messages just above may have destroyed the behaviour, so the instance is tested
    // only now.
    if (method == nullptr || !IsScriptInstanceAlive(instance.Get()))
        return;
    ScriptingMethodCall call(instance.Get(), method);
    call.instanceID = GetInstanceID();
    call.AddObject(source);
    call.AddObject(destination);
    ScriptingExceptionRef exception;
    call.Invoke(&exception);
}

void MonoBehaviour::CallOnRenderObject()
{
    ScriptingObjectRef instance = GetInstance();
    if (instance == nullptr)
        return;
    CallStartIfNeeded();
    ScriptingMethod method = GetMethod(kScriptMessageRenderObject);
    if (method != nullptr && IsScriptInstanceAlive(instance.Get()) && IsGameObjectActive(*this))
        CallMessage(*this, instance.Get(), method);
}

bool MonoBehaviour::CanCreateAudioFilter() const
{
    return GetMethod(kScriptMessageAudioFilterRead) != nullptr && IsGameObjectActive(*this);
}

void* MonoBehaviour::GetOrCreateAudioFilter()
{
    ScriptComponentModules& modules = GetScriptComponentModules();
    if (modules.createAudioFilter == nullptr)
        return nullptr;
    // The method and activity are tested only when creating; a filter that exists is still handed
    // out after the game object goes inactive.
    if (m_AudioFilter == nullptr && CanCreateAudioFilter())
        m_AudioFilter = modules.createAudioFilter(*this);
    return GetAudioFilter();
}

void* MonoBehaviour::GetAudioFilter() const
{
    void* (*dsp)(void*) = GetScriptComponentModules().audioFilterDSP;
    // Callers get what the audio module derives from the filter, never the filter itself, and null
    // when either is absent.
    return m_AudioFilter != nullptr && dsp != nullptr ? dsp(m_AudioFilter) : nullptr;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    ScriptComponentModules& modules = GetScriptComponentModules();
    if (modules.setAudioFilterBypass == nullptr)
        return;
    // The filter is made on first need, so AddToManager's call with false is also what creates it
    // for a class with "OnAudioFilterRead".
    if (m_AudioFilter == nullptr && modules.createAudioFilter != nullptr && CanCreateAudioFilter())
        m_AudioFilter = modules.createAudioFilter(*this);
    if (m_AudioFilter != nullptr)
        modules.setAudioFilterBypass(m_AudioFilter, bypass);
}

bool IsObjectMonoBehaviour(const Object* object)
{
    return object != nullptr && object->GetInstanceID() != kInstanceIDNone && object->IsDerivedFrom<MonoBehaviour>();
}

// ---- Property binding ----

bool MonoBehaviourPropertyBinding::BindsProperty(const char* propertyName, bool objectReferenceCurve)
{
    // The null test must precede strcmp, which may not be given a null pointer.
    return !objectReferenceCurve && propertyName != nullptr && std::strcmp(propertyName, "m_Enabled") == 0;
}

float MonoBehaviourPropertyBinding::GetFloatValue(const MonoBehaviour& behaviour)
{
    return behaviour.GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(MonoBehaviour& behaviour, float value)
{
    // Curves give values between keys: 0.0005 disables, while 0.5 and -0.2 enable. NaN fails both
    // comparisons and disables.
    behaviour.SetEnabled(value > 0.001f || value < -0.001f);
}
