/*
 * Sets up the managed runtime for the director's tests and defines the managed classes they run
 * against. Each class describes itself under a managed name, and two register functions put the
 * classes into the test assembly and the core module. Behaviour methods append to one shared call
 * log, which the fixture clears before each test and the tests read back.
 * EnsureDirectorScriptingEnvironment starts the runtime once per process and puts the class lookup
 * in place on each call; a global test environment takes both down at the end.
 */
#include "Runtime/Director/Core/Tests/DirectorScriptingTestSupport.h"

#include <cstddef>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Director/Core/PlayableMethodCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace directortest
{
// Pins the managed struct to the engine's PlayableFrameData at compile time. Equal sizes alone
// would not reveal shifted fields, so the offsets of the flags and of the output are compared too.
// A field changed on one side has to be changed on the other.
static_assert(sizeof(FrameDataValue) == sizeof(PlayableFrameData));
static_assert(offsetof(FrameDataValue, flags) == offsetof(PlayableFrameData, flags));
static_assert(offsetof(FrameDataValue, outputNode) == offsetof(PlayableFrameData, output));

// One log for the whole process, created on first use. It is returned by reference so that the
// behaviours can append and the fixture can clear it.
std::vector<BehaviourCall>& BehaviourCalls()
{
    static std::vector<BehaviourCall> s_Calls;
    return s_Calls;
}

// Returns copies of the names in call order, so a test can compare the whole sequence at once and
// the result does not change with later calls.
std::vector<std::string> BehaviourCallNames()
{
    std::vector<std::string> names;
    for (const BehaviourCall& call : BehaviourCalls())
        names.push_back(call.method);
    return names;
}

namespace
{
// Callbacks that receive no frame leave the last argument out, and their log entry then holds a
// zeroed FrameDataValue.
void Record(const char* method, PlayableValue playable, FrameDataValue frame = {})
{
    BehaviourCalls().push_back({method, playable, frame});
}

// The flags shared by all methods described below.
constexpr uint32_t kVirtual = managed::kMethodPublic | managed::kMethodVirtual;
} // namespace

void Walker::Describe(managed::ClassBuilder<Walker>& d)
{
    d.Name("Game", "Walker", kTestAssembly);
}
MANAGED_CLASS_DEFINE(Walker)

void PlayableValue::Describe(managed::ClassBuilder<PlayableValue>& d)
{
    // The managed names differ from the C++ member names. Each entry ties the two together, so
    // renaming a C++ member must leave the string alone.
    d.Name("VeltoEngine.Playables", "Playable", kCoreModule);
    d.Field("m_Node", &PlayableValue::node, managed::kFieldPrivate);
    d.Field("m_Version", &PlayableValue::version, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(PlayableValue)

void FrameDataValue::Describe(managed::ClassBuilder<FrameDataValue>& d)
{
    // The fields are described in the order in which the struct declares them, which keeps this
    // list easy to compare with the header.
    d.Name("VeltoEngine.Playables", "FrameData", kCoreModule);
    d.Field("m_FrameID", &FrameDataValue::frameId, managed::kFieldPrivate);
    d.Field("m_DeltaTime", &FrameDataValue::deltaTime, managed::kFieldPrivate);
    d.Field("m_Weight", &FrameDataValue::weight, managed::kFieldPrivate);
    d.Field("m_EffectiveWeight", &FrameDataValue::effectiveWeight, managed::kFieldPrivate);
    d.Field("m_EffectiveParentDelay", &FrameDataValue::effectiveParentDelay, managed::kFieldPrivate);
    d.Field("m_EffectiveParentSpeed", &FrameDataValue::effectiveParentSpeed, managed::kFieldPrivate);
    d.Field("m_EffectiveSpeed", &FrameDataValue::effectiveSpeed, managed::kFieldPrivate);
    d.Field("m_Flags", &FrameDataValue::flags, managed::kFieldPrivate);
    d.Field("m_OutputNode", &FrameDataValue::outputNode, managed::kFieldPrivate);
    d.Field("m_OutputVersion", &FrameDataValue::outputVersion, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(FrameDataValue)

void PlayableBehaviourStandIn::Describe(managed::ClassBuilder<PlayableBehaviourStandIn>& d)
{
    // The managed name is PlayableBehaviour, without the suffix of the C++ class. This is the base
    // class of the test behaviours.
    d.Name("VeltoEngine.Playables", "PlayableBehaviour", kCoreModule);
    // All ten callbacks are described on the base with empty bodies. A derived class describes
    // only what it overrides, and that is how the two can be told apart.
    d.Method<&PlayableBehaviourStandIn::PrepareData>("PrepareData", kVirtual);
    d.Method<&PlayableBehaviourStandIn::PrepareFrame>("PrepareFrame", kVirtual);
    d.Method<&PlayableBehaviourStandIn::ProcessFrame>("ProcessFrame", kVirtual);
    d.Method<&PlayableBehaviourStandIn::OnPlayableCreate>("OnPlayableCreate", kVirtual);
    d.Method<&PlayableBehaviourStandIn::OnPlayableDestroy>("OnPlayableDestroy", kVirtual);
    d.Method<&PlayableBehaviourStandIn::OnBehaviourDelay>("OnBehaviourDelay", kVirtual);
    d.Method<&PlayableBehaviourStandIn::OnBehaviourPlay>("OnBehaviourPlay", kVirtual);
    d.Method<&PlayableBehaviourStandIn::OnBehaviourPause>("OnBehaviourPause", kVirtual);
    d.Method<&PlayableBehaviourStandIn::OnGraphStart>("OnGraphStart", kVirtual);
    d.Method<&PlayableBehaviourStandIn::OnGraphStop>("OnGraphStop", kVirtual);
}
MANAGED_CLASS_DEFINE(PlayableBehaviourStandIn)

void ProcessOnlyBehaviour::ProcessFrame(PlayableValue playable, FrameDataValue frame, managed::Object*)
{
    // The third argument is not logged.
    Record("ProcessFrame", playable, frame);
}
void ProcessOnlyBehaviour::Describe(managed::ClassBuilder<ProcessOnlyBehaviour>& d)
{
    d.Name("Game", "ProcessOnlyBehaviour", kTestAssembly);
    d.Method<&ProcessOnlyBehaviour::ProcessFrame>("ProcessFrame", kVirtual);
}
MANAGED_CLASS_DEFINE(ProcessOnlyBehaviour)

void SilentBehaviour::Describe(managed::ClassBuilder<SilentBehaviour>& d)
{
    // No method is described, so any callback found for this class is an empty one from the base.
    d.Name("Game", "SilentBehaviour", kTestAssembly);
}
MANAGED_CLASS_DEFINE(SilentBehaviour)

void PreparingBehaviour::PrepareFrame(PlayableValue playable, FrameDataValue frame)
{
    Record("PrepareFrame", playable, frame);
}
void PreparingBehaviour::Describe(managed::ClassBuilder<PreparingBehaviour>& d)
{
    d.Name("Game", "PreparingBehaviour", kTestAssembly);
    d.Method<&PreparingBehaviour::PrepareFrame>("PrepareFrame", kVirtual);
}
MANAGED_CLASS_DEFINE(PreparingBehaviour)

void InheritingBehaviour::Describe(managed::ClassBuilder<InheritingBehaviour>& d)
{
    // Describes no method of its own. PrepareFrame is reached through PreparingBehaviour and is
    // logged under the same name as there.
    d.Name("Game", "InheritingBehaviour", kTestAssembly);
}
MANAGED_CLASS_DEFINE(InheritingBehaviour)

void SpecialNameBehaviour::OnGraphStart(PlayableValue playable)
{
    // The prefix sets this entry apart from the plain OnGraphStart that RecordingBehaviour logs.
    Record("SpecialName.OnGraphStart", playable);
}
void SpecialNameBehaviour::Describe(managed::ClassBuilder<SpecialNameBehaviour>& d)
{
    // The flag is what makes this class special to the lookup. It describes its own OnGraphStart
    // and inherits PrepareFrame, so the log shows which of the two was found.
    d.Name("Game", "SpecialNameBehaviour", kTestAssembly).Flags(managed::kTypeSpecialName);
    d.Method<&SpecialNameBehaviour::OnGraphStart>("OnGraphStart", kVirtual);
}
MANAGED_CLASS_DEFINE(SpecialNameBehaviour)

void RecordingBehaviour::PrepareData(PlayableValue playable, FrameDataValue frame)
{
    // Logs the bare method name, as the other methods of this class do, so a test can list the
    // expected callbacks by name.
    Record("PrepareData", playable, frame);
}
void RecordingBehaviour::PrepareFrame(PlayableValue playable, FrameDataValue frame)
{
    Record("PrepareFrame", playable, frame);
}
void RecordingBehaviour::OnPlayableDestroy(PlayableValue playable)
{
    Record("OnPlayableDestroy", playable);
}
void RecordingBehaviour::OnBehaviourDelay(PlayableValue playable, FrameDataValue frame)
{
    Record("OnBehaviourDelay", playable, frame);
}
void RecordingBehaviour::OnBehaviourPlay(PlayableValue playable, FrameDataValue frame)
{
    Record("OnBehaviourPlay", playable, frame);
}
void RecordingBehaviour::OnBehaviourPause(PlayableValue playable, FrameDataValue frame)
{
    Record("OnBehaviourPause", playable, frame);
}
void RecordingBehaviour::OnGraphStart(PlayableValue playable)
{
    Record("OnGraphStart", playable);
}
void RecordingBehaviour::OnGraphStop(PlayableValue playable)
{
    Record("OnGraphStop", playable);
}
void RecordingBehaviour::Describe(managed::ClassBuilder<RecordingBehaviour>& d)
{
    // Eight of the ten callbacks are described. ProcessFrame and OnPlayableCreate stay the base's
    // empty ones and leave no trace in the log.
    d.Name("Game", "RecordingBehaviour", kTestAssembly);
    d.Method<&RecordingBehaviour::PrepareData>("PrepareData", kVirtual);
    d.Method<&RecordingBehaviour::PrepareFrame>("PrepareFrame", kVirtual);
    d.Method<&RecordingBehaviour::OnPlayableDestroy>("OnPlayableDestroy", kVirtual);
    d.Method<&RecordingBehaviour::OnBehaviourDelay>("OnBehaviourDelay", kVirtual);
    d.Method<&RecordingBehaviour::OnBehaviourPlay>("OnBehaviourPlay", kVirtual);
    d.Method<&RecordingBehaviour::OnBehaviourPause>("OnBehaviourPause", kVirtual);
    d.Method<&RecordingBehaviour::OnGraphStart>("OnGraphStart", kVirtual);
    d.Method<&RecordingBehaviour::OnGraphStop>("OnGraphStop", kVirtual);
}
MANAGED_CLASS_DEFINE(RecordingBehaviour)

void ThrowingBehaviour::OnGraphStart(PlayableValue)
{
    // Raises without logging, so a failed start shows up only as an exception and not as a log
    // entry.
    managed::RaiseInvalidOperationException("graph start failed");
}
void ThrowingBehaviour::PrepareFrame(PlayableValue, FrameDataValue)
{
    managed::RaiseInvalidOperationException("prepare failed");
}
// Logs instead of throwing, which lets a test see whether this callback still arrives after
// another one has thrown.
void ThrowingBehaviour::OnBehaviourPlay(PlayableValue playable, FrameDataValue frame)
{
    Record("OnBehaviourPlay", playable, frame);
}
void ThrowingBehaviour::Describe(managed::ClassBuilder<ThrowingBehaviour>& d)
{
    d.Name("Game", "ThrowingBehaviour", kTestAssembly);
    d.Method<&ThrowingBehaviour::OnGraphStart>("OnGraphStart", kVirtual);
    d.Method<&ThrowingBehaviour::PrepareFrame>("PrepareFrame", kVirtual);
    d.Method<&ThrowingBehaviour::OnBehaviourPlay>("OnBehaviourPlay", kVirtual);
}
MANAGED_CLASS_DEFINE(ThrowingBehaviour)

void GreedyBehaviour::PrepareFrameWithExtra(PlayableValue playable, FrameDataValue frame, int32_t)
{
    Record("PrepareFrame", playable, frame);
}
// Binds a method with three parameters to the managed name PrepareFrame. The C++ name differs, so
// it does not override the base's virtual method. It would log PrepareFrame if it were ever
// called.
void GreedyBehaviour::Describe(managed::ClassBuilder<GreedyBehaviour>& d)
{
    d.Name("Game", "GreedyBehaviour", kTestAssembly);
    d.Method<&GreedyBehaviour::PrepareFrameWithExtra>("PrepareFrame", kVirtual);
}
MANAGED_CLASS_DEFINE(GreedyBehaviour)

namespace
{
// Handed to LoadAssembly as the callback that fills the image. A new test behaviour has to be
// added here as well as described, or lookups in the image will not find it.
void RegisterTestAssembly(managed::Image& image)
{
    image.Register<Walker>();
    image.Register<ProcessOnlyBehaviour>();
    image.Register<SilentBehaviour>();
    image.Register<PreparingBehaviour>();
    image.Register<InheritingBehaviour>();
    image.Register<SpecialNameBehaviour>();
    image.Register<RecordingBehaviour>();
    image.Register<ThrowingBehaviour>();
    image.Register<GreedyBehaviour>();
}

void RegisterCoreModule(managed::Image& image)
{
    image.Register<PlayableValue>();
    image.Register<FrameDataValue>();
    image.Register<PlayableBehaviourStandIn>();
}

// Answers a lookup from the loaded images. An assembly that is not loaded gives null instead of an
// error.
ScriptingClass FindTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image ? image->FindClass(nameSpace, name) : nullptr;
}

// Held in a function static, so the override is made on first use and stays in place between
// tests.
Seam<ScriptingClassLookupServices>::ScopedOverride& TestLookupSeam()
{
    static Seam<ScriptingClassLookupServices>::ScopedOverride s_LookupSeam;
    return s_LookupSeam;
}

// Created during static initialisation and handed to googletest, which owns it, deletes it and
// calls TearDown after all tests have run. The lookup is replaced with an empty one before the
// runtime shuts down, so that it no longer points at FindTestClass when the images go away.
class DirectorScriptingEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        TestLookupSeam().Install(ScriptingClassLookupServices{});
        managed::ShutdownRuntime();
    }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new DirectorScriptingEnvironment);
} // namespace

void EnsureDirectorScriptingEnvironment()
{
    // The initialiser of a function static runs once per process, so repeated calls from SetUp
    // skip this block. Inside it the runtime has to start before assemblies are loaded into it.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly({kTestAssembly, &RegisterTestAssembly});
        managed::LoadAssembly({kCoreModule, &RegisterCoreModule});
        InstallScriptingObjectHandles();
        return true;
    }();
    (void)ready;
    // Set on every call and not just once, so each test starts with this lookup even if another
    // replaced it. It must also come before the core class record below is first asked for,
    // because that record finds its classes through it.
    TestLookupSeam()->classFromAssembly = &FindTestClass;
    // The core record finds the stand-ins (and logs the many classes it
    // lacks) once.
    static const bool filled = [] { return GetCoreScriptingClasses().playableBehaviour != nullptr; }();
    (void)filled;
}
} // namespace directortest
