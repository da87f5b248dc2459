/*
 * Tests the particle system component on a virtual clock, from playback and listing through
 * stepping, emission, bounds, storage, sub-emitters and collisions to animated properties. The
 * base fixture builds a time manager and the module, and its helpers create systems, add raw
 * particles and run whole frames. Many tests skip the frames, put values straight into state or
 * storage and call one stage, so the expected numbers can be worked out by hand. Derived fixtures
 * add serialization, script emission, sub-emitter scheduling and property binding. File-level
 * variables record what plain function callbacks are told, and the fixture clears them before each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemVisibleLights.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemPropertyBinding.h"
#include "Runtime/Animation/Binding/GenericBinding.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitterSystems.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitters.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The messages the systems of a test heard.
struct HeardMessage
{
    Object* receiver;
    int32_t messageID;
    // Null when the message carried something other than a game object.
    GameObject* argument;
};
// Shared by the tests of the file, because the message callback ignores its user pointer. SetUp
// empties it.
std::vector<HeardMessage> s_Heard;
// Checks the type of the message data before reading the pointer, since some of the recorded
// messages carry no game object.
void RecordParticleMessage(void*, Object& receiver, int32_t messageID, MessageData& data)
{
    s_Heard.push_back(HeardMessage{&receiver, messageID, data.type == TypeOf<GameObject>() ? data.GetPointer<GameObject>() : nullptr});
}
// With a null receiver the message is counted for whoever heard it.
size_t CountHeard(const MessageIdentifier& message, Object* receiver = nullptr)
{
    size_t n = 0;
    for (const HeardMessage& heard : s_Heard)
        n += heard.messageID == message.GetMessageID() && (receiver == nullptr || heard.receiver == receiver) ? 1 : 0;
    return n;
}

// Registers the classes and message callbacks once per process. It has to run before the first
// object is created, so SetUp calls it first.
void EnsureParticleSystemClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystem, "ParticleSystem");
        VELTO_ENSURE_CLASS_FOR_TESTS(Rigidbody, "Physics");
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
        InitializeTypeRegistry();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        ParticleSystem::InitializeClass();
        // The recorders go in between the handler's initialization and the building of its support
        // table, so the table is built with them present.
        for (const MessageIdentifier* message : {&kOnParticleSystemStopped, &kOnParticleCollision, &kOnParticleTrigger})
            handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), *message, &RecordParticleMessage);
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// The virtual time in seconds. It moves only when a test or Frame adds to it, so frame lengths do
// not depend on the speed of the machine.
double s_Now = 0.0;
double VirtualClock()
{
    return s_Now;
}

// What the renderer seam was told.
std::vector<bool> s_VisibleFlags;
// Keeps one entry per call, so the size of the list tells how often the visibility service was
// used.
void RecordVisibleFlag(GameObject&, bool visible)
{
    s_VisibleFlags.push_back(visible);
}

// Builds a playing world with one virtual clock for each test. Objects made through its helpers
// are remembered and destroyed in reverse order at the end.
class ParticleSystemTest : public testing::Test
{
protected:
    // The manager context comes before the time manager, and the clock is installed before
    // ResetTime so that time starts from the virtual 100 s. The module starts after the seed is
    // set.
    void SetUp() override
    {
        EnsureParticleSystemClassesForTests();
        InitializeManagerContext();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        s_Now = 100.0;
        m_Time->SetRealtimeClock(&VirtualClock);
        m_Time->ResetTime();
        // Fixes the source of automatic seeds, so systems that draw their own seed behave the same
        // from run to run.
        ParticleSystemManager::SetSeedForTests(12345);
        ParticleSystem::InitializeModule();
        SetIsWorldPlaying(true);
        s_VisibleFlags.clear();
        s_Heard.clear();
    }
    // Objects are destroyed while the module and the time manager still exist. A test that lets an
    // object die earlier must take it out of the list first, or it would be destroyed twice here.
    void TearDown() override
    {
        // Children (made later) before their parents.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        ParticleSystem::ShutdownModule();
        ParticleSystemManager::SetSeedForTests(0);
        SetIsWorldPlaying(false);
        Object::DeleteInstance(m_Time);
    }

    // A system on a new active game object, not yet awake from a load.
    ParticleSystem& MakeSystem(const char* name, bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject(name, active);
        // The newest object is at the back, so a test can reach it there right after making a
        // system.
        m_Objects.push_back(&gameObject);
        return AddTestComponent<ParticleSystem>(gameObject);
    }

    // One frame of the virtual clock through the two per-frame entry points.
    void Frame(double seconds)
    {
        // Clock, time manager, start of the updates, end of the updates: by the return of this
        // call the frame's jobs have been started and finished.
        s_Now += seconds;
        m_Time->Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }

    // Sets the age and the lifetime alone. Tests that look at position, velocity or seed must
    // write those channels themselves. The lifetime must not be 0; a lifetime of 5 is stored as
    // 0.2.
    static void AddParticle(ParticleSystem& system, float agePercent, float lifetime)
    {
        ParticleSystemParticles& particles = system.GetParticles();
        const size_t at = particles.GetParticleCount();
        particles.Resize(at + 1);
        particles.agePercent[at] = agePercent;
        particles.invStartLifetime[at] = 1.0f / lifetime;
    }

    TimeManager* m_Time = nullptr;
    std::vector<GameObject*> m_Objects;
    // As a member it is constructed before SetUp and destroyed after TearDown, so it brackets
    // everything the test does to the managers.
    SavedManagerSlots m_Slots;
};

// The object is inactive, so nothing has played yet and the fields still show what construction
// gave them.
TEST_F(ParticleSystemTest, ANewSystemHasItsInitialState)
{
    ParticleSystem& system = MakeSystem("New", false);
    const ParticleSystemState& state = system.GetState();
    EXPECT_EQ(-1, system.GetManagerIndex());
    EXPECT_FALSE(system.IsUpdateJobPending());
    EXPECT_EQ(0u, state.playState);
    EXPECT_TRUE(state.needRestart);
    EXPECT_TRUE(state.supportsProcedural);
    EXPECT_TRUE(state.firstUpdate);
    // The box starts inverted, minimum at plus infinity and maximum at minus infinity, so the
    // first point taken in by a minimum and a maximum defines it.
    EXPECT_EQ(INFINITY, state.boundsMin.x);
    EXPECT_EQ(-INFINITY, state.boundsMax.z);
    EXPECT_EQ(1.0f, state.emitterScale.y);
    EXPECT_EQ(5.0f, system.GetReadOnlyState().lengthInSec);
    EXPECT_EQ(kParticleScalingLocal, system.GetReadOnlyState().scalingMode);
    // The modules must start on a 16-byte boundary.
    EXPECT_EQ(0, reinterpret_cast<uintptr_t>(&system.GetModules()) % 16);
    // The system holds the one reference to its particle storage; geometry work adds its own, as a
    // later test shows.
    EXPECT_EQ(1, system.GetParticles().referenceCount.load());
}

// Awaking must neither start playback nor list the system with the manager, where index -1 means
// not listed.
TEST_F(ParticleSystemTest, AwakeOnAnInactiveObjectDoesNothingMore)
{
    ParticleSystem& system = MakeSystem("Inactive", false);
    system.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(0u, system.GetState().playState);
    EXPECT_EQ(-1, system.GetManagerIndex());
}

TEST_F(ParticleSystemTest, AwakeWithPlayOnAwakePlaysAndJoinsTheList)
{
    // Added while the world is not playing: it awakes without playing.
    SetIsWorldPlaying(false);
    // Both systems awake in a world that is not playing, so the calls below are the first that
    // could start them.
    ParticleSystem& system = MakeSystem("Awake");
    ParticleSystem& other = MakeSystem("Other");
    EXPECT_FALSE(system.IsPlaying());
    SetIsWorldPlaying(true);
    system.AwakeAfterLoad(kAwakeCreatedFromCode);
    EXPECT_TRUE(system.IsPlaying());
    // It is the first system to join, so it gets index 0.
    EXPECT_EQ(0, system.GetManagerIndex());

    // Load mode 0 and the animation write leave it alone.
    other.AwakeAfterLoad(kAwakeCreated);
    other.AwakeAfterLoad(kAwakeAnimationWrite);
    EXPECT_FALSE(other.IsPlaying());
    EXPECT_EQ(-1, other.GetManagerIndex());
}

// Checks the shared ownership of storage and modules: the game object may go while geometry work
// still uses them, and the last release frees both.
TEST_F(ParticleSystemTest, DestroyingWhileGeometryHoldsTheStorageFreesAtTheRelease)
{
    ParticleSystem& system = MakeSystem("Held");
    ParticleSystemParticles& particles = system.GetParticles();
    ParticleSystemModules& modules = system.GetModules();
    // Stands in for a geometry job. Counting the system's own reference there are now two, and
    // destroying the system drops one.
    ParticleSystem::RetainParticleData(particles);
    GameObject* gameObject = m_Objects.back();
    // Taken off the fixture's list because the test destroys the object itself.
    m_Objects.pop_back();
    DestroyObjectImmediate(gameObject);
    // The storage and the modules are the job's alone now (the sanitizer
    // reports a use after free or a leak otherwise).
    EXPECT_EQ(1, particles.referenceCount.load());
    particles.Resize(4);
    EXPECT_TRUE(modules.initial.enabled);
    // The last reference. The modules are handed over with the particles because the system that
    // owned them is already gone.
    ParticleSystem::ReleaseParticleData(&particles, &modules);
}

// Deactivating must do more than pause: playback ends, the particles are dropped and the manager
// forgets the system.
TEST_F(ParticleSystemTest, DeactivateLeavesItStoppedEmptyAndUnlisted)
{
    ParticleSystem& system = MakeSystem("Deactivated");
    system.Play();
    AddParticle(system, 10.0f, 5.0f);
    system.GetState().time = 2.0f;
    m_Objects.back()->Deactivate();
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_EQ(-1, system.GetManagerIndex());
    m_Objects.back()->Activate();
    system.Play();
    // The 2 s set before the deactivation are gone, so Play began from the start and did not
    // resume.
    EXPECT_EQ(0.0f, system.GetState().time);
    EXPECT_TRUE(system.IsPlaying());
}

// Removal fills the hole with the last entry and does not shift the rest: from A, B, C, taking out
// A leaves C at 0 and B still at 1. Stored indices have to follow the move.
TEST_F(ParticleSystemTest, RemovingTheFirstOfThreeMovesTheThirdToItsPlace)
{
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    ParticleSystem& c = MakeSystem("C");
    a.AddToManager();
    b.AddToManager();
    c.AddToManager();
    // Adding a listed system again changes nothing; the size checked next is 3 and not 4.
    a.AddToManager();
    ASSERT_EQ(3u, GetParticleSystemManager()->systems.size());
    a.RemoveFromManager();
    EXPECT_EQ(-1, a.GetManagerIndex());
    EXPECT_EQ(0, c.GetManagerIndex());
    EXPECT_EQ(&c, GetParticleSystemManager()->systems[0]);
    EXPECT_EQ(1, b.GetManagerIndex());
}

// Finished systems are unlisted while the list is being walked. As removal moves the last entry
// into the hole, the walk must not step over a neighbour: A and B both have to be gone after one
// call, with C left at 0.
TEST_F(ParticleSystemTest, TwoFinishedSystemsInARowEndInOnePass)
{
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    ParticleSystem& c = MakeSystem("C");
    for (ParticleSystem* system : {&a, &b, &c})
        system->Play();
    a.Stop(true);
    b.Stop(true);
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(-1, a.GetManagerIndex());
    EXPECT_EQ(-1, b.GetManagerIndex());
    EXPECT_EQ(0, c.GetManagerIndex());
    EXPECT_EQ(0u, a.GetState().playState);
}

// Stopping ends the emission, not the particles. The system has to stay listed while one is alive,
// since otherwise nothing would age it any further.
TEST_F(ParticleSystemTest, AStoppedSystemWithLiveParticlesStaysListedUntilTheLastDies)
{
    ParticleSystem& system = MakeSystem("Lingering");
    system.Play();
    AddParticle(system, 0.0f, 1.0f);
    system.Stop(true);
    Frame(0.1);
    Frame(0.3);
    EXPECT_EQ(0, system.GetManagerIndex()) << "a particle of lifetime 1 is still alive after 0.3 s";
    EXPECT_EQ(1u, system.GetParticleCount());
    // Four more frames of 0.3 s bring the simulated time past 1 s, the particle's lifetime. It
    // dies, and the empty stopped system leaves the list.
    for (int i = 0; i < 4; ++i)
        Frame(0.3);
    EXPECT_EQ(-1, system.GetManagerIndex());
    EXPECT_EQ(0u, system.GetParticleCount());
}

// A frame with no time step must still complete the job but skip the work that follows it. The
// visibility service is called by that later work, so its call count shows whether it ran.
TEST_F(ParticleSystemTest, APausedFrameSyncsTheJobWithoutThePostUpdate)
{
    // Only the visibility service is supplied; the two other entries are null.
    Seam<ParticleSystemRendererServices>::ScopedOverride renderer(ParticleSystemRendererServices{nullptr, nullptr, &RecordVisibleFlag});
    ParticleSystem& system = MakeSystem("Paused");
    system.Play();
    Frame(0.1);
    Frame(0.1);
    ASSERT_EQ(1u, s_VisibleFlags.size()) << "the first frame after a reset has a zero step";
    // A time scale of 0 gives the next frame a zero step, so the count must stay at 1.
    m_Time->SetTimeScale(0.0f);
    Frame(0.1);
    EXPECT_EQ(1u, s_VisibleFlags.size());
    EXPECT_FALSE(system.IsUpdateJobPending());
}

// Each part stops a system without particles and runs the end of the frame, where finished systems
// are handled. The state of the game object then tells whether the action was carried out.
TEST_F(ParticleSystemTest, StopActions)
{
    // A finished sub-emitter never runs its stop action.
    ParticleSystem& sub = MakeSystem("Sub");
    sub.GetReadOnlyState().stopAction = kParticleStopActionDisable;
    sub.Play();
    sub.Stop(true);
    // Set by hand, as no parent is linked here. With the flag the system is still unlisted, but
    // its disable action must not reach the game object.
    sub.GetState().isSubEmitter = true;
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(-1, sub.GetManagerIndex());
    EXPECT_TRUE(sub.GetGameObject().IsActive());

    // Action 1 deactivates the game object.
    ParticleSystem& disabled = MakeSystem("Disabled");
    disabled.GetReadOnlyState().stopAction = kParticleStopActionDisable;
    disabled.Play();
    disabled.Stop(true);
    ParticleSystem::EndUpdateAll();
    EXPECT_FALSE(disabled.GetGameObject().IsActive());

    // Nothing while the world is not playing.
    SetIsWorldPlaying(false);
    ParticleSystem& idle = MakeSystem("Idle");
    idle.GetReadOnlyState().stopAction = kParticleStopActionDisable;
    idle.Play();
    idle.Stop(true);
    ParticleSystem::EndUpdateAll();
    EXPECT_TRUE(idle.GetGameObject().IsActive());
}

// A refused Play must leave the pending restart in place, so that a later Play on an active object
// still starts from the beginning.
TEST_F(ParticleSystemTest, PlayOnAnInactiveObjectChangesNothing)
{
    ParticleSystem& system = MakeSystem("Inactive", false);
    system.Play();
    EXPECT_EQ(0u, system.GetState().playState);
    EXPECT_TRUE(system.GetState().needRestart);
    EXPECT_EQ(-1, system.GetManagerIndex());
}

// Time and loop count are dirtied between the calls; both must be back at 0 after the second Play,
// which shows a restart and not a continuation.
TEST_F(ParticleSystemTest, PlayTwiceRestartsTheSecondTime)
{
    ParticleSystem& system = MakeSystem("Twice");
    system.Play();
    system.GetState().time = 3.0f;
    system.GetState().numLoops = 2;
    system.Play();
    EXPECT_EQ(0.0f, system.GetState().time);
    EXPECT_EQ(0, system.GetState().numLoops);
}

// The prewarm flag alone is enough to skip the delay, even though the system does not loop. The 2
// s stay unevaluated and no delay is left.
TEST_F(ParticleSystemTest, APrewarmedNonLoopingSystemDoesNotEvaluateItsDelay)
{
    ParticleSystem& system = MakeSystem("Prewarm");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.prewarm = true;
    settings.looping = false;
    settings.startDelay.Reset(kMinMaxCurveScalar, 2.0f);
    system.Play();
    EXPECT_EQ(0.0f, system.GetState().startDelayLeft);
}

// The delay is drawn between the two constants, 1 and 3 s, from the fixed seed. The same seed must
// give the same delay whether it is evaluated directly or by Play.
TEST_F(ParticleSystemTest, ATwoConstantDelayIsTheSameForTheSameSeed)
{
    ParticleSystem& system = MakeSystem("Delay");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.autoRandomSeed = false;
    settings.startDelay.Reset(kMinMaxCurveTwoScalars, 3.0f);
    settings.startDelay.minScalar = 1.0f;
    settings.randomSeed = 77;
    system.EvaluateStartDelay();
    const float first = system.GetState().startDelayLeft;
    EXPECT_GE(first, 1.0f);
    EXPECT_LE(first, 3.0f);
    // Cleared so that the comparison after Play cannot succeed with the old value.
    system.GetState().startDelayLeft = 0.0f;
    system.Play();
    EXPECT_EQ(first, system.GetState().startDelayLeft);
    settings.randomSeed = 78;
    system.EvaluateStartDelay();
    EXPECT_NE(first, system.GetState().startDelayLeft);
}

// Culled at 10 s, one second into a 5 s cycle, the system could emit until 14 s, and a particle
// born then lives 2 s more. So 15 s may still show particles, while 16.5 s is past the end at 16
// s.
TEST_F(ParticleSystemTest, ACulledNonLoopingSystemCouldLiveUntilItsCycleAndLifetimeEnd)
{
    ParticleSystem& system = MakeSystem("Culled");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = false;
    settings.lengthInSec = 5.0f;
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    system.GetState().cullTime = 10.0;
    system.GetState().time = 1.0f;
    EXPECT_TRUE(system.CouldHaveParticlesAt(15.0));
    EXPECT_FALSE(system.CouldHaveParticlesAt(16.5));
}

// Outside a playing world the call must change nothing. Once it takes effect the system is marked
// and unlisted, and resuming puts it back at index 0.
TEST_F(ParticleSystemTest, PausingForCullingWaitsForAPlayingWorld)
{
    ParticleSystem& system = MakeSystem("Pause");
    system.Play();
    SetIsWorldPlaying(false);
    system.PauseForCulling();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_EQ(0, system.GetManagerIndex());
    SetIsWorldPlaying(true);
    system.PauseForCulling();
    EXPECT_TRUE(system.GetState().culled);
    EXPECT_EQ(-1, system.GetManagerIndex());
    system.ResumeAfterCulling();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_EQ(0, system.GetManagerIndex());
}

// With automatic seeds each restart stores a new seed in the settings; with the flag off the
// stored seed must survive a restart.
TEST_F(ParticleSystemTest, AutomaticSeedsDifferBetweenRestarts)
{
    ParticleSystem& system = MakeSystem("Seeds");
    system.Play();
    const uint32_t first = system.GetReadOnlyState().randomSeed;
    system.Play();
    EXPECT_NE(first, system.GetReadOnlyState().randomSeed);
    system.GetReadOnlyState().autoRandomSeed = false;
    const uint32_t fixed = system.GetReadOnlyState().randomSeed;
    system.Play();
    EXPECT_EQ(fixed, system.GetReadOnlyState().randomSeed);
}
} // namespace

namespace
{
// A step is cut into the fewest equal parts that stay within a limit, and the figures fit a limit
// of 0.03 s: 0.03 stays whole, 0.05 becomes two parts and 0.1 four, each 0.025.
TEST_F(ParticleSystemTest, SubStepsAreEqualPartsNoLongerThanTheMaximum)
{
    struct Case
    {
        float dt;
        float expected;
    };
    for (const Case& c : {Case{0.05f, 0.025f}, Case{0.03f, 0.03f}, Case{0.1f, 0.025f}})
        EXPECT_FLOAT_EQ(c.expected, ParticleSystem::GetMaxSubStep(false, false, c.dt)) << c.dt;
    // With fixed steps the length of the update does not matter: the time manager's timestep is
    // used in play, and 0.02 s outside it.
    EXPECT_FLOAT_EQ(m_Time->GetFixedTimestep(), ParticleSystem::GetMaxSubStep(true, false, 0.5f));
    SetIsWorldPlaying(false);
    EXPECT_FLOAT_EQ(0.02f, ParticleSystem::GetMaxSubStep(true, false, 0.5f));
}

// The velocity is the distance the emitter matrix moved since the last update divided by the step.
// The test writes the matrix by hand between updates and goes through the special cases one after
// another, so each part starts from the position the one before left.
TEST_F(ParticleSystemTest, EmitterVelocity)
{
    ParticleSystem& system = MakeSystem("Moving");
    system.Play();
    ParticleSystemState& state = system.GetState();
    // Gives the next update a previous position to measure from.
    system.Update(0.1f, 0, 0);
    state.emitterMatrix.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    system.Update(0.5f, 0, 0);
    // One unit in 0.5 s.
    EXPECT_FLOAT_EQ(2.0f, state.emitterVelocity.x);

    // A tiny step keeps the velocity.
    state.emitterMatrix.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // Dividing 4 units by 0.00005 s would give 80000, so such a short step must not be measured.
    system.Update(0.00005f, 0, 0);
    EXPECT_FLOAT_EQ(2.0f, state.emitterVelocity.x);

    // Speed 0 simulates nothing but still measures the emitter.
    system.GetReadOnlyState().simulationSpeed = 0.0f;
    state.emitterMatrix.SetPosition(Vector3f(6.0f, 0.0f, 0.0f));
    const float accumulated = state.accumulatedDt;
    const float time = state.time;
    const Vector3f boundsMin = state.boundsMin;
    // A particle far outside the box, at 50, would widen the bounds if this update recomputed
    // them.
    AddParticle(system, 0.0f, 1.0f);
    system.GetParticles().position.x[0] = 50.0f;
    system.Update(0.5f, 0, 0);
    // From 5 to 6 in 0.5 s is 2. The tiny step therefore did record its position, as measuring
    // from 1 would have given 10.
    EXPECT_FLOAT_EQ(2.0f, state.emitterVelocity.x);
    EXPECT_EQ(accumulated, state.accumulatedDt);
    EXPECT_EQ(time, state.time);
    EXPECT_EQ(boundsMin.x, state.boundsMin.x) << "the bounds are not recomputed";
    // The particle has served its purpose and would only disturb the last part.
    system.GetParticles().Resize(0);

    // Moving with its body at the body's speed: exactly the body's velocity.
    system.GetReadOnlyState().simulationSpeed = 1.0f;
    // The body and the emitter both move 1.5 along y in 0.5 s, so no motion relative to the body
    // is left and the result is the body's own velocity of 3.
    ParticleSystemState::RigidbodyVelocityData& body = state.rigidbodyVelocityData;
    body.present = true;
    body.velocity = Vector3f(0.0f, 3.0f, 0.0f);
    body.previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    body.position = Vector3f(0.0f, 1.5f, 0.0f);
    state.emitterMatrix.SetPosition(Vector3f(6.0f, 1.5f, 0.0f));
    system.Update(0.5f, 0, 0);
    EXPECT_FLOAT_EQ(0.0f, state.emitterVelocity.x);
    EXPECT_FLOAT_EQ(3.0f, state.emitterVelocity.y);
}

// Runs one aging step of one second on a chosen slot for each ring buffer mode. Mode 0 kills at
// the end of life, mode 1 holds the particle just below it, and mode 2 loops within the range for
// slots inside the particle limit.
TEST_F(ParticleSystemTest, AgingByRingBufferMode)
{
    struct Case
    {
        int32_t ringMode;
        size_t slot;
        float before;
        float step;
        float after; // < 0: removed
    };
    const Case cases[] = {
        {0, 0, 99.0f, 2.0f, -1.0f},       // ends at 100.00001 and dies in the same step
        {1, 0, 99.0f, 2.0f, 99.99999f},   // waits at the end of its life
        {2, 3, 79.0f, 2.0f, 21.0f},       // loops within (0.2, 0.8)
        {2, 12, 79.0f, 2.0f, 81.0f},      // beyond max particles: ages normally
        {2, 12, 99.0f, 2.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeSystem("Aging");
        system.GetReadOnlyState().ringBufferMode = c.ringMode;
        system.GetReadOnlyState().ringBufferLoopRange = Vector2f(0.2f, 0.8f);
        system.GetModules().initial.maxNumParticles = 10;
        // Fills the slots up to the tested one. Their lifetime of 1000 s makes them age by 0.1
        // percent in the step, so none of them dies and shifts the count.
        for (size_t i = 0; i <= c.slot; ++i)
            AddParticle(system, 0.0f, 1000.0f);
        ParticleSystemParticles& particles = system.GetParticles();
        particles.agePercent[c.slot] = c.before;
        particles.invStartLifetime[c.slot] = c.step / 100.0f; // one second is c.step percent
        system.AgeIntegrateAndKill(0, 1.0f, nullptr);
        // The tested particle is the last one, so its removal leaves exactly as many particles as
        // its slot number.
        if (c.after < 0.0f)
            EXPECT_EQ(c.slot, particles.GetParticleCount()) << c.ringMode << " " << c.slot;
        else
        {
            ASSERT_EQ(c.slot + 1, particles.GetParticleCount());
            EXPECT_NEAR(c.after, particles.agePercent[c.slot], 1e-4) << c.ringMode << " " << c.slot;
        }
    }
}

// Motion adds the particle's own velocity and the animated one: one unit along x and one along z
// become 0.5 each after half a second. The age grows by 5 percent of the 10 s lifetime.
TEST_F(ParticleSystemTest, MotionAndDeathKeepTheOthers)
{
    ParticleSystem& system = MakeSystem("Motion");
    for (int i = 0; i < 5; ++i)
        AddParticle(system, 10.0f * i, 10.0f);
    ParticleSystemParticles& particles = system.GetParticles();
    for (int i = 0; i < 5; ++i)
    {
        particles.velocity.x[i] = 1.0f;
        particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
        particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = 0.0f;
        particles.animatedVelocity.z[i] = 1.0f;
        particles.position.x[i] = particles.position.y[i] = particles.position.z[i] = 0.0f;
    }
    // Put at the end of its life so that it dies in this step. As the last one it leaves the order
    // of the others alone.
    particles.agePercent[4] = 100.0f;
    system.AgeIntegrateAndKill(0, 0.5f, nullptr);
    ASSERT_EQ(4u, particles.GetParticleCount()) << "the dying last particle goes; the count need not be a multiple of four";
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(0.5f, particles.position.x[i]);
        EXPECT_FLOAT_EQ(0.5f, particles.position.z[i]);
        EXPECT_FLOAT_EQ(10.0f * i + 5.0f, particles.agePercent[i]);
    }
}

// Feeds accumulated time straight into the step loop and checks how much of it is used up, without
// any frame.
TEST_F(ParticleSystemTest, SubStepLoop)
{
    ParticleSystem& system = MakeSystem("Steps");
    system.Play();
    ParticleSystemState& state = system.GetState();

    // Too little accumulated: nothing happens.
    state.accumulatedDt = 0.0000005f;
    system.AdvanceAndEmit(0, 0.03f);
    EXPECT_EQ(0.0f, state.time);

    // Fixed steps of 0.02 over 0.05: two steps, 0.01 kept.
    state.accumulatedDt = 0.05f;
    system.AdvanceAndEmit(ParticleSystem::kUpdateFixedStep, 0.02f);
    EXPECT_NEAR(0.04f, state.time, 1e-6);
    EXPECT_NEAR(0.01f, state.accumulatedDt, 1e-6);

    // A 2 s start delay holds the time at 0 over 2 s; over 2.5 s the time
    // moves by the overshoot.
    for (float update : {2.0f, 2.5f})
    {
        // A fresh system for each length, since the first pass uses up the delay.
        ParticleSystem& delayed = MakeSystem("Delayed");
        delayed.GetReadOnlyState().startDelay.Reset(kMinMaxCurveScalar, 2.0f);
        delayed.Play();
        ASSERT_EQ(2.0f, delayed.GetState().startDelayLeft);
        delayed.GetState().accumulatedDt = update;
        delayed.AdvanceAndEmit(0, update);
        EXPECT_NEAR(update - 2.0f, delayed.GetState().time, 1e-6);
        EXPECT_EQ(0.0f, delayed.GetState().startDelayLeft);
    }

    // A non-looping cycle that ends stops emitting and keeps its particles.
    ParticleSystem& once = MakeSystem("Once");
    once.GetReadOnlyState().looping = false;
    once.GetReadOnlyState().lengthInSec = 1.0f;
    once.Play();
    AddParticle(once, 0.0f, 10.0f);
    // 1.5 s over a cycle of 1 s: the time stops at the end of the cycle, and the particle, at 15
    // percent of its life, stays.
    once.GetState().accumulatedDt = 1.5f;
    once.AdvanceAndEmit(0, 1.5f);
    EXPECT_EQ(1.0f, once.GetState().time);
    EXPECT_TRUE(once.GetState().stopEmitting);
    EXPECT_EQ(1u, once.GetParticleCount());
}

// Simulate moves the time forward by itself and leaves the system unlisted, so frames do not
// advance it. It also clears the pending restart, which is why the later Play goes on from 0.5 s.
TEST_F(ParticleSystemTest, SimulateWithoutRestartLeavesItPaused)
{
    ParticleSystem& system = MakeSystem("Simulated");
    system.GetReadOnlyState().playOnAwake = false;
    system.Stop();
    system.Simulate(0.5f, 0);
    EXPECT_EQ(2u, system.GetState().playState);
    EXPECT_FALSE(system.GetState().needRestart);
    EXPECT_EQ(-1, system.GetManagerIndex());
    EXPECT_NEAR(0.5f, system.GetState().time, 1e-5);
    // A later Play continues without a restart.
    system.Play();
    EXPECT_NEAR(0.5f, system.GetState().time, 1e-5);
}
} // namespace

namespace
{
// The window has to cover one lifetime measured in unscaled time, so 2 s become 4 s at half speed.
// Speed 0 must not divide by zero; the expected 2000 s is what a speed of 0.001 would give.
TEST_F(ParticleSystemTest, PrewarmWindow)
{
    struct Case
    {
        float speed;
        float expectedLength;
    };
    for (const Case& c : {Case{1.0f, 2.0f}, Case{0.5f, 4.0f}, Case{0.0f, 2000.0f}})
    {
        ParticleSystem& system = MakeSystem("Prewarm");
        ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
        settings.looping = true;
        settings.prewarm = true;
        settings.lengthInSec = 5.0f;
        settings.simulationSpeed = c.speed;
        system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
        float length = 0.0f;
        ASSERT_TRUE(system.ComputePrewarmWindow(length, 0.0f));
        EXPECT_NEAR(c.expectedLength, length, 1e-3) << c.speed;
        // The 2 s lifetime counts back from the end of the 5 s cycle, which puts the start at 3 s,
        // the same for each speed.
        EXPECT_NEAR(3.0f, system.GetState().time, 1e-5) << "the phase starts where a running system would be";
    }
}

// Near 100000000 neighbouring floats are 8 apart, so adding a small step no longer changes the
// time. The prewarm must give up with one message and no particles, and not loop on.
TEST_F(ParticleSystemTest, APrewarmBeyondFloatPrecisionStopsWithOneMessage)
{
    ParticleSystem& system = MakeSystem("Huge");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = true;
    settings.prewarm = true;
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 100000000.0f);
    LogCapture log;
    // Stopping first makes the following Play a restart, which is when the prewarm runs. The same
    // pair is repeated below for the second message.
    system.Stop();
    system.Play();
    EXPECT_EQ(1u, log.Count(kLogTypeError,
                            "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."));
    EXPECT_EQ(0u, system.GetParticleCount());
    system.Stop();
    system.Play();
    EXPECT_EQ(2u, log.Count(kLogTypeError)) << "once per restart";
}

// Simulating zero seconds with a restart still runs the prewarm. Afterwards the system is paused,
// play state 2, and not listed.
TEST_F(ParticleSystemTest, SimulateWithRestartAtZeroOnALoopingPrewarmSystemPausesAfterTheWindow)
{
    ParticleSystem& system = MakeSystem("Window");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = true;
    settings.prewarm = true;
    settings.lengthInSec = 5.0f;
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    system.Simulate(0.0f, ParticleSystem::kSimulateRestart | ParticleSystem::kSimulateFixedStep);
    EXPECT_EQ(2u, system.GetState().playState);
    EXPECT_EQ(-1, system.GetManagerIndex());
    // From the phase 3, 2 s of fixed steps bring the cycle round to about 0.
    const float time = system.GetState().time;
    // Rounding may leave the time just before the wrap at 5 s or just after it at 0, so both sides
    // are accepted.
    EXPECT_TRUE(time < 0.05f || time > 4.95f) << time;
}

// With a fixed seed a reset returns the emission generator to the same first number. With
// automatic seeds the reset stores a different seed each time.
TEST_F(ParticleSystemTest, FixedSeedsRepeatTheEmissionGenerator)
{
    ParticleSystem& system = MakeSystem("Fixed");
    system.GetReadOnlyState().autoRandomSeed = false;
    system.GetReadOnlyState().randomSeed = 4242;
    system.ResetRandomSeeds();
    const uint32_t first = system.GetState().emissionState.random.Get();
    system.ResetRandomSeeds();
    EXPECT_EQ(first, system.GetState().emissionState.random.Get());
    system.GetReadOnlyState().autoRandomSeed = true;
    system.ResetRandomSeeds();
    const uint32_t seedA = system.GetReadOnlyState().randomSeed;
    system.ResetRandomSeeds();
    EXPECT_NE(seedA, system.GetReadOnlyState().randomSeed);
}
} // namespace

namespace
{
// The estimate is rate times lifetime, 10 x 5 = 50, plus the largest sum of bursts whose particles
// can be alive together. Within 5 s that is 20 at 4 s and 40 at 6 s; the 30 at 0 s are dead by
// then.
TEST_F(ParticleSystemTest, CapacityEstimateFromLifetimeRateAndBurstWindows)
{
    ParticleSystem& system = MakeSystem("Capacity");
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    ParticleSystemEmissionData& data = system.GetModules().emission.EditData();
    data.rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);
    data.rateOverDistance.Reset(kMinMaxCurveScalar, 0.0f);
    data.burstCount = 3;
    const float bursts[3][2] = {{0.0f, 30.0f}, {4.0f, 20.0f}, {6.0f, 40.0f}};
    for (int i = 0; i < 3; ++i)
    {
        data.bursts[i].time = bursts[i][0];
        data.bursts[i].countCurve.Reset(kMinMaxCurveScalar, bursts[i][1]);
    }
    EXPECT_EQ(110u, system.EstimateMaxParticleCount()) << "50 from the rate, 20 + 40 in the widest window";
}

// The stored box is the particle's position widened on each side by 0.71 times its size. With size
// 1 and x at 1, the box begins at 0.29.
TEST_F(ParticleSystemTest, BoundsWithTheSizeMargin)
{
    ParticleSystem& system = MakeSystem("Bounds");
    // The exact bounds: out of procedural mode (which bounds from the settings).
    system.GetState().invalidateProcedural = true;
    system.GetModules().initial.startSize.Reset(kMinMaxCurveScalar, 1.0f);
    AddParticle(system, 0.0f, 1.0f);
    ParticleSystemParticles& particles = system.GetParticles();
    particles.position.x[0] = 1.0f;
    particles.position.y[0] = 2.0f;
    particles.position.z[0] = 3.0f;
    system.UpdateBounds();
    EXPECT_FLOAT_EQ(1.0f - 0.71f, system.GetState().boundsMin.x);
    EXPECT_FLOAT_EQ(3.0f + 0.71f, system.GetState().boundsMax.z);

    // An empty world-space system: a tiny box around the emitter.
    ParticleSystem& empty = MakeSystem("Empty");
    empty.GetReadOnlyState().moveWithTransform = kParticleSpaceWorld;
    empty.GetState().invalidateProcedural = true;
    empty.GetState().localToWorld.SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    empty.UpdateBounds();
    // An empty system still gets a box with some width, 0.00001 to each side of the emitter's
    // position.
    EXPECT_NEAR(0.00002f, empty.GetState().boundsMax.x - empty.GetState().boundsMin.x, 1e-6);
    EXPECT_NEAR(4.0f, empty.GetState().boundsMin.x, 1e-4);
}
} // namespace

namespace
{
// The parent is scaled by 2 and the child by 1, so the three scaling modes can be told apart:
// local ignores the parent's scale for the particles, hierarchy applies it, and shape applies it
// to the shape alone.
TEST_F(ParticleSystemTest, EmitterMatricesByScalingMode)
{
    GameObject& parent = MakeTestGameObject("Parent");
    m_Objects.push_back(&parent);
    parent.GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    ParticleSystem& system = MakeSystem("Child");
    Transform& transform = system.GetGameObject().GetTransform();
    // The local position is set after the parenting; under the parent's scale of 2 a local 1
    // becomes 2 in the world.
    transform.SetParent(&parent.GetTransform(), kLocalPositionStays);
    transform.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    ParticleSystemState& state = system.GetState();

    system.GetReadOnlyState().scalingMode = kParticleScalingLocal;
    system.UpdateEmitterMatrices(ParticleSystem::kEmitterOwnTransform, transform, nullptr);
    EXPECT_FLOAT_EQ(1.0f, state.emitterScale.x) << "the particles are not scaled";
    EXPECT_FLOAT_EQ(2.0f, state.emitterMatrix.GetPosition().x) << "the scaled parent places the emitter";
    EXPECT_FLOAT_EQ(1.0f, state.localToWorld.Get(0, 0));

    system.GetReadOnlyState().scalingMode = kParticleScalingHierarchy;
    system.UpdateEmitterMatrices(ParticleSystem::kEmitterOwnTransform, transform, nullptr);
    EXPECT_FLOAT_EQ(2.0f, state.emitterScale.y);
    EXPECT_FLOAT_EQ(2.0f, state.localToWorld.Get(0, 0));
    EXPECT_FLOAT_EQ(1.0f, state.shapeScale.z);

    system.GetReadOnlyState().scalingMode = kParticleScalingShape;
    system.UpdateEmitterMatrices(ParticleSystem::kEmitterOwnTransform, transform, nullptr);
    EXPECT_FLOAT_EQ(1.0f, state.emitterScale.x);
    EXPECT_FLOAT_EQ(2.0f, state.shapeScale.x);
    EXPECT_FLOAT_EQ(1.0f, state.localToWorld.Get(1, 1));

    // The custom space is the emitter itself: the emitter sits at its origin.
    system.GetReadOnlyState().scalingMode = kParticleScalingHierarchy;
    system.UpdateEmitterMatrices(ParticleSystem::kEmitterCustomSpace, transform, &transform);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(row == column ? 1.0f : 0.0f, state.emitterMatrix.Get(row, column), 1e-6) << row << column;
    // The inverse of the custom space's scale of 2.
    EXPECT_FLOAT_EQ(0.5f, state.worldToLocal.Get(0, 0));
}
} // namespace

namespace
{
// Enables the sub module and links the child by its instance ID. The type and the other fields of
// the entry keep their defaults unless a test changes them afterwards through the back of the
// list.
void AddSubEmitter(ParticleSystem& parent, ParticleSystem& child)
{
    SubModule& sub = parent.GetModules().sub;
    sub.enabled = true;
    SubEmitterData entry;
    entry.emitter.SetInstanceID(child.GetInstanceID());
    sub.subEmitters.push_back(entry);
}

// Particles of the child may be born as late as the parent's last particle dies, so the lifetimes
// add up: 2 + 3 = 5 s. The prewarm window has to grow by the same amount.
TEST_F(ParticleSystemTest, SubEmitterLifetimesLengthenThePrewarm)
{
    ParticleSystemSubEmitterSystems view;
    // The link holds an instance ID, and the installed view turns it into a system. It has to stay
    // installed while the chain is walked.
    Seam<ParticleSubEmitterSystems>::ScopedOverride installed(&view);
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    parent.GetReadOnlyState().prewarm = true;
    parent.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    child.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 3.0f);
    AddSubEmitter(parent, child);
    EXPECT_FLOAT_EQ(5.0f, parent.SubEmitterLifetimeChain(2.0f));
    float length = 0.0f;
    ASSERT_TRUE(parent.ComputePrewarmWindow(length, 0.0f));
    EXPECT_NEAR(5.0f, length, 1e-4);
}

// Two systems that name each other must not send the walk round for ever. Each is counted once, so
// both starting points give 1 + 2 = 3.
TEST_F(ParticleSystemTest, ALifetimeChainThroughACycleEnds)
{
    ParticleSystemSubEmitterSystems view;
    Seam<ParticleSubEmitterSystems>::ScopedOverride installed(&view);
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    a.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 1.0f);
    b.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    AddSubEmitter(a, b);
    AddSubEmitter(b, a);
    // A -> B counts B once; B's way back to A is not entered again.
    EXPECT_FLOAT_EQ(3.0f, a.SubEmitterLifetimeChain(1.0f));
    EXPECT_FLOAT_EQ(3.0f, b.SubEmitterLifetimeChain(2.0f));
}
} // namespace

namespace
{
// Conversion to linear colour applies to red, green and blue, not to alpha: 128 turns into about
// 55 in red and remains 128 in alpha. Without the conversion the stored bytes come through
// unchanged.
TEST_F(ParticleSystemTest, LinearRenderColoursKeepAlpha)
{
    ParticleSystem& system = MakeSystem("Colours");
    AddParticle(system, 0.0f, 1.0f);
    system.GetParticles().color[0] = ColorRGBA32(128, 0, 255, 128);
    ColorRGBA32 out[4];
    ParticleSystem::ComputeRenderColors(system.GetModules(), system.GetParticles(), out, true);
    EXPECT_NEAR(55, out[0].r, 1);
    EXPECT_EQ(0, out[0].g);
    EXPECT_EQ(255, out[0].b);
    EXPECT_EQ(128, out[0].a);
    ParticleSystem::ComputeRenderColors(system.GetModules(), system.GetParticles(), out, false);
    EXPECT_EQ(128, out[0].r);

    // Every byte within one step of the transfer function.
    ParticleSystemParticles& particles = system.GetParticles();
    particles.Resize(256);
    for (int value = 0; value < 256; ++value)
        particles.color[value] = ColorRGBA32(static_cast<uint8_t>(value), 0, 0, 255);
    std::vector<ColorRGBA32> all(256);
    ParticleSystem::ComputeRenderColors(system.GetModules(), particles, all.data(), true);
    for (int value = 0; value < 256; ++value)
    {
        const double x = value / 255.0;
        // The standard sRGB transfer function, with its straight part near black, as a reference
        // in double precision.
        const double linear = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(linear * 255.0 + 0.5, all[value].r + 0.5, 1.0) << value;
    }
    // Both ends of the range must be exact; a tolerance of one step would hide a white that is not
    // quite white.
    EXPECT_EQ(255, all[255].r);
    EXPECT_EQ(0, all[0].r);
}

// Starting for outside emission lists the system and marks it playing so that its particles are
// updated, while its own emission stays off.
TEST_F(ParticleSystemTest, AnExternalStartPlaysWithoutEmitting)
{
    ParticleSystem& system = MakeSystem("External");
    system.Stop();
    system.StartForExternalEmission();
    EXPECT_EQ(1u, system.GetState().playState);
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_EQ(0, system.GetManagerIndex());
}

// Restarting reserves room for the estimated 50 particles in advance. The capacity comes in
// multiples of 32, and the limit of 1000 does not cut it.
TEST_F(ParticleSystemTest, PlayReservesTheEstimateWithinTheLimit)
{
    ParticleSystem& system = MakeSystem("Reserve");
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    system.GetModules().emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);
    system.GetModules().initial.maxNumParticles = 1000;
    system.Stop();
    system.Play();
    EXPECT_EQ(64u, system.GetParticles().GetCapacity()) << "50 rounded up to 32";
}
} // namespace

namespace
{
// The callback list is global, so the test first removes an entry that may be there already and
// compares with the count after that. Two updates after the frame must register the hook once.
TEST_F(ParticleSystemTest, TheLightsHookIsRegisteredOnce)
{
    CallbackArray<void(int, AdditionalLights&)>& list = GetGlobalCallbacks().lightCulling;
    list.Unregister(&ParticleLightsCullingCallback);
    const uint32_t before = list.GetCount();
    ParticleSystem& system = MakeSystem("Lights");
    system.GetModules().lights.enabled = true;
    system.PostUpdate();
    system.PostUpdate();
    EXPECT_EQ(before + 1, list.GetCount());
    EXPECT_TRUE(list.IsRegistered(&ParticleLightsCullingCallback));
    // Leaves the global list as other tests expect it.
    list.Unregister(&ParticleLightsCullingCallback);
}

// A stop action outside the known values is logged once, and the game object stays active.
TEST_F(ParticleSystemTest, AnUnknownStopActionIsReported)
{
    ParticleSystem& system = MakeSystem("Unknown");
    system.GetReadOnlyState().stopAction = 7;
    system.Play();
    system.Stop(true);
    // Created after the setup so that it catches what the end of the frame logs.
    LogCapture log;
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Unexpected ParticleSystemStopAction"));
    EXPECT_TRUE(system.GetGameObject().IsActive());
}
} // namespace

namespace
{
// The missed time is taken modulo the cycle, so a long absence costs no more than one cycle of
// simulation: 12.5 s in a 5 s cycle leaves 2.5 s to simulate.
TEST_F(ParticleSystemTest, CatchUpAfterCullingSimulatesTheMissedPartOfTheCycle)
{
    ParticleSystem& system = MakeSystem("CatchUp");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.cullingMode = kParticleCullingPauseAndCatchUp;
    settings.looping = true;
    settings.lengthInSec = 5.0f;
    system.Play();
    Frame(0.1);
    system.PauseForCulling();
    ASSERT_TRUE(system.GetState().culled);
    const float before = system.GetState().time;
    // Moving the culling time back pretends that the time has passed, with no need to run frames.
    system.GetState().cullTime -= 12.5;
    system.ResumeAfterCulling();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_NEAR(before + 2.5f, system.GetState().time, 0.03f) << "12.5 s modulo the 5 s cycle";
    EXPECT_EQ(0, system.GetManagerIndex());
}
} // namespace

namespace
{
// A system whose particles start at the emitter with no shape, so that
// positions show only the timing of births.
ParticleSystem& Plain(ParticleSystem& system, float rate)
{
    ParticleSystemModules& modules = system.GetModules();
    modules.shape.enabled = false;
    ParticleSystemEmissionData& data = modules.emission.EditData();
    data.rateOverTime.Reset(kMinMaxCurveScalar, rate);
    data.burstCount = 0;
    return system;
}

// Replaces whatever the storage holds by particles at rest, 10 percent into their life. The x
// position and the seed carry the index, so a test can follow a particle through copies and moves.
void FillParticles(ParticleSystem& system, size_t count, float lifetime)
{
    ParticleSystemParticles& particles = system.GetParticles();
    particles.Resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        particles.agePercent[i] = 10.0f;
        particles.invStartLifetime[i] = 1.0f / lifetime;
        particles.position.x[i] = static_cast<float>(i); // marks the particle
        particles.position.y[i] = particles.position.z[i] = 0.0f;
        particles.randomSeed[i] = static_cast<uint32_t>(i);
        particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
        particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
    }
}

// New particles are written from the next group of four, which leaves a gap behind the old ones
// until the batch is finished. Callers write between the two calls, starting at the returned slot.
TEST_F(ParticleSystemTest, ReservingWritesFromTheNextGroupAndTheFinishClosesTheGap)
{
    ParticleSystem& system = MakeSystem("Reserve");
    system.GetModules().initial.maxNumParticles = 100;
    FillParticles(system, 5, 10.0f);
    size_t requested = 6;
    size_t oldCount = 0;
    const size_t first = system.ReserveSlots(requested, oldCount);
    // Five old particles end inside the second group, so writing starts at 8. The count grows to
    // 16, which is 8 + 6 rounded up to whole groups.
    EXPECT_EQ(8u, first);
    EXPECT_EQ(6u, requested);
    EXPECT_EQ(5u, oldCount);
    ParticleSystemParticles& particles = system.GetParticles();
    ASSERT_EQ(16u, particles.GetParticleCount());
    EXPECT_EQ(0u, particles.GetCapacity() % 32);
    for (size_t i = 0; i < 6; ++i)
        particles.position.x[8 + i] = 100.0f + static_cast<float>(i);
    // Closes the gap in slots 5 to 7 with the last three new particles and cuts the count to 5 + 6
    // = 11.
    system.FinishBatch(first, oldCount, requested, 100);
    ASSERT_EQ(11u, particles.GetParticleCount());
    // The last three new ones fill slots 5 to 7; the first three stay at 8 to 10.
    const float expected[11] = {0, 1, 2, 3, 4, 103, 104, 105, 100, 101, 102};
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(expected[i], particles.position.x[i]) << i;

    // Full without the ring buffer: nothing granted, nothing resized.
    ParticleSystem& full = MakeSystem("Full");
    full.GetModules().initial.maxNumParticles = 100;
    FillParticles(full, 100, 10.0f);
    requested = 3;
    // At the limit the request itself is set to 0, which tells the caller to write nothing.
    EXPECT_EQ(100u, full.ReserveSlots(requested, oldCount));
    EXPECT_EQ(0u, requested);
    EXPECT_EQ(100u, full.GetParticleCount());
}

// With a full system of four, new particles take the places of the oldest. Mode 1 drops those;
// mode 2 keeps them at the end, beyond the limit, where they age out.
TEST_F(ParticleSystemTest, TheRingBufferModesReplaceTheOldestParticles)
{
    struct Case
    {
        int32_t mode;
        size_t count;
        float slots[6];
        int32_t ringIndex;
    };
    // Four old particles (marked 0 to 3), two new ones (marked 100, 101).
    const Case cases[] = {
        {1, 4, {100, 101, 2, 3}, 2},
        {2, 6, {100, 101, 2, 3, 0, 1}, 2},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeSystem("Ring");
        system.GetReadOnlyState().ringBufferMode = c.mode;
        system.GetModules().initial.maxNumParticles = 4;
        FillParticles(system, 4, 10.0f);
        size_t requested = 2;
        size_t oldCount = 0;
        const size_t first = system.ReserveSlots(requested, oldCount);
        ASSERT_EQ(2u, requested) << "the ring buffer refuses nothing";
        ParticleSystemParticles& particles = system.GetParticles();
        particles.position.x[first] = 100.0f;
        particles.position.x[first + 1] = 101.0f;
        system.FinishBatch(first, oldCount, requested, 4);
        ASSERT_EQ(c.count, particles.GetParticleCount()) << c.mode;
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(c.slots[i], particles.position.x[i]) << c.mode << " slot " << i;
        // The next place to be replaced: after slots 0 and 1 it is 2.
        EXPECT_EQ(c.ringIndex, system.GetState().ringBufferIndex) << c.mode;
    }
}

// Ages are read back from positions, which works because the shape is off and the particles fly
// straight along z at the default speed of 5.
TEST_F(ParticleSystemTest, EmittedParticlesAreSpreadOverTheStepAndBurstsBornAtItsEnd)
{
    ParticleSystem& system = Plain(MakeSystem("Spread"), 100.0f);
    ParticleSystemEmissionData& data = system.GetModules().emission.EditData();
    data.burstCount = 1;
    data.bursts[0].time = 0.0f;
    data.bursts[0].countCurve.Reset(kMinMaxCurveScalar, 3.0f);
    data.bursts[0].cycleCount = 1;
    data.bursts[0].probability = 1.0f;
    system.Play();
    // 0.1 s at 100 per second: 10 spread over the step and the burst of 3.
    system.GetState().accumulatedDt = 0.1f;
    system.AdvanceAndEmit(0, 0.1f);
    ParticleSystemParticles& particles = system.GetParticles();
    ASSERT_EQ(13u, particles.GetParticleCount());
    size_t atTheEnd = 0;
    float oldest = 0.0f;
    for (size_t i = 0; i < 13; ++i)
    {
        // Start speed 5 along z: the distance shows the age.
        const float age = particles.position.z[i] / 5.0f;
        EXPECT_GE(age, 0.0f);
        EXPECT_LE(age, 0.1f + 1e-6f);
        oldest = std::max(oldest, age);
        // An age below a tenth of a millisecond counts as born at the end of the step. One of the
        // rate's particles may fall there too, hence the test for at least three.
        if (age < 0.0001f)
            ++atTheEnd;
        // The stored percentage has to agree with the age seen in the position, or a particle
        // would have moved for a different time than it aged.
        EXPECT_NEAR(age / 5.0f * 100.0f, particles.agePercent[i], 1e-3) << "lifetime 5";
    }
    EXPECT_GE(atTheEnd, 3u) << "the burst is born at the end of the step";
    EXPECT_GT(oldest, 0.08f) << "the rate's particles are spread over it";
}

// The step is as long as the cycle, so the end of the step wraps back to the start. The emission
// must be counted over the whole way and not as nothing.
TEST_F(ParticleSystemTest, ALoopingCycleInOneStepEmitsTheWholeCycle)
{
    ParticleSystem& system = Plain(MakeSystem("Cycle"), 10.0f);
    system.GetReadOnlyState().lengthInSec = 1.0f;
    system.GetReadOnlyState().looping = true;
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    system.Play();
    system.GetState().accumulatedDt = 1.0f;
    system.AdvanceAndEmit(0, 1.0f);
    EXPECT_NEAR(10.0, static_cast<double>(system.GetParticleCount()), 1.0);
}

// During the delay neither time nor particles appear. When the step outlasts the delay by 0.5 s,
// emission covers just that part: 5 particles at 10 per second.
TEST_F(ParticleSystemTest, AStartDelayHoldsEmissionAndThenEmitsTheOvershoot)
{
    ParticleSystem& system = Plain(MakeSystem("Delayed"), 10.0f);
    system.GetReadOnlyState().startDelay.Reset(kMinMaxCurveScalar, 2.0f);
    system.Play();
    system.GetState().accumulatedDt = 2.0f;
    system.AdvanceAndEmit(0, 2.0f);
    EXPECT_EQ(0.0f, system.GetState().time);
    EXPECT_EQ(0u, system.GetParticleCount());

    ParticleSystem& later = Plain(MakeSystem("Later"), 10.0f);
    later.GetReadOnlyState().startDelay.Reset(kMinMaxCurveScalar, 2.0f);
    later.Play();
    later.GetState().accumulatedDt = 2.5f;
    later.AdvanceAndEmit(0, 2.5f);
    EXPECT_NEAR(0.5f, later.GetState().time, 1e-6);
    EXPECT_EQ(5u, later.GetParticleCount()) << "0.5 s at 10 per second";
}

// The step asks for 50 x 0.1 = 5 particles while the limit of 10 is already reached. Without the
// ring buffer none is created; with it five old ones give way.
TEST_F(ParticleSystemTest, AFullSystemCreatesNoneUnlessTheRingBufferRecycles)
{
    for (int32_t ring : {0, 1})
    {
        ParticleSystem& system = Plain(MakeSystem("Limit"), 50.0f);
        system.GetReadOnlyState().ringBufferMode = ring;
        system.GetModules().initial.maxNumParticles = 10;
        system.Play();
        FillParticles(system, 10, 100.0f);
        system.GetState().accumulatedDt = 0.1f;
        system.AdvanceAndEmit(0, 0.1f);
        ParticleSystemParticles& particles = system.GetParticles();
        ASSERT_EQ(10u, particles.GetParticleCount()) << ring;
        size_t old = 0;
        // The old particles were filled in with zero velocity, so they still lie at z = 0.
        for (size_t i = 0; i < 10; ++i)
            old += particles.position.z[i] == 0.0f ? 1 : 0; // new ones moved along z
        EXPECT_EQ(ring == 0 ? 10u : 5u, old) << "five new ones replace the five oldest";
    }
}

// Births lie 0.1 s apart and a particle lives 0.05 s, so at most one of the ten can be alive at
// the end of the step. The others must not show up with an age above 100 percent.
TEST_F(ParticleSystemTest, AParticleShorterLivedThanItsFirstStepIsRemovedInTheBatch)
{
    ParticleSystem& system = Plain(MakeSystem("Short"), 10.0f);
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 0.05f);
    system.Play();
    // Ten particles spread over 1 s: only those born in its last 0.05 s live.
    system.GetState().accumulatedDt = 1.0f;
    system.AdvanceAndEmit(0, 1.0f);
    EXPECT_LE(system.GetParticleCount(), 1u);
    for (size_t i = 0; i < system.GetParticleCount(); ++i)
        EXPECT_LE(system.GetParticles().agePercent[i], 100.0f);
}

// The initial mode adds the emitter's velocity at birth, except in local space, where particles
// move with the emitter anyway. A constant share is applied straight away; a curve needs the
// emitter velocity stored with the particle.
TEST_F(ParticleSystemTest, InheritedVelocityAtBirth)
{
    struct Case
    {
        int32_t space;
        int16_t curveState;
        float expectedVelocityX;
        bool keptPerParticle;
    };
    const Case cases[] = {
        {kParticleSpaceLocal, kMinMaxCurveScalar, 0.0f, false}, // never in local space
        {kParticleSpaceWorld, kMinMaxCurveScalar, 1.0f, false}, // half of 2 along x
        {kParticleSpaceWorld, kMinMaxCurveCurve, 0.0f, true},   // kept for the module's update
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = Plain(MakeSystem("Inherit"), 0.0f);
        system.GetReadOnlyState().moveWithTransform = c.space;
        InheritVelocityModule& inherit = system.GetModules().inheritVelocity;
        inherit.enabled = true;
        inherit.m_Mode = kInheritVelocityInitial;
        inherit.m_Curve.Reset(static_cast<uint16_t>(c.curveState), 0.5f);
        // Has to come before the emission, so that the storage has the channel for the inherited
        // velocity when the particles are written.
        system.EnsureRequiredChannels();
        system.GetState().emitterVelocity = Vector3f(2.0f, 0.0f, 0.0f);
        ParticleSystemUpdateData data(&system, system.GetReadOnlyState(), system.GetState(), 0.0f);
        // Calls the emission directly with four particles, so no frame or step changes the emitter
        // velocity set above.
        system.EmitBatch(data, 0, 4, 1.0f, 0.0f, 0.0f);
        ParticleSystemParticles& particles = system.GetParticles();
        ASSERT_EQ(4u, particles.GetParticleCount());
        EXPECT_FLOAT_EQ(c.expectedVelocityX, particles.velocity.x[0]) << c.space << " " << c.curveState;
        EXPECT_FLOAT_EQ(5.0f, particles.velocity.z[0]) << "the start speed along the emitter's axis";
        EXPECT_EQ(c.keptPerParticle, particles.usesInheritedEmitterVelocity);
        if (c.keptPerParticle)
        {
            EXPECT_FLOAT_EQ(2.0f, particles.inheritedEmitterVelocity.x[0]);
        }
    }
}

// A backlog far longer than the requested step is first reduced in steps of 1 s, which keeps the
// number of steps small, and then finished in the short ones.
TEST_F(ParticleSystemTest, ALargeBacklogIsWorkedOffInLongSteps)
{
    ParticleSystem& system = Plain(MakeSystem("Backlog"), 1.0f);
    system.GetReadOnlyState().lengthInSec = 5.0f;
    system.GetReadOnlyState().autoRandomSeed = false;
    system.GetReadOnlyState().randomSeed = 77;
    system.Play();
    system.GetState().accumulatedDt = 12.0f;
    system.AdvanceAndEmit(0, 0.02f);
    // Each emitting step draws once from the emission generator: seven
    // steps of 1 s (12 down to 5 s left), then 0.02 s steps.
    Rand reference(77);
    const XorShift128State after = system.GetState().emissionState.random.GetState();
    int steps = 0;
    // The limit of 1000 ends the search if the states never meet, and the check below then fails.
    while (steps < 1000 && std::memcmp(&reference.GetState(), &after, sizeof(after)) != 0)
    {
        reference.Get();
        ++steps;
    }
    EXPECT_NEAR(257, steps, 1) << "7 steps of 1 s and 250 of 0.02 s";
}
} // namespace

namespace
{
// The whole path through frames and jobs, where most tests here call the stages directly. The
// tolerance of one particle allows for the first frame, which has no time step.
TEST_F(ParticleSystemTest, APlayingSystemEmitsThroughTheFrames)
{
    ParticleSystem& system = Plain(MakeSystem("Frames"), 10.0f);
    system.Play();
    for (int i = 0; i < 10; ++i)
        Frame(0.05);
    // The count is read after a sync, as in code that cannot know whether a job is still running.
    system.SyncJobs();
    // 0.5 s at 10 per second.
    EXPECT_NEAR(5.0, static_cast<double>(system.GetParticleCount()), 1.0);
    // The particles fly along z, so the box must have some depth there.
    EXPECT_LT(system.GetState().boundsMin.z, system.GetState().boundsMax.z);
}
} // namespace

namespace
{
// A physics module that only answers a body's velocity and kinematic flag.
class BodyVelocityPhysics : public IPhysics
{
public:
    // Public fields, so that a test can change the body between two updates.
    Vector3f velocity = Vector3f::zero;
    bool kinematic = false;

    Vector3f GetBodyVelocity(Rigidbody&) override { return velocity; }
    bool GetBodyIsKinematic(Rigidbody&) override { return kinematic; }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    void OverlapBoxWithCallback(PhysicsSceneHandle, const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, QueryTriggerInteraction,
                                OverlapColliderCallback&) override
    {
    }
    bool GetColliderShapeInfo(Collider*, ColliderShapeInfo&) override { return false; }
    void GetCollidersInHierarchy(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetBodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetBodyState(Rigidbody&, RigidbodyState&) override {}
    void SetCapsuleHeight(CapsuleCollider&, float) override {}
    managed::Ref<managed::Object> ConvertCollision(const PhysicsCollisionRecord&) override { return {}; }
    InstanceID GetColliderMaterialInstanceID(Collider&) override { return kInstanceIDNone; }
    InstanceID GetMeshColliderMeshInstanceID(MeshCollider&) override { return kInstanceIDNone; }
    void* CreateKitMeshWithOptions(Mesh&, bool, uint32_t, const Matrix4x4f&, uint32_t) override { return nullptr; }
    bool CookMeshToBytes(Mesh&, bool, dynamic_array<uint8_t>&) override { return false; }
    void Unused() override {}
    void ReleaseKitObject(void*, int32_t) override {}
    void* CreateHeightField(uint32_t, uint32_t, const int16_t*) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void* CreateMeshFromCookedBytes(bool, const void*, uint32_t) override { return nullptr; }
    void FreeBlock(void*) override {}
    void AutoSyncTransforms() override {}
    bool GetAutoSyncTransforms() override { return false; }
    void SetAutoSyncTransforms(bool) override {}
    PhysicsSceneHandle CreatePhysicsScene() override { return {}; }
    void ReleasePhysicsScene(PhysicsSceneHandle) override {}
    bool IsDefaultPhysicsScene(PhysicsSceneHandle) override { return false; }
    PhysicsSceneHandle GetDefaultPhysicsScene() override { return {}; }
    PhysicsSceneHandle GetPhysicsSceneForGameObject(GameObject&) override { return {}; }
};

// The body sits on the parent, not on the system itself, so the search has to go up the hierarchy.
TEST_F(ParticleSystemTest, TheEmitterVelocityComesFromADynamicBodyAbove)
{
    BodyVelocityPhysics physics;
    physics.velocity = Vector3f(4.0f, 0.0f, 0.0f);
    Seam<IPhysics>::ScopedOverride installed(&physics);
    GameObject& parent = MakeTestGameObject("Body", true);
    m_Objects.push_back(&parent);
    AddTestComponent<Rigidbody>(parent);
    parent.GetTransform().SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    ParticleSystem& system = MakeSystem("Carried");
    system.GetGameObject().GetTransform().SetParent(&parent.GetTransform(), kLocalPositionStays);
    system.Play();
    const ParticleSystemState::RigidbodyVelocityData& body = system.GetState().rigidbodyVelocityData;

    system.UpdateRigidbodyVelocity();
    ASSERT_TRUE(body.present);
    EXPECT_EQ(Vector3f(4.0f, 0.0f, 0.0f), body.velocity);
    EXPECT_EQ(body.position, body.previousPosition) << "the first update after play starts from where the body is";
    // Cleared by hand because no update runs here. From now on the last position must become the
    // previous one: 1 and then 3.
    system.GetState().firstUpdate = false;
    parent.GetTransform().SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    system.UpdateRigidbodyVelocity();
    EXPECT_FLOAT_EQ(1.0f, body.previousPosition.x);
    EXPECT_FLOAT_EQ(3.0f, body.position.x);

    // A kinematic body lends nothing; nor does any body outside play.
    physics.kinematic = true;
    system.UpdateRigidbodyVelocity();
    EXPECT_FALSE(body.present);
    physics.kinematic = false;
    SetIsWorldPlaying(false);
    system.UpdateRigidbodyVelocity();
    EXPECT_FALSE(body.present);
}
} // namespace

namespace
{
// The source of the emitter frame is chosen in order: the renderer a shape emits from, then the
// custom space, then the system's own transform. The found transform must match the choice.
TEST_F(ParticleSystemTest, AShapeRendererSourceGivesTheEmitterFrame)
{
    GameObject& source = MakeTestGameObject("Source", true);
    m_Objects.push_back(&source);
    MeshRenderer& renderer = AddTestComponent<MeshRenderer>(source);
    source.GetTransform().SetPosition(Vector3f(0.0f, 7.0f, 0.0f));
    ParticleSystem& system = MakeSystem("Follower");
    system.GetGameObject().GetTransform().SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    ShapeModule& shape = system.GetModules().shape;
    shape.enabled = true;
    // The shape refers to the renderer by instance ID, so the emitter must end up at the source's
    // position and not at the system's own (1, 0, 0).
    shape.type = kShapeMeshRenderer;
    shape.m_MeshRenderer.SetInstanceID(renderer.GetInstanceID());
    Transform* found = nullptr;
    EXPECT_EQ(ParticleSystem::kEmitterShapeRenderer, system.GetEmitterTransformSource(&found));
    EXPECT_EQ(&source.GetTransform(), found);
    system.Play();
    EXPECT_EQ(Vector3f(0.0f, 7.0f, 0.0f), system.GetState().emitterMatrix.GetPosition());
    // Listed systems with a renderer source follow it every frame.
    source.GetTransform().SetPosition(Vector3f(0.0f, 9.0f, 0.0f));
    Frame(0.02);
    EXPECT_EQ(Vector3f(0.0f, 9.0f, 0.0f), system.GetState().emitterMatrix.GetPosition());

    // Without the shape source: the custom space, else the own transform.
    shape.enabled = false;
    EXPECT_EQ(ParticleSystem::kEmitterOwnTransform, system.GetEmitterTransformSource(&found));
    // For the system's own transform nothing is returned, so the pointer from the call before must
    // be cleared.
    EXPECT_EQ(nullptr, found);
    system.GetReadOnlyState().moveWithTransform = kParticleSpaceCustom;
    system.GetReadOnlyState().moveWithCustomTransform = &source.GetTransform();
    EXPECT_EQ(ParticleSystem::kEmitterCustomSpace, system.GetEmitterTransformSource(&found));
    EXPECT_EQ(&source.GetTransform(), found);
}
} // namespace

namespace
{
// The two remaining actions. Both are triggered at the end of a frame, once the stopped system has
// no particles left.
TEST_F(ParticleSystemTest, TheCallbackAndDestroyStopActions)
{
    // Action 3 tells the game object once.
    ParticleSystem& told = MakeSystem("Told");
    told.GetReadOnlyState().stopAction = kParticleStopActionCallback;
    told.Play();
    told.Stop(true);
    ParticleSystem::EndUpdateAll();
    // A second pass finds the system already unlisted, so it must not send the message again.
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(1u, CountHeard(kOnParticleSystemStopped, &told));

    // Action 2 destroys at the next processing of delayed calls.
    DelayedCallManager* calls = CreateObjectFromCode<DelayedCallManager>();
    ParticleSystem& doomed = MakeSystem("Doomed");
    GameObject* gameObject = &doomed.GetGameObject();
    // The action is going to destroy this object, so the fixture must not do it a second time.
    m_Objects.pop_back();
    const InstanceID id = gameObject->GetInstanceID();
    doomed.GetReadOnlyState().stopAction = kParticleStopActionDestroy;
    doomed.Play();
    doomed.Stop(true);
    ParticleSystem::EndUpdateAll();
    // The destruction is put off because the end of the frame is still walking the systems.
    EXPECT_NE(nullptr, InstanceIDToObjectIfLoaded(id)) << "not during the end of the frame";
    m_Time->Update();
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(id));
    Object::DeleteInstance(calls);
}

// Events are written into the storage by hand, and the test looks at who hears about them. The
// system hears one message per object hit, and each object hit hears one as well.
TEST_F(ParticleSystemTest, CollisionAndTriggerEventsReachTheScripts)
{
    ParticleSystem& system = MakeSystem("Colliding");
    ParticleSystem& wall = MakeSystem("Wall");
    ParticleSystem& floor = MakeSystem("Floor");
    system.GetModules().collision.enabled = true;
    system.GetModules().collision.collisionMessages = true;
    system.GetModules().trigger.enabled = true;
    ParticleSystemParticles& particles = system.GetParticles();
    // Two records of the wall in a row count once; then the floor.
    for (ParticleSystem* other : {&wall, &wall, &floor})
    {
        ParticleCollisionEvent event = {};
        event.colliderInstanceID = other->GetInstanceID();
        event.bodyInstanceID = other->GetGameObject().GetInstanceID();
        particles.collisionEvents.push_back(event);
    }
    particles.triggerParticleLists[0].push_back(0);
    system.SendCollisionAndTriggerMessages();
    EXPECT_EQ(2u, CountHeard(kOnParticleCollision, &system));
    EXPECT_EQ(1u, CountHeard(kOnParticleCollision, &wall));
    EXPECT_EQ(1u, CountHeard(kOnParticleCollision, &floor));
    for (const HeardMessage& heard : s_Heard)
        if (heard.receiver == &wall)
        {
            EXPECT_EQ(&system.GetGameObject(), heard.argument) << "the other side hears the system's game object";
        }
    EXPECT_EQ(1u, CountHeard(kOnParticleTrigger, &system));
    // Sending has to empty the lists, or the same particles would be reported again in the next
    // frame.
    EXPECT_TRUE(particles.triggerParticleLists[0].empty());

    // Without the setting, no collision messages.
    s_Heard.clear();
    system.GetModules().collision.collisionMessages = false;
    system.GetModules().trigger.enabled = false;
    system.SendCollisionAndTriggerMessages();
    EXPECT_TRUE(s_Heard.empty());
}
} // namespace

namespace
{
// Answers the renderer service, which is a plain function without a context, so the test changes
// the settings here.
ParticleRendererBoundsSettings s_RendererBounds;
bool RendererBounds(GameObject&, ParticleRendererBoundsSettings& out)
{
    out = s_RendererBounds;
    return true;
}

// A constant gives the range between itself and zero, not a single point: 3 gives 0 to 3 and -2
// gives -2 to 0.
TEST_F(ParticleSystemTest, TheValueRangeOfAConstantHoldsZero)
{
    struct Case
    {
        float value;
        float lo;
        float hi;
    };
    for (const Case& c : {Case{3.0f, 0.0f, 3.0f}, Case{-2.0f, -2.0f, 0.0f}})
    {
        MinMaxCurve curve(kMemDefault, kMinMaxCurveScalar, c.value);
        // Starting values in the wrong order, so that the test notices if either one is left
        // unwritten.
        float lo = 1.0f;
        float hi = -1.0f;
        curve.GetRange(lo, hi);
        EXPECT_EQ(c.lo, lo) << c.value;
        EXPECT_EQ(c.hi, hi) << c.value;
    }
}

// The renderer's settings can make a particle reach beyond its position, by stretching it along
// its velocity or by shifting its pivot. The test follows one particle of size 1 at x = 1.
TEST_F(ParticleSystemTest, BoundsWithTheRenderersSettings)
{
    ParticleSystemRendererServices services;
    services.getBoundsSettings = &RendererBounds;
    Seam<ParticleSystemRendererServices>::ScopedOverride installed(services);
    ParticleSystem& system = MakeSystem("Stretched");
    system.GetModules().initial.startSize.Reset(kMinMaxCurveScalar, 1.0f);
    // Forces the exact bounds from the particles; the closed form would take them from the
    // settings.
    system.GetState().supportsProcedural = false;
    FillParticles(system, 1, 10.0f);
    ParticleSystemParticles& particles = system.GetParticles();
    particles.position.x[0] = 1.0f;
    particles.size.x[0] = 1.0f;

    // A stretched particle at rest: its tail is its own position.
    s_RendererBounds = ParticleRendererBoundsSettings();
    s_RendererBounds.renderMode = 1;
    s_RendererBounds.velocityScale = 2.0f;
    s_RendererBounds.lengthScale = 3.0f;
    system.UpdateBounds();
    EXPECT_FLOAT_EQ(1.0f - 0.71f, system.GetState().boundsMin.x);
    EXPECT_FLOAT_EQ(1.0f + 0.71f, system.GetState().boundsMax.x);
    // Moving along x at 1: the tail reaches back by 2 + 1 * 3 / 1.
    particles.velocity.x[0] = 1.0f;
    system.UpdateBounds();
    EXPECT_FLOAT_EQ(1.0f - 5.0f - 0.71f, system.GetState().boundsMin.x);
    // The padding slots of the group hold the last particle.
    EXPECT_EQ(1.0f, particles.position.x.data()[3]);
    EXPECT_EQ(1.0f, particles.velocity.x.data()[2]);

    // The pivot widens every side by the size times its largest component.
    particles.velocity.x[0] = 0.0f;
    s_RendererBounds.renderMode = 0;
    // The largest component counts by its size without the sign, so -2 widens the box by 2 on each
    // side.
    s_RendererBounds.pivot = Vector3f(0.0f, -2.0f, 0.5f);
    system.UpdateBounds();
    EXPECT_FLOAT_EQ(1.0f - 2.0f - 0.71f, system.GetState().boundsMin.x);
}

// The closed form gets its bounds from the settings without any particles. With gravity and shape
// out of play the reach is speed times lifetime, 3 x 2 = 6, along z, plus the size margin.
TEST_F(ParticleSystemTest, ConservativeBoundsFollowTheEmissionAxis)
{
    ParticleSystem& system = MakeSystem("Procedural");
    ParticleSystemModules& modules = system.GetModules();
    modules.shape.enabled = false;
    modules.initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    modules.initial.startSpeed.Reset(kMinMaxCurveScalar, 3.0f);
    modules.initial.startSize.Reset(kMinMaxCurveScalar, 1.0f);
    system.GetParticles().Resize(0);
    system.GetState().supportsProcedural = true;
    system.GetState().invalidateProcedural = false;
    system.UpdateBounds();
    EXPECT_FLOAT_EQ(-0.71f, system.GetState().boundsMin.z);
    EXPECT_FLOAT_EQ(6.0f + 0.71f, system.GetState().boundsMax.z) << "speed 3 over a lifetime of 2";
    EXPECT_FLOAT_EQ(0.71f, system.GetState().boundsMax.x);
}
} // namespace

namespace
{
// When trails may outlive their particles, a dead particle has to stay in the storage while its
// history still holds points, because the trail is found through it.
TEST_F(ParticleSystemTest, TrailsOutlivingTheirParticlesHoldThemAndDisabledTrailsEmpty)
{
    ParticleSystem& system = MakeSystem("Trails");
    TrailModule& trails = system.GetModules().trails;
    trails.enabled = true;
    trails.mode = 0;
    trails.dieWithParticles = false;
    FillParticles(system, 2, 1.0f);
    ParticleSystemParticles& particles = system.GetParticles();
    particles.AddTrailHistory();
    particles.trailHistory.Resize(2, 4);
    particles.trailHistory.count[0] = 1;
    // With a lifetime of 1 s, a step of 0.01 s takes it from 99.5 to 100.5 percent.
    particles.agePercent[0] = 99.5f;
    particles.velocity.x[0] = 3.0f;
    system.AgeIntegrateAndKill(0, 0.01f, nullptr);
    ASSERT_EQ(2u, particles.GetParticleCount()) << "dead, but its trail still has a point";
    // The velocity is cleared so that the dead particle, and with it the end of its trail, does
    // not drift on.
    EXPECT_EQ(0.0f, particles.velocity.x[0]);
    EXPECT_EQ(0.0f, particles.position.x[0]) << "it stops where it died";
    // Stands in for the trail having run out; the next step may then remove the particle.
    particles.trailHistory.count[0] = 0;
    system.AgeIntegrateAndKill(0, 0.01f, nullptr);
    EXPECT_EQ(1u, particles.GetParticleCount());

    // Trails switched off: every history is emptied at the next step.
    particles.trailHistory.count[0] = 3;
    trails.enabled = false;
    ParticleSystemUpdateData data(&system, system.GetReadOnlyState(), system.GetState(), 0.01f);
    system.UpdateParticles(data, 0, particles.GetParticleCount(), nullptr, 0.01f);
    EXPECT_EQ(0u, particles.trailHistory.count[0]);
}
} // namespace

namespace
{
// A rotation of all zeros cannot be normalized. It has to become the identity, or the emitter
// matrices would be filled with invalid numbers.
TEST_F(ParticleSystemTest, AnAllZeroRotationGivesTheIdentity)
{
    ParticleSystem& system = MakeSystem("Degenerate");
    Transform& transform = system.GetGameObject().GetTransform();
    transform.SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    system.UpdateEmitterMatrices(ParticleSystem::kEmitterOwnTransform, transform, nullptr);
    const Quaternionf rotation = system.GetState().emitterRotation;
    EXPECT_EQ(1.0f, rotation.w);
    EXPECT_EQ(0.0f, rotation.x);
    EXPECT_EQ(0.0f, system.GetState().localRotationMatrix.Get(0, 1));
    EXPECT_EQ(1.0f, system.GetState().localRotationMatrix.Get(2, 2));
}
} // namespace

namespace
{
// Builds the request that a parent's job would hand over and calls the child directly. The shape
// is off, so new particles must start at the given point and fly along the given velocity at the
// child's own start speed.
TEST_F(ParticleSystemTest, ASubEmitterEmissionStartsAtTheParentParticleAlongItsMotion)
{
    ParticleSystem& child = Plain(MakeSystem("Child"), 0.0f);
    child.GetReadOnlyState().moveWithTransform = kParticleSpaceWorld;
    child.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    ParticleSystemEmissionState emission;
    emission.Reset(5);
    ParticleSubEmitterRequest request;
    request.emissionState = &emission;
    request.position = Vector3f(1.0f, 2.0f, 3.0f);
    request.velocity = Vector3f(4.0f, 0.0f, 0.0f);
    request.count = 3;
    request.stepLength = 0.0f;
    request.startTime = request.endTime = 0.5f;

    // With 3 s of the parent's update still to run, a 2 s particle is dead
    // before the update ends.
    request.remainingTime = 3.0f;
    child.EmitSubEmitterParticles(nullptr, request);
    EXPECT_EQ(0u, child.GetParticleCount());

    // With nothing left to catch up on, the three particles are seen exactly as they were born.
    request.remainingTime = 0.0f;
    child.EmitSubEmitterParticles(nullptr, request);
    ParticleSystemParticles& particles = child.GetParticles();
    ASSERT_EQ(3u, particles.GetParticleCount());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(1.0f, particles.position.x[i], 1e-5);
        EXPECT_NEAR(3.0f, particles.position.z[i], 1e-5);
        EXPECT_NEAR(5.0f, particles.velocity.x[i], 1e-4) << "start speed along the parent's motion";
        EXPECT_NEAR(0.0f, particles.velocity.z[i], 1e-4);
    }
    // The inherited values are lent to the main module for the call; if they stayed, later
    // particles of the child would be scaled too.
    EXPECT_EQ(1.0f, child.GetModules().initial.emitOverrides.lifetimeScale) << "the inherited values are put back";

    // Half a second of the parent's update left: the new ones catch up on it.
    particles.Resize(0);
    request.remainingTime = 0.5f;
    child.EmitSubEmitterParticles(nullptr, request);
    ASSERT_EQ(3u, particles.GetParticleCount());
    // At speed 5 half a second adds 2.5 to the start at 1.
    EXPECT_NEAR(1.0f + 5.0f * 0.5f, particles.position.x[0], 0.01);
    EXPECT_NEAR(25.0f, particles.agePercent[0], 0.1) << "0.5 s of 2";
}
} // namespace

namespace
{
// A recorded fence must be waited for once and then forgotten: the second sync finds 0 and does
// not call the device.
TEST_F(ParticleSystemTest, TheGeometryFenceIsWaitedForOnceBySyncAll)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    ParticleSystemManager& manager = *GetParticleSystemManager();
    manager.RecordGeometryFence(7);
    manager.SyncAll();
    manager.SyncAll();
    EXPECT_EQ(1, device.CountCalls(kGfxOpWaitOnCPUFence));
    EXPECT_EQ(0u, manager.geometryFence);
    // The recording device is a local variable, so the global pointer must not outlive it.
    SetGfxDevice(nullptr);
}
} // namespace

namespace
{
// Loading a new scene must not leave jobs running on systems that may be about to go.
TEST_F(ParticleSystemTest, ANewSceneResetCompletesEveryUpdate)
{
    ParticleSystem& system = MakeSystem("Pending");
    system.Play();
    // The frame is opened by hand, since Frame would also end it and the job would no longer be
    // pending.
    s_Now += 0.02;
    m_Time->Update();
    ParticleSystem::BeginUpdateAll();
    ASSERT_TRUE(system.IsUpdateJobPending());
    ParticleSystem::ResetForNewScene();
    EXPECT_FALSE(system.IsUpdateJobPending());
    // Closes the frame that was opened above.
    ParticleSystem::EndUpdateAll();
}
} // namespace

namespace
{
// Old data and old code may still use the field's former name, so the renaming must be registered
// for this class.
TEST_F(ParticleSystemTest, TheOldSpeedFieldReadsAsTheSimulationSpeed)
{
    const FieldRenamingTable::OldNameSet* names = FindFieldRenamings(&GetGlobalFieldRenamingTable(), "ParticleSystem", "simulationSpeed");
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(1u, names->count("speed"));
}
} // namespace

namespace
{
// Four particles born at different moments of one step must have felt gravity only since their
// birth, so vy is -9.81 times the age. The age is read from the distance along z at speed 5.
TEST_F(ParticleSystemTest, NewParticlesFeelGravityForTheirOwnPartOfTheStep)
{
    ParticleSystem& system = Plain(MakeSystem("Falling"), 40.0f);
    system.GetModules().initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
    system.Play();
    LogCapture log; // the fallback gravity's warning without a physics module
    system.GetState().accumulatedDt = 0.1f;
    system.AdvanceAndEmit(0, 0.1f);
    ParticleSystemParticles& particles = system.GetParticles();
    ASSERT_EQ(4u, particles.GetParticleCount());
    for (size_t i = 0; i < 4; ++i)
    {
        const float age = particles.position.z[i] / 5.0f;
        EXPECT_NEAR(-9.81f * age, particles.velocity.y[i], 1e-3) << i;
    }
    // Equal velocities would mean that gravity had been applied for the same time to all of them.
    EXPECT_NE(particles.velocity.y[0], particles.velocity.y[3]) << "born at different times";
}
} // namespace

namespace
{
// The stored form: binary and type-converting reads of the settings and the
// modules, the conversions of older versions and a serialized file.
class ParticleSystemTransferTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // The comma expression registers the converters the first time and yields true, so the
        // static keeps them from being registered again.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
    }
    // Systems without a game object are not on the base fixture's list, so they are destroyed
    // here, before the base shuts the module down.
    void TearDown() override
    {
        for (ParticleSystem* system : m_Loose)
            DestroyObjectImmediate(system);
        ParticleSystemTest::TearDown();
    }
    // A system without a game object, as a file's reader makes one.
    ParticleSystem& Loose()
    {
        ParticleSystem* system = CreateObjectFromCode<ParticleSystem>();
        m_Loose.push_back(system);
        return *system;
    }
    static std::vector<uint8_t> Write(ParticleSystem& system)
    {
        return WriteBinaryWith([&system](StreamBinaryWriter& writer) { system.DispatchTransferWrite(writer); });
    }
    // Reads with the plain binary reader, which takes the bytes strictly in order. The check at
    // the end shows that reading consumed just what writing produced.
    static void Read(const std::vector<uint8_t>& bytes, ParticleSystem& system)
    {
        BytesCache cache(bytes);
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        system.DispatchTransferRead(reader);
        EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    }
    // Reads guided by a type tree, which is how data of another version is understood. The tree
    // must describe the bytes, not the system being read.
    static void SafeRead(const std::vector<uint8_t>& bytes, const TypeTree& tree, ParticleSystem& system)
    {
        BytesCache cache(bytes);
        SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        system.DispatchTransferSafeRead(reader);
    }
    // The system's own tree with the component's version replaced.
    static TypeTree TreeAtVersion(ParticleSystem& system, int16_t version)
    {
        TypeTree tree;
        GenerateTypeTree(system, tree, kNoTransferFlags);
        // The layout stays the present one; only the version number makes the reader take the
        // conversions for old data.
        tree.GetNode(0).m_Version = version;
        return tree;
    }
    template <class T> static std::vector<uint8_t> Bytes(T& value) { return WriteBinary(value); }

    std::vector<ParticleSystem*> m_Loose;
};

// Version 1 as it was stored: the main module still held the inherited
// velocity share.
struct StoredVersion1InitialModule
{
    bool enabled = true;
    float inheritVelocity = 0.0f;
    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(enabled);
        // Pads after the one-byte flag so that the float that follows starts at an aligned
        // position.
        transfer.Align();
        TRANSFER(inheritVelocity);
    }
};
// Holds nothing but the old main module. Fields missing from the stored form keep the values the
// new system has.
struct StoredVersion1System
{
    StoredVersion1InitialModule initial;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(initial, "InitialModule");
    }
};

// Values outside the permitted range are corrected on reading, not on writing. Each case goes
// through both readers, because a correction made in one path only would be easy to miss.
TEST_F(ParticleSystemTransferTest, StoredSettingsReadIntoTheirRanges)
{
    struct Case
    {
        const char* what;
        void (*store)(ParticleSystemReadOnlyState&);
        bool (*check)(const ParticleSystemReadOnlyState&);
    };
    // Each entry breaks one setting and checks its corrected value, for example a length of 0.01 s
    // becoming 0.05 s.
    const Case cases[] = {
        {"short length", [](ParticleSystemReadOnlyState& s) { s.lengthInSec = 0.01f; },
         [](const ParticleSystemReadOnlyState& s) { return s.lengthInSec == 0.05f; }},
        {"long length", [](ParticleSystemReadOnlyState& s) { s.lengthInSec = 200000.0f; },
         [](const ParticleSystemReadOnlyState& s) { return s.lengthInSec == 100000.0f; }},
        {"negative speed", [](ParticleSystemReadOnlyState& s) { s.simulationSpeed = -1.0f; },
         [](const ParticleSystemReadOnlyState& s) { return s.simulationSpeed == 0.0f; }},
        {"stop action", [](ParticleSystemReadOnlyState& s) { s.stopAction = 7; },
         [](const ParticleSystemReadOnlyState& s) { return s.stopAction == 3; }},
        {"loop range", [](ParticleSystemReadOnlyState& s) { s.ringBufferLoopRange = Vector2f(-0.5f, 2.0f); },
         [](const ParticleSystemReadOnlyState& s) { return s.ringBufferLoopRange == Vector2f(0.0f, 1.0f); }},
        {"negative delay", [](ParticleSystemReadOnlyState& s) { s.startDelay.scalar = -2.0f; },
         [](const ParticleSystemReadOnlyState& s) { return s.startDelay.scalar == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        for (bool converting : {false, true})
        {
            ParticleSystem& stored = Loose();
            c.store(stored.GetReadOnlyState());
            const std::vector<uint8_t> bytes = Write(stored);
            ParticleSystem& read = Loose();
            if (converting)
            {
                TypeTree tree;
                GenerateTypeTree(stored, tree, kNoTransferFlags);
                SafeRead(bytes, tree, read);
            }
            else
                Read(bytes, read);
            EXPECT_TRUE(c.check(read.GetReadOnlyState())) << c.what << (converting ? " (converting)" : "");
        }
    }
}

// An automatic seed changes from run to run, so storing it would make files differ for no reason;
// 0 is written in its place. Reading must leave the seed of the receiving system alone.
TEST_F(ParticleSystemTransferTest, AnAutomaticSeedIsStoredAsZeroAndNotRead)
{
    ParticleSystem& stored = Loose();
    stored.GetReadOnlyState().autoRandomSeed = true;
    stored.GetReadOnlyState().randomSeed = 77;
    const std::vector<uint8_t> bytes = Write(stored);
    ParticleSystem& read = Loose();
    read.GetReadOnlyState().randomSeed = 1234;
    Read(bytes, read);
    EXPECT_EQ(read.GetReadOnlyState().randomSeed, 1234u);

    // With the flag off the seed is stored and read.
    stored.GetReadOnlyState().autoRandomSeed = false;
    ParticleSystem& manual = Loose();
    Read(Write(stored), manual);
    EXPECT_EQ(manual.GetReadOnlyState().randomSeed, 77u);
    EXPECT_FALSE(manual.GetReadOnlyState().autoRandomSeed);

    // The stored value itself is 0: a reader with the flag off sees it.
    ParticleSystemReadOnlyState settings(kMemDefault);
    settings.autoRandomSeed = true;
    settings.randomSeed = 77;
    const std::vector<uint8_t> settingsBytes = Bytes(settings);
    int32_t storedSeed = -1;
    ASSERT_GE(settingsBytes.size(), 4u);
    // The seed is the last field of the settings, so it is found in the last four bytes.
    std::memcpy(&storedSeed, settingsBytes.data() + settingsBytes.size() - 4, 4);
    EXPECT_EQ(storedSeed, 0);
}

// Up to version 5 the culling mode follows from whether the closed form applies: 1 with it, 3
// without. From version 6 the stored mode, here 2, is kept in both cases.
TEST_F(ParticleSystemTransferTest, VersionFiveCullingFollowsProceduralEligibility)
{
    struct Case
    {
        int16_t version;
        bool eligible;
        int32_t expected;
    };
    for (const Case& c : {Case{5, true, 1}, Case{5, false, 3}, Case{6, true, 2}, Case{6, false, 2}})
    {
        ParticleSystem& stored = Loose();
        stored.GetReadOnlyState().cullingMode = kParticleCullingPause;
        // Noise rules the closed form out, which makes it a simple switch for the ineligible
        // cases.
        stored.GetModules().noise.enabled = !c.eligible;
        EXPECT_EQ(stored.ComputeProceduralEligibility(), c.eligible);
        const TypeTree tree = TreeAtVersion(stored, c.version);
        ParticleSystem& read = Loose();
        SafeRead(Write(stored), tree, read);
        EXPECT_EQ(read.GetReadOnlyState().cullingMode, c.expected) << "version " << c.version << " eligible " << c.eligible;
        EXPECT_EQ(read.GetState().supportsProcedural, c.eligible);
    }
    // The binary read never converts.
    ParticleSystem& stored = Loose();
    stored.GetReadOnlyState().cullingMode = kParticleCullingPause;
    ParticleSystem& read = Loose();
    Read(Write(stored), read);
    EXPECT_EQ(read.GetReadOnlyState().cullingMode, kParticleCullingPause);
}

// The old share of 0.5 becomes a constant curve in the inherit module and enables it; a share of 0
// must leave that module disabled. The old field is 0 afterwards in both cases.
TEST_F(ParticleSystemTransferTest, VersionOneInheritVelocityEnablesTheInheritModule)
{
    for (float share : {0.5f, 0.0f})
    {
        StoredVersion1System stored;
        stored.initial.inheritVelocity = share;
        ParticleSystem& read = Loose();
        SafeReadInto(stored, read);
        const InheritVelocityModule& inherit = read.GetModules().inheritVelocity;
        if (share > 0.0f)
        {
            EXPECT_TRUE(inherit.enabled);
            EXPECT_EQ(inherit.m_Curve.minMaxState, kMinMaxCurveScalar);
            EXPECT_EQ(inherit.m_Curve.scalar, 0.5f);
        }
        else
            EXPECT_FALSE(inherit.enabled);
        EXPECT_EQ(read.GetModules().initial.legacyInheritVelocity, 0.0f);
    }
}

// Lights and trails get different ratios, so reading them in the wrong order would show as swapped
// values. The modules after them would then be wrong as well.
TEST_F(ParticleSystemTransferTest, TheTrailModuleIsStoredAfterTheLightsModule)
{
    ParticleSystem& stored = Loose();
    ParticleSystemModules& modules = stored.GetModules();
    modules.lights.enabled = true;
    modules.lights.ratio = 0.25f;
    modules.trails.enabled = true;
    modules.trails.ratio = 0.75f;
    modules.trigger.enabled = true;
    modules.customData.enabled = true;
    ParticleSystem& read = Loose();
    Read(Write(stored), read);
    EXPECT_TRUE(read.GetModules().lights.enabled);
    EXPECT_EQ(read.GetModules().lights.ratio, 0.25f);
    EXPECT_TRUE(read.GetModules().trails.enabled);
    EXPECT_EQ(read.GetModules().trails.ratio, 0.75f);
    EXPECT_TRUE(read.GetModules().trigger.enabled);
    EXPECT_TRUE(read.GetModules().customData.enabled);

    // The tree names the modules in the stored order.
    TypeTree tree;
    GenerateTypeTree(stored, tree, kNoTransferFlags);
    std::vector<std::string> modulesInOrder;
    // Walks the fields directly below the root and keeps those named as modules, which leaves out
    // the inline settings.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        if (std::strstr(child.Name(), "Module") != nullptr)
            modulesInOrder.push_back(child.Name());
    ASSERT_EQ(modulesInOrder.size(), 22u);
    EXPECT_EQ(modulesInOrder.front(), "InitialModule");
    EXPECT_EQ(modulesInOrder[18], "SubModule");
    EXPECT_EQ(modulesInOrder[19], "LightsModule");
    EXPECT_EQ(modulesInOrder[20], "TrailModule");
    EXPECT_EQ(modulesInOrder[21], "CustomDataModule");
}

// Sends a system with many changed values through a real file and reads it back with both readers.
// The comparison is made on written bytes, so a field that one side loses shows up without being
// named here.
TEST_F(ParticleSystemTransferTest, ASerializedFileReadsBackFieldByField)
{
    ParticleSystem& stored = Loose();
    ParticleSystemReadOnlyState& settings = stored.GetReadOnlyState();
    settings.lengthInSec = 3.5f;
    settings.looping = false;
    settings.autoRandomSeed = false;
    settings.randomSeed = 99;
    settings.moveWithTransform = kParticleSpaceWorld;
    settings.startDelay.Reset(kMinMaxCurveTwoScalars, 0.5f);
    settings.startDelay.minScalar = 0.25f;
    ParticleSystemModules& modules = stored.GetModules();
    modules.initial.startLifetime.Reset(kMinMaxCurveScalar, 2.5f);
    modules.emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, 40.0f);
    modules.velocity.enabled = true;
    modules.velocity.x.Reset(kMinMaxCurveScalar, 3.0f);
    modules.collision.enabled = true;
    modules.noise.enabled = true;
    modules.sub.enabled = true;
    modules.trails.enabled = true;

    SerializedFileWriter writer;
    writer.AddObject(1, stored);
    dynamic_array<uint8_t> fileBytes(kMemDefault);
    writer.Write(fileBytes);
    SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization);
    ASSERT_EQ(file->OpenFromMemory(fileBytes.data(), fileBytes.size()), kSerializedFileOpenSucceeded);
    const SerializedObjectEntry& entry = file->GetObjects()[0];
    for (bool converting : {false, true})
    {
        ParticleSystem& read = Loose();
        if (converting)
        {
            // The converting reader is given the tree stored in the file, as it would be for a
            // file of another version.
            SafeReader reader(kReadWriteFromSerializedFile, kMemDefault, file->GetTypes()[entry.typeIndex].tree->Root(), entry.byteStart,
                              entry.byteSize);
            reader.GetCachedReader().InitRead(*file->GetCache(), entry.byteStart, entry.byteSize);
            read.DispatchTransferSafeRead(reader);
        }
        else
        {
            StreamBinaryReader reader(kReadWriteFromSerializedFile);
            reader.GetCachedReader().InitRead(*file->GetCache(), entry.byteStart, entry.byteSize);
            read.DispatchTransferRead(reader);
            // The plain reader must stop exactly at the end of the object, or an object behind it
            // would be read from the wrong place.
            EXPECT_EQ(reader.GetCachedReader().End() - entry.byteStart, entry.byteSize);
        }
        EXPECT_EQ(Bytes(read.GetReadOnlyState()), Bytes(stored.GetReadOnlyState()));
        EXPECT_FALSE(read.GetReadOnlyState().autoRandomSeed);
        EXPECT_EQ(read.GetReadOnlyState().randomSeed, 99u);
        ParticleSystemModules& a = read.GetModules();
        ParticleSystemModules& b = stored.GetModules();
        EXPECT_EQ(Bytes(a.initial), Bytes(b.initial));
        EXPECT_EQ(Bytes(a.shape), Bytes(b.shape));
        EXPECT_EQ(Bytes(a.emission), Bytes(b.emission));
        EXPECT_EQ(Bytes(a.size), Bytes(b.size));
        EXPECT_EQ(Bytes(a.rotation), Bytes(b.rotation));
        EXPECT_EQ(Bytes(a.color), Bytes(b.color));
        EXPECT_EQ(Bytes(a.uv), Bytes(b.uv));
        EXPECT_EQ(Bytes(a.velocity), Bytes(b.velocity));
        EXPECT_EQ(Bytes(a.inheritVelocity), Bytes(b.inheritVelocity));
        EXPECT_EQ(Bytes(a.force), Bytes(b.force));
        EXPECT_EQ(Bytes(a.externalForces), Bytes(b.externalForces));
        EXPECT_EQ(Bytes(a.clampVelocity), Bytes(b.clampVelocity));
        EXPECT_EQ(Bytes(a.noise), Bytes(b.noise));
        EXPECT_EQ(Bytes(a.sizeBySpeed), Bytes(b.sizeBySpeed));
        EXPECT_EQ(Bytes(a.rotationBySpeed), Bytes(b.rotationBySpeed));
        EXPECT_EQ(Bytes(a.colorBySpeed), Bytes(b.colorBySpeed));
        EXPECT_EQ(Bytes(a.collision), Bytes(b.collision));
        EXPECT_EQ(Bytes(a.trigger), Bytes(b.trigger));
        EXPECT_EQ(Bytes(a.sub), Bytes(b.sub));
        EXPECT_EQ(Bytes(a.lights), Bytes(b.lights));
        EXPECT_EQ(Bytes(a.trails), Bytes(b.trails));
        EXPECT_EQ(Bytes(a.customData), Bytes(b.customData));
        // A new system is in local space and the file says world, so the load has to ask for new
        // emitter matrices.
        EXPECT_TRUE(read.GetState().transformChanged) << "the simulation space changed";
    }
    // Released after both reads, as each reader works on the file's cache.
    file->Release();
}

// JSON sets the fields it names and leaves the rest. The range corrections apply as well: a length
// of 0.01 becomes 0.05 and a stop action of 9 becomes 3.
TEST_F(ParticleSystemTransferTest, JsonFieldsSetTheSettingsAndModules)
{
    ParticleSystem& system = Loose();
    JsonTransferReader reader(R"({"lengthInSec":0.01,"looping":false,"stopAction":9,
        "InitialModule":{"startLifetime":{"minMaxState":0,"scalar":4}},"TrailModule":{"enabled":true,"ratio":0.5}})");
    ASSERT_TRUE(system.DispatchTransferJsonRead(reader));
    EXPECT_EQ(system.GetReadOnlyState().lengthInSec, 0.05f);
    EXPECT_FALSE(system.GetReadOnlyState().looping);
    EXPECT_EQ(system.GetReadOnlyState().stopAction, 3);
    EXPECT_EQ(system.GetModules().initial.startLifetime.scalar, 4.0f);
    EXPECT_TRUE(system.GetModules().trails.enabled);
    EXPECT_EQ(system.GetModules().trails.ratio, 0.5f);
    EXPECT_EQ(system.GetReadOnlyState().simulationSpeed, 1.0f) << "absent: kept";
}

// Starts from a default system, which is eligible, and changes one thing per case. Linear velocity
// shows that an enabled module does not rule out the closed form by itself.
TEST_F(ParticleSystemTransferTest, ProceduralEligibilityByModule)
{
    struct Case
    {
        const char* what;
        void (*change)(ParticleSystem&);
        bool eligible;
    };
    const Case cases[] = {
        {"defaults", [](ParticleSystem&) {}, true},
        {"world space", [](ParticleSystem& s) { s.GetReadOnlyState().moveWithTransform = kParticleSpaceWorld; }, false},
        {"collision", [](ParticleSystem& s) { s.GetModules().collision.enabled = true; }, false},
        {"noise", [](ParticleSystem& s) { s.GetModules().noise.enabled = true; }, false},
        {"sub-emitters", [](ParticleSystem& s) { s.GetModules().sub.enabled = true; }, false},
        {"orbital y",
         [](ParticleSystem& s)
         {
             // Motion around the emitter is not covered by the closed form, whereas the constant
             // linear velocity in the next case is.
             s.GetModules().velocity.enabled = true;
             s.GetModules().velocity.orbitalY.Reset(kMinMaxCurveScalar, 0.5f);
         },
         false},
        {"linear velocity",
         [](ParticleSystem& s)
         {
             VelocityModule& v = s.GetModules().velocity;
             v.enabled = true;
             v.x.Reset(kMinMaxCurveScalar, 1.0f);
             v.y.Reset(kMinMaxCurveScalar, 2.0f);
             v.z.Reset(kMinMaxCurveScalar, 3.0f);
         },
         true},
        {"force per frame",
         [](ParticleSystem& s)
         {
             s.GetModules().force.enabled = true;
             s.GetModules().force.randomizePerFrame = true;
         },
         false},
        {"trails by particle",
         [](ParticleSystem& s)
         {
             // Mode 0 gives each particle a trail, and such trails need the stepped simulation.
             s.GetModules().trails.enabled = true;
             s.GetModules().trails.mode = 0;
         },
         false},
        {"rate over distance", [](ParticleSystem& s) { s.GetModules().emission.EditData().rateOverDistance.Reset(kMinMaxCurveScalar, 2.0f); },
         false},
        {"stop action", [](ParticleSystem& s) { s.GetReadOnlyState().stopAction = kParticleStopActionCallback; }, false},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = Loose();
        c.change(system);
        EXPECT_EQ(system.ComputeProceduralEligibility(), c.eligible) << c.what;
    }
}
} // namespace

namespace
{
// Emission from scripts.
class ParticleSystemScriptEmissionTest : public ParticleSystemTest
{
protected:
    // All bytes zero means no value is marked as set, so a test switches on just the ones it
    // gives.
    static ParticleSystemEmitParams Params()
    {
        ParticleSystemEmitParams params;
        std::memset(&params, 0, sizeof(params));
        return params;
    }
    static void SetRecord(ParticleSystemEmitParams& params, const ScriptParticleRecord& record)
    {
        // The parameters hold the particle as raw bytes, so the record is copied in and not
        // assigned.
        std::memcpy(params.particle, &record, sizeof(record));
    }
    // A white particle of size 1 with its full 2 s still to live, at the origin and at rest.
    static ScriptParticleRecord Record()
    {
        ScriptParticleRecord record;
        std::memset(&record, 0, sizeof(record));
        record.size = Vector3f(1.0f, 1.0f, 1.0f);
        record.color = ColorRGBA32(255, 255, 255, 255);
        record.startLifetime = 2.0f;
        record.remainingLifetime = 2.0f;
        return record;
    }
    static Vector3f PositionOf(ParticleSystem& system, size_t i)
    {
        const ParticleSystemParticles& p = system.GetParticles();
        return Vector3f(p.position.x[i], p.position.y[i], p.position.z[i]);
    }
    static Vector3f VelocityOf(ParticleSystem& system, size_t i)
    {
        const ParticleSystemParticles& p = system.GetParticles();
        return Vector3f(p.velocity.x[i], p.velocity.y[i], p.velocity.z[i]);
    }
};

// Counts of zero or less must do nothing. A positive count starts the system so that the particles
// are updated, but its own emission remains off.
TEST_F(ParticleSystemScriptEmissionTest, EmitOnAStoppedSystemMakesExactlyThatMany)
{
    ParticleSystem& system = MakeSystem("Emit");
    system.Stop(false);
    ASSERT_FALSE(system.IsPlaying());
    system.Emit(0);
    system.Emit(-3);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    system.Emit(5);
    EXPECT_EQ(system.GetParticleCount(), 5u);
    EXPECT_TRUE(system.IsPlaying());
    // One second of frames: long enough for the system's own rate to show if it were active, and
    // too short for the five particles to die.
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.1);
    EXPECT_EQ(system.GetParticleCount(), 5u) << "the system itself emits nothing";
}

// A position given by the script replaces the one from the shape. If the script asks for the shape
// too, the shape's point is added, which moves all six particles of the second batch.
TEST_F(ParticleSystemScriptEmissionTest, AGivenPositionIsKeptUnlessTheShapeApplies)
{
    ParticleSystem& system = MakeSystem("Position");
    ASSERT_TRUE(system.GetModules().shape.enabled);
    system.GetModules().shape.radius.value = 2.0f;
    ParticleSystemEmitParams params = Params();
    ScriptParticleRecord record = Record();
    record.position = Vector3f(3.0f, 4.0f, 5.0f);
    SetRecord(params, record);
    params.positionSet = true;
    system.EmitParticlesExternal(params, 6);
    ASSERT_EQ(system.GetParticleCount(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(PositionOf(system, i), Vector3f(3.0f, 4.0f, 5.0f));

    params.applyShapeToPosition = true;
    system.EmitParticlesExternal(params, 6);
    ASSERT_EQ(system.GetParticleCount(), 12u);
    size_t moved = 0;
    // Starts at 6 to look at the second batch alone.
    for (size_t i = 6; i < 12; ++i)
        moved += PositionOf(system, i) != Vector3f(3.0f, 4.0f, 5.0f) ? 1 : 0;
    EXPECT_EQ(moved, 6u);
}

// The start speed of 7 would change the velocity if it were applied, so an exact match shows that
// it was not.
TEST_F(ParticleSystemScriptEmissionTest, AGivenVelocityIsKeptExactly)
{
    ParticleSystem& system = MakeSystem("Velocity");
    system.GetModules().initial.startSpeed.Reset(kMinMaxCurveScalar, 7.0f);
    ParticleSystemEmitParams params = Params();
    ScriptParticleRecord record = Record();
    record.velocity = Vector3f(0.25f, -1.5f, 2.0f);
    SetRecord(params, record);
    params.velocitySet = true;
    system.EmitParticlesExternal(params, 3);
    ASSERT_EQ(system.GetParticleCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(VelocityOf(system, i), Vector3f(0.25f, -1.5f, 2.0f));
}

// A size that differs between the axes needs separate size channels, even if the settings have no
// 3D sizes. The system remembers this until its next restart.
TEST_F(ParticleSystemScriptEmissionTest, ANonUniformSizeSwitchesTo3DSizesUntilTheRestart)
{
    ParticleSystem& system = MakeSystem("Size");
    ParticleSystemEmitParams params = Params();
    ScriptParticleRecord record = Record();
    record.size = Vector3f(1.0f, 2.0f, 1.0f);
    SetRecord(params, record);
    params.startSizeSet = true;
    system.EmitParticlesExternal(params, 2);
    const ParticleSystemParticles& particles = system.GetParticles();
    ASSERT_TRUE(particles.uses3DSize);
    EXPECT_TRUE(system.GetState().forceSize3D);
    EXPECT_EQ(particles.size.y[1], 2.0f);
    // The largest component is kept; without it the size given by the script would be unknown to
    // anything that relies on the settings.
    EXPECT_EQ(system.GetState().maxSizeSeen, 2.0f);
    // A particle made by a script cannot be derived from the settings, so the closed form must no
    // longer be used.
    EXPECT_TRUE(system.GetState().invalidateProcedural);
    system.Stop(false);
    system.Play(true);
    EXPECT_FALSE(system.GetState().forceSize3D);
}

// 5 s remaining out of 2 would mean a negative age. It is cut to 2, which gives age 0 and an
// inverse lifetime of 0.5.
TEST_F(ParticleSystemScriptEmissionTest, ARemainingLifetimeAboveTheStartLifetimeIsCut)
{
    ParticleSystem& system = MakeSystem("Record");
    ScriptParticleRecord record = Record();
    record.startLifetime = 2.0f;
    record.remainingLifetime = 5.0f;
    system.EmitParticleRecord(record);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    EXPECT_EQ(system.GetParticles().agePercent[0], 0.0f);
    EXPECT_EQ(system.GetParticles().invStartLifetime[0], 0.5f);
    EXPECT_TRUE(system.GetState().invalidateProcedural);

    // No lifetime left: nothing.
    record.remainingLifetime = 0.0f;
    // A particle with no time left is dead already, so the count stays at 1.
    system.EmitParticleRecord(record);
    EXPECT_EQ(system.GetParticleCount(), 1u);

    // The same cut for an emission record with a given lifetime.
    ParticleSystemEmitParams params = Params();
    record.remainingLifetime = 9.0f;
    SetRecord(params, record);
    params.startLifetimeSet = true;
    system.EmitParticlesExternal(params, 1);
    ASSERT_EQ(system.GetParticleCount(), 2u);
    EXPECT_EQ(system.GetParticles().agePercent[1], 0.0f);
    EXPECT_EQ(system.GetParticles().invStartLifetime[1], 0.5f);
}

// Emit by count treats particles as the system's own and adds the emitter velocity at birth;
// emission with parameters in the custom space does not.
TEST_F(ParticleSystemScriptEmissionTest, InCustomSpaceOnlyEmitInheritsTheEmitterVelocity)
{
    ParticleSystem& system = MakeSystem("Custom");
    system.GetReadOnlyState().moveWithTransform = kParticleSpaceCustom;
    ParticleSystemModules& modules = system.GetModules();
    modules.shape.enabled = false;
    // With no start speed and no shape, whatever velocity is seen must have been inherited.
    modules.initial.startSpeed.Reset(kMinMaxCurveScalar, 0.0f);
    modules.inheritVelocity.enabled = true;
    modules.inheritVelocity.m_Mode = kInheritVelocityInitial;
    modules.inheritVelocity.m_Curve.Reset(kMinMaxCurveScalar, 1.0f);
    system.GetState().emitterVelocity = Vector3f(2.0f, 0.0f, 0.0f);
    system.Emit(1);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    EXPECT_EQ(VelocityOf(system, 0), Vector3f(2.0f, 0.0f, 0.0f));
    // Set again so that both calls start from the same emitter velocity.
    system.GetState().emitterVelocity = Vector3f(2.0f, 0.0f, 0.0f);
    system.EmitParticlesExternal(Params(), 1);
    ASSERT_EQ(system.GetParticleCount(), 2u);
    EXPECT_EQ(VelocityOf(system, 1), Vector3f::zero);
}

// The placement in the shape depends on the fixed seed and the particle's number within the call.
// So two calls give the same four points, while the points within one call differ.
TEST_F(ParticleSystemScriptEmissionTest, TwoShapeCallsWithOneSeedPlaceAlike)
{
    ParticleSystem& system = MakeSystem("Seeded");
    system.GetReadOnlyState().autoRandomSeed = false;
    system.GetReadOnlyState().randomSeed = 4242;
    system.GetModules().shape.radius.value = 3.0f;
    ParticleSystemEmitParams params = Params();
    ScriptParticleRecord record = Record();
    SetRecord(params, record);
    params.startLifetimeSet = true;
    system.EmitParticlesExternal(params, 4);
    system.EmitParticlesExternal(params, 4);
    ASSERT_EQ(system.GetParticleCount(), 8u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(PositionOf(system, i), PositionOf(system, i + 4)) << i;
    EXPECT_NE(PositionOf(system, 0), PositionOf(system, 1));
}
} // namespace

namespace
{
// The frame's schedule: sub-emitter trees, the child test, the collision budget.
class ParticleSystemScheduleTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // Held by pointer so that TearDown can remove the view at a chosen moment, before the base
        // fixture cleans up.
        m_Installed = std::make_unique<Seam<ParticleSubEmitterSystems>::ScopedOverride>(&m_View);
    }
    // Jobs are finished first, as they may still use sub-emitters found through the view. The view
    // is removed next, then the systems.
    void TearDown() override
    {
        ParticleSystem::SyncAllSystems();
        m_Installed.reset();
        ParticleSystemTest::TearDown();
    }
    // Counts one particular message logged for one system, so other log entries do not disturb the
    // schedule tests.
    static size_t CountChildMessages(const LogCapture& log, InstanceID context)
    {
        size_t n = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            n += entry.message == ParticleSystem::kSubEmitterChildMessage && entry.instanceID == context ? 1 : 0;
        return n;
    }

    ParticleSystemSubEmitterSystems m_View;
    std::unique_ptr<Seam<ParticleSubEmitterSystems>::ScopedOverride> m_Installed;
};

// The child has a high rate of its own, 100 per second. As a sub-emitter it must not use it, so
// its count stays 0 while no parent particle dies.
TEST_F(ParticleSystemScheduleTest, ASubEmitterRunsAfterItsParentAndNeverEmitsItself)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    child.GetModules().emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, 100.0f);
    AddSubEmitter(parent, child);
    // Fired at deaths only, which come later than these frames.
    parent.GetModules().sub.subEmitters.back().type = kSubEmitterDeath;
    for (int frame = 0; frame < 5; ++frame)
    {
        s_Now += 0.1;
        m_Time->Update();
        // The two halves of the frame are called separately to look at the jobs while both are
        // pending.
        ParticleSystem::BeginUpdateAll();
        EXPECT_TRUE(parent.IsUpdateJobPending());
        EXPECT_TRUE(child.IsUpdateJobPending());
        EXPECT_TRUE(child.GetState().isSubEmitter);
        EXPECT_TRUE(child.GetState().stopEmitting);
        ParticleSystem::EndUpdateAll();
        EXPECT_EQ(child.GetParticleCount(), 0u);
    }
    EXPECT_GT(parent.GetParticleCount(), 0u);
}

// A system can belong to one tree. The first root takes it, and the second is named in the
// message, once in each of the two frames.
TEST_F(ParticleSystemScheduleTest, ASubEmitterOfTwoRootsIsReportedForTheSecondEachFrame)
{
    ParticleSystem& first = MakeSystem("First");
    ParticleSystem& second = MakeSystem("Second");
    ParticleSystem& child = MakeSystem("Shared");
    AddSubEmitter(first, child);
    AddSubEmitter(second, child);
    LogCapture log;
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(CountChildMessages(log, second.GetInstanceID()), 2u);
    EXPECT_EQ(CountChildMessages(log, first.GetInstanceID()), 0u);
}

// The shared system is a child of the root and of the root's other child. It has to run after
// both, at the deeper place, and just once per frame.
TEST_F(ParticleSystemScheduleTest, ASubEmitterReachedAtTwoDepthsUpdatesOnceAtTheDeeper)
{
    ParticleSystem& root = MakeSystem("Root");
    ParticleSystem& shared = MakeSystem("Shared");
    ParticleSystem& middle = MakeSystem("Middle");
    AddSubEmitter(root, shared);
    AddSubEmitter(root, middle);
    AddSubEmitter(middle, shared);
    shared.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 10.0f);
    AddParticle(shared, 0.0f, 10.0f);
    LogCapture log;
    Frame(0.1);
    ASSERT_EQ(shared.GetParticleCount(), 1u);
    const float before = shared.GetParticles().agePercent[0];
    Frame(0.1);
    ASSERT_EQ(shared.GetParticleCount(), 1u);
    // 0.1 s of a 10 s lifetime is 1 percent; a second update in the same frame would give 2.
    EXPECT_NEAR(shared.GetParticles().agePercent[0] - before, 1.0f, 0.2f) << "one update of 0.1 s";
    EXPECT_TRUE(log.Messages(kLogTypeError).empty());
}

// Two systems that name each other have no parent at the top. One of them has to serve as the
// start, and neither may be updated twice or left out.
TEST_F(ParticleSystemScheduleTest, ACycleSchedulesEachOnceAndIsReportedOncePerFrame)
{
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    AddSubEmitter(a, b);
    AddSubEmitter(b, a);
    AddParticle(a, 0.0f, 10.0f);
    AddParticle(b, 0.0f, 10.0f);
    LogCapture log;
    Frame(0.1);
    EXPECT_EQ(log.Messages(kLogTypeError).size(), 1u);
    const float beforeA = a.GetParticles().agePercent[0];
    const float beforeB = b.GetParticles().agePercent[0];
    Frame(0.1);
    EXPECT_EQ(log.Messages(kLogTypeError).size(), 2u);
    // As in the test above, a growth of 1 percent stands for a single update in the frame.
    EXPECT_NEAR(a.GetParticles().agePercent[0] - beforeA, 1.0f, 0.2f);
    EXPECT_NEAR(b.GetParticles().agePercent[0] - beforeB, 1.0f, 0.2f);

    // Its own sub-emitter: one update, reported, nothing emitted into itself.
    ParticleSystem& self = MakeSystem("Self");
    AddSubEmitter(self, self);
    AddParticle(self, 0.0f, 10.0f);
    Frame(0.1);
    const float beforeSelf = self.GetParticles().agePercent[0];
    Frame(0.1);
    EXPECT_NEAR(self.GetParticles().agePercent[0] - beforeSelf, 1.0f, 0.2f);
    EXPECT_GE(CountChildMessages(log, self.GetInstanceID()), 1u);
}

// Systems of medium quality share the global budget of 100: the small one needs 30 and gets them,
// and the large one gets the remaining 70. High quality is served in full outside the budget, and
// an inactive system gets nothing.
TEST_F(ParticleSystemScheduleTest, TheRaycastBudgetIsSharedByQuality)
{
    QualitySettings* quality = CreateObjectFromCode<QualitySettings>();
    quality->Reset();
    // Writes the budget into the quality level in use, since the distribution reads the current
    // one.
    quality->GetLevels()[static_cast<size_t>(quality->GetCurrentIndex())].particleRaycastBudget = 100;
    ASSERT_EQ(GetQualitySettings(), quality);
    const auto collider = [&](const char* name, size_t count, int32_t level)
    {
        ParticleSystem& system = MakeSystem(name);
        CollisionModule& collision = system.GetModules().collision;
        collision.enabled = true;
        collision.type = kCollisionTypeWorld;
        collision.quality = level;
        for (size_t i = 0; i < count; ++i)
            AddParticle(system, 0.0f, 10.0f);
        return &system;
    };
    ParticleSystem* small = collider("Small", 30, kCollisionQualityMedium);
    ParticleSystem* large = collider("Large", 200, kCollisionQualityMedium);
    ParticleSystem* high = collider("High", 500, kCollisionQualityHigh);
    ParticleSystem* inactive = collider("Inactive", 10, kCollisionQualityHigh);
    // Still listed, with particles, on an inactive game object.
    inactive->GetGameObject().Deactivate(kNormalDeactivate);
    // Deactivating has unlisted and emptied the system, so both are restored to build this unusual
    // state.
    inactive->AddToManager();
    AddParticle(*inactive, 0.0f, 10.0f);
    ParticleSystem::DistributeCollisionBudget();
    EXPECT_EQ(small->GetCollisionQueryBudget(), 30);
    EXPECT_EQ(large->GetCollisionQueryBudget(), 70);
    EXPECT_EQ(high->GetCollisionQueryBudget(), 500);
    EXPECT_EQ(inactive->GetCollisionQueryBudget(), 0);
    Object::DeleteInstance(quality);
}

// Stands in for the physics modules: every swept particle pushes one body.
class ForceRecorder3D : public IRaycast
{
public:
    void CollideParticles(PhysicsSceneHandle, const float[4], const ParticleSweepBlock* blocks, int32_t blockCount, int32_t particleCount,
                          const ParticleCollisionSettings&, dynamic_array<ParticleCollisionRecord>&,
                          dynamic_array<ParticleForceRecord>& forces) override
    {
        // Particles arrive in blocks of four lanes. The index test leaves out the padding lanes of
        // the last block, so three particles give three forces and not four.
        for (int32_t b = 0; b < blockCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                if (blocks[b].index[lane] < particleCount)
                    forces.push_back(ParticleForceRecord{Vector3f(0.0f, -1.0f, 0.0f), Vector3f::zero, nullptr});
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces) override { applied.push_back(forces.size()); }
    void TestParticlesAgainstColliders(ParticleTriggerBlock*, int32_t, Collider* const*, int32_t) override {}
    bool Raycast(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, RaycastHit&, float) override { return false; }
    void RaycastAll(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    PhysicsSceneHandle GetGameObjectPhysicsScene(GameObject&) override { return 0; }

    // One entry per hand-over with the number of forces in it.
    std::vector<size_t> applied;
};

// The same for the 2D module, with a force along x to tell the two apart.
class ForceRecorder2D : public IPhysics2D
{
public:
    GameObject* Raycast(GameObject&, const Ray&, float, int32_t) override { return nullptr; }
    void QueryParticleCollisions(int32_t, const float[4], const ParticleSweepBlock* blocks, int32_t blockCount, int32_t particleCount,
                                 const ParticleCollisionSettings&, dynamic_array<ParticleCollisionRecord, 4>&,
                                 dynamic_array<ParticleForceRecord, 8>& forces) override
    {
        for (int32_t b = 0; b < blockCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                if (blocks[b].index[lane] < particleCount)
                    forces.push_back(ParticleForceRecord{Vector3f(1.0f, 0.0f, 0.0f), Vector3f::zero, nullptr});
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord, 8>& forces) override { applied.push_back(forces.size()); }

    std::vector<size_t> applied;
};

// Forces found by the jobs are collected per system and passed on once per frame on the main
// thread. The collision mode decides which physics module gets them.
TEST_F(ParticleSystemScheduleTest, CollisionBatchesGoToThePhysicsOfTheirModeOncePerFrame)
{
    ForceRecorder3D physics3D;
    ForceRecorder2D physics2D;
    Seam<IRaycast>::ScopedOverride installed3D(&physics3D);
    Seam<IPhysics2D>::ScopedOverride installed2D(&physics2D);
    ParticleSystem& system = MakeSystem("Colliding");
    // No emission, so the number of particles stays at the three added by hand.
    system.GetModules().emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
    CollisionModule& collision = system.GetModules().collision;
    collision.enabled = true;
    collision.type = kCollisionTypeWorld;
    collision.quality = kCollisionQualityHigh;
    for (int i = 0; i < 3; ++i)
    {
        AddParticle(system, 0.0f, 100.0f);
        ParticleSystemParticles& particles = system.GetParticles();
        particles.position.x[i] = particles.position.y[i] = particles.position.z[i] = 0.0f;
        particles.velocity.x[i] = particles.velocity.z[i] = 0.0f;
        particles.velocity.y[i] = -1.0f;
    }
    const ParticleCollisionQueryData& batch = system.GetState().collisionQueryData;

    // The clock's first frame has no delta time.
    Frame(0.1);
    // Whatever the first frame handed over does not count.
    physics3D.applied.clear();
    Frame(0.1);
    Frame(0.1);
    // Three forces per sub-step, each frame's once, none carried over.
    ASSERT_EQ(physics3D.applied.size(), 2u);
    EXPECT_GT(physics3D.applied[0], 0u);
    // Each sub-step adds one force per particle, so the total is a multiple of 3.
    EXPECT_EQ(physics3D.applied[0] % 3, 0u);
    // Equal numbers in two equal frames show that the batch was emptied in between.
    EXPECT_EQ(physics3D.applied[1], physics3D.applied[0]);
    EXPECT_TRUE(physics2D.applied.empty());
    EXPECT_FALSE(batch.pending);
    EXPECT_TRUE(batch.forces.empty());

    collision.collisionMode = kCollisionMode2D;
    Frame(0.1);
    EXPECT_EQ(physics2D.applied, (std::vector<size_t>{physics3D.applied[0]}));
    EXPECT_EQ(physics3D.applied.size(), 2u);

    // Nothing pending: nothing handed over; no module to take it: dropped.
    ParticleSystem::SubmitCollisionQueries();
    EXPECT_EQ(physics2D.applied.size(), 1u);
    // Fills a batch by hand to see what becomes of it when the 2D module is missing.
    system.GetState().collisionQueryData.forces.push_back(ParticleForceRecord{Vector3f::zero, Vector3f::zero, nullptr});
    system.GetState().collisionQueryData.pending = true;
    {
        Seam<IPhysics2D>::ScopedOverride absent(nullptr);
        ParticleSystem::SubmitCollisionQueries();
    }
    EXPECT_EQ(physics2D.applied.size(), 1u);
    // The batch is cleared even though nobody took it; otherwise it would grow and arrive later in
    // one lump.
    EXPECT_FALSE(batch.pending);
    EXPECT_TRUE(batch.forces.empty());
}
} // namespace

namespace
{
// Firing sub-emitters from the parent's job.
class ParticleSystemSubEmitterFiringTest : public ParticleSystemScheduleTest
{
protected:
    // A parent at (10, 0, 0) in local space whose one particle, at local
    // (1, 0, 0), dies in the second frame, and a death sub-emitter whose
    // first timed emission gives `burst` particles.
    void MakeDeathPair(float probability, int burstSlots, float burst)
    {
        m_Parent = &MakeSystem("Parent");
        m_Child = &MakeSystem("Child");
        m_Parent->GetGameObject().GetTransform().SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
        m_Parent->GetModules().emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
        AddSubEmitter(*m_Parent, *m_Child);
        SubEmitterData& entry = m_Parent->GetModules().sub.subEmitters.back();
        // The entry is edited after the link is made, which works because it is the last in the
        // list.
        entry.type = kSubEmitterDeath;
        entry.emitProbability = probability;
        // Born where the parent particle died, and staying there.
        m_Child->GetModules().shape.enabled = false;
        m_Child->GetModules().initial.startSpeed.Reset(kMinMaxCurveScalar, 0.0f);
        ParticleSystemEmissionData& emission = m_Child->GetModules().emission.EditData();
        emission.burstCount = burstSlots;
        emission.bursts[0].countCurve.Reset(kMinMaxCurveScalar, burst);
        emission.bursts[0].probability = 1.0f;
        Frame(0.05);
        // At 99 percent of a 1 s life, a frame of 0.05 s takes it past the end.
        AddParticle(*m_Parent, 99.0f, 1.0f);
        ParticleSystemParticles& particles = m_Parent->GetParticles();
        particles.position.x[0] = 1.0f;
        particles.position.y[0] = 0.0f;
        particles.position.z[0] = 0.0f;
        particles.velocity.x[0] = particles.velocity.y[0] = particles.velocity.z[0] = 0.0f;
        particles.animatedVelocity.x[0] = particles.animatedVelocity.y[0] = particles.animatedVelocity.z[0] = 0.0f;
        // A fixed seed makes the draw for the probability the same in each run.
        particles.randomSeed[0] = 77;
        Frame(0.05);
    }

    ParticleSystem* m_Parent = nullptr;
    ParticleSystem* m_Child = nullptr;
};

// The child's count for a death comes from its first burst, here 5. The position is converted to
// world space, although the parent's particles are local.
TEST_F(ParticleSystemSubEmitterFiringTest, ADeathSubEmitterEmitsItsTimedCountAtTheDyingParticle)
{
    MakeDeathPair(1.0f, 1, 5.0f);
    EXPECT_EQ(m_Parent->GetParticleCount(), 0u);
    ASSERT_EQ(m_Child->GetParticleCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(m_Child->GetParticles().position.x[i], 11.0f, 1e-3) << "local (1, 0, 0) of an emitter at (10, 0, 0)";
}

// The parent particle still dies, which shows that the death itself happened and just the firing
// was refused.
TEST_F(ParticleSystemSubEmitterFiringTest, ProbabilityZeroNeverFires)
{
    MakeDeathPair(0.0f, 1, 5.0f);
    EXPECT_EQ(m_Parent->GetParticleCount(), 0u);
    EXPECT_EQ(m_Child->GetParticleCount(), 0u);
}

// The burst's count is set to 5, but with a burst count of 0 that slot is not in use, so there is
// nothing to emit.
TEST_F(ParticleSystemSubEmitterFiringTest, WithoutATimedEmissionADeathEmitsNothing)
{
    MakeDeathPair(1.0f, 0, 5.0f);
    EXPECT_EQ(m_Parent->GetParticleCount(), 0u);
    EXPECT_EQ(m_Child->GetParticleCount(), 0u);
}

// Calls the function directly on requests with default values. Without bits the request must come
// out unchanged; with 31, the five bits together, each value is replaced.
TEST_F(ParticleSystemTest, SubEmitterInheritedPropertiesByBit)
{
    const ParticleSystem& owner = MakeSystem("Owner");
    ScriptParticleRecord parent;
    // The record is zeroed as a whole so that flags and fields not set below hold no random bytes.
    std::memset(&parent, 0, sizeof(parent));
    parent.color = ColorRGBA32(10, 20, 30, 40);
    parent.size = Vector3f(2.0f, 3.0f, 4.0f);
    parent.rotation = Vector3f(0.1f, 0.2f, 0.3f);
    parent.axisOfRotation = Vector3f(1.0f, 0.0f, 0.0f);
    parent.remainingLifetime = 0.75f;

    ParticleSubEmitterRequest none;
    SubEmitters::ApplyInheritedProperties(none, 0, parent, owner, 0.5f);
    EXPECT_EQ(none.inherited.color, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(none.inherited.sizeScale, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(none.inherited.rotationOffset, Vector3f::zero);
    EXPECT_EQ(none.inherited.axisOfRotation, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(none.inherited.lifetimeScale, 1.0f);

    ParticleSubEmitterRequest all;
    parent.flags = kScriptParticleUses3DSize;
    SubEmitters::ApplyInheritedProperties(all, 31, parent, owner, 0.5f);
    EXPECT_EQ(all.inherited.color, parent.color);
    EXPECT_EQ(all.inherited.sizeScale, parent.size);
    EXPECT_EQ(all.inherited.rotationOffset, parent.rotation);
    EXPECT_EQ(all.inherited.axisOfRotation, parent.axisOfRotation);
    EXPECT_EQ(all.inherited.lifetimeScale, 0.75f);
    EXPECT_EQ(all.inherited.time, 0.5f);

    // Without 3D sizes every axis takes the x size.
    parent.flags = 0;
    // A fresh request, so that the sizes seen come from this call.
    ParticleSubEmitterRequest uniform;
    SubEmitters::ApplyInheritedProperties(uniform, kSubEmitterInheritSize, parent, owner, 0.5f);
    EXPECT_EQ(uniform.inherited.sizeScale, Vector3f(2.0f, 2.0f, 2.0f));
}

// The child inherits what the parent looks like after its modules and not the stored start values.
// The lifetime and speed modules get different factors, so leaving out either one changes the
// result.
TEST_F(ParticleSystemTest, SubEmittersInheritTheColourAndSizeTheParentShows)
{
    ParticleSystem& owner = MakeSystem("Owner");
    ParticleSystemModules& modules = owner.GetModules();
    modules.color.enabled = true;
    modules.color.gradient.Reset(kMinMaxGradientColor);
    modules.color.gradient.maxColor = ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f);
    modules.colorBySpeed.enabled = true;
    modules.colorBySpeed.gradient.Reset(kMinMaxGradientColor);
    modules.colorBySpeed.gradient.maxColor = ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
    modules.size.enabled = true;
    modules.size.curve.Reset(kMinMaxCurveScalar, 2.0f);
    modules.sizeBySpeed.enabled = true;
    modules.sizeBySpeed.curve.Reset(kMinMaxCurveScalar, 3.0f);

    ScriptParticleRecord parent;
    std::memset(&parent, 0, sizeof(parent));
    parent.color = ColorRGBA32(10, 20, 30, 40);
    parent.size = Vector3f(2.0f, 3.0f, 4.0f);
    parent.startLifetime = 1.0f;
    parent.remainingLifetime = 0.5f;
    // The speed modules need some speed to work with.
    parent.velocity = Vector3f(0.0f, 1.0f, 0.0f);
    struct Case
    {
        uint32_t flags;
        Vector3f size;
    };
    // With 3D sizes 2, 3 and 4 become 12, 18 and 24. Without them x alone counts, and 12 goes to
    // the three axes.
    for (const Case& c : {Case{kScriptParticleUses3DSize, Vector3f(12.0f, 18.0f, 24.0f)}, Case{0u, Vector3f(12.0f, 12.0f, 12.0f)}})
    {
        parent.flags = c.flags;
        ParticleSubEmitterRequest request;
        SubEmitters::ApplyInheritedProperties(request, kSubEmitterInheritColor | kSubEmitterInheritSize, parent, owner, 0.5f);
        EXPECT_EQ(request.inherited.color, ColorRGBA32(10, 0, 0, 40)) << "green by the colour module, blue by colour by speed";
        EXPECT_EQ(request.inherited.sizeScale, c.size) << "size 2 times size by speed 3";
    }

    // Disabled modules leave the parent's own values.
    modules.color.enabled = modules.colorBySpeed.enabled = modules.size.enabled = modules.sizeBySpeed.enabled = false;
    parent.flags = kScriptParticleUses3DSize;
    ParticleSubEmitterRequest plain;
    SubEmitters::ApplyInheritedProperties(plain, kSubEmitterInheritColor | kSubEmitterInheritSize, parent, owner, 0.5f);
    EXPECT_EQ(plain.inherited.color, parent.color);
    EXPECT_EQ(plain.inherited.sizeScale, parent.size);
}

// Old versions knew fewer properties, so unknown bits are cleared: 31 becomes 7 for version 1 and
// 15 for version 2. The type and the probability are brought into range whatever the version.
TEST(ParticleSubEmitterFiringTest, StoredPropertiesByVersion)
{
    for (const auto& [version, expected] : {std::pair<int16_t, int32_t>{1, 7}, {2, 15}, {3, 31}})
    {
        SubEmitterData stored;
        stored.properties = 31;
        stored.type = 9;
        stored.emitProbability = 1.5f;
        TypeTree tree;
        BuildTypeTree(stored, tree);
        tree.GetNode(0).m_Version = version;
        SubEmitterData read;
        SafeReadValue(WriteBinary(stored), tree, read);
        EXPECT_EQ(read.properties, expected) << "version " << version;
        EXPECT_EQ(read.type, 4);
        EXPECT_EQ(read.emitProbability, 1.0f);
    }
}
} // namespace

namespace
{
// The limit applies to the queue as a whole: after 60 of 100 the next request is cut to 40, and
// the third adds no entry.
TEST_F(ParticleSystemTest, ProceduralQueueStopsAtTheParticleLimit)
{
    ParticleSystem& system = MakeSystem("Queue");
    system.GetModules().initial.maxNumParticles = 100;
    system.GetState().proceduralQueue.clear();
    system.QueueProceduralEmission(0, 0, 1.0f, 0.1f);
    EXPECT_TRUE(system.GetState().proceduralQueue.empty());
    system.QueueProceduralEmission(10, 60, 1.0f, 0.1f);
    system.QueueProceduralEmission(10, 60, 1.1f, 0.1f);
    system.QueueProceduralEmission(10, 60, 1.2f, 0.1f);
    const dynamic_array<ParticleProceduralEmission>& queue = system.GetState().proceduralQueue;
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].count, 60);
    EXPECT_EQ(queue[1].count, 40);
    // Cutting the count leaves the spread part at 10, since it still fits in the 40.
    EXPECT_EQ(queue[1].spreadCount, 10u);
}

// The queued emission lies further back than the 2 s its particles live. Resolving must create
// nothing for it and still remove it from the queue.
TEST_F(ParticleSystemTest, AProceduralRecordOlderThanItsLifetimeCreatesNothing)
{
    ParticleSystem& system = MakeSystem("Old");
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    ParticleSystemState& state = system.GetState();
    state.proceduralQueue.clear();
    state.proceduralQueue.push_back(ParticleProceduralEmission{1.0f, 10.0f, 0.0f, 0.1f, 8, 8});
    ParticleSystemUpdateData data(&system, system.GetReadOnlyState(), state, 0.0f);
    system.ResolveProceduralEmission(data);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(state.proceduralQueue.empty());
}

// In the closed form positions come from the age alone, without steps, so each particle must lie
// exactly on its path. Stop and Play force the restart that runs the prewarm.
TEST_F(ParticleSystemTest, AProceduralPrewarmPutsEveryParticleOnItsParabola)
{
    ParticleSystem& system = MakeSystem("Fountain");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = true;
    settings.prewarm = true;
    ParticleSystemModules& modules = system.GetModules();
    modules.shape.enabled = false;
    modules.initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    modules.initial.startSpeed.Reset(kMinMaxCurveScalar, 5.0f);
    modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
    modules.emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, 20.0f);
    ASSERT_TRUE(system.ComputeProceduralEligibility());
    LogCapture log;
    system.Stop(false);
    system.Play(true);
    const ParticleSystemParticles& particles = system.GetParticles();
    ASSERT_GT(particles.GetParticleCount(), 20u);
    const Vector3f g = modules.initial.GetGravity();
    ASSERT_LT(g.y, 0.0f);
    for (size_t p = 0; p < particles.GetParticleCount(); ++p)
    {
        // The age in seconds: the percentage as a fraction, divided by the inverse lifetime.
        const float a = particles.agePercent[p] * 0.01f / particles.invStartLifetime[p];
        ASSERT_LE(particles.agePercent[p], 100.0f);
        // The start velocity is 5 along +z: the particle lies on z = 5a,
        // y = g a² / 2, with velocity (0, g a, 5).
        EXPECT_NEAR(particles.position.z[p], 5.0f * a, 1e-4) << p;
        EXPECT_NEAR(particles.position.y[p], 0.5f * g.y * a * a, 1e-4) << p;
        EXPECT_NEAR(particles.velocity.y[p], g.y * a, 1e-4) << p;
    }
}

// A stepped particle takes its gravity into the velocity before it moves, so
// each whole step of length S adds g S² on top of the exact g S² / 2 and the
// partial first step of length f adds g f² / 2 more: a particle of age a lies
// g (f² + k S²) / 2 (k whole steps, a = k S + f) beyond its parabola, that is
// between |g| (a S - S² / 4) / 2 and |g| a S / 2. Everything else, the
// particles created, their ages, the motion along the emission direction and
// the velocities, agrees with the closed form.
TEST_F(ParticleSystemTest, ASteppedPrewarmFollowsTheClosedFormUpToTheStepError)
{
    struct Sample
    {
        float z, y, vy;
    };
    float g = 0.0f;
    // Prepares the same fountain twice and returns its particles, so the two ways of simulating
    // can be compared. The seeds may differ, as nothing here is random.
    auto prewarm = [&](const char* name, bool stepped) {
        ParticleSystem& system = MakeSystem(name);
        ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
        settings.looping = true;
        settings.prewarm = true;
        // A stop action keeps the motion but rules out the closed form.
        settings.stopAction = stepped ? kParticleStopActionCallback : kParticleStopActionNone;
        ParticleSystemModules& modules = system.GetModules();
        modules.shape.enabled = false;
        modules.initial.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
        modules.initial.startSpeed.Reset(kMinMaxCurveScalar, 5.0f);
        modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
        modules.emission.EditData().rateOverTime.Reset(kMinMaxCurveScalar, 20.0f);
        EXPECT_EQ(!stepped, system.ComputeProceduralEligibility()) << name;
        system.Stop(false);
        system.Play(true);
        // Turned positive so that the formula of the error can be used as it is written above.
        g = -modules.initial.GetGravity().y;
        const ParticleSystemParticles& particles = system.GetParticles();
        std::vector<Sample> samples;
        for (size_t p = 0; p < particles.GetParticleCount(); ++p)
            samples.push_back({particles.position.z[p], particles.position.y[p], particles.velocity.y[p]});
        // Sorted by z, which grows with the age, so that particles of the same age meet in the
        // comparison whatever their storage order.
        std::sort(samples.begin(), samples.end(), [](const Sample& l, const Sample& r) { return l.z < r.z; });
        return samples;
    };
    LogCapture log;
    const std::vector<Sample> closed = prewarm("ClosedForm", false);
    const std::vector<Sample> stepped = prewarm("Stepped", true);
    ASSERT_GT(closed.size(), 20u);
    ASSERT_EQ(closed.size(), stepped.size());
    ASSERT_GT(g, 0.0f);
    const float step = m_Time->GetFixedTimestep();
    for (size_t p = 0; p < closed.size(); ++p)
    {
        const float a = closed[p].z / 5.0f;
        EXPECT_NEAR(closed[p].z, stepped[p].z, 1e-3) << p;
        EXPECT_NEAR(closed[p].vy, stepped[p].vy, 1e-3) << p;
        // With a step of 0.02 and an age of 0.05 there are 2 whole steps and 0.01 left over. The
        // error is then g x (0.0001 + 0.0008) / 2.
        const float whole = std::floor(a / step);
        const float f = a - whole * step;
        EXPECT_NEAR(closed[p].y - stepped[p].y, 0.5f * g * (f * f + whole * step * step), 1e-3) << p;
        EXPECT_LE(closed[p].y - stepped[p].y, 0.5f * g * a * step + 1e-3f) << p;
    }
    // The oldest particle, nearly a lifetime old, is about 0.2 below.
    EXPECT_GT(closed.back().y - stepped.back().y, 0.5f * g * 1.9f * step);
}
} // namespace

namespace
{
// Prewarming makes sense for a looping system only, so the flag is dropped without it. Where it
// stays, a start delay would contradict it and is replaced by a constant 0.
TEST_F(ParticleSystemTest, TheConsistencyCheckRepairsPrewarmAndTheDelay)
{
    ParticleSystem& system = MakeSystem("Consistent");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = false;
    settings.prewarm = true;
    system.CheckConsistency();
    EXPECT_FALSE(settings.prewarm);

    settings.looping = true;
    settings.prewarm = true;
    settings.startDelay.Reset(kMinMaxCurveCurve, 2.0f);
    system.CheckConsistency();
    EXPECT_TRUE(settings.prewarm);
    EXPECT_EQ(settings.startDelay.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(settings.startDelay.scalar, 0.0f);
}

// A reset must bring back the default length, modules and sub-emitter list, and draw a new seed
// each time.
TEST_F(ParticleSystemTest, AResetGivesANewSeedAndLogsWhenNoRendererCanBeAdded)
{
    ParticleSystem& system = MakeSystem("Reset");
    system.GetModules().noise.enabled = true;
    system.GetModules().sub.subEmitters.push_back(SubEmitterData());
    system.GetReadOnlyState().lengthInSec = 9.0f;
    LogCapture log;
    system.ResetToDefaults();
    const uint32_t first = system.GetReadOnlyState().randomSeed;
    EXPECT_FALSE(system.GetModules().noise.enabled);
    EXPECT_TRUE(system.GetModules().sub.subEmitters.empty());
    EXPECT_EQ(system.GetReadOnlyState().lengthInSec, 5.0f);
    // This program has no renderer class: the object model's text, as a message.
    std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, kLogTypeLog);
    EXPECT_NE(entries[0].message.find("ParticleSystemRenderer"), std::string::npos) << entries[0].message;
    system.ResetToDefaults();
    EXPECT_NE(system.GetReadOnlyState().randomSeed, first);
}

// Setters keep values in range, and getters answer for the current state of a module.
TEST_F(ParticleSystemTest, AccessorsKeepTheirRanges)
{
    ParticleSystem& system = MakeSystem("Accessors");
    system.SetSimulationSpeed(250.0f);
    EXPECT_EQ(system.GetSimulationSpeed(), 100.0f);
    system.SetSimulationSpeed(-1.0f);
    EXPECT_EQ(system.GetSimulationSpeed(), 0.0f);
    system.SetLooping(false);
    EXPECT_FALSE(system.GetLooping());
    system.SetStartDelayScalar(1.5f);
    EXPECT_EQ(system.GetStartDelayScalar(), 1.5f);

    int32_t x = 0, y = 0;
    system.GetModules().uv.tilesX = 4;
    system.GetModules().uv.tilesY = 2;
    system.GetTextureSheetTiles(x, y);
    // While the texture sheet module is off, the whole texture counts as one tile, whatever the
    // stored numbers say.
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    system.GetModules().uv.enabled = true;
    system.GetTextureSheetTiles(x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);

    EXPECT_FALSE(system.GetParticles().usesAxisOfRotation);
    // Adds the channel to the storage on demand; systems that do not turn about an axis do without
    // it.
    system.EnsureAxisOfRotation();
    EXPECT_TRUE(system.GetParticles().usesAxisOfRotation);

    // World space: the stored box as it is; otherwise through the frame.
    ParticleSystemState& state = system.GetState();
    state.boundsMin = Vector3f(-1.0f, -2.0f, -3.0f);
    state.boundsMax = Vector3f(1.0f, 2.0f, 3.0f);
    state.localToWorld.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    system.GetReadOnlyState().moveWithTransform = kParticleSpaceWorld;
    AABB world = ParticleSystem::GetWorldBounds(system.GetReadOnlyState(), state);
    // In world space the box is stored in world coordinates already, so the emitter's position of
    // 5 must not be added.
    EXPECT_EQ(world.GetCenter(), Vector3f::zero);
    EXPECT_EQ(world.GetExtent(), Vector3f(1.0f, 2.0f, 3.0f));
    system.GetReadOnlyState().moveWithTransform = kParticleSpaceLocal;
    world = ParticleSystem::GetWorldBounds(system.GetReadOnlyState(), state);
    EXPECT_EQ(world.GetCenter(), Vector3f(5.0f, 0.0f, 0.0f));
}

// The change goes down the hierarchy from the system it is called on and leaves the parent above
// it alone.
TEST_F(ParticleSystemTest, PlayOnAwakeReachesGrandchildrenNotTheParent)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& middle = MakeSystem("Middle");
    ParticleSystem& grandchild = MakeSystem("Grandchild");
    middle.GetGameObject().GetTransform().SetParent(&parent.GetGameObject().GetTransform());
    grandchild.GetGameObject().GetTransform().SetParent(&middle.GetGameObject().GetTransform());
    middle.SetPlayOnAwakeRecursive(false);
    EXPECT_TRUE(parent.GetReadOnlyState().playOnAwake);
    EXPECT_FALSE(middle.GetReadOnlyState().playOnAwake);
    EXPECT_FALSE(grandchild.GetReadOnlyState().playOnAwake);
}
} // namespace

namespace
{
// The animatable properties by path.
class ParticleSystemPropertyTest : public ParticleSystemTest
{
protected:
    // Both helpers take the property's path and turn it into the key that the binding looks up.
    float Get(ParticleSystem& system, const char* path) { return m_Binding.GetValue(system, ParticlePropertyKey(path)); }
    void Set(ParticleSystem& system, const char* path, float value) { m_Binding.SetValue(system, ParticlePropertyKey(path), value); }

    ParticleSystemPropertyBinding m_Binding;
};

// Bindings are looked up by a hash of their path. A strictly rising order shows at the same time
// that the list is sorted and that no two paths share a key.
TEST_F(ParticleSystemPropertyTest, TheMapHoldsEveryPathOnceSortedBySignedKey)
{
    const dynamic_array<ParticlePropertyEntry>& entries = m_Binding.GetMap().Entries();
    ASSERT_EQ(entries.size(), 339u);
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].key, entries[i].key) << "sorted and distinct at " << i;
    // Keys compare as signed numbers, so the first and last entries differ from what an unsigned
    // order would give.
    EXPECT_EQ(entries.front().key, ParticlePropertyKey("InitialModule.gravityModifier.scalar"));
    EXPECT_EQ(entries.back().key, ParticlePropertyKey("ShapeModule.m_Position.x"));
    for (const char* path : {"ColorModule.gradient.maxColor.r", "looping", "EmissionModule.m_Bursts.Array.data[7].probability",
                             "CustomDataModule.color1.maxColor.a"})
    {
        // zlib's CRC-32, bit by bit: reflected polynomial 0xEDB88320, all
        // ones in, complemented out.
        uint32_t zlib = 0xFFFFFFFFu;
        for (const char* c = path; *c != 0; ++c)
        {
            zlib ^= static_cast<uint8_t>(*c);
            for (int bit = 0; bit < 8; ++bit)
                zlib = (zlib >> 1) ^ (0xEDB88320u & (0u - (zlib & 1u)));
        }
        zlib = ~zlib;
        // The key must equal the standard checksum, since stored animation data holds these
        // numbers.
        EXPECT_EQ(static_cast<uint32_t>(ParticlePropertyKey(path)), static_cast<uint32_t>(zlib)) << path;
        EXPECT_NE(m_Binding.GetMap().Find(ParticlePropertyKey(path)), nullptr) << path;
    }
}

// Animated values arrive as floats, and each property has its own way of taking them. The test
// goes through one example of each rule.
TEST_F(ParticleSystemPropertyTest, WritesFollowTheirRules)
{
    ParticleSystem& system = MakeSystem("Animated");
    ParticleSystemModules& modules = system.GetModules();
    // An enabled flag is on when the value is further from 0 than a small threshold: -0.002 turns
    // it on and 0.0005 does not. The damping flag below has no such threshold.
    Set(system, "ColorModule.enabled", -0.002f);
    EXPECT_TRUE(modules.color.enabled);
    Set(system, "ColorModule.enabled", 0.0005f);
    EXPECT_FALSE(modules.color.enabled);
    Set(system, "NoiseModule.damping", 0.0f);
    EXPECT_FALSE(modules.noise.damping);
    Set(system, "NoiseModule.damping", 0.0005f);
    EXPECT_TRUE(modules.noise.damping);

    modules.collision.collidesWithDynamic = true;
    EXPECT_EQ(Get(system, "CollisionModule.collidesWithDynamic"), 1.0f);
    modules.collision.collidesWithDynamic = false;
    EXPECT_EQ(Get(system, "CollisionModule.collidesWithDynamic"), 0.0f);

    struct BurstCase
    {
        float written, read;
    };
    // The fraction is cut off and the result limited to 0 to 8, the number of burst slots.
    for (const BurstCase& c : {BurstCase{3.9f, 3.0f}, BurstCase{9.7f, 8.0f}, BurstCase{-1.0f, 0.0f}})
    {
        Set(system, "EmissionModule.m_BurstCount", c.written);
        EXPECT_EQ(Get(system, "EmissionModule.m_BurstCount"), c.read) << c.written;
    }

    modules.clampVelocity.x.Reset(kMinMaxCurveTwoScalars, -3.0f);
    Set(system, "ClampVelocityModule.x.minScalar", -5.0f);
    EXPECT_EQ(modules.clampVelocity.x.minScalar, 0.0f);
    // Writing one constant checks the whole curve, so the -3 set beforehand is raised to 0 as
    // well.
    EXPECT_EQ(modules.clampVelocity.x.scalar, 0.0f) << "both constants clamped";

    Set(system, "InitialModule.startLifetime.scalar", 0.0f);
    EXPECT_EQ(modules.initial.startLifetime.scalar, 0.0001f);
    Set(system, "UVModule.frameOverTime.scalar", 2.0f);
    // The frame position must stay below 1, since 1 would already mean the next round of the
    // animation.
    EXPECT_EQ(modules.uv.frameOverTime.scalar, 0.9999f);
    Set(system, "UVModule.fps", 0.0f);
    EXPECT_EQ(modules.uv.fps, 0.0001f);
    modules.sizeBySpeed.range = Vector2f(0.5f, 2.0f);
    Set(system, "SizeBySpeedModule.range.x", -1.0f);
    EXPECT_EQ(modules.sizeBySpeed.range, Vector2f(0.0f, 2.0f));
    Set(system, "simulationSpeed", 250.0f);
    EXPECT_EQ(system.GetReadOnlyState().simulationSpeed, 100.0f);
    Set(system, "looping", 0.0f);
    EXPECT_FALSE(system.GetReadOnlyState().looping);
    Set(system, "startDelay", 1.25f);
    EXPECT_EQ(Get(system, "startDelay"), 1.25f);

    ParticleSystemEmissionData& emission = modules.emission.EditData();
    emission.burstCount = 2;
    // A slot beyond the burst count may be written. The neighbour and the count are checked to
    // show that the write hit the right slot and did not enable it.
    const float slot6 = emission.bursts[6].time;
    Set(system, "EmissionModule.m_Bursts.Array.data[7].time", 4.5f);
    EXPECT_EQ(emission.bursts[7].time, 4.5f);
    EXPECT_EQ(emission.bursts[6].time, slot6);
    EXPECT_EQ(emission.burstCount, 2);

    // Unknown keys read 0 and change nothing.
    EXPECT_EQ(Get(system, "ColorModule.enabledd"), 0.0f);
    Set(system, "ColorModule.enabledd", 1.0f);
    EXPECT_FALSE(modules.color.enabled);
}

// Even a path that is not found gets its key stored, but the call returns false and the binding
// has no value type.
TEST_F(ParticleSystemPropertyTest, BindingAPathStoresItsKey)
{
    GenericBinding binding;
    EXPECT_TRUE(m_Binding.GenerateBinding("ColorBySpeedModule.enabled", false, binding));
    EXPECT_EQ(binding.attribute, static_cast<uint32_t>(ParticlePropertyKey("ColorBySpeedModule.enabled")));
    int32_t bound = 0;
    EXPECT_EQ(m_Binding.GetBindingValueType(nullptr, binding, bound).kind, kAnimationValueBool);
    GenericBinding misspelt;
    EXPECT_FALSE(m_Binding.GenerateBinding("ColorBySpeedModule.enable", false, misspelt));
    EXPECT_EQ(misspelt.attribute, static_cast<uint32_t>(ParticlePropertyKey("ColorBySpeedModule.enable")));
    EXPECT_TRUE(m_Binding.GetBindingValueType(nullptr, misspelt, bound).IsNone());
}

// Keeps a list of what is registered and does nothing else.
struct RecordingAnimationInterface : IAnimationInterface
{
    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        registered.push_back({type, kind, binding});
    }
    struct Registration
    {
        const Type* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    std::vector<Registration> registered;
};

// Without an animation module there is nobody to register with, and starting up must still work.
// With one, two starts lead to one registration.
TEST_F(ParticleSystemTest, TheBindingIsRegisteredOnlyWithAnAnimationInterface)
{
    // The fixture's start-up ran without one: nothing.
    EXPECT_EQ(GetParticleSystemAnimationBinding(), nullptr);
    RecordingAnimationInterface animation;
    {
        Seam<IAnimationInterface>::ScopedOverride installed(&animation);
        ParticleSystem::InitializeModule();
        ParticleSystem::InitializeModule();
        ASSERT_EQ(animation.registered.size(), 1u);
        EXPECT_EQ(animation.registered[0].kind, 27);
        EXPECT_EQ(animation.registered[0].type, TypeOf<ParticleSystem>());
        EXPECT_EQ(animation.registered[0].binding, GetParticleSystemAnimationBinding());
        // Done while the interface still exists; the check after the block shows that the global
        // binding is gone.
        UnregisterParticleSystemAnimationBinding();
    }
    EXPECT_EQ(GetParticleSystemAnimationBinding(), nullptr);
}
} // namespace

namespace
{
// Writing to a module must wait for work that reads it. Velocity is read by the simulation alone,
// while trails are also read by the geometry jobs, so the recorded fence is used up just by the
// trail write.
TEST_F(ParticleSystemPropertyTest, GeometryModulesWaitForTheGeometryWork)
{
    ParticleSystem& system = MakeSystem("Waits");
    ParticleSystemManager& manager = *GetParticleSystemManager();
    manager.RecordGeometryJobFence(JobFence());
    Set(system, "VelocityModule.x.scalar", 2.0f);
    EXPECT_EQ(manager.deferredJobFences.size(), 1u) << "the simulation job only";
    Set(system, "looping", 0.0f);
    EXPECT_EQ(manager.deferredJobFences.size(), 1u) << "main settings wait for nothing";
    Set(system, "TrailModule.ratio", 0.5f);
    EXPECT_TRUE(manager.deferredJobFences.empty()) << "the geometry work too";
    EXPECT_EQ(system.GetModules().trails.ratio, 0.5f);
    EXPECT_EQ(system.GetModules().velocity.x.scalar, 2.0f);
}
} // namespace

namespace
{
// Converting a float that is out of range to an integer is undefined in C++, so such values are
// limited first. Not-a-number becomes 0, and 3e9 becomes the largest 32-bit value.
TEST_F(ParticleSystemPropertyTest, WholeNumberWritesOutOfRangeSaturate)
{
    ParticleSystem& system = MakeSystem("Saturate");
    ParticleSystemEmissionData& emission = system.GetModules().emission.EditData();
    Set(system, "EmissionModule.m_BurstCount", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(emission.burstCount, 0);
    Set(system, "EmissionModule.m_BurstCount", 1e20f);
    EXPECT_EQ(emission.burstCount, 8);
    Set(system, "EmissionModule.m_Bursts.Array.data[3].cycleCount", 3e9f);
    EXPECT_EQ(emission.bursts[3].cycleCount, INT32_MAX);
    Set(system, "EmissionModule.m_Bursts.Array.data[3].cycleCount", -3e9f);
    EXPECT_EQ(emission.bursts[3].cycleCount, 0);
    system.SetSimulationSpeed(2.0f);
    // A speed that is not a number is ignored, and the earlier value of 2 stays.
    system.SetSimulationSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(system.GetSimulationSpeed(), 2.0f);
}

// A renderer of a type the cull sorts into its per-type lists, on a game
// object.
class CulledTestRenderer final : public BaseRenderer
{
public:
    CulledTestRenderer(uint32_t type, GameObject* owner) : BaseRenderer(type), gameObject(owner) {}
    // These tests never draw it, so the overrides return placeholders. The type and the game
    // object are what matters.
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
    GameObject* GetRendererGameObject() const override { return gameObject; }
    GameObject* gameObject;
};

// The light-culling hook's view visits the lights module of each system whose
// particle renderer the cull found visible, in the cull's order: not a system
// the cull did not see, not one behind a renderer of another type, nothing
// for a visible particle renderer without a system.
TEST_F(ParticleSystemTest, TheLightsHookVisitsTheLightsModulesOfTheSystemsWhoseRenderersTheCullSaw)
{
    // Brings back the earlier view when the test ends, since the installation below replaces a
    // global one.
    Seam<ParticleLightsModules>::ScopedOverride guard;
    InstallParticleSystemVisibleLights();
    ParticleSystem& first = MakeSystem("First");
    ParticleSystem& unseen = MakeSystem("Unseen");
    ParticleSystem& meshOnly = MakeSystem("Mesh only");
    ParticleSystem& second = MakeSystem("Second");
    GameObject& bare = MakeTestGameObject("Bare", true);
    m_Objects.push_back(&bare);
    CulledTestRenderer firstRenderer(kRendererParticleSystem, &first.GetGameObject());
    CulledTestRenderer unseenRenderer(kRendererParticleSystem, &unseen.GetGameObject());
    CulledTestRenderer meshRenderer(kRendererMesh, &meshOnly.GetGameObject());
    CulledTestRenderer secondRenderer(kRendererParticleSystem, &second.GetGameObject());
    CulledTestRenderer bareRenderer(kRendererParticleSystem, &bare);
    (void)unseenRenderer;
    CullResults cull;
    // Put in the opposite order to that in which the systems were made, with the renderer that has
    // no system in between. The result must follow this list.
    cull.visibleRenderersByType[kRendererParticleSystem].push_back(&secondRenderer);
    cull.visibleRenderersByType[kRendererParticleSystem].push_back(&bareRenderer);
    cull.visibleRenderersByType[kRendererParticleSystem].push_back(&firstRenderer);
    cull.visibleRenderersByType[kRendererMesh].push_back(&meshRenderer);

    std::vector<const LightsModule*> visited;
    // A lambda without captures can be passed as a plain function pointer, so the list to fill
    // travels through the user pointer.
    GetParticleLightsModules().VisitVisibleLightsModules(
        cull, [](const LightsModule& module, void* user) { static_cast<std::vector<const LightsModule*>*>(user)->push_back(&module); },
        &visited);
    EXPECT_EQ(visited, (std::vector<const LightsModule*>{&second.GetModules().lights, &first.GetModules().lights}));
}
} // namespace
