#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"

#include <cmath>
#include <limits>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Mono/ScriptMethodNameCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace sctest
{
namespace
{
// The same name goes into each Describe below and into LoadAssembly, so classes and assembly agree
// on where they belong.
constexpr const char* kAssembly = "ScriptComponentTests.dll";

::Object* NativeOf(managed::Object* script)
{
    // Both casts are unchecked: the script must derive from mstest::EngineObject, and its cached
    // pointer must hold an ::Object. The result can be null, which Record and LifecycleScript::Act
    // test for.
    return static_cast<::Object*>(static_cast<mstest::EngineObject*>(script)->m_CachedPtr);
}

// A new test class needs three things: a line here, a Describe that names it, and a
// MANAGED_CLASS_DEFINE.
void RegisterScriptComponentAssembly(managed::Image& image)
{
    image.Register<LifecycleScript>();
    image.Register<FirstOrderScript>();
    image.Register<SecondOrderScript>();
    image.Register<ThirdOrderScript>();
    image.Register<AbstractLifecycleScript>();
    image.Register<AwakeOnlyScript>();
    image.Register<KeepingStatics>();
    image.Register<KeepingScript>();
    image.Register<CoroutineScript>();
    image.Register<AssetScript>();
    image.Register<HookScript>();
    image.Register<CameraHookScript>();
    image.Register<SetupCoroutineLike>();
    image.Register<WaitForSecondsLike>();
    image.Register<WaitForFixedUpdateLike>();
    image.Register<WaitForEndOfFrameLike>();
    image.Register<CoroutineLike>();
    image.Register<AsyncOperationLike>();
}

// Optional hooks, null when unused. They are read only while the object model is registered, which
// is requested from the one-time block in EnsureScriptComponentTestEnvironment, so setting them
// after that has no effect.
void (*s_RegisterExtraClasses)() = nullptr;
void (*s_InitializeExtraClasses)() = nullptr;

// The order matters: native classes, including the extra ones, are registered before
// InitializeTypeRegistry processes the set, and the message handler is initialized after that. The
// second extra hook comes last, so it can rely on both.
void RegisterScriptComponentObjectModel()
{
    EnsureObjectModelClassesRegisteredForTests();
    RegisterGameObjectTestClasses();
    EnsureObjectClassRegisteredForTests<TestAsset>(900001, "TestAsset", "", "Tests", kTestAssetAttributes, 2);
    EnsureObjectClassRegisteredForTests<TestDerivedAsset>(900002, "TestDerivedAsset", "", "Tests");
    EnsureObjectClassRegisteredForTests<TestComponentLike>(900003, "TestComponentLike", "", "Tests");
    EnsureObjectClassRegisteredForTests<TestTransferObject>(900004, "TestTransferObject", "", "Tests");
    VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
    if (s_RegisterExtraClasses != nullptr)
        s_RegisterExtraClasses();
    InitializeTypeRegistry();
    GetMessageHandler().Initialize();
    if (s_InitializeExtraClasses != nullptr)
        s_InitializeExtraClasses();
}

void PointCoreRecordAtTestClasses()
{
    // Looks the methods up by name and argument count, so the 2 and 3 here must change together
    // with the parameter lists of InvokeMoveNext and InvokeMember. The names must match those
    // given in SetupCoroutineLike::Describe.
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    core.setupCoroutine = SetupCoroutineLike::StaticClass();
    core.setupCoroutineInvokeMoveNext = FindScriptingMethodByArgCount(SetupCoroutineLike::StaticClass(), "InvokeMoveNext", 2);
    core.setupCoroutineInvokeMember = FindScriptingMethodByArgCount(SetupCoroutineLike::StaticClass(), "InvokeMember", 3);
    core.waitForSeconds = WaitForSecondsLike::StaticClass();
    core.waitForFixedUpdate = WaitForFixedUpdateLike::StaticClass();
    core.waitForEndOfFrame = WaitForEndOfFrameLike::StaticClass();
    core.coroutine = CoroutineLike::StaticClass();
    core.asyncOperation = AsyncOperationLike::StaticClass();
}
} // namespace

// The log is a function-local static, built on first use, so it exists whenever the first script
// records into it. Every test shares it, and SetUp empties it.
std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// Entries read "object name.what": a script on an object named A that gets Awake adds "A.Awake".
// If the native object is gone, the name becomes "?", giving "?.Awake".
void Record(managed::Object* script, const std::string& what)
{
    ::Object* native = NativeOf(script);
    Events().push_back(std::string(native != nullptr ? native->GetName() : "?") + "." + what);
}

void LifecycleScript::Awake()
{
    // Act runs before the throw, so the log shows "Awake" even for a script whose Awake fails.
    Act("Awake");
    if (ScriptActions::s_ThrowInAwake)
        managed::RaiseInvalidOperationException("awake failed");
}

void LifecycleScript::Act(const char* message)
{
    // Recorded before anything is destroyed, because the entry takes its name from the native
    // object.
    Record(this, message);
    if (ScriptActions::s_DestroyGameObjectIn == message)
    {
        ::Object* native = NativeOf(this);
        // A script's native object need not be a component with a game object, so the type is
        // checked before the cast. The destruction is immediate and happens while the message is
        // still being handled.
        if (native != nullptr && native->IsDerivedFrom<Component>())
            DestroyObjectImmediate(static_cast<Component*>(native)->GetGameObjectPtr());
    }
    if (ScriptActions::s_AfterUpdate && std::string(message) == "Update")
        ScriptActions::s_AfterUpdate(*this);
}

// Code after a co_yield waits until the enumerator is advanced again, so the log shows how far it
// was driven. Three advances give "step 1", "step 2" and "step 3", and the third ends the
// enumerator.
managed::Ref<managed::IEnumerator> CoroutineScript::YieldNull()
{
    Record(this, "step 1");
    co_yield nullptr;
    Record(this, "step 2");
    co_yield nullptr;
    Record(this, "step 3");
}

managed::Ref<managed::IEnumerator> CoroutineScript::YieldFixed()
{
    co_yield managed::New<WaitForFixedUpdateLike>();
    Record(this, "after fixed");
}

managed::Ref<managed::IEnumerator> CoroutineScript::YieldEndOfFrame()
{
    co_yield managed::New<WaitForEndOfFrameLike>();
    Record(this, "after end of frame");
}

managed::Ref<managed::IEnumerator> CoroutineScript::YieldNaN()
{
    managed::Ref<WaitForSecondsLike> wait = managed::New<WaitForSecondsLike>();
    // NaN compares false with every number, so a wait computed from it meets neither "time >=
    // deadline" nor "time < deadline". The entry after the yield shows whether the script resumed.
    wait->m_Seconds = std::numeric_limits<float>::quiet_NaN();
    co_yield wait;
    Record(this, "after NaN");
}

managed::Ref<managed::IEnumerator> CoroutineScript::Finishes()
{
    Record(this, "finished at once");
    // With no co_yield in the body, this co_return is what makes the function a coroutine. It
    // finishes on its first advance, having yielded nothing.
    co_return;
}

managed::Ref<managed::IEnumerator> CoroutineScript::Parent()
{
    Record(this, "parent start");
    // Yields the child enumerator itself instead of looping over it, so the driver has to run the
    // child. If it finishes the child before resuming the parent, the log reads "parent start",
    // "child start", "child end", "parent end".
    co_yield Child();
    Record(this, "parent end");
}

managed::Ref<managed::IEnumerator> CoroutineScript::Child()
{
    Record(this, "child start");
    co_yield nullptr;
    Record(this, "child end");
}

managed::Ref<managed::IEnumerator> CoroutineScript::WaitForHandle()
{
    // The value is read when the body reaches this line, so a test must set s_Awaited before then.
    // SetUp and TearDown both put it back to null.
    co_yield s_Awaited;
    Record(this, "resumed after handle");
}

managed::Ref<managed::IEnumerator> CoroutineScript::WaitForOperation()
{
    // Yields the same static as WaitForHandle; only the recorded text differs, which tells the two
    // waits apart in the log.
    co_yield s_Awaited;
    Record(this, "resumed after operation");
}

void CoroutineScript::TakeString(managed::String* text)
{
    Record(this, "TakeString " + std::string(ScriptingStringToString(text).c_str()));
}

void CoroutineScript::DestroyMyGameObject()
{
    // Recorded first, while the native object still has a name to log. The cast after it requires
    // this script to be a component on a game object.
    Record(this, "DestroyMyGameObject");
    ::Object* native = NativeOf(this);
    DestroyObjectImmediate(static_cast<Component*>(native)->GetGameObjectPtr());
}

void CoroutineScript::OnTestPoke(mstest::EngineComponent*)
{
    Record(this, "OnTestPoke");
}

managed::Ref<managed::IEnumerator> AssetScript::Ticks()
{
    // Never finishes by itself: it logs "tick 1", "tick 2" and so on, one per advance, until its
    // driver stops. A tick that appears after a stop therefore shows that the coroutine was still
    // being driven.
    for (int i = 1;; ++i)
    {
        Record(this, "tick " + std::to_string(i));
        co_yield nullptr;
    }
}

// `result` is the address of a bool passed as an integer; MoveNext's answer is written there,
// false meaning the enumerator has ended. The object passed in must implement
// managed::IEnumerator.
void SetupCoroutineLike::InvokeMoveNext(managed::Object* enumerator, intptr_t result)
{
    *reinterpret_cast<bool*>(result) = dynamic_cast<managed::IEnumerator*>(enumerator)->MoveNext();
}

managed::Ref<managed::Object> SetupCoroutineLike::InvokeMember(managed::Object*, managed::String* name, managed::Object*)
{
    // Only logs the request and calls no member. The entry has no object name in front, unlike
    // those made by Record.
    Events().push_back("InvokeMember " + std::string(ScriptingStringToString(name).c_str()));
    return nullptr;
}

void LifecycleScript::Describe(managed::ClassBuilder<LifecycleScript>& d)
{
    d.Name("Game", "LifecycleScript", kAssembly);
    d.Method<&LifecycleScript::Awake>("Awake");
    d.Method<&LifecycleScript::OnEnable>("OnEnable");
    d.Method<&LifecycleScript::Start>("Start");
    d.Method<&LifecycleScript::Update>("Update");
    d.Method<&LifecycleScript::OnDisable>("OnDisable");
    d.Method<&LifecycleScript::OnDestroy>("OnDestroy");
}
MANAGED_CLASS_DEFINE(LifecycleScript)

void FirstOrderScript::Describe(managed::ClassBuilder<FirstOrderScript>& d)
{
    d.Name("Game", "FirstOrderScript", kAssembly);
}
MANAGED_CLASS_DEFINE(FirstOrderScript)

void SecondOrderScript::Describe(managed::ClassBuilder<SecondOrderScript>& d)
{
    d.Name("Game", "SecondOrderScript", kAssembly);
}
MANAGED_CLASS_DEFINE(SecondOrderScript)

void ThirdOrderScript::Describe(managed::ClassBuilder<ThirdOrderScript>& d)
{
    d.Name("Game", "ThirdOrderScript", kAssembly);
}
MANAGED_CLASS_DEFINE(ThirdOrderScript)

void AbstractLifecycleScript::Describe(managed::ClassBuilder<AbstractLifecycleScript>& d)
{
    // The abstract flag marks a class that cannot be instantiated, so tests can present such a
    // script class to the engine.
    d.Name("Game", "AbstractLifecycleScript", kAssembly).Flags(managed::kTypeAbstract);
}
MANAGED_CLASS_DEFINE(AbstractLifecycleScript)

void AwakeOnlyScript::Describe(managed::ClassBuilder<AwakeOnlyScript>& d)
{
    // Describes Awake and no other message, in contrast to the full set listed for
    // LifecycleScript.
    d.Name("Game", "AwakeOnlyScript", kAssembly);
    d.Method<&AwakeOnlyScript::Awake>("Awake");
}
MANAGED_CLASS_DEFINE(AwakeOnlyScript)

void KeepingStatics::Describe(managed::ClassBuilder<KeepingStatics>& d)
{
    // The slash follows Mono's way of writing a nested type: Statics inside KeepingScript.
    d.Name("Game", "KeepingScript/Statics", kAssembly);
    d.Field("s_Kept", &KeepingStatics::s_Kept, managed::kFieldPrivate | managed::kFieldStatic);
}
MANAGED_CLASS_DEFINE(KeepingStatics)

void KeepingScript::Describe(managed::ClassBuilder<KeepingScript>& d)
{
    d.Name("Game", "KeepingScript", kAssembly);
    // Points at the same storage that KeepingStatics describes, so a value written through either
    // class's field is seen through the other. The instance field below it is separate for each
    // script.
    d.StaticField("s_Kept", &KeepingStatics::s_Kept, managed::kFieldPrivate);
    d.Field("kept", &KeepingScript::kept, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(KeepingScript)

void CoroutineScript::Describe(managed::ClassBuilder<CoroutineScript>& d)
{
    d.Name("Game", "CoroutineScript", kAssembly);
    d.Field("speed", &CoroutineScript::speed, managed::kFieldPublic);
    d.Method<&CoroutineScript::YieldNull>("YieldNull");
    d.Method<&CoroutineScript::YieldFixed>("YieldFixed");
    d.Method<&CoroutineScript::YieldEndOfFrame>("YieldEndOfFrame");
    d.Method<&CoroutineScript::YieldNaN>("YieldNaN");
    d.Method<&CoroutineScript::Finishes>("Finishes");
    d.Method<&CoroutineScript::Parent>("Parent");
    d.Method<&CoroutineScript::Child>("Child");
    d.Method<&CoroutineScript::WaitForHandle>("WaitForHandle");
    d.Method<&CoroutineScript::WaitForOperation>("WaitForOperation");
    // This method and the next three cover one, none and two parameters, for calls that must match
    // arguments to a signature.
    d.Method<&CoroutineScript::TakeInt>("TakeInt").Params({"value"});
    d.Method<&CoroutineScript::TakeString>("TakeString").Params({"text"});
    d.Method<&CoroutineScript::NoArguments>("NoArguments");
    d.Method<&CoroutineScript::TwoArguments>("TwoArguments").Params({"a", "b"});
    d.Method<&CoroutineScript::DestroyMyGameObject>("DestroyMyGameObject");
    d.Method<&CoroutineScript::OnTestPoke>("OnTestPoke").Params({"component"});
}
MANAGED_CLASS_DEFINE(CoroutineScript)

void AssetScript::Describe(managed::ClassBuilder<AssetScript>& d)
{
    d.Name("Game", "AssetScript", kAssembly);
    d.Method<&AssetScript::Awake>("Awake");
    d.Method<&AssetScript::OnEnable>("OnEnable");
    d.Method<&AssetScript::OnDisable>("OnDisable");
    d.Method<&AssetScript::OnDestroy>("OnDestroy");
    d.Method<&AssetScript::Ticks>("Ticks");
}
MANAGED_CLASS_DEFINE(AssetScript)

void HookScript::Describe(managed::ClassBuilder<HookScript>& d)
{
    d.Name("Game", "HookScript", kAssembly);
    d.Method<&HookScript::Start>("Start");
    d.Method<&HookScript::OnGUI>("OnGUI");
    d.Method<&HookScript::OnRenderObject>("OnRenderObject");
    d.Method<&HookScript::OnAudioFilterRead>("OnAudioFilterRead").Params({"data", "channels"});
}
MANAGED_CLASS_DEFINE(HookScript)

void CameraHookScript::Act(const char* message)
{
    // Logs first, then passes the message and the native object to the callback if one is set, so
    // whatever the callback records comes after the message that caused it.
    Record(this, message);
    if (s_Action != nullptr)
        s_Action(message, NativeOf(this));
}

void CameraHookScript::Describe(managed::ClassBuilder<CameraHookScript>& d)
{
    d.Name("Game", "CameraHookScript", kAssembly);
    d.Method<&CameraHookScript::OnPreCull>("OnPreCull");
    d.Method<&CameraHookScript::OnPreRender>("OnPreRender");
    d.Method<&CameraHookScript::OnPostRender>("OnPostRender");
}
MANAGED_CLASS_DEFINE(CameraHookScript)

void SetupCoroutineLike::Describe(managed::ClassBuilder<SetupCoroutineLike>& d)
{
    d.Name("VeltoEngine", "SetupCoroutine", kAssembly);
    d.Method<&SetupCoroutineLike::InvokeMoveNext>("InvokeMoveNext").Params({"enumerator", "returnValueAddress"});
    d.Method<&SetupCoroutineLike::InvokeMember>("InvokeMember").Params({"behaviour", "name", "variable"});
}
MANAGED_CLASS_DEFINE(SetupCoroutineLike)

void WaitForSecondsLike::Describe(managed::ClassBuilder<WaitForSecondsLike>& d)
{
    d.Name("VeltoEngine", "WaitForSeconds", kAssembly);
    d.Field("m_Seconds", &WaitForSecondsLike::m_Seconds, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(WaitForSecondsLike)

void WaitForFixedUpdateLike::Describe(managed::ClassBuilder<WaitForFixedUpdateLike>& d)
{
    d.Name("VeltoEngine", "WaitForFixedUpdate", kAssembly);
}
MANAGED_CLASS_DEFINE(WaitForFixedUpdateLike)

void WaitForEndOfFrameLike::Describe(managed::ClassBuilder<WaitForEndOfFrameLike>& d)
{
    d.Name("VeltoEngine", "WaitForEndOfFrame", kAssembly);
}
MANAGED_CLASS_DEFINE(WaitForEndOfFrameLike)

void CoroutineLike::Describe(managed::ClassBuilder<CoroutineLike>& d)
{
    d.Name("VeltoEngine", "Coroutine", kAssembly);
    d.Field("m_NativeHandle", &CoroutineLike::m_NativeHandle, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(CoroutineLike)

void AsyncOperationLike::Describe(managed::ClassBuilder<AsyncOperationLike>& d)
{
    d.Name("VeltoEngine", "AsyncOperation", kAssembly);
    d.Field("m_NativeHandle", &AsyncOperationLike::m_NativeHandle, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(AsyncOperationLike)

void SetExtraScriptComponentTestClasses(void (*registerClasses)(), void (*initializeClasses)())
{
    // Only stores the pointers; nothing is called here. Call it before the first
    // EnsureScriptComponentTestEnvironment, and pass null for a hook that is not needed.
    s_RegisterExtraClasses = registerClasses;
    s_InitializeExtraClasses = initializeClasses;
}

void EnsureScriptComponentTestEnvironment()
{
    // A local static's initializer runs once per process, so classes are not registered twice
    // however many tests call this. The object model comes first, since the steps after it work on
    // registered classes.
    static const bool ready = []
    {
        mstest::EnsureManagedSerializeEnvironment(&RegisterScriptComponentObjectModel);
        managed::LoadAssembly({kAssembly, &RegisterScriptComponentAssembly});
        MonoBehaviour::InitializeClass();
        GetMessageHandler().BuildSupportTable();
        CreateScriptMethodNameCache();
        return true;
    }();
    (void)ready;
    // Outside the one-time block on purpose of repetition: each call restores the record, even if
    // other code has pointed it elsewhere since the last test.
    PointCoreRecordAtTestClasses();
}

void ScriptComponentTest::SetUp()
{
    // Comes first because the managers below are created as objects of registered native classes.
    EnsureScriptComponentTestEnvironment();
    m_Time = CreateObjectFromCode<TimeManager>();
    m_Time->Reset();
    m_Time->ResetTime();
    m_Time->SetCaptureFrameRate(10);
    m_Calls = CreateObjectFromCode<DelayedCallManager>();
    Events().clear();
    // These hooks are statics that outlive a test, so they are cleared here in case an earlier
    // test left one set.
    ScriptActions::s_ThrowInAwake = false;
    ScriptActions::s_DestroyGameObjectIn.clear();
    ScriptActions::s_AfterUpdate = nullptr;
    CoroutineScript::s_Awaited = nullptr;
}

void ScriptComponentTest::TearDown()
{
    // Holds instance IDs, not pointers, because a test may already have destroyed some of its
    // objects. The lookup then gives null and the object is skipped.
    for (InstanceID id : m_GameObjects)
        if (Object* gameObject = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(gameObject);
    m_GameObjects.clear();
    ScriptActions::s_AfterUpdate = nullptr;
    CoroutineScript::s_Awaited = nullptr;
    // The managers go after the game objects, so they still exist while scripts are being
    // destroyed.
    Object::DeleteInstance(m_Calls);
    Object::DeleteInstance(m_Time);
}

GameObject* ScriptComponentTest::MakeGameObject(const char* name, bool active)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    // Deactivated before it is returned, so scripts added later join an object that is already
    // inactive.
    if (!active)
        gameObject->SetActive(false);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    return gameObject;
}

MonoBehaviour* ScriptComponentTest::MakeScript(const managed::Class* klass, int order)
{
    // The script is on no game object, and TearDown destroys only the game objects it has
    // recorded. A script that is never added remains the test's to destroy.
    return &MakeScriptComponentForTests(klass, order);
}

MonoBehaviour* ScriptComponentTest::AddScript(GameObject& gameObject, const managed::Class* klass, int order, bool enabled)
{
    MonoBehaviour* behaviour = MakeScript(klass, order);
    // Must come before AddComponentInternal: otherwise the script would join the game object while
    // still enabled.
    if (!enabled)
        behaviour->SetEnabled(false);
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}

void ScriptComponentTest::Frame()
{
    // Time advances first, so everything below in this frame works with the new time.
    m_Time->Update();
    m_Calls->Update(DelayedCallManager::kRunStartupFrame);
    // Runs one fixed pass for each time StepFixedTime returns 1, so a frame may hold none or
    // several. Delayed calls run before the fixed behaviours here, but after the behaviours in the
    // dynamic part.
    while (m_Time->StepFixedTime() == 1)
    {
        m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
        GetFixedBehaviourManager().Update();
    }
    GetBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    // A second dynamic pass, after the late behaviours, gives calls that became due during them a
    // chance to run in this same frame.
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    // Kept last, so calls in this mode run after all the updates of the frame.
    m_Calls->Update(DelayedCallManager::kAfterFrameComplete);
}
} // namespace sctest
