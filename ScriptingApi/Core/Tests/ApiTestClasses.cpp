/*
 * Describes the managed classes that the scripting tests use and registers them in two images, one
 * for the game's test assembly and one for the tests module. The scripts leave evidence of what
 * ran: text entries in static lists, or counters in fields described to the runtime. Coroutines
 * take what they wait for from static references that a caller fills through the returned
 * reference, so those have to be set before the coroutine reaches its yield. The lists and
 * references outlive a single script, and nothing here resets them.
 */
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"

#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"

namespace apitest
{
void IHoverable::Describe(managed::ClassBuilder<IHoverable>& d)
{
    d.Name("Game", "IHoverable", kApiTestAssembly);
}
MANAGED_CLASS_DEFINE(IHoverable)

void HoverScript::Describe(managed::ClassBuilder<HoverScript>& d)
{
    // HoverScript and TestBehaviourShell both implement IHoverable, but they belong to different
    // assemblies, so a lookup by interface can meet a type from each.
    d.Name("Game", "HoverScript", kApiTestAssembly).Implements<IHoverable>();
}
MANAGED_CLASS_DEFINE(HoverScript)

void PlainScript::Describe(managed::ClassBuilder<PlainScript>& d)
{
    d.Name("Game", "PlainScript", kApiTestAssembly);
}
MANAGED_CLASS_DEFINE(PlainScript)

void BaseScript::Describe(managed::ClassBuilder<BaseScript>& d)
{
    d.Name("Game", "BaseScript", kApiTestAssembly);
}
MANAGED_CLASS_DEFINE(BaseScript)

void DerivedScript::Describe(managed::ClassBuilder<DerivedScript>& d)
{
    d.Name("Game", "DerivedScript", kApiTestAssembly);
}
MANAGED_CLASS_DEFINE(DerivedScript)

void Data::Describe(managed::ClassBuilder<Data>& d)
{
    using namespace managed;
    d.Name("Game", "Data", kApiTestAssembly);
    // The counters are public fields in the metadata, while the four methods below are private
    // there and are listed by name.
    d.Field("m_Awakes", &Data::m_Awakes, kFieldPublic);
    d.Field("m_Enables", &Data::m_Enables, kFieldPublic);
    d.Field("m_Disables", &Data::m_Disables, kFieldPublic);
    d.Field("m_Resets", &Data::m_Resets, kFieldPublic);
    d.Method<&Data::Awake>("Awake", kMethodPrivate);
    d.Method<&Data::OnEnable>("OnEnable", kMethodPrivate);
    d.Method<&Data::OnDisable>("OnDisable", kMethodPrivate);
    d.Method<&Data::Reset>("Reset", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(Data)

void GlobalData::Describe(managed::ClassBuilder<GlobalData>& d)
{
    d.Name("", "GlobalData", kApiTestAssembly);
}
MANAGED_CLASS_DEFINE(GlobalData)

void PlainRecord::Describe(managed::ClassBuilder<PlainRecord>& d)
{
    d.Name("Game", "PlainRecord", kApiTestAssembly);
}
MANAGED_CLASS_DEFINE(PlainRecord)

void CursorScript::Describe(managed::ClassBuilder<CursorScript>& d)
{
    d.Name("Game", "CursorScript", kApiTestAssembly);
    // These handlers are private in the metadata, so a sender has to find them by name.
    d.Method<&CursorScript::OnCursorPress>("OnCursorPress", managed::kMethodPrivate);
    d.Method<&CursorScript::OnCursorRelease>("OnCursorRelease", managed::kMethodPrivate);
    d.Method<&CursorScript::OnCursorClick>("OnCursorClick", managed::kMethodPrivate);
    d.Method<&CursorScript::OnCursorDrag>("OnCursorDrag", managed::kMethodPrivate);
    d.Method<&CursorScript::OnCursorEnter>("OnCursorEnter", managed::kMethodPrivate);
    d.Method<&CursorScript::OnCursorHover>("OnCursorHover", managed::kMethodPrivate);
    d.Method<&CursorScript::OnCursorLeave>("OnCursorLeave", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(CursorScript)

std::vector<std::string>& CursorScript::Received()
{
    // Built on first use and shared by all instances. The caller gets the list itself, not a copy,
    // and can clear it between cases.
    static std::vector<std::string> s_Received;
    return s_Received;
}

// Puts the object's name before the message, so entries from several objects can be told apart: on
// an object named "Cube", Note("press") adds "Cube press".
void CursorScript::Note(const char* message)
{
    // The name and its UTF-8 text are temporaries that last until the end of this statement, by
    // which time the entry has its own copy.
    Received().push_back(std::string(managed::String::ToUTF8(get_name().Get()).c_str()) + " " + message);
}

void TickScript::Describe(managed::ClassBuilder<TickScript>& d)
{
    d.Name("Game", "TickScript", kApiTestAssembly);
    d.Method<&TickScript::Tick>("Tick", managed::kMethodPrivate);
    d.Method<&TickScript::Take>("Take").Params({"text"});
    d.Method<&TickScript::WaitSeconds>("WaitSeconds");
    d.Method<&TickScript::WaitRealtimeTwice>("WaitRealtimeTwice");
    d.Method<&TickScript::Forever>("Forever");
    d.Method<&TickScript::WaitForOperation>("WaitForOperation");
}
MANAGED_CLASS_DEFINE(TickScript)

void PoseScript::Describe(managed::ClassBuilder<PoseScript>& d)
{
    d.Name("Game", "PoseScript", kApiTestAssembly);
    d.Method<&PoseScript::Pose>("Pose", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PoseScript)

void PoseScript::Pose()
{
    // The cause is only created, never raised by itself; it travels as the inner exception of the
    // one raised below. This gives a chain of two, whose innermost message is "no such joint".
    managed::Ref<managed::ArgumentException> cause = managed::CreateException<managed::ArgumentException>("no such joint");
    managed::Raise(managed::Ref<managed::Exception>(
        managed::New<managed::InvalidOperationException>(managed::String::Create("could not pose").Get(), cause.Get())));
}

std::vector<std::string>& TickScript::Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// Returned by reference so that a caller can put in the wait object that WaitRealtimeTwice yields.
managed::Ref<VeltoEngine::WaitForRealtimeSeconds>& TickScript::SharedRealtimeWait()
{
    static managed::Ref<VeltoEngine::WaitForRealtimeSeconds> s_Wait;
    return s_Wait;
}

void TickScript::Tick()
{
    Events().push_back("Tick");
}

// Records the argument along with the call: the text "hi" adds "Take hi".
void TickScript::Take(managed::String* text)
{
    Events().push_back("Take " + std::string(managed::String::ToUTF8(text).c_str()));
}

// The first entry belongs to the step that yields the wait, the second to the step after it, so
// the list shows whether the 0.25 seconds are still pending or over.
managed::Ref<managed::IEnumerator> TickScript::WaitSeconds()
{
    Events().push_back("waiting");
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.25f);
    Events().push_back("waited");
}

managed::Ref<managed::IEnumerator> TickScript::WaitRealtimeTwice()
{
    co_yield SharedRealtimeWait();
    Events().push_back("first wait over");
    // Yields the shared reference again. Unless a caller has replaced the object meanwhile, this
    // waits a second time on one already used, so the last entry depends on that object being
    // reusable.
    co_yield SharedRealtimeWait();
    Events().push_back("second wait over");
}

managed::Ref<VeltoEngine::AsyncOperation>& TickScript::AwaitedOperation()
{
    static managed::Ref<VeltoEngine::AsyncOperation> s_Operation;
    return s_Operation;
}

managed::Ref<managed::IEnumerator> TickScript::WaitForOperation()
{
    // The reference is read when the body gets here, not when the method is called.
    co_yield AwaitedOperation();
    Events().push_back("operation done");
}

managed::Ref<managed::IEnumerator> TickScript::Forever()
{
    // Never finishes by itself: each resume adds one "step" and yields null, so three steps leave
    // three entries. It ends only when its owner stops resuming it.
    for (;;)
    {
        Events().push_back("step");
        co_yield nullptr;
    }
}

void TestBehaviourShell::Describe(managed::ClassBuilder<TestBehaviourShell>& d)
{
    // The managed name is TestBehaviour, without the C++ suffix, and the assembly is the tests
    // module, not the game's.
    d.Name("VeltoEngine", "TestBehaviour", kTestsModuleAssembly).Implements<IHoverable>();
}
MANAGED_CLASS_DEFINE(TestBehaviourShell)

void CountingPipeline::Describe(managed::ClassBuilder<CountingPipeline>& d)
{
    using namespace managed;
    d.Name("Game", "CountingPipeline", kApiTestAssembly).Implements<VeltoEngine::Experimental::Rendering::IRenderPipeline>();
    d.Field("m_Disposed", &CountingPipeline::m_Disposed, kFieldPublic);
    d.Field("m_Renders", &CountingPipeline::m_Renders, kFieldPublic);
    d.Field("m_LastContext", &CountingPipeline::m_LastContext, kFieldPublic);
    d.Field("m_LastCameraCount", &CountingPipeline::m_LastCameraCount, kFieldPublic);
}
MANAGED_CLASS_DEFINE(CountingPipeline)

void CountingPipeline::Render(VeltoEngine::Experimental::Rendering::ScriptableRenderContext renderContext,
                              VeltoEngine::ArrayOf<VeltoEngine::Camera>* cameras)
{
    // The count grows with each call, while the context and camera count below keep only the
    // latest one.
    ++m_Renders;
    m_LastContext = renderContext.m_Ptr;
    // A null array is recorded as -1, so it stays distinct from an empty array, which gives 0.
    m_LastCameraCount = cameras != nullptr ? cameras->GetLength() : -1;
}

void CountingPipelineAsset::Describe(managed::ClassBuilder<CountingPipelineAsset>& d)
{
    using namespace managed;
    d.Name("Game", "CountingPipelineAsset", kApiTestAssembly).Implements<VeltoEngine::Experimental::Rendering::IRenderPipelineAsset>();
    d.Field("m_Created", &CountingPipelineAsset::m_Created, kFieldPublic);
    d.Field("m_Destroyed", &CountingPipelineAsset::m_Destroyed, kFieldPublic);
}
MANAGED_CLASS_DEFINE(CountingPipelineAsset)

managed::Ref<VeltoEngine::Experimental::Rendering::IRenderPipeline> CountingPipelineAsset::CreatePipeline()
{
    ++m_Created;
    // Each call makes a new pipeline with counters of its own, so m_Created tells how many were
    // asked for. The temporary reference keeps the object alive until the interface reference has
    // been built from it.
    return managed::Ref<VeltoEngine::Experimental::Rendering::IRenderPipeline>(managed::New<CountingPipeline>().Get());
}

void CountingReflectionSystem::Describe(managed::ClassBuilder<CountingReflectionSystem>& d)
{
    using namespace managed;
    // Implements IDisposable beside the reflection interface, so the system can also be disposed
    // of through it.
    d.Name("Game", "CountingReflectionSystem", kApiTestAssembly)
        .Implements<VeltoEngine::Experimental::Rendering::IScriptableRuntimeReflectionSystem>()
        .Implements<IDisposable>();
    d.Field("m_Disposed", &CountingReflectionSystem::m_Disposed, kFieldPublic);
}
MANAGED_CLASS_DEFINE(CountingReflectionSystem)

void RegisterApiTestAssembly(managed::Image& image)
{
    // Lists the classes described with kApiTestAssembly; a new one needs its line here as well as
    // its Describe.
    image.Register<IHoverable>();
    image.Register<HoverScript>();
    image.Register<PlainScript>();
    image.Register<BaseScript>();
    image.Register<DerivedScript>();
    image.Register<Data>();
    image.Register<GlobalData>();
    image.Register<PlainRecord>();

    image.Register<TickScript>();
    image.Register<CursorScript>();
    image.Register<CountingPipeline>();
    image.Register<CountingPipelineAsset>();
    image.Register<CountingReflectionSystem>();
    image.Register<PoseScript>();
}

// Kept apart from the game's classes because TestBehaviourShell is described with
// kTestsModuleAssembly; the image passed in should be the one for that module.
void RegisterTestsModule(managed::Image& image)
{
    image.Register<TestBehaviourShell>();
}
} // namespace apitest
