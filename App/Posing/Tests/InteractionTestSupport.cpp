/*
 * Builds the doubles that interaction tests plug into the posing code and describes five of them
 * to the managed runtime. EnsureInteractionTestAssembly loads the assembly, whose callback
 * registers the described classes; the Describe functions and that callback have to agree on the
 * assembly name and the set of classes. The table solver answers lookups from arrays filled in its
 * constructor, while the animation double turns calls into text lines that a test can compare in
 * order.
 */
#include "App/Posing/Tests/InteractionTestSupport.h"

#include <cmath>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"

namespace posingtest
{
using managed::Ref;

void EffectorTableSolver::Describe(managed::ClassBuilder<EffectorTableSolver>& d)
{
    // The interface is named here as well as in the C++ base list. LookuplessSolver names none,
    // which is the difference between the two solvers.
    d.Name("PosingTests", "EffectorTableSolver", "PosingInteractionTests.dll").Implements<Posing::IEffectorLookup>();
    d.Field("effectors", &EffectorTableSolver::effectors, managed::kFieldPublic);
    d.Field("chains", &EffectorTableSolver::chains, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(EffectorTableSolver)

void LookuplessSolver::Describe(managed::ClassBuilder<LookuplessSolver>& d)
{
    d.Name("PosingTests", "LookuplessSolver", "PosingInteractionTests.dll");
}
MANAGED_CLASS_DEFINE(LookuplessSolver)

void MessageReceiver::Describe(managed::ClassBuilder<MessageReceiver>& d)
{
    d.Name("PosingTests", "MessageReceiver", "PosingInteractionTests.dll");
    d.Field("received", &MessageReceiver::received, managed::kFieldPublic);
    d.Field("lastBone", &MessageReceiver::lastBone, managed::kFieldPublic);
    d.Method<&MessageReceiver::OnGrab>("OnGrab").Params({"bone"});
}
MANAGED_CLASS_DEFINE(MessageReceiver)

void EffectorTableComponent::Describe(managed::ClassBuilder<EffectorTableComponent>& d)
{
    d.Name("PosingTests", "EffectorTableComponent", "PosingInteractionTests.dll");
    d.Field("solver", &EffectorTableComponent::solver, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(EffectorTableComponent)

EffectorTableComponent::EffectorTableComponent() : solver(managed::New<EffectorTableSolver>()) {}

void MappingCountFollower::Describe(managed::ClassBuilder<MappingCountFollower>& d)
{
    d.Name("PosingTests", "MappingCountFollower", "PosingInteractionTests.dll");
    d.Field("mappings", &MappingCountFollower::mappings, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(MappingCountFollower)

namespace
{
// Runs as the load callback of the assembly. A class described above with this assembly's name
// also needs its line here.
void RegisterInteractionTestAssembly(managed::Image& image)
{
    image.Register<EffectorTableSolver>();
    image.Register<LookuplessSolver>();
    image.Register<MessageReceiver>();
    image.Register<EffectorTableComponent>();
    image.Register<MappingCountFollower>();
}

// A null name becomes empty text, so in a recorded call null and an empty name look the same.
std::string Name(managed::String* text)
{
    return text != nullptr ? managed::String::ToUTF8(text).c_str() : "";
}

// Gives short, stable text for recorded calls: %g drops trailing zeros, so 1.0f reads "1" and
// 0.25f reads "0.25". Infinities are spelled out by hand before the formatting.
std::string Number(float value)
{
    if (std::isinf(value))
        return value < 0.0f ? "-inf" : "inf";
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}
} // namespace

// Fills every slot with its own object, so a lookup with a valid kind yields an effector or chain
// that a test can change without touching the others.
EffectorTableSolver::EffectorTableSolver()
    : effectors(managed::NewArray<Ref<Posing::FullBodyEffector>>(9)), chains(managed::NewArray<Ref<Posing::BodyChain>>(5))
{
    for (int32_t i = 0; i < 9; ++i)
        (*effectors)[i] = managed::New<Posing::FullBodyEffector>();
    for (int32_t i = 0; i < 5; ++i)
        (*chains)[i] = managed::New<Posing::BodyChain>();
}

Ref<Posing::PointBaseArray> EffectorTableSolver::CollectPoints()
{
    return managed::NewArray<Ref<Posing::IkPointBase>>(0);
}

// Kinds 0 to 8 index the table directly; anything outside gives null instead of an out-of-bounds
// read.
Ref<Posing::FullBodyEffector> EffectorTableSolver::GetEffectorOfKind(int32_t kind)
{
    return kind >= 0 && kind < 9 ? (*effectors)[kind] : nullptr;
}

Ref<Posing::BodyChain> EffectorTableSolver::GetChainOfEffectorKind(int32_t kind)
{
    if (kind < 0 || kind > 8)
        return nullptr;
    // Kind 0 has chain 0 to itself, and the other eight share chains 1 to 4 in pairs four apart.
    // Kind 2 gives (2 - 1) % 4 + 1 = 2, and kind 6 gives (6 - 1) % 4 + 1 = 2 too.
    return (*chains)[kind == 0 ? 0 : (kind - 1) % 4 + 1];
}

Ref<Posing::PointBaseArray> LookuplessSolver::CollectPoints()
{
    return managed::NewArray<Ref<Posing::IkPointBase>>(0);
}

void MessageReceiver::OnGrab(VeltoEngine::Transform* bone)
{
    // Counts before storing, so a call with a null bone still shows up in the count.
    ++received;
    lastBone = bone;
}

void RecordingFigureAnimation::SetApplyRootMotion(VeltoEngine::Behaviour*, bool apply)
{
    calls.push_back(std::string("root motion ") + (apply ? "on" : "off"));
}

void RecordingFigureAnimation::CrossFadeState(VeltoEngine::Behaviour*, managed::String* stateName, float seconds, int32_t layer,
                                              float normalizedTime)
{
    // State "Grab" over 0.3 s on layer 1 from negative infinity is recorded as "animator Grab 0.3
    // layer 1 from -inf".
    calls.push_back("animator " + Name(stateName) + " " + Number(seconds) + " layer " + std::to_string(layer) + " from " +
                    Number(normalizedTime));
}

void RecordingFigureAnimation::CrossFadeLegacyState(VeltoEngine::Behaviour*, managed::String* stateName, float seconds, int32_t layer,
                                                    bool fromStart)
{
    calls.push_back("legacy " + Name(stateName) + " " + Number(seconds) + " layer " + std::to_string(layer) +
                    (fromStart ? " from start" : " keeping time"));
}

void EnsureInteractionTestAssembly()
{
    // The environment comes before the assembly load. It is asked for on every call, while the
    // static below makes the load happen on the first call only.
    EnsurePosingTestEnvironment();
    static const bool loaded = managed::LoadAssembly({"PosingInteractionTests.dll", &RegisterInteractionTestAssembly});
    (void)loaded;
}

Ref<VeltoEngine::AnimationCurve> MakeCurve(std::initializer_list<std::pair<float, float>> keys)
{
    // The array is sized from the list and filled in the order given; no sorting happens here, so
    // callers list keys by rising time.
    Ref<VeltoEngine::AnimationCurve::KeyArray> array = managed::NewArray<VeltoEngine::Keyframe>(static_cast<int32_t>(keys.size()));
    int32_t i = 0;
    for (const auto& [time, value] : keys)
        (*array)[i++] = VeltoEngine::Keyframe(time, value);
    return VeltoEngine::AnimationCurve::Create(array.Get());
}
} // namespace posingtest
