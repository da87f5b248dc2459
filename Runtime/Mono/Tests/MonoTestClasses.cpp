#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Mono/MonoScript.h"

namespace monotest
{
namespace
{
class SynchronizationContextLike : public managed::Object
{
    MANAGED_CLASS(SynchronizationContextLike, managed::Object)
public:
    static void Initialize()
    {
        ++StartupCalls::s_SynchronizationContexts;
        if (StartupCalls::s_Throw)
            managed::RaiseInvalidOperationException("no context");
    }
};

class UnhandledExceptionHandlerLike : public managed::Object
{
    MANAGED_CLASS(UnhandledExceptionHandlerLike, managed::Object)
public:
    static void RegisterCatcher()
    {
        ++StartupCalls::s_Catchers;
        if (StartupCalls::s_Throw)
            managed::RaiseInvalidOperationException("no catcher");
    }
};

class StackTraceUtilityLike : public managed::Object
{
    MANAGED_CLASS(StackTraceUtilityLike, managed::Object)
public:
    static void SetProjectFolder(managed::String* folder)
    {
        StartupCalls::s_ProjectFolder = managed::String::ToUTF8(folder).c_str();
        if (StartupCalls::s_Throw)
            managed::RaiseInvalidOperationException("no folder");
    }
};

void RegisterMonoCoreClasses(managed::Image& image)
{
    image.Register<TestMonoBehaviour>();
    image.Register<TestScriptableObject>();
    image.Register<RenderTextureLike>();
    image.Register<SynchronizationContextLike>();
    image.Register<UnhandledExceptionHandlerLike>();
    image.Register<StackTraceUtilityLike>();
}

void RegisterMonoTestAssembly(managed::Image& image)
{
    image.Register<TransformLike>();
    image.Register<PlainStart>();
    image.Register<CoroutineStart>();
    image.Register<BadMessages>();
    image.Register<GoodRenderImage>();
    image.Register<BaseWithPrivateUpdate>();
    image.Register<DerivedWithPublicUpdate>();
    image.Register<AbstractScript>();
    image.Register<NotAScript>();
    image.Register<Asset>();
    image.Register<TakesBaseClass>();
    image.Register<TakesDerivedClass>();
    image.Register<TakesTwo>();
    image.Register<Outer>();
    image.Register<Middle>();
    image.Register<Inner>();
}

void RegisterNoClasses(managed::Image&) {}

const TypeAttribute kTestScriptHostAttributes[] = {{TypeOf<IManagedObjectHost>(), nullptr}};
} // namespace

void SynchronizationContextLike::Describe(managed::ClassBuilder<SynchronizationContextLike>& d)
{
    d.Name("VeltoEngine", "VeltoSynchronizationContext", scriptingtest::kCoreModule);
    d.Method<&SynchronizationContextLike::Initialize>("InitializeSynchronizationContext");
}
MANAGED_CLASS_DEFINE(SynchronizationContextLike)

void UnhandledExceptionHandlerLike::Describe(managed::ClassBuilder<UnhandledExceptionHandlerLike>& d)
{
    d.Name("VeltoEngine", "UnhandledExceptionHandler", scriptingtest::kCoreModule);
    d.Method<&UnhandledExceptionHandlerLike::RegisterCatcher>("RegisterUECatcher");
}
MANAGED_CLASS_DEFINE(UnhandledExceptionHandlerLike)

void StackTraceUtilityLike::Describe(managed::ClassBuilder<StackTraceUtilityLike>& d)
{
    d.Name("VeltoEngine", "StackTraceUtility", scriptingtest::kCoreModule);
    d.Method<&StackTraceUtilityLike::SetProjectFolder>("SetProjectFolder").Params({"folder"});
}
MANAGED_CLASS_DEFINE(StackTraceUtilityLike)

void TestMonoBehaviour::Describe(managed::ClassBuilder<TestMonoBehaviour>& d)
{
    d.Name("VeltoEngine", "MonoBehaviour", scriptingtest::kCoreModule);
}
MANAGED_CLASS_DEFINE(TestMonoBehaviour)

void TestScriptableObject::Describe(managed::ClassBuilder<TestScriptableObject>& d)
{
    d.Name("VeltoEngine", "ScriptableObject", scriptingtest::kCoreModule);
}
MANAGED_CLASS_DEFINE(TestScriptableObject)

void RenderTextureLike::Describe(managed::ClassBuilder<RenderTextureLike>& d)
{
    d.Name("VeltoEngine", "RenderTexture", scriptingtest::kCoreModule);
}
MANAGED_CLASS_DEFINE(RenderTextureLike)

void TransformLike::Describe(managed::ClassBuilder<TransformLike>& d)
{
    d.Name("MonoTests", "Transform", kMonoTestAssembly);
}
MANAGED_CLASS_DEFINE(TransformLike)

void PlainStart::Describe(managed::ClassBuilder<PlainStart>& d)
{
    d.Name("Game", "PlainStart", kMonoTestAssembly);
    d.Method<&PlainStart::Start>("Start");
    d.Method<&PlainStart::Update>("Update");
}
MANAGED_CLASS_DEFINE(PlainStart)

void CoroutineStart::Describe(managed::ClassBuilder<CoroutineStart>& d)
{
    d.Name("Game", "CoroutineStart", kMonoTestAssembly);
    d.Method<&CoroutineStart::Start>("Start");
}
MANAGED_CLASS_DEFINE(CoroutineStart)

void BadMessages::Describe(managed::ClassBuilder<BadMessages>& d)
{
    d.Name("Game", "BadMessages", kMonoTestAssembly);
    d.Method<&BadMessages::Update>("Update").Params({"value"});
    d.Method<&BadMessages::LateUpdate>("LateUpdate");
    d.Method<&BadMessages::OnRenderImage>("OnRenderImage").Params({"source"});
    d.Method<&BadMessages::FixedUpdate>("FixedUpdate");
}
MANAGED_CLASS_DEFINE(BadMessages)

void GoodRenderImage::Describe(managed::ClassBuilder<GoodRenderImage>& d)
{
    d.Name("Game", "GoodRenderImage", kMonoTestAssembly);
    d.Method<&GoodRenderImage::OnRenderImage>("OnRenderImage").Params({"source", "destination"});
}
MANAGED_CLASS_DEFINE(GoodRenderImage)

void BaseWithPrivateUpdate::Describe(managed::ClassBuilder<BaseWithPrivateUpdate>& d)
{
    d.Name("Game", "BaseWithPrivateUpdate", kMonoTestAssembly);
    d.Method<&BaseWithPrivateUpdate::Update>("Update", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(BaseWithPrivateUpdate)

void DerivedWithPublicUpdate::Describe(managed::ClassBuilder<DerivedWithPublicUpdate>& d)
{
    d.Name("Game", "DerivedWithPublicUpdate", kMonoTestAssembly);
    d.Method<&DerivedWithPublicUpdate::Update>("Update", managed::kMethodPublic);
}
MANAGED_CLASS_DEFINE(DerivedWithPublicUpdate)

void AbstractScript::Describe(managed::ClassBuilder<AbstractScript>& d)
{
    d.Name("Game", "AbstractScript", kMonoTestAssembly).Flags(managed::kTypeAbstract);
}
MANAGED_CLASS_DEFINE(AbstractScript)

void NotAScript::Describe(managed::ClassBuilder<NotAScript>& d)
{
    d.Name("Game", "NotAScript", kMonoTestAssembly);
}
MANAGED_CLASS_DEFINE(NotAScript)

void Asset::Describe(managed::ClassBuilder<Asset>& d)
{
    d.Name("Game", "Asset", kMonoTestAssembly);
}
MANAGED_CLASS_DEFINE(Asset)

void TakesBaseClass::Describe(managed::ClassBuilder<TakesBaseClass>& d)
{
    d.Name("Game", "TakesBaseClass", kMonoTestAssembly);
    d.Method<&TakesBaseClass::OnTestTouched>("OnTestTouched").Params({"touched"});
    d.Method<&TakesBaseClass::OnLevelWasLoaded>("OnLevelWasLoaded");
}
MANAGED_CLASS_DEFINE(TakesBaseClass)

void TakesDerivedClass::Describe(managed::ClassBuilder<TakesDerivedClass>& d)
{
    d.Name("Game", "TakesDerivedClass", kMonoTestAssembly);
    d.Method<&TakesDerivedClass::OnTestTouched>("OnTestTouched").Params({"touched"});
}
MANAGED_CLASS_DEFINE(TakesDerivedClass)

void TakesTwo::Describe(managed::ClassBuilder<TakesTwo>& d)
{
    d.Name("Game", "TakesTwo", kMonoTestAssembly);
    d.Method<&TakesTwo::OnTestTouched>("OnTestTouched").Params({"a", "b"});
}
MANAGED_CLASS_DEFINE(TakesTwo)

void Outer::Describe(managed::ClassBuilder<Outer>& d)
{
    d.Name("Game", "Outer", kMonoTestAssembly);
}
MANAGED_CLASS_DEFINE(Outer)

void Middle::Describe(managed::ClassBuilder<Middle>& d)
{
    d.Name("Game", "Middle", kMonoTestAssembly).NestedIn<Outer>();
}
MANAGED_CLASS_DEFINE(Middle)

void Inner::Describe(managed::ClassBuilder<Inner>& d)
{
    d.Name("Game", "Inner", kMonoTestAssembly).NestedIn<Middle>();
}
MANAGED_CLASS_DEFINE(Inner)

void EnsureMonoTestEnvironment()
{
    scriptingtest::EnsureScriptingTestEnvironment();
    static const bool ready = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoManager, "Core");
        RegisterObjectClass<TestScriptHost>(900101, "TestScriptHost", "", "Tests", kTestScriptHostAttributes, 1);
        InitializeTypeRegistry();
        managed::LoadAssembly({"VeltoEngine.dll", &RegisterNoClasses});
        managed::LoadAssembly({scriptingtest::kCoreModule, &RegisterMonoCoreClasses});
        managed::LoadAssembly({kMonoTestAssembly, &RegisterMonoTestAssembly});
        return true;
    }();
    (void)ready;
}

void MonoManagerTest::SetUp()
{
    ScriptingTest::SetUp();
    EnsureMonoTestEnvironment();
    m_Manager = CreateObjectFromCode<MonoManager>(kMemManager);
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* name : {"VeltoEngine.dll", scriptingtest::kCoreModule, kMonoTestAssembly, "Managed/ScriptingTests.dll",
                             scriptingtest::kTestsModule, "Missing.dll"})
        names.push_back(core::string(name));
    dynamic_array<int32_t> types(kMemTempAlloc);
    for (int32_t type : {0, 2, 0, 4, 0, 2})
        types.push_back(type);
    m_Manager->SetAssemblies(names, types);
    m_Manager->AwakeAfterLoad(kAwakeLoadedFromDisk);
}

void MonoManagerTest::TearDown()
{
    Object::DeleteInstance(m_Manager);
    m_Manager = nullptr;
}
} // namespace monotest
