#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/ScriptComponent/ManagedMonoBehaviourRef.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class Coroutine;
class GameObject;
class MessageIdentifier;
struct MessageData;

// The engine component behind every script on a game object (and, without a
// game object, behind scriptable objects). It binds one managed instance of a
// script class to the engine: it joins the behaviour managers for the
// messages its class implements, calls "Awake", "OnEnable", "Start",
// "OnDisable" and "OnDestroy" at their moments, hands engine messages and
// messages sent by name to the script, and owns the script's coroutines.
// Which messages a class has comes from its MonoScriptCache; nothing is
// looked up by name on the per-frame path.
//
// The instance is the object's cached scripting object; it is alive while it
// still refers to this object. A message that destroys the behaviour or its
// game object stops the sequence that called it.
//
// Threads: main thread.
class MonoBehaviour : public Behaviour, public IManagedObjectHost
{
    VELTO_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 114;

    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    static void InitializeClass();
    static void CleanupClass();

    // Object operations.
    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void ResetExtra() override;
    bool ManagesOwnScriptingObject() const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool BoolClassQuery() const override { return true; }

    // Component operations.
    uint32_t GetSupportedMessages() override;
    void WillDestroy() override;
    bool IsBeingDestroyed() const override { return m_Destroying != 0; }
    void Deactivate(DeactivateOperation operation) override;

    // Behaviour operations.
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The immediate-mode GUI module's dispatch, with its three values; true
    // when the event was used (false without an instance or "OnGUI").
    bool DoGUI(int32_t a, int32_t b, int32_t c);
    // The GUI module's per-behaviour state (null until it makes one).
    void*& GetGUIStateSlot() { return m_GUIState; }

    // IManagedObjectHost: other engine code (execution order, managed
    // serialization) finds the script through it.
    SerializableManagedRef* GetManagedReference() override { return &m_Reference; }
    // Lets the instance go and drops the script cache.
    void ReleaseManagedReference() override { m_Reference.Release(*this); }

    ManagedMonoBehaviourRef& GetMonoBehaviourReference() { return m_Reference; }
    const ManagedMonoBehaviourRef& GetMonoBehaviourReference() const { return m_Reference; }
    ScriptingObjectRef GetInstance() const { return m_Reference.GetInstance(*this); }
    // An instance that still refers to this object.
    bool IsInstanceAlive() const;
    ScriptingMethod GetMethod(int index) const { return m_Reference.GetMethod(index); }
    MonoScriptCache* GetScriptCache() const { return m_Reference.GetScriptCache(); }
    ScriptingClass GetClass() const { return m_Reference.GetScriptingClass(); }
    InstanceID GetScriptInstanceID() const { return m_Reference.GetScriptInstanceID(); }

    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    int32_t GetGUILayoutValue() const { return m_GUILayoutValue; }

    // "Main" then "Start" (each may start a coroutine), once.
    void CallStartIfNeeded();
    // Update (0), LateUpdate (1) or FixedUpdate (2) of the method table.
    // Once the counted update target has been checked for the method, the
    // message's update manager calls the method straight from its entry
    // (a direct call) until one of WithdrawDirectUpdates' changes.
    void CallUpdateMessage(int message);
    // The update managers call this behaviour through its update again: its
    // update target or its method table changed.
    void WithdrawDirectUpdates();
    // "__internalAwake" then "Awake"; an exception in "Awake" disables the
    // behaviour while its instance lives.
    void CallAwake();
    // The render manager's call for behaviours in its list.
    void CallOnRenderObject();
    // The camera's call for the registered image effect.
    void CallOnRenderImage(ScriptingObjectPtr source, ScriptingObjectPtr destination);
    void RegisterImageEffect();

    // The audio module's filter for "OnAudioFilterRead".
    void* GetOrCreateAudioFilter();
    void* GetAudioFilter() const;
    void SetAudioFilterBypass(bool bypass);

    List<ListElement>& GetCoroutineList() { return m_Coroutines; }

private:
    void LeaveAllLists();
    // Lets the update target go where no update message is running.
    void LetUpdateTargetGo();
    // The node of the update manager of message 0, 1 or 2; null for others.
    BehaviourListNode* UpdateNodeOf(int message);
    // The update target may be called through the method without a class
    // check (checked once here per target and method).
    bool IsUpdateTargetCheckedFor(int message, ScriptingMethod method);
    bool CanCreateAudioFilter() const;

    // What every update message reads comes first, near the object's start.
    ManagedMonoBehaviourRef m_Reference;
    // The instance the update managers call: counted once when the strong
    // holder's object is first called, so a frame's update compares one
    // pointer instead of reading the handle and counting the instance per
    // call. Let go when the behaviour leaves its lists, when the holder holds
    // another object or none, and when the behaviour goes.
    ScriptingObjectRef m_UpdateTarget;
    // Per update message (Update, LateUpdate, FixedUpdate): the method the
    // update target's class was last found to derive from the method's
    // class for; cleared whenever the target changes.
    ScriptingMethod m_UpdateTargetCheckedMethods[3] = {};
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_Destroying = 0;
    int32_t m_GUILayoutValue = 1;
    core::string m_Name;
    List<ListElement> m_Coroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<MonoBehaviour> m_GUINode;
    ListNode<MonoBehaviour> m_RenderObjectNode;
    void* m_GUIState = nullptr;
    void* m_AudioFilter = nullptr;
};

void RegisterClass_MonoBehaviour(const char* moduleName);

// Lets a counted reference to a script instance go where no update message
// runs on the main thread: at once on the main thread between update calls;
// otherwise (inside an update call, or on another thread) queued and let go
// when the main thread's outermost update call returns, or at its next
// release between calls. An instance whose behaviour goes during its own
// Update thus lives until that Update has returned.
void ReleaseScriptInstanceAtSafePoint(ScriptingObjectRef instance);
// The releases queued and not yet applied.
size_t GetQueuedScriptInstanceReleaseCount();

// The object has an instance id and is a script component.
bool IsObjectMonoBehaviour(const Object* object);

// ---- Messages (MonoBehaviourMessages.cpp) ----

// CallScriptMethodByName on the behaviour's instance; an exception is logged
// with the behaviour's id and gives null; a returned enumerator starts a
// coroutine (its record, or null).
Coroutine* CallMethodAndStartCoroutine(MonoBehaviour& behaviour, ScriptingMethod method, ScriptingObjectPtr value);
// Starts a coroutine with what the method returned when the method returns
// System.Collections.IEnumerator; null otherwise.
Coroutine* StartCoroutineIfEnumerator(MonoBehaviour& behaviour, ScriptingMethod method, ScriptingObjectPtr returned);
// The method of that name on each script of an active game object, in
// component order, with the value; whether any script had it. A receiver
// that destroys the game object ends the walk.
bool SendScriptMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr value);
// SendScriptMessage on the game object, then on its children's game objects
// in child order, depth first.
bool BroadcastScriptMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr value);
// A registered engine message (id) to the behaviour's script, its argument
// converted by the data's type.
void DispatchEngineMessage(Object& behaviour, int32_t messageID, MessageData& data);
bool CanDispatchEngineMessage(Object& behaviour, int32_t messageID);
// The required-component classes of a script class (the cached attribute
// query); replaces the contents of `out`.
void GetRequiredComponentClasses(ScriptingClass klass, dynamic_array<ScriptingClass>& out);

// ---- Property binding ----

// The animation binding of a script component's "m_Enabled": only that
// property, only float curves; 1.0 while enabled; a value beyond ±0.001
// enables it.
struct MonoBehaviourPropertyBinding
{
    static constexpr int32_t kBindingKind = 24;
    static bool BindsProperty(const char* propertyName, bool objectReferenceCurve);
    static float GetFloatValue(const MonoBehaviour& behaviour);
    static void SetFloatValue(MonoBehaviour& behaviour, float value);
};

// Engine clean-up's release of a script component's managed object (nothing
// for an object that is no script component); the module's registration
// runs it on each script component left outside its managers.
void ReleaseScriptComponentAtEngineCleanup(Object& behaviour);
