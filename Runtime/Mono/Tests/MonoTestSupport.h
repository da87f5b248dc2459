#pragma once

#include <string>

#include "Host/ManagedRuntime/Enumerator.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

// The managed classes the script manager's tests resolve: the engine's
// start-up classes and script bases (namespace "VeltoEngine") join the
// test core module, small script classes (namespace "Game") are in
// "MonoTests.dll".
namespace monotest
{
inline constexpr const char* kMonoTestAssembly = "MonoTests.dll";

// Whether the start-up entry points throw.
struct StartupCalls
{
    static inline bool s_Throw = false;
    static inline int s_SynchronizationContexts = 0;
    static inline int s_Catchers = 0;
    static inline std::string s_ProjectFolder;
};

class TestMonoBehaviour : public scriptingtest::EngineComponent
{
    MANAGED_CLASS(TestMonoBehaviour, scriptingtest::EngineComponent)
};

class TestScriptableObject : public scriptingtest::EngineObject
{
    MANAGED_CLASS(TestScriptableObject, scriptingtest::EngineObject)
};

// Named like the engine's Transform, so that it maps to that engine type.
class TransformLike : public scriptingtest::EngineComponent
{
    MANAGED_CLASS(TransformLike, scriptingtest::EngineComponent)
};

class RenderTextureLike : public scriptingtest::EngineObject
{
    MANAGED_CLASS(RenderTextureLike, scriptingtest::EngineObject)
};

// Scripts: one behaviour each.
class PlainStart : public TestMonoBehaviour
{
    MANAGED_CLASS(PlainStart, TestMonoBehaviour)
public:
    void Start() {}
    void Update() {}
};

class CoroutineStart : public TestMonoBehaviour
{
    MANAGED_CLASS(CoroutineStart, TestMonoBehaviour)
public:
    managed::Ref<managed::IEnumerator> Start() { return nullptr; }
};

class BadMessages : public TestMonoBehaviour
{
    MANAGED_CLASS(BadMessages, TestMonoBehaviour)
public:
    void Update(int32_t) {}
    managed::Ref<managed::IEnumerator> LateUpdate() { return nullptr; }
    void OnRenderImage(RenderTextureLike*) {}
    static void FixedUpdate() {}
};

class GoodRenderImage : public TestMonoBehaviour
{
    MANAGED_CLASS(GoodRenderImage, TestMonoBehaviour)
public:
    void OnRenderImage(RenderTextureLike*, managed::Object*) {}
};

class BaseWithPrivateUpdate : public TestMonoBehaviour
{
    MANAGED_CLASS(BaseWithPrivateUpdate, TestMonoBehaviour)
public:
    void Update() {}
};

class DerivedWithPublicUpdate : public BaseWithPrivateUpdate
{
    MANAGED_CLASS(DerivedWithPublicUpdate, BaseWithPrivateUpdate)
public:
    void Update() {}
};

class AbstractScript : public TestMonoBehaviour
{
    MANAGED_CLASS(AbstractScript, TestMonoBehaviour)
};

class NotAScript : public scriptingtest::EngineObject
{
    MANAGED_CLASS(NotAScript, scriptingtest::EngineObject)
};

class Asset : public TestScriptableObject
{
    MANAGED_CLASS(Asset, TestScriptableObject)
};

// Receivers of the tests' engine message, whose parameter is a Component.
class TakesBaseClass : public TestMonoBehaviour
{
    MANAGED_CLASS(TakesBaseClass, TestMonoBehaviour)
public:
    void OnTestTouched(scriptingtest::EngineObject*) {}
    void OnLevelWasLoaded() {}
};

class TakesDerivedClass : public TestMonoBehaviour
{
    MANAGED_CLASS(TakesDerivedClass, TestMonoBehaviour)
public:
    void OnTestTouched(TransformLike*) {}
};

class TakesTwo : public TestMonoBehaviour
{
    MANAGED_CLASS(TakesTwo, TestMonoBehaviour)
public:
    void OnTestTouched(managed::Object*, managed::Object*) {}
};

class Outer : public managed::Object
{
    MANAGED_CLASS(Outer, managed::Object)
};

class Middle : public managed::Object
{
    MANAGED_CLASS(Middle, managed::Object)
};

class Inner : public TestMonoBehaviour
{
    MANAGED_CLASS(Inner, TestMonoBehaviour)
};

// An engine class that hosts a managed script, as the script component does.
class TestScriptHost : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TestScriptHost, NamedObject)

public:
    TestScriptHost(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    MonoScriptCache* cache = nullptr;
};

// Registers the engine classes of the script manager (and TestScriptHost)
// once and loads "MonoTests.dll".
void EnsureMonoTestEnvironment();

// A script manager in slot 5 whose assemblies are "VeltoEngine.dll" (no
// classes, index 0), the core module (flag 2)
// and the test assemblies, awakened: the core record then knows the test
// classes (and logs the many engine classes the tests lack).
class MonoManagerTest : public scriptingtest::ScriptingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    MonoManager* m_Manager = nullptr;
};
} // namespace monotest
