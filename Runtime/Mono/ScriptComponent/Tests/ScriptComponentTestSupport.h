#pragma once

#include <functional>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"

class DelayedCallManager;
class TimeManager;

// Script classes and yield instructions of the script component's tests, in
// "ScriptComponentTests.dll". Scripts write what they receive into the event
// list as "<game object name>.<message>".
namespace sctest
{
std::vector<std::string>& Events();
void Record(managed::Object* script, const std::string& what);

// What the lifecycle script does besides recording.
class LifecycleScript;

struct ScriptActions
{
    static inline bool s_ThrowInAwake = false;
    // The message in which the script destroys its own game object.
    static inline std::string s_DestroyGameObjectIn;
    // Run at the end of every LifecycleScript's "Update".
    static inline std::function<void(LifecycleScript&)> s_AfterUpdate;
};

class LifecycleScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(LifecycleScript, mstest::EngineMonoBehaviour)
public:
    void Awake();
    void OnEnable() { Act("OnEnable"); }
    void Start() { Act("Start"); }
    void Update() { Act("Update"); }
    void OnDisable() { Act("OnDisable"); }
    void OnDestroy() { Act("OnDestroy"); }

protected:
    void Act(const char* message);
};

// Three classes of one shape, for three execution orders.
class FirstOrderScript : public LifecycleScript
{
    MANAGED_CLASS(FirstOrderScript, LifecycleScript)
};
class SecondOrderScript : public LifecycleScript
{
    MANAGED_CLASS(SecondOrderScript, LifecycleScript)
};
class ThirdOrderScript : public LifecycleScript
{
    MANAGED_CLASS(ThirdOrderScript, LifecycleScript)
};

class AbstractLifecycleScript : public LifecycleScript
{
    MANAGED_CLASS(AbstractLifecycleScript, LifecycleScript)
};

class AwakeOnlyScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(AwakeOnlyScript, mstest::EngineMonoBehaviour)
public:
    void Awake() { Record(this, "Awake"); }
};

// Holds engine objects only managed code sees: a private field that is not
// serialized, and a static one.
struct KeepingStatics;
class KeepingScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(KeepingScript, mstest::EngineMonoBehaviour)
public:
    managed::Ref<mstest::EngineTestAsset> kept;
};
struct KeepingStatics : public managed::Object
{
    MANAGED_CLASS(KeepingStatics, managed::Object)
public:
    managed::Ref<mstest::EngineTestAsset> s_Kept;
};

// Coroutines yielding each kind of value, and receivers of messages sent by
// name.
class CoroutineScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(CoroutineScript, mstest::EngineMonoBehaviour)
public:
    managed::Ref<managed::IEnumerator> YieldNull();
    managed::Ref<managed::IEnumerator> YieldFixed();
    managed::Ref<managed::IEnumerator> YieldEndOfFrame();
    managed::Ref<managed::IEnumerator> YieldNaN();
    managed::Ref<managed::IEnumerator> Finishes();
    managed::Ref<managed::IEnumerator> Parent();
    managed::Ref<managed::IEnumerator> Child();
    managed::Ref<managed::IEnumerator> WaitForHandle();
    managed::Ref<managed::IEnumerator> WaitForOperation();
    managed::Ref<managed::IEnumerator> Start();

    void TakeInt(int32_t value) { Record(this, "TakeInt " + std::to_string(value)); }
    void TakeString(managed::String* text);
    void NoArguments() { Record(this, "NoArguments"); }
    void TwoArguments(int32_t, int32_t) { Record(this, "TwoArguments"); }
    void DestroyMyGameObject();
    void OnTestPoke(mstest::EngineComponent* component);

    // A serialized field.
    int32_t speed = 0;

    // What WaitForHandle and WaitForOperation yield.
    static inline managed::Ref<managed::Object> s_Awaited;
    static inline bool s_StartCoroutine = false;
};

// A scriptable object's script: lifecycle messages and an iterator.
class AssetScript : public mstest::EngineScriptableObject
{
    MANAGED_CLASS(AssetScript, mstest::EngineScriptableObject)
public:
    void Awake() { Record(this, "Awake"); }
    void OnEnable() { Record(this, "OnEnable"); }
    void OnDisable() { Record(this, "OnDisable"); }
    void OnDestroy() { Record(this, "OnDestroy"); }
    managed::Ref<managed::IEnumerator> Ticks();
};

// Hooks of the GUI and render modules.
class HookScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(HookScript, mstest::EngineMonoBehaviour)
public:
    void Start() { Record(this, "Start"); }
    void OnGUI() { Record(this, "OnGUI"); }
    void OnRenderObject() { Record(this, "OnRenderObject"); }
    void OnAudioFilterRead(managed::Array<float>*, int32_t) {}
};

// The camera callbacks: each is recorded, then the action (when set) runs
// with the message and the script's native behaviour.
class CameraHookScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(CameraHookScript, mstest::EngineMonoBehaviour)
public:
    void OnPreCull() { Act("OnPreCull"); }
    void OnPreRender() { Act("OnPreRender"); }
    void OnPostRender() { Act("OnPostRender"); }
    static inline void (*s_Action)(const std::string& message, ::Object* behaviour) = nullptr;

private:
    void Act(const char* message);
};

class SetupCoroutineLike : public managed::Object
{
    MANAGED_CLASS(SetupCoroutineLike, managed::Object)
public:
    static void InvokeMoveNext(managed::Object* enumerator, intptr_t result);
    static managed::Ref<managed::Object> InvokeMember(managed::Object* target, managed::String* name, managed::Object* value);
};

class WaitForSecondsLike : public managed::Object
{
    MANAGED_CLASS(WaitForSecondsLike, managed::Object)
public:
    float m_Seconds = 0.0f;
};

class WaitForFixedUpdateLike : public managed::Object
{
    MANAGED_CLASS(WaitForFixedUpdateLike, managed::Object)
};

class WaitForEndOfFrameLike : public managed::Object
{
    MANAGED_CLASS(WaitForEndOfFrameLike, managed::Object)
};

class CoroutineLike : public managed::Object
{
    MANAGED_CLASS(CoroutineLike, managed::Object)
public:
    void* m_NativeHandle = nullptr;
};

class AsyncOperationLike : public managed::Object
{
    MANAGED_CLASS(AsyncOperationLike, managed::Object)
public:
    void* m_NativeHandle = nullptr;
};

// Registers the object model with MonoBehaviour, loads the test assembly,
// and points the core record at the test classes.
void EnsureScriptComponentTestEnvironment();
// Engine classes a test program adds to the test world's object model (the
// animation module's, for scripts that Animators call): registerClasses runs
// before the type registry is built, initializeClasses once the message
// handler is (before its support table). Set before the first set-up.
void SetExtraScriptComponentTestClasses(void (*registerClasses)(), void (*initializeClasses)());

class ScriptComponentTest : public ::testing::Test
{
    // The modules the tests install; put back after each test.
    Seam<ScriptComponentModules>::ScopedOverride m_ScriptComponentModulesSeam;

protected:
    void SetUp() override;
    void TearDown() override;

    GameObject* MakeGameObject(const char* name, bool active = true);
    // A script component of the class (its cache with the order) attached to
    // the game object, which awakens it; `enabled` is set first.
    MonoBehaviour* AddScript(GameObject& gameObject, const managed::Class* klass, int order = 0, bool enabled = true);
    // The script component alone, not attached.
    MonoBehaviour* MakeScript(const managed::Class* klass, int order = 0);

    // One frame in player-loop order: the start-up delayed pass, the fixed
    // steps with their delayed pass, the update, the dynamic delayed pass,
    // the late update, the dynamic pass again and the end of the frame.
    void Frame();

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_GameObjects;
};
} // namespace sctest
