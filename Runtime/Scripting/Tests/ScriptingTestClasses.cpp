/*
 * Describes the managed classes that the scripting tests call and wrap, groups them into three
 * assemblies and starts the runtime that holds them. Each class states its managed name, assembly
 * and methods in Describe, and one Register function per assembly puts the classes into an image.
 * EnsureScriptingTestEnvironment loads those images once, then points the class lookup at
 * FindTestClass, which answers from them. The lookup seam and the runtime are shared by the whole
 * test program, so the global environment at the end takes both down.
 */
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"

namespace scriptingtest
{
void Outer::Describe(managed::ClassBuilder<Outer>& d)
{
    d.Name("Game", "Outer", kTestAssembly);
}
MANAGED_CLASS_DEFINE(Outer)

void Inner::Describe(managed::ClassBuilder<Inner>& d)
{
    d.Name("Game", "Inner", kTestAssembly).NestedIn<Outer>();
}
MANAGED_CLASS_DEFINE(Inner)

void IJumper::Describe(managed::ClassBuilder<IJumper>& d)
{
    d.Name("Game", "IJumper", kTestAssembly);
    // Abstract as well as virtual, matching the pure virtual Hop in C++; Runner supplies the body.
    d.Method<&IJumper::Hop>("Hop", managed::kMethodPublic | managed::kMethodVirtual | managed::kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IJumper)

void Walker::Describe(managed::ClassBuilder<Walker>& d)
{
    d.Name("Game", "Walker", kTestAssembly);
    d.Method<&Walker::Jump>("Jump");
    d.Method<&Walker::Land>("Land");
}
MANAGED_CLASS_DEFINE(Walker)

void Runner::Describe(managed::ClassBuilder<Runner>& d)
{
    d.Name("Game", "Runner", kTestAssembly).Implements<IJumper>();
    // The managed name is "Jump" although the C++ method is JumpHigh. Walker, the parent, also has
    // a "Jump", so the two differ in their parameters: none on Walker, one on Runner.
    d.Method<&Runner::JumpHigh>("Jump").Params({"height"});
    d.Method<&Runner::Hop>("Hop", managed::kMethodPublic | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Runner)

Unmakeable::Unmakeable()
{
    // Raised from the C++ constructor, so no instance ever comes to exist. Fragile covers the
    // other case, where the C++ object is built and its managed constructor throws.
    managed::RaiseInvalidOperationException("cannot be made");
}

void Unmakeable::Describe(managed::ClassBuilder<Unmakeable>& d)
{
    d.Name("Game", "Unmakeable", kTestAssembly);
}
MANAGED_CLASS_DEFINE(Unmakeable)

void Fragile::Construct()
{
    // Counted before the raise, so the field shows that the constructor ran: it starts at 0 and
    // reads 1 after one failed construction.
    ++m_Constructed;
    managed::RaiseInvalidOperationException("fragile");
}

void Fragile::Describe(managed::ClassBuilder<Fragile>& d)
{
    d.Name("Game", "Fragile", kTestAssembly);
    d.Field("m_Constructed", &Fragile::m_Constructed, managed::kFieldPublic);
    // ".ctor" is the metadata name of an instance constructor, which makes Construct the managed
    // constructor, separate from the C++ one.
    d.Method<&Fragile::Construct>(".ctor");
}
MANAGED_CLASS_DEFINE(Fragile)

void Calls::Fail()
{
    managed::RaiseInvalidOperationException("boom");
}

bool Calls::FailBool()
{
    // The raise leaves by exception, so no bool is ever returned to the caller.
    managed::RaiseInvalidOperationException("no bool");
}

bool Calls::Yes()
{
    return true;
}

int32_t Calls::Add3(int32_t a, int32_t b, int32_t c)
{
    return a + b + c;
}

// Depends on the order of its arguments, unlike Add3: Subtract(5, 3) gives 2 and Subtract(3, 5)
// gives -2, so swapped arguments show.
int32_t Calls::Subtract(int32_t a, int32_t b)
{
    return a - b;
}

// Returns both results through its reference parameters. The message is derived from the
// exception, so "boom" becomes "extracted: boom", while the trace is the same fixed text on each
// call.
void Calls::Extract(managed::Exception* exception, managed::Ref<managed::String>& message, managed::Ref<managed::String>& trace)
{
    message = managed::String::Create((std::string("extracted: ") + managed::String::ToUTF8(exception->GetMessage().Get()).c_str()).c_str());
    trace = managed::String::Create("Game.Player:Jump () (at Assets/Player.cs:3)");
}

// Raises before it writes either reference, so message and trace keep what the caller had put in
// them.
void Calls::ExtractFails(managed::Exception*, managed::Ref<managed::String>&, managed::Ref<managed::String>&)
{
    managed::RaiseArgumentException("extraction failed", nullptr);
}

managed::Ref<managed::String> Calls::ExtractStackTrace()
{
    // The text comes from a static that a test sets beforehand; it stays set for later tests until
    // one changes it.
    return managed::String::Create(s_StackTrace.c_str());
}

managed::Ref<managed::ArrayBase> Calls::NoRequiredComponents(Object*)
{
    // Counts over the whole program and is not reset here, so a test has to set it or note its
    // value before the calls it wants to count.
    ++s_HelperCalls;
    // An empty array, not null, is the answer for a type that requires nothing.
    return managed::ArrayBase::Create(managed::Object::StaticClass(), 0);
}

void Calls::Describe(managed::ClassBuilder<Calls>& d)
{
    d.Name("Game", "Calls", kTestAssembly);
    d.Method<&Calls::Fail>("Fail");
    d.Method<&Calls::FailBool>("FailBool");
    d.Method<&Calls::Yes>("Yes");
    d.Method<&Calls::Add3>("Add3").Params({"a", "b", "c"});
    d.Method<&Calls::Subtract>("Subtract").Params({"a", "b"});
    // Returns 7 in spite of its name, so a caller can check the result of a method without
    // parameters.
    d.Method<&Calls::Nothing>("Nothing");
    d.Method<&Calls::Echo>("Echo").Params({"text"});
    d.Method<&Calls::Extract>("Extract").Params({"exception", "message", "trace"});
    d.Method<&Calls::ExtractFails>("ExtractFails").Params({"exception", "message", "trace"});
    d.Method<&Calls::ExtractStackTrace>("ExtractStackTrace");
    d.Method<&Calls::NoRequiredComponents>("NoRequiredComponents").Params({"type"});
}
MANAGED_CLASS_DEFINE(Calls)

managed::Ref<managed::String> FailingTraceUtility::ExtractStackTrace()
{
    managed::RaiseInvalidOperationException("no trace");
}

void FailingTraceUtility::Describe(managed::ClassBuilder<FailingTraceUtility>& d)
{
    d.Name("Game", "FailingTraceUtility", kTestAssembly);
    d.Method<&FailingTraceUtility::ExtractStackTrace>("ExtractStackTrace");
}
MANAGED_CLASS_DEFINE(FailingTraceUtility)

void EngineObject::Describe(managed::ClassBuilder<EngineObject>& d)
{
    d.Name("VeltoEngine", "Object", kCoreModule);
    // The derived engine classes inherit this field and describe none of their own.
    d.Field("m_CachedPtr", &EngineObject::m_CachedPtr, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(EngineObject)

void EngineComponent::Describe(managed::ClassBuilder<EngineComponent>& d)
{
    d.Name("VeltoEngine", "Component", kCoreModule);
}
MANAGED_CLASS_DEFINE(EngineComponent)

void EngineGameObject::Describe(managed::ClassBuilder<EngineGameObject>& d)
{
    d.Name("VeltoEngine", "GameObject", kCoreModule);
}
MANAGED_CLASS_DEFINE(EngineGameObject)

void EngineTestAsset::Describe(managed::ClassBuilder<EngineTestAsset>& d)
{
    // Sits in another assembly than its base class. A lookup must name this module, since
    // FindTestClass maps "VeltoEngine.dll" to the core module alone.
    d.Name("VeltoEngine", "TestAsset", kTestsModule);
}
MANAGED_CLASS_DEFINE(EngineTestAsset)

namespace
{
void RegisterTestAssembly(managed::Image& image)
{
    image.Register<Outer>();
    image.Register<Inner>();
    image.Register<IJumper>();
    image.Register<Walker>();
    image.Register<Runner>();
    image.Register<Unmakeable>();
    image.Register<Fragile>();
    image.Register<Calls>();
    image.Register<FailingTraceUtility>();
}

void RegisterCoreModule(managed::Image& image)
{
    image.Register<EngineObject>();
    image.Register<EngineComponent>();
    image.Register<EngineGameObject>();
}

void RegisterTestsModule(managed::Image& image)
{
    image.Register<EngineTestAsset>();
}

// The script manager's lookup by assembly, from the loaded images; the
// facade "VeltoEngine.dll" answers for the core module, and the core module
// answers "Behaviour" with Component (two native types on one class).
ScriptingClass FindTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    // Rewritten before the "Behaviour" check so that both names of the core module reach it:
    // "VeltoEngine.dll" with VeltoEngine.Behaviour also yields EngineComponent.
    if (std::strcmp(assemblyFileName, "VeltoEngine.dll") == 0)
        assemblyFileName = kCoreModule;
    if (std::strcmp(assemblyFileName, kCoreModule) == 0 && std::strcmp(nameSpace, "VeltoEngine") == 0 &&
        std::strcmp(name, "Behaviour") == 0)
        return EngineComponent::StaticClass();
    // An assembly that is not loaded gives null, just as a missing class does.
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image ? image->FindClass(nameSpace, name) : nullptr;
}

// The test class look-up, for the program's life.
Seam<ScriptingClassLookupServices>::ScopedOverride& TestLookupSeam()
{
    // Built on the first call and not during static initialization, so it does not depend on the
    // order in which source files are initialized.
    static Seam<ScriptingClassLookupServices>::ScopedOverride s_LookupSeam;
    return s_LookupSeam;
}

// googletest owns the registered environment and runs its TearDown after the tests, so they all
// share one runtime.
class ScriptingTestEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // No look-up outlives the runtime.
        TestLookupSeam().Install(ScriptingClassLookupServices{});
        managed::ShutdownRuntime();
    }
};
::testing::Environment* const s_ScriptingTestEnvironment = ::testing::AddGlobalTestEnvironment(new ScriptingTestEnvironment);
} // namespace

void EnsureScriptingTestEnvironment()
{
    // The initializer of a local static runs once, even when every test's SetUp calls this
    // function. The runtime must be up before assemblies are loaded into it.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly({kTestAssembly, &RegisterTestAssembly});
        managed::LoadAssembly({kCoreModule, &RegisterCoreModule});
        managed::LoadAssembly({kTestsModule, &RegisterTestsModule});
        EnsureObjectModelForTests();
        InstallScriptingObjectHandles();
        return true;
    }();
    (void)ready;
    // Outside the once-only block on purpose: a test may have put another lookup in the seam, and
    // this restores FindTestClass for the next one.
    TestLookupSeam()->classFromAssembly = &FindTestClass;
}
} // namespace scriptingtest
