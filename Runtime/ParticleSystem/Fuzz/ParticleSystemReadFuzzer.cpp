// Fuzz target of the stored particle system: a ParticleSystem read from every
// input by the type-converting reader (when the input's tree is read) and by
// the binary reader, then its consistency check and one simulated 0.1 s of
// its settings and modules on a system of a game object (a read component
// names its own game object, so the step runs on a copy).
//
// The particle limit and the ring buffer are held down before the step, so
// that a large emission asked for by the data costs no more than a few
// megabytes: the target looks for faults of the reads, not for the price of
// many particles.
//
// Input: an object stored with its tree (TreeAndBytesInput.h's form).
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"

namespace
{
constexpr int32_t kFuzzParticleLimit = 2000;

void WriteParticleSystemSeeds(const char* folder)
{
    ParticleSystem* system = CreateObjectFromCode<ParticleSystem>();
    WriteObjectTreeAndBytesSeeds(folder, "system-default", *system);
    ParticleSystemModules& modules = system->GetModules();
    modules.velocity.enabled = true;
    modules.velocity.orbitalY.Reset(kMinMaxCurveScalar, 0.5f);
    modules.noise.enabled = true;
    modules.trails.enabled = true;
    modules.lights.enabled = true;
    modules.sub.enabled = true;
    modules.sub.subEmitters.push_back(SubEmitterData());
    modules.emission.EditData().burstCount = 2;
    system->GetReadOnlyState().ringBufferMode = 1;
    WriteObjectTreeAndBytesSeeds(folder, "system-modules", *system);
    Object::DeleteInstance(system);
}

template <class T> void CopyThroughBinary(T& from, T& to)
{
    const std::vector<uint8_t> bytes = WriteBinary(from);
    ReadBinary(bytes, to);
}

void Simulate(ParticleSystem& read)
{
    read.CheckConsistency();
    GameObject& gameObject = MakeTestGameObject("Fuzzed");
    ParticleSystem& system = AddTestComponent<ParticleSystem>(gameObject);
    CopyThroughBinary(read.GetReadOnlyState(), system.GetReadOnlyState());
    ParticleSystemModules& a = read.GetModules();
    ParticleSystemModules& b = system.GetModules();
    CopyThroughBinary(a.initial, b.initial);
    CopyThroughBinary(a.shape, b.shape);
    CopyThroughBinary(a.emission, b.emission);
    CopyThroughBinary(a.size, b.size);
    CopyThroughBinary(a.rotation, b.rotation);
    CopyThroughBinary(a.color, b.color);
    CopyThroughBinary(a.uv, b.uv);
    CopyThroughBinary(a.velocity, b.velocity);
    CopyThroughBinary(a.inheritVelocity, b.inheritVelocity);
    CopyThroughBinary(a.force, b.force);
    CopyThroughBinary(a.externalForces, b.externalForces);
    CopyThroughBinary(a.clampVelocity, b.clampVelocity);
    CopyThroughBinary(a.noise, b.noise);
    CopyThroughBinary(a.sizeBySpeed, b.sizeBySpeed);
    CopyThroughBinary(a.rotationBySpeed, b.rotationBySpeed);
    CopyThroughBinary(a.colorBySpeed, b.colorBySpeed);
    CopyThroughBinary(a.collision, b.collision);
    CopyThroughBinary(a.trigger, b.trigger);
    CopyThroughBinary(a.sub, b.sub);
    CopyThroughBinary(a.lights, b.lights);
    CopyThroughBinary(a.trails, b.trails);
    CopyThroughBinary(a.customData, b.customData);
    InitialModule& initial = system.GetModules().initial;
    initial.maxNumParticles = std::min(initial.maxNumParticles, kFuzzParticleLimit);
    system.GetReadOnlyState().ringBufferMode = 0;
    system.Simulate(0.1f, ParticleSystem::kSimulateFixedStep);
    DestroyObjectImmediate(&gameObject);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_ParticleSystem});
    GetMessageHandler().Initialize();
    ParticleSystem::InitializeClass();
    GetMessageHandler().BuildSupportTable();
    InitializeObjectSerialization();
    WriteFuzzSeedsAndExitWhenAsked(&WriteParticleSystemSeeds);
    InitializeManagerContext();
    ParticleSystem::InitializeModule();
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<ParticleSystem>(data, size, &Simulate);
    return 0;
}
