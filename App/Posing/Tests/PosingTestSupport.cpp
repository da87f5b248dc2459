/*
 * Runs the posing tests on the real managed runtime while frame time, input and the main camera
 * come from plain variables. The setters write file-level state, and small doubles, put in under
 * the engine's internal call names, read it whenever the kit asks, so a test can change a value
 * between two calls. EnsurePosingTestEnvironment does the costly start-up once per process;
 * PosingTest::SetUp calls it before each test and then puts that state back to its defaults.
 * TearDown destroys the objects the test made and stops the world playing.
 */
#include "App/Posing/Tests/PosingTestSupport.h"

#include <cstring>
#include <map>
#include <string>

#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/PosingKit.h"
#include "App/Shared/Tests/SceneObjectTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace posingtest
{
namespace
{
float s_FrameTime = 0.0f;
// Counts up on each read of the frame time. Only SetUp sets it back to 0; SetFrameTime does not,
// so a test that changes the time twice sees a running total.
int s_FrameTimeReads = 0;

float FrameTimeDouble()
{
    ++s_FrameTimeReads;
    return s_FrameTime;
}

int32_t s_KeyDown = -1;

bool KeyDownDouble(int32_t key)
{
    return key == s_KeyDown;
}

int32_t s_KeyHeld = -1;

bool KeyHeldDouble(int32_t key)
{
    return key == s_KeyHeld;
}

// Smoothed and raw values are kept apart: after SetAxis alone, a raw read of the same axis still
// answers 0.
std::map<std::string, float> s_Axes;
std::map<std::string, float> s_RawAxes;
uint32_t s_ButtonsHeld = 0;

float AxisDouble(managed::String* name)
{
    if (name == nullptr)
        return 0.0f;
    // find is used because operator[] would add an entry for an axis that was merely read. The key
    // is copied into a std::string before the converted text goes away.
    auto found = s_Axes.find(managed::String::ToUTF8(name).c_str());
    return found != s_Axes.end() ? found->second : 0.0f;
}

float RawAxisDouble(managed::String* name)
{
    if (name == nullptr)
        return 0.0f;
    auto found = s_RawAxes.find(managed::String::ToUTF8(name).c_str());
    return found != s_RawAxes.end() ? found->second : 0.0f;
}

bool ButtonHeldDouble(int32_t button)
{
    // The range is tested first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined. A mask of 5 (binary 101) holds buttons 0 and 2.
    return button >= 0 && button < 32 && (s_ButtonsHeld & (1u << button)) != 0;
}

std::string s_NamedButtonHeld;

bool NamedButtonHeldDouble(managed::String* name)
{
    // The null test must come before the conversion. The empty test keeps the "none held" state
    // from matching a query for an empty name.
    return name != nullptr && !s_NamedButtonHeld.empty() && s_NamedButtonHeld == managed::String::ToUTF8(name).c_str();
}

// This reference outlives a single test, so SetUp and TearDown both clear it; otherwise a camera
// set by one test would be answered in the next.
managed::Ref<managed::Object> s_MainCamera;

managed::Ref<managed::Object> MainCameraDouble()
{
    return s_MainCamera;
}

// "VeltoEngine.dll" stands for the engine's modules merged: here the core,
// physics and animation modules.
ScriptingClass FindPosingTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(
        assemblyFileName, nameSpace, name,
        {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysicsModuleAssembly, VeltoEngine::kAnimationModuleAssembly});
}
} // namespace

void SetFrameTime(float seconds)
{
    s_FrameTime = seconds;
}

void SetKeyDown(int32_t key)
{
    s_KeyDown = key;
}

void SetKeyHeld(int32_t key)
{
    s_KeyHeld = key;
}

void SetAxis(const char* name, float value)
{
    s_Axes[name] = value;
}

void SetRawAxis(const char* name, float value)
{
    s_RawAxes[name] = value;
}

void SetPointerButtonsHeld(uint32_t buttons)
{
    s_ButtonsHeld = buttons;
}

// Leaves the key gone down, the frame time and the main camera alone; SetUp resets those itself. A
// test that calls this halfway has to call SetKeyDown(-1) as well if it set one.
void ResetInput()
{
    s_Axes.clear();
    s_RawAxes.clear();
    s_KeyHeld = -1;
    s_ButtonsHeld = 0;
    s_NamedButtonHeld.clear();
}

void SetNamedButtonHeld(const char* name)
{
    // The name must not be null, since a std::string is assigned from it. An empty name releases
    // the button.
    s_NamedButtonHeld = name;
}

void SetMainCamera(managed::Ref<managed::Object> camera)
{
    s_MainCamera = std::move(camera);
}

int FrameTimeReads()
{
    return s_FrameTimeReads;
}

void EnsurePosingTestEnvironment()
{
    // The initializer of a local static runs once, on the first call, and later calls pass
    // straight through. Nothing here is undone, so all tests in the process share the loaded
    // assemblies and registered classes.
    static const bool ready = []
    {
        // The runtime starts before the first assembly is loaded, and the kit's assembly follows
        // the engine modules whose types its components use.
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kAnimationModuleRegistration);
        managed::LoadAssembly(Posing::kPosingKitAssembly);
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        EnsurePhysicsModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        // The animation module's Animator, for the kit's figure animation.
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Avatar, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(Motion, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(AnimationClip, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(RuntimeAnimatorController, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(AnimatorController, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(AnimatorOverrideController, "Animation");
        VELTO_ENSURE_CLASS_FOR_TESTS(Animator, "Animation");
        // Comes after the whole list of registrations; a class that a new test needs belongs in
        // the list above.
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        Animator::InitializeClass();
        StartScriptingForTests(&FindPosingTestClass);
        MonoBehaviour::InitializeClass();
        RegisterEngineNativeCalls();
        // The doubles are added after RegisterEngineNativeCalls so that they are the last entries
        // under these names. The strings carry the parameter types and have to match the managed
        // declarations. A KeyCode arrives as a 32-bit integer, hence the int32_t parameters.
        managed::AddInternalCall("VeltoEngine.Time::get_deltaTime()", &FrameTimeDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetKeyDownInt(VeltoEngine.KeyCode)", &KeyDownDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetKeyInt(VeltoEngine.KeyCode)", &KeyHeldDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetAxis(System.String)", &AxisDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetAxisRaw(System.String)", &RawAxisDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButton(System.Int32)", &ButtonHeldDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetButton(System.String)", &NamedButtonHeldDouble);
        managed::AddInternalCall("VeltoEngine.Camera::get_main()", &MainCameraDouble);
        return true;
    }();
    (void)ready;
}

void PosingTest::SetUp()
{
    EnsurePosingTestEnvironment();
    SetIsWorldPlaying(true);
    m_Calls = CreateObjectFromCode<DelayedCallManager>();
    // Warnings are held back once shown, so without this a test that counts log records would
    // depend on the tests run before it.
    Posing::testing::ResetWarningShown();
    s_FrameTime = 0.0f;
    s_FrameTimeReads = 0;
    s_MainCamera = nullptr;
    s_KeyDown = -1;
    ResetInput();
}

// Works backwards through SetUp: the scene objects go while the call manager still exists and the
// world still plays.
void PosingTest::TearDown()
{
    s_MainCamera = nullptr;
    apptest::DestroySceneObjects(m_Made);
    Object::DeleteInstance(m_Calls);
    SetIsWorldPlaying(false);
}

GameObject& PosingTest::MakeGameObject(const char* name, GameObject* parent, const Vector3f& position)
{
    // The helper notes the new object in m_Made, the list that TearDown destroys. Objects made
    // some other way are the test's own to clean up.
    return apptest::MakeSceneObject(m_Made, name, parent, position);
}

managed::Ref<VeltoEngine::Transform> PosingTest::TransformShell(GameObject& gameObject)
{
    return apptest::TransformShellOf(gameObject);
}

MonoBehaviour& PosingTest::AddScript(GameObject& gameObject, const managed::Class* klass)
{
    return AddScriptComponentForTests(gameObject, klass);
}
} // namespace posingtest
