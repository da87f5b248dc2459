/*
 * Simulates particle systems and decides when each one takes part in the frame. Play puts a system
 * on the shared manager's list; BeginUpdateAll refreshes emitter matrices and schedules the update
 * jobs, and EndUpdateAll waits for them, sends the messages and drops systems that have stopped
 * and hold no particles. An update cuts its time into steps that advance the system time, update
 * the particles and emit new ones, or in procedural mode queue the emissions for later. Settings,
 * running state, modules and particles are separate blocks that the job works on, which is why the
 * destructor, Deactivate and the mesh callbacks complete it before touching them. Simulate and
 * prewarming run the same update on the calling thread.
 */
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/IntegratedCurves.h"
#include "Runtime/Math/GlobalRandom.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitters.h"
#include "Runtime/ParticleSystem/Modules/ParticleForceFields.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleSystem, ParticleSystem::kPersistentTypeID, "")

MessageIdentifier kOnParticleSystemStopped("OnParticleSystemStopped", MessageIdentifier::kSendToScripts);
// The message carries the other game object of the collision as its argument.
MessageIdentifier kOnParticleCollision("OnParticleCollision", MessageIdentifier::kSendToScripts, TypeOf<GameObject>(), "VeltoEngine.GameObject");
MessageIdentifier kOnParticleTrigger("OnParticleTrigger", MessageIdentifier::kSendToScripts);

namespace
{
// Set by InitializeModule and null again after ShutdownModule; the functions that use it return
// early while it is null.
ParticleSystemManager* gManager = nullptr;
// Handles in the two transform dispatchers. Their start values mean "not registered", which
// InitializeModule tests so that a repeated call does not register twice.
TransformChangeSystemHandle gTRSInterest = kInvalidTransformChangeSystem;
TransformHierarchyChangeSystemHandle gHierarchyInterest = -1;
// Zero means no test seed. It is read in the manager's constructor, so it has to be set before
// InitializeModule creates the manager.
uint32_t gSeedForTests = 0;

// Allocates under the label and constructs in place. The object has to go through DeleteUnder with
// the same label, not through delete.
template <class T, class... Args> T* NewUnder(MemLabelId label, Args&&... args)
{
    // The alignment is raised to at least 16: a type aligned to 8 gets 16, one aligned to 64 keeps
    // 64.
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return new (memory) T(std::forward<Args>(args)...);
}

// Runs the destructor and returns the memory under the given label; null is ignored.
template <class T> void DeleteUnder(MemLabelId label, T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    VELTO_FREE(label, object);
}

// After a scene finishes loading: one begin and end of the frame at once.
void UpdateAllAfterSceneLoad()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

// Game time in seconds, or 0 without a time manager, in which case differences between two calls
// are 0 as well.
double Now()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Spreads one seed over the four words, each made from the one before. The added 1 keeps the state
// from being all zero, which an xorshift generator could not leave: seed 0 gives x = 0 but y = 1.
void SeedState(XorShift128State& state, uint32_t seed)
{
    state.x = seed;
    state.y = state.x * kRandomSeedMultiplier + 1u;
    state.z = state.y * kRandomSeedMultiplier + 1u;
    state.w = state.z * kRandomSeedMultiplier + 1u;
}
} // namespace

// ---------------------------------------------------------------------------
// Manager

ParticleSystemManager::ParticleSystemManager(MemLabelId label) : systems(label), deferredJobFences(label)
{
    systems.reserve(32);
    SeedState(random, 0);
    if (gSeedForTests != 0)
        SeedState(random, gSeedForTests);
    else
        SeedRandomFromEntropy(random);
}

ParticleSystemManager::~ParticleSystemManager()
{
    // Shut-down releases the deferred fences without waiting.
    m_DeferredLock.Lock();
    for (JobFence& fence : deferredJobFences)
        fence.Clear();
    deferredJobFences.clear_dealloc();
    m_DeferredLock.Unlock();
}

// Affects the next manager that is created, not the current one; 0 goes back to seeding from
// entropy.
void ParticleSystemManager::SetSeedForTests(uint32_t seed)
{
    gSeedForTests = seed;
}

void ParticleSystemManager::SyncAll()
{
    // The device's fence of the last deferred geometry schedule.
    if (geometryFence != 0 && HasGfxDevice())
        GetGfxDevice().WaitOnCPUFence(static_cast<uint32_t>(geometryFence));
    // Zero stands for "nothing scheduled". It is written even when there was no device to wait on,
    // so an old fence value is not waited for later.
    geometryFence = 0;
    SyncAllGeometryJobs();
}

// Moves the recorded fences to a local list under the lock and waits after releasing it, so that
// RecordGeometryJobFence is not held up for as long as the waits last. A fence recorded after the
// move is left for the next call.
void ParticleSystemManager::SyncAllGeometryJobs()
{
    dynamic_array<JobFence> fences(kMemTempAlloc);
    m_DeferredLock.Lock();
    fences.assign(deferredJobFences.begin(), deferredJobFences.end());
    deferredJobFences.clear();
    m_DeferredLock.Unlock();
    for (JobFence& fence : fences)
        SyncFence(fence);
}

void ParticleSystemManager::RecordGeometryJobFence(const JobFence& fence)
{
    m_DeferredLock.Lock();
    deferredJobFences.push_back(fence);
    m_DeferredLock.Unlock();
}

ParticleSystemManager* GetParticleSystemManager()
{
    return gManager;
}

// ---------------------------------------------------------------------------
// Construction and destruction

ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    // The first two blocks belong to the component alone. The particles are reference counted, and
    // their last release frees the modules too, see ReleaseParticleData.
    m_State = NewUnder<ParticleSystemState>(label, label);
    m_ReadOnlyState = NewUnder<ParticleSystemReadOnlyState>(label, label);
    m_Modules = NewUnder<ParticleSystemModules>(label, label);
    m_Particles = NewUnder<ParticleSystemParticles>(label, label);
}

ParticleSystem::~ParticleSystem()
{
    // A job may still run on the blocks: complete it first.
    if (m_UpdateJobPending)
    {
        m_UpdateJobPending = false;
        SyncFence(m_UpdateJobFence);
    }
    // The manager's list holds plain pointers, so the entry has to go before the blocks are freed.
    RemoveFromManager();
    // Geometry work may keep the modules past the component: the source mesh
    // must not tell a destroyed component about its changes.
    m_Modules->shape.RemoveFromMeshUsers();
    const MemLabelId label = GetMemoryLabel();
    DeleteUnder(label, m_State);
    DeleteUnder(label, m_ReadOnlyState);
    // The modules are not freed here directly: if geometry work still holds a reference to the
    // particles, both blocks outlive the component, and whoever releases last frees them.
    ReleaseParticleData(m_Particles, m_Modules);
    m_State = nullptr;
    m_ReadOnlyState = nullptr;
    m_Particles = nullptr;
    m_Modules = nullptr;
}

// One reference on the particles keeps the modules alive as well, since the two are freed
// together.
void ParticleSystem::RetainParticleData(ParticleSystemParticles& particles)
{
    particles.AddReference();
}

// Gives up one reference and does nothing more unless it was the last one. The caller passes the
// modules that belong to these particles, because the count is kept on the particles alone.
void ParticleSystem::ReleaseParticleData(ParticleSystemParticles* particles, ParticleSystemModules* modules)
{
    if (particles == nullptr || !particles->RemoveReference())
        return;
    // The label is stored in the particle block, so it is read before that block is destroyed.
    const MemLabelId label = particles->GetMemoryLabel();
    DeleteUnder(label, particles);
    DeleteUnder(label, modules);
}

// ---------------------------------------------------------------------------
// Awake and deactivate

void ParticleSystem::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // An animation write, a bare creation or an inactive object must leave seeds and playback as
    // they are; going on would reseed the modules and could start the system.
    if (mode == kAwakeAnimationWrite || mode == kAwakeCreated || GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    // The modules start from the stored seed. With autoRandomSeed on, a starting Play replaces it
    // through ResetRandomSeeds.
    const uint32_t seed = m_ReadOnlyState->randomSeed;
    m_Modules->initial.SetSeed(seed);
    m_Modules->shape.AwakeFromLoad(this, seed);
    m_Modules->collision.SeedRandom(*m_ReadOnlyState);
    m_Modules->lights.SeedSelection(seed);
    m_Modules->force.SeedRandom(*m_ReadOnlyState);
    m_Modules->noise.ResetScroll();
    // maxSizeSeen widens the bounds in UpdateBounds, so a value from an earlier life would keep
    // them too large.
    m_State->maxSizeSeen = 0.0f;
    m_State->invalidateProcedural = false;
    m_State->forceRotation3D = false;
    m_State->forceSize3D = false;
    if (IsWorldPlaying() && m_ReadOnlyState->playOnAwake)
        Play(true);
    // A system that already has particles or is playing needs frame updates even when it does not
    // play on awake. AddToManager ignores one that is already listed.
    if (m_Particles->GetParticleCount() != 0 || IsPlaying())
        AddToManager();
}

void ParticleSystem::Deactivate(DeactivateOperation operation)
{
    (void)operation;
    // Waits for the update job and the geometry work, since both may still read the particles
    // cleared below.
    SyncJobs(true);
    m_State->needRestart = true;
    // Has to be set before ClearParticles, which resets playState and releases the lights only for
    // a system that no longer emits.
    m_State->stopEmitting = true;
    m_State->stopTime = Now();
    ClearParticles();
    RemoveFromManager();
    SetTransformInterest(false);
}

// ---------------------------------------------------------------------------
// Module start-up and shut-down

namespace
{
void ParticleSystemOnMeshDeleted(void*, Object& receiver, int32_t, MessageData&)
{
    static_cast<ParticleSystem&>(receiver).OnMeshDeleted();
}

void ParticleSystemOnMeshModified(void*, Object& receiver, int32_t, MessageData&)
{
    static_cast<ParticleSystem&>(receiver).OnMeshModified();
}

void ResetParticlesForNewScene()
{
    // Nothing of the scene that went may still be worked on.
    ParticleSystem::SyncAllSystems();
    // SyncAllSystems waited for the update jobs alone; this adds the device fence and the recorded
    // geometry jobs.
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->SyncAll();
}
} // namespace

// Subscribes to mesh changes, so that a system whose shape emits from a mesh can drop or rebuild
// what it derived from it.
void ParticleSystem::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMeshDelete, &ParticleSystemOnMeshDeleted, TypeOf<Mesh>());
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMesh, &ParticleSystemOnMeshModified);
}

void ParticleSystem::OnMeshDeleted()
{
    // A running job may be reading the mesh, so it is completed before the shape lets go of it.
    SyncJobs(true);
    m_Modules->shape.ForgetMesh();
}

void ParticleSystem::OnMeshModified()
{
    // The primitives are rebuilt in place, so nothing may be sampling them at that moment.
    SyncJobs(true);
    m_Modules->shape.BuildMeshPrimitives();
}

void ParticleSystem::ResetForNewScene()
{
    ResetParticlesForNewScene();
}

// The manager, both handles and the load callback are tested before they are made, so a repeated
// call adds no second one.
void ParticleSystem::InitializeModule()
{
    RegisterFieldRenaming("ParticleSystem", "speed", "simulationSpeed");
    RegisterParticleSystemAnimationBinding();
    ParticleForceFields::Create();
    if (gManager == nullptr)
        gManager = NewUnder<ParticleSystemManager>(kMemManager, kMemManager);
    if (gTRSInterest == kInvalidTransformChangeSystem)
        gTRSInterest = GetTransformChangeDispatch().RegisterSystem("gParticleSystemTRSInterest", kTransformChangeTRS);
    if (gHierarchyInterest < 0)
        gHierarchyInterest = GetTransformHierarchyChangeDispatch().RegisterSystem("gParticleSystemHierarchyInterest",
                                                                                  kHierarchyChangeChildRemoved, &OnHierarchyChanged);
    CallbackArray<void()>& afterLoad = GetGlobalCallbacks().afterSceneLoadCompleted;
    if (!afterLoad.IsRegistered(&UpdateAllAfterSceneLoad))
        afterLoad.Register(&UpdateAllAfterSceneLoad);
}

void ParticleSystem::ShutdownModule()
{
    UnregisterParticleSystemAnimationBinding();
    GetGlobalCallbacks().afterSceneLoadCompleted.Unregister(&UpdateAllAfterSceneLoad);
    // PostUpdate registers this callback the first time it meets a system with lights, so it may
    // be absent here.
    if (GetGlobalCallbacks().lightCulling.IsRegistered(&ParticleLightsCullingCallback))
        GetGlobalCallbacks().lightCulling.Unregister(&ParticleLightsCullingCallback);
    DeleteUnder(kMemManager, gManager);
    // With the pointer null, a component destroyed after shut-down passes through
    // RemoveFromManager without touching a list.
    gManager = nullptr;
    if (gTRSInterest != kInvalidTransformChangeSystem)
        GetTransformChangeDispatch().UnregisterSystem(&gTRSInterest);
    if (gHierarchyInterest >= 0)
        GetTransformHierarchyChangeDispatch().UnregisterSystem(&gHierarchyInterest);
    ParticleForceFields::Destroy();
}

// The dispatcher handle as a bit: handle 3 gives 8, a negative handle gives 0, which matches no
// system.
uint64_t ParticleSystem::GetTRSInterestMask()
{
    return gTRSInterest >= 0 ? (uint64_t(1) << gTRSInterest) : 0;
}

TransformChangeSystemHandle ParticleSystem::GetTRSSystem()
{
    return gTRSInterest;
}

// After a child was removed from one of these transforms, the system on it writes its own
// playOnAwake to the systems below it once more.
void ParticleSystem::OnHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        // Without the pointer table the index cannot be turned into a Transform, so the entry is
        // skipped.
        if (access.hierarchy == nullptr || access.hierarchy->mainThreadOnlyTransformPointers == nullptr)
            continue;
        Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
        if (transform == nullptr)
            continue;
        if (ParticleSystem* system = transform->QueryComponent<ParticleSystem>())
            system->SetPlayOnAwakeRecursive(system->m_ReadOnlyState->playOnAwake);
    }
}

// Writes the flag to this system and to the systems anywhere below it. Objects without a system do
// not end the walk: in A > empty B > C, system C is still reached.
void ParticleSystem::SetPlayOnAwakeRecursive(bool playOnAwake)
{
    m_ReadOnlyState->playOnAwake = playOnAwake;
    if (GetGameObjectPtr() == nullptr)
        return;
    Transform& transform = GetGameObject().GetTransform();
    for (int i = 0, n = transform.GetChildrenCount(); i < n; ++i)
    {
        Transform& child = transform.GetChild(i);
        if (ParticleSystem* system = child.QueryComponent<ParticleSystem>())
            system->SetPlayOnAwakeRecursive(playOnAwake);
        else
        {
            // Depth first through children without a system of their own.
            dynamic_array<Transform*> stack(kMemTempAlloc);
            stack.push_back(&child);
            while (!stack.empty())
            {
                Transform* at = stack.back();
                stack.pop_back();
                // Pushed from the last child to the first, so that the first one is popped next.
                for (int c = at->GetChildrenCount() - 1; c >= 0; --c)
                {
                    Transform& below = at->GetChild(c);
                    // A system found here is not pushed, since its own recursion covers what lies
                    // below it.
                    if (ParticleSystem* found = below.QueryComponent<ParticleSystem>())
                        found->SetPlayOnAwakeRecursive(playOnAwake);
                    else
                        stack.push_back(&below);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Manager membership and the update job

void ParticleSystem::AddToManager()
{
    // m_ManagerIndex is the system's place in the list, and negative means not listed; the test
    // keeps a system from being listed twice.
    if (m_ManagerIndex >= 0 || gManager == nullptr)
        return;
    m_ManagerIndex = static_cast<int32_t>(gManager->systems.size());
    gManager->systems.push_back(this);
}

// Removes in constant time by moving the last entry into the gap: taking A out of [A, B, C] leaves
// [C, B], with C renumbered to 0. The order of the list therefore changes, and a loop that removes
// while walking has to look at the same index again.
void ParticleSystem::RemoveFromManager()
{
    if (m_ManagerIndex < 0 || gManager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = gManager->systems;
    ParticleSystem* last = systems.back();
    systems[m_ManagerIndex] = last;
    last->m_ManagerIndex = m_ManagerIndex;
    systems.pop_back();
    // Written last: when the system is itself the last entry, the renumbering above has just put
    // the old index back.
    m_ManagerIndex = -1;
}

// The frame's time step by the clock the settings choose. Without a time manager it is 0, which
// SyncJobs treats as a frame with nothing to follow up.
float ParticleSystem::GetFrameDeltaTime() const
{
    const TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return 0.0f;
    return m_ReadOnlyState->useUnscaledTime ? time->GetUnscaledDeltaTime() : time->GetDeltaTime();
}

// Completes this system's update job and runs its main-thread part. With waitForAll it also waits
// for the geometry work of the whole manager, not just of this system.
void ParticleSystem::SyncJobs(bool waitForAll)
{
    if (m_UpdateJobPending)
    {
        // Cleared first, so that a message handler run by PostUpdate that comes back here finds
        // nothing pending and does not start a second PostUpdate.
        m_UpdateJobPending = false;
        SyncFence(m_UpdateJobFence);
        if (GetFrameDeltaTime() != 0.0f)
            PostUpdate();
    }
    if (waitForAll && gManager != nullptr)
        gManager->SyncAll();
}

namespace
{
// Accepts the instance ID of a game object or of a component on one. The result is null when the
// object is not loaded, is of another kind or is a component without a game object.
GameObject* GameObjectOfInstance(int32_t instanceID)
{
    Object* object = InstanceIDToObjectIfLoaded(InstanceID(instanceID));
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom<GameObject>())
        return static_cast<GameObject*>(object);
    if (object->IsDerivedFrom<Component>())
        return static_cast<Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

// "OnParticleCollision" to the system's game object with the other one as
// argument, and the other way round.
bool SendCollisionBothWays(void* userData, int32_t receiverInstanceID)
{
    GameObject& own = *static_cast<GameObject*>(userData);
    GameObject* other = GameObjectOfInstance(receiverInstanceID);
    // The other object may have gone since the collision was recorded; then neither side gets a
    // message, and false reports that nothing was sent.
    if (other == nullptr)
        return false;
    MessageData toOwn = MessageData::Pointer(TypeOf<GameObject>(), other);
    own.SendMessage(kOnParticleCollision, toOwn);
    MessageData toOther = MessageData::Pointer(TypeOf<GameObject>(), &own);
    other->SendMessage(kOnParticleCollision, toOther);
    return true;
}

void SendTrigger(void* userData)
{
    static_cast<GameObject*>(userData)->SendMessage(kOnParticleTrigger);
}
} // namespace

void ParticleSystem::SendCollisionAndTriggerMessages()
{
    GameObject* gameObject = GetGameObjectPtr();
    // A game object on its way out hears nothing more.
    if (gameObject == nullptr || gameObject->IsDestroying())
        return;
    // Handlers run script code while the references below are in use; an immediate destruction of
    // this object would free the particles being walked.
    const ExecutionRestrictionsScope restrictions(kDisallowImmediateDestruction);
    ParticleSystemParticles& particles = *m_Particles;
    if (m_Modules->collision.enabled && m_Modules->collision.collisionMessages)
    {
        ParticleCollisionMessageSender sender;
        sender.send = &SendCollisionBothWays;
        sender.userData = gameObject;
        particles.SendCollisionMessages(sender);
    }
    if (m_Modules->trigger.enabled)
        particles.SendTriggerMessage(&SendTrigger, gameObject);
    // The lists are emptied even with the trigger module off, so that entries already reported, or
    // left from before it was disabled, do not show up in a later update.
    particles.ClearTriggerLists();
}

// The part of an update that has to run on the main thread, after the job: messages, visibility
// and culling, the light hook and the transform interest.
void ParticleSystem::PostUpdate()
{
    SendCollisionAndTriggerMessages();
    GameObject* gameObject = GetGameObjectPtr();
    const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
    if (gameObject != nullptr && renderer.setVisibleFlag != nullptr)
    {
        // Visible needs both a positive answer from the renderer and a scene node; a missing
        // service counts as not visible.
        const bool visible = renderer.isVisible != nullptr && renderer.isVisible(*gameObject) && renderer.hasSceneNode != nullptr &&
                             renderer.hasSceneNode(*gameObject);
        if (!m_State->culled && !visible)
            CheckCulling();
        renderer.setVisibleFlag(*gameObject, true);
    }
    // The light-culling hook places the lights of visible systems; once.
    if (m_Modules->lights.enabled)
        RegisterParticleLightsCullingCallback();
    // A system that is done no longer needs to hear about its transform. A culled one gets no
    // updates that would end its play state, so it is also asked whether particles could still be
    // left by now.
    const bool canStop = m_State->culled ? (!CouldHaveParticlesAt(Now()) || m_State->playState == 0) : m_State->playState == 0;
    if (canStop)
        SetTransformInterest(false);
}

// Switches the listener for transform changes and the one for hierarchy changes together. The
// hierarchy interest serves as the record of both: it is compared first, so a repeated call does
// nothing, and it is written last.
void ParticleSystem::SetTransformInterest(bool on)
{
    if (GetGameObjectPtr() == nullptr || gHierarchyInterest < 0 || gTRSInterest < 0)
        return;
    Transform& transform = GetGameObject().GetTransform();
    if (!transform.HasHierarchy())
        return;
    const TransformAccess access = transform.GetTransformAccess();
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    if (hierarchy.IsSystemInterested(access, gHierarchyInterest) == on)
        return;
    if (on)
        GetTransformChangeDispatch().SetSystemListener(access, gTRSInterest, this);
    else
        GetTransformChangeDispatch().SetSystemInterested(access, gTRSInterest, false);
    hierarchy.SetSystemInterested(access, gHierarchyInterest, on);
}

// Entry point of the scheduled job. It takes over the update data and frees it under
// kMemTempJobAlloc, so the data has to be allocated under that label. Outside a playing world the
// update runs in fixed steps.
void ParticleSystem::UpdateJob(void* userData)
{
    ParticleSystemUpdateData* data = static_cast<ParticleSystemUpdateData*>(userData);
    ParticleSystem* system = data->system;
    system->Update(*data, IsWorldPlaying() ? 0u : uint32_t(kUpdateFixedStep), system->m_CollisionQueryBudget);
    DeleteUnder(kMemTempJobAlloc, data);
}

// Gathers beforehand what Update needs from other objects: the rigid body, force fields, collision
// planes, the shape's mesh and the template light. It has to run before Update, which may be on a
// job.
void ParticleSystem::PreUpdate(ParticleSystemUpdateData& data)
{
    ParticleSystemModules& modules = *m_Modules;
    // What an earlier update queued and nobody handed over (a synchronous
    // update off the list) is dropped: its bodies may be gone by now.
    m_State->collisionQueryData.Clear();
    UpdateRigidbodyVelocity();
    if (modules.externalForces.enabled)
        modules.externalForces.CollectForces(data);
    if (modules.collision.enabled)
    {
        // The planes are built first and then converted in place, since the particles are tested
        // in simulation space.
        modules.collision.BuildPlanes(data);
        modules.collision.PlanesToSimulationSpace(data);
    }
    // Update gives the mesh data back at its end through ReleaseMeshData, so the two calls have to
    // stay paired.
    if (modules.shape.enabled)
        modules.shape.AcquireMeshData(this, m_State->worldToLocal);
    if (modules.lights.enabled)
        modules.lights.UpdateTemplate();
}

// Records the position and velocity of the nearest rigid body at or above the system. Update later
// combines them with the emitter's own movement. Without a usable body, present is false and the
// emitter's movement alone counts.
void ParticleSystem::UpdateRigidbodyVelocity()
{
    ParticleSystemState& state = *m_State;
    ParticleSystemState::RigidbodyVelocityData& body = state.rigidbodyVelocityData;
    GameObject* gameObject = GetGameObjectPtr();
    IPhysics* physics = GetPhysicsInterface();
    Rigidbody* rigidbody = nullptr;
    if (IsWorldPlaying() && m_ReadOnlyState->useRigidbodyForVelocity && gameObject != nullptr && physics != nullptr)
    {
        rigidbody = static_cast<Rigidbody*>(GetComponentInParents(*gameObject, TypeOf<Rigidbody>()));
        // A kinematic body moves by script: it lends no velocity.
        if (rigidbody != nullptr && physics->GetBodyIsKinematic(*rigidbody))
            rigidbody = nullptr;
    }
    if (rigidbody != nullptr)
    {
        const Vector3f position = rigidbody->GetGameObject().GetTransform().GetLocalToWorldMatrix().GetPosition();
        // Takes the stored position before it is overwritten below. On the first update, or when
        // no body was known before, both positions are equal, so the body counts as not having
        // moved instead of having jumped.
        body.previousPosition = state.firstUpdate || !body.present ? position : body.position;
        body.present = true;
        body.position = position;
        body.velocity = physics->GetBodyVelocity(*rigidbody);
    }
    else
        body.present = false;
    const InheritVelocityModule& inherit = m_Modules->inheritVelocity;
    // Particles that keep the emitter velocity of their birth need a channel to store it; it is
    // added once, before the update emits into it.
    if (inherit.enabled && inherit.m_Mode == kInheritVelocityInitial && !m_Particles->usesInheritedEmitterVelocity)
        m_Particles->AddInheritedEmitterVelocity();
}

float ParticleSystem::GetMaxSubStep(bool fixedStep, bool useUnscaledTime, float scaledDeltaTime)
{
    const TimeManager* time = GetTimeManager();
    if (fixedStep)
    {
        if (!IsWorldPlaying() || time == nullptr)
            return 0.02f;
        return useUnscaledTime ? time->GetFixedTimeRecord().unscaledStep : time->GetFixedTimestep();
    }
    const float maximum = time != nullptr ? time->GetMaximumParticleTimestep() : TimeManager::kDefaultMaximumParticleTimestep;
    if (scaledDeltaTime > maximum)
        return scaledDeltaTime / std::ceil(scaledDeltaTime / maximum);
    return scaledDeltaTime;
}

// A whole update on the calling thread, in the order of the frame: matrices, PreUpdate, Update,
// PostUpdate. The collision budget is 0, so no queries are allotted. Unless playState is 1 the
// time step is 0.
void ParticleSystem::UpdateImmediate(uint32_t flags, float dt)
{
    ParticleSystemUpdateData data(this, *m_ReadOnlyState, *m_State, m_State->playState == 1 ? dt : 0.0f);
    data.gameObject = GetGameObjectPtr();
    RefreshEmitterMatrices();
    PreUpdate(data);
    Update(data, flags, 0);
    PostUpdate();
}

// Without kSimulateRestart it moves the present state on by t. With it, the system is cleared and
// rebuilt by simulating just the window whose particles can still be alive at the end. Both ways
// end paused and off the manager's list.
void ParticleSystem::Simulate(float t, uint32_t flags)
{
    if ((flags & kSimulateRestart) == 0)
    {
        // UpdateImmediate passes the time on only in this play state; a paused system would
        // otherwise not move.
        m_State->playState = 1;
        UpdateImmediate(flags & kSimulateFixedStep, t);
    }
    else
    {
        ResetRandomSeeds();
        m_State->needRestart = true;
        m_State->stopEmitting = true;
        m_State->stopTime = Now();
        ClearParticles();
        // Prewarming is refused here because it would call Simulate again from inside Play.
        Play(false);
        // A non-looping system puts the whole of t into the window. A looping one with t above 0
        // first rebuilds its state for time 0 and then simulates t on top.
        const bool whole = t == 0.0f || !m_ReadOnlyState->looping;
        float r = 0.0f;
        if (whole)
        {
            r = t;
            if (m_State->time == 0.0f)
            {
                // The start delay is used up first: with a delay of 2, t = 5 leaves no delay and 3
                // seconds to simulate, while t = 1 leaves a delay of 1 and nothing to simulate.
                const float delay = m_State->startDelayLeft;
                m_State->startDelayLeft = std::max(0.0f, delay - r);
                r = std::max(0.0f, r - delay);
            }
        }
        float window = 0.0f;
        // No window means that the system would have finished by then or that its times are too
        // large to step through; it is left stopped and empty.
        if (!ComputePrewarmWindow(window, r))
        {
            m_State->needRestart = true;
            m_State->stopEmitting = true;
            m_State->stopTime = Now();
            ClearParticles();
            RefreshSubEmitterBounds();
            return;
        }
        // An eligible system queues its emissions and resolves them after the last step, which
        // spares updating its particles in every step of the window.
        const bool procedural = m_State->supportsProcedural && !m_State->invalidateProcedural;
        UpdateImmediate(kUpdateFixedStep | (procedural ? uint32_t(kUpdateProcedural) : 0u), window);
        if (!whole)
            UpdateImmediate(flags & kSimulateFixedStep, t);
    }
    // Left paused, not stopped. With needRestart off, the next Play goes on from this state
    // instead of starting over.
    m_State->playState = 2;
    m_State->needRestart = false;
    RemoveFromManager();
    RefreshSubEmitterBounds();
}

// Brings the bounds of the sub-emitters up to date after a simulation, since it may have changed
// their particles too.
void ParticleSystem::RefreshSubEmitterBounds()
{
    const SubModule& sub = m_Modules->sub;
    const int entries = sub.enabled ? sub.GetSubEmittersCount() : 0;
    if (entries <= 0)
        return;
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    children.resize_uninitialized(static_cast<size_t>(entries));
    int32_t counts[kSubEmitterManual + 1] = {};
    const int found = sub.GetSubEmitters(children.data(), nullptr, nullptr, counts);
    const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
    for (int i = 0; i < found; ++i)
    {
        ParticleSystem* child = children[i];
        // Skips empty entries, the system itself and children met earlier in the list: the search
        // covers the i entries before this one, so finding nothing returns their end.
        if (child == nullptr || child == this || std::find(children.begin(), children.begin() + i, child) != children.begin() + i)
            continue;
        child->UpdateBounds();
        if (renderer.refreshBounds != nullptr && child->GetGameObjectPtr() != nullptr)
            renderer.refreshBounds(child->GetGameObject());
    }
}

// For callers that have no update data of their own. PreUpdate is not run here, so what it gathers
// stays as it was.
void ParticleSystem::Update(float dt, uint32_t flags, int32_t collisionBudget)
{
    ParticleSystemUpdateData data(this, *m_ReadOnlyState, *m_State, dt);
    data.gameObject = GetGameObjectPtr();
    Update(data, flags, collisionBudget);
}

// Advances the system by one frame: emitter velocity, emission by distance, then the time steps
// and the bounds. It may run on a job, so it relies on the emitter matrices and on what PreUpdate
// collected.
void ParticleSystem::Update(ParticleSystemUpdateData& data, uint32_t flags, int32_t collisionBudget)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const float dt = data.dt;
    // KillDeadParticles reads this to fire sub-emitters on death. It points to the caller's data,
    // so it is cleared again before returning.
    m_ActiveUpdateData = &data;
    // Rounded up to a multiple of four: 5 gives 8 and 0 stays 0.
    state.raycastBudget = (collisionBudget + 3) / 4 * 4;
    const Vector3f emitterPosition = state.emitterMatrix.GetPosition();
    // Without a previous position the emitter counts as at rest; a start far from the origin would
    // otherwise look like one huge movement.
    if (state.firstUpdate)
    {
        state.previousEmitterPosition = emitterPosition;
        state.firstUpdate = false;
    }
    // A tiny time step would divide the movement by nearly nothing, so the last velocity is kept
    // instead.
    if (dt > 0.0001f)
    {
        const Vector3f moved = emitterPosition - state.previousEmitterPosition;
        const ParticleSystemState::RigidbodyVelocityData& body = state.rigidbodyVelocityData;
        // The body's velocity plus the emitter's movement relative to the body. If the emitter
        // moved 3 and the body 2 within 0.5 seconds at a body velocity of 4, the result is 4 + (3
        // - 2) / 0.5 = 6.
        if (body.present)
            state.emitterVelocity = body.velocity + (moved - (body.position - body.previousPosition)) / dt;
        else
            state.emitterVelocity = moved / dt;
    }
    m_Particles->ClearCollisionEvents();
    EnsureRequiredChannels();

    // A negative simulation speed counts as 0, as time cannot run backwards here.
    const float speed = settings.simulationSpeed > 0.0f ? settings.simulationSpeed : 0.0f;
    const float scaled = dt * speed;
    const float maxSubStep = GetMaxSubStep((flags & kUpdateFixedStep) != 0, settings.useUnscaledTime, scaled);
    if (maxSubStep >= 0.00001f)
    {
        // Adds to what earlier updates left over: in fixed mode a remainder shorter than one step
        // waits here for the next frame.
        state.accumulatedDt += scaled;
        const EmissionModule& emission = m_Modules->emission;
        // Emission by distance is counted once for the whole update and not in every step, since
        // the emitter's velocity is known only per update. Procedural updates leave it out.
        if (!state.stopEmitting && emission.enabled && emission.GetData().rateOverDistance.scalar > 0.0f && (flags & kUpdateProcedural) == 0)
        {
            const float duration = settings.lengthInSec;
            float t = state.accumulatedDt + state.time;
            // The time at which the update will end. With a duration of 5, time 4.9 plus 0.3 gives
            // 0.2 when looping and stays at 5 when not.
            t = settings.looping ? std::fmod(t, duration) : std::min(t, duration);
            const uint64_t n =
                EmissionModule::CountOverDistance(state.emissionState, emission.GetData(), state.emitterVelocity, t, scaled, duration);
            EmitBatch(data, static_cast<size_t>(n), static_cast<size_t>(n), t, scaled, 0.0f);
        }
        // Takes its time from accumulatedDt, so the new time has to be added before this call.
        AdvanceAndEmit(data, flags, maxSubStep);
        if ((flags & kUpdateProcedural) != 0)
            ResolveProceduralEmission(data);
        UpdateBounds();
    }
    // The counterpart of AcquireMeshData in PreUpdate; it runs even when the time step was too
    // small to simulate.
    if (m_Modules->shape.enabled)
        m_Modules->shape.ReleaseMeshData();
    // Update runs on the job; the post-update stores the emitter position.
    state.previousEmitterPosition = emitterPosition;
    m_ActiveUpdateData = nullptr;
}

// For callers without update data; the data made here covers the time that has accumulated so far.
void ParticleSystem::AdvanceAndEmit(uint32_t flags, float maxSubStep)
{
    ParticleSystemUpdateData data(this, *m_ReadOnlyState, *m_State, m_State->accumulatedDt);
    data.gameObject = GetGameObjectPtr();
    AdvanceAndEmit(data, flags, maxSubStep);
}

// Uses up accumulatedDt step by step. In each step the system time moves first, then the existing
// particles, and then new ones are emitted, so that a new particle does not also go through the
// update of the older ones.
void ParticleSystem::AdvanceAndEmit(ParticleSystemUpdateData& data, uint32_t flags, float maxSubStep)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const bool fixedStep = (flags & kUpdateFixedStep) != 0;
    const float duration = settings.lengthInSec;
    const bool startedAtZero = state.time == 0.0f;
    // In fixed mode a step needs its full length, and the rest stays in accumulatedDt. Otherwise
    // the loop runs until practically nothing is left.
    float threshold = fixedStep ? maxSubStep : 0.000001f;
    float previous = maxSubStep;
    while (state.accumulatedDt >= threshold)
    {
        const float a = state.accumulatedDt;
        float c;
        // Long stretches are taken coarsely and the end finely. With 12 seconds left, a duration
        // of 5 and a substep of 0.02, the steps are 1 second long until 5 seconds remain and 0.02
        // from there on. A coarse step, once reached, is kept in the middle range through
        // previous.
        if (a > 10.0f)
            c = previous > 1.0f ? previous : std::min(duration, 1.0f);
        else if (a > 5.0f)
            c = previous > 0.2f ? previous : std::min(duration, 0.2f);
        else
            c = std::min(a, maxSubStep);
        previous = c;
        // The threshold follows the step just chosen, so a coarse step does not raise or lower the
        // limit for good.
        if (fixedStep)
            threshold = c;

        // A step of a whole cycle starts just after the cycle time, so that
        // the wrapped interval covers the cycle rather than nothing.
        const float t0 = c >= duration ? state.time + 0.000001f : state.time;
        // The system time moves by the part of the step beyond the delay.
        const float delay = state.startDelayLeft;
        // Read before the emission part below shortens the delay, so both work from the same
        // value. A delay of 0.05 with a step of 0.02 leaves the time alone; a delay of 0.01 moves
        // it by 0.01.
        if (delay < c)
        {
            state.AdvanceCycle(c - delay, settings);
            // A non-looping system ends itself at its duration. The living particles are kept and
            // run out, and stopEmitting, set by Stop, also skips the emission further down.
            if (!settings.looping && state.time >= duration && !state.stopEmitting)
                Stop(true);
        }
        const float t1 = state.time;

        const bool procedural = (flags & kUpdateProcedural) != 0;
        // Queued emissions have no particles yet, so their records grow older in place of them.
        if (procedural)
            for (ParticleProceduralEmission& record : state.proceduralQueue)
                record.age += c;
        else
            UpdateParticles(data, 0, m_Particles->GetParticleCount(), nullptr, c);

        if (!state.stopEmitting)
        {
            // The start delay is consumed while the update began at time 0.
            float emitTime = c;
            // Emission gets just the part of the step after the delay: a delay of 0.01 and a step
            // of 0.02 give left = -0.01, so the delay becomes 0 and 0.01 seconds emit. While some
            // delay remains, the emission time is 0.
            if (startedAtZero && state.startDelayLeft > 0.0f)
            {
                const float left = state.startDelayLeft - c;
                state.startDelayLeft = std::max(0.0f, left);
                emitTime = left > 0.0f ? 0.0f : -left;
            }
            const EmissionModule& emission = m_Modules->emission;
            if (emitTime > 0.0f && emission.enabled)
            {
                // The last argument of EmitBatch is the number of steps of this length still to
                // come: with 0.1 left and a step of 0.02 it is 4.
                uint64_t spread = 0;
                const uint64_t total = EmissionModule::CountOverTime(state.emissionState, emission.GetData(), t0, t1, duration, spread);
                if (procedural)
                    QueueProceduralEmission(static_cast<size_t>(spread), static_cast<size_t>(total), t1, emitTime);
                else
                    EmitBatch(data, static_cast<size_t>(spread), static_cast<size_t>(total), t1, emitTime, std::max(0.0f, a / c - 1.0f));
            }
        }

        state.accumulatedDt -= c;
        // External forces work with the bounds, so these are renewed between steps. After the last
        // step Update does it anyway.
        if (state.accumulatedDt >= threshold && m_Modules->externalForces.enabled)
            UpdateBounds();
    }
    // When nothing in a step depends on the sizes, computing them once at the end gives the same
    // result for less work.
    if (!NeedsPerStepSizes())
        UpdateParticleSizes(0, m_Particles->GetParticleCount());
}

// Ages are percentages of the lifetime: dt 0.02 at a lifetime of 2 seconds adds 0.02 * 100 * 0.5 =
// 1. Ring mode 2 sends slots below maxParticles back by the loop length: with a loop from 0.2 to
// 0.8, an age of 81 becomes 21.
void ParticleSystem::AgeParticles(ParticleSystemParticles& particles, int32_t ringMode, const Vector2f& loopRange, size_t maxParticles, size_t first,
                                  float dt)
{
    const size_t count = particles.GetParticleCount();
    if (first >= count)
        return;
    float* age = particles.agePercent.data();
    const float* inv = particles.invStartLifetime.data();
    const float loopTop = 100.0f * loopRange.y;
    const float loopLength = 100.0f * (loopRange.y - loopRange.x);
    // KillDeadParticles takes ages above 100, so in ring mode 1 this ceiling keeps particles alive
    // however old they get.
    const float ceiling = ringMode == 1 ? 99.99999f : kParticleDeadAgePercent;
    const __m128 step = _mm_set1_ps(dt * 100.0f);
    const __m128 top = _mm_set1_ps(ceiling);
    const __m128 loopTop4 = _mm_set1_ps(loopTop);
    const __m128 loopLength4 = _mm_set1_ps(loopLength);
    // The slot comparison below is a signed 32-bit one, so a larger limit is cut to the largest
    // signed value instead of turning negative.
    const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(std::min<size_t>(maxParticles, 0x7fffffff)));
    // Whole groups of four within the live count, then the rest one by one.
    const size_t wholeEnd = first + (count - first) / 4 * 4;
    // Loads and stores are the unaligned kind, because first need not be a multiple of four.
    for (size_t i = first; i < wholeEnd; i += 4)
    {
        __m128 a = _mm_add_ps(_mm_loadu_ps(age + i), _mm_mul_ps(step, _mm_loadu_ps(inv + i)));
        if (ringMode == 2)
        {
            const int32_t base = static_cast<int32_t>(i);
            // _mm_set_epi32 takes the highest lane first, so the lanes hold i, i + 1, i + 2 and i
            // + 3 in memory order.
            const __m128i slots = _mm_add_epi32(_mm_set1_epi32(base), _mm_set_epi32(3, 2, 1, 0));
            const __m128 inRing = _mm_castsi128_ps(_mm_cmplt_epi32(slots, limit));
            const __m128 wraps = _mm_and_ps(inRing, _mm_cmpge_ps(a, loopTop4));
            // The mask leaves the loop length in wrapping lanes and 0 in the others, which
            // replaces a branch per particle.
            a = _mm_sub_ps(a, _mm_and_ps(wraps, loopLength4));
        }
        _mm_storeu_ps(age + i, _mm_min_ps(a, top));
    }
    for (size_t i = wholeEnd; i < count; ++i)
    {
        float a = age[i] + dt * 100.0f * inv[i];
        if (ringMode == 2 && i < maxParticles && a >= loopTop)
            a -= loopLength;
        age[i] = std::min(a, ceiling);
    }
}

// Adds (velocity + animated velocity) * speed modifier * dt to the positions from first on: 3 and
// 1 with a modifier of 0.5 and dt 0.1 move a particle by 0.2. The vector loop and the remainder
// loop have to keep the same formula, or a particle's speed would depend on its slot.
void ParticleSystem::MoveParticles(ParticleSystemParticles& particles, size_t first, float dt)
{
    const size_t count = particles.GetParticleCount();
    if (first >= count)
        return;
    const size_t wholeEnd = first + (count - first) / 4 * 4;
    float* px = particles.position.x.data();
    float* py = particles.position.y.data();
    float* pz = particles.position.z.data();
    const float* vx = particles.velocity.x.data();
    const float* vy = particles.velocity.y.data();
    const float* vz = particles.velocity.z.data();
    const float* ax = particles.animatedVelocity.x.data();
    const float* ay = particles.animatedVelocity.y.data();
    const float* az = particles.animatedVelocity.z.data();
    // Without the channel the pointer stays null, and both loops treat the modifier as 1.
    const float* modifier = particles.usesSpeedModifier ? particles.speedModifier.data() : nullptr;
    const __m128 dt4 = _mm_set1_ps(dt);
    for (size_t i = first; i < wholeEnd; i += 4)
    {
        __m128 sx = _mm_add_ps(_mm_loadu_ps(vx + i), _mm_loadu_ps(ax + i));
        __m128 sy = _mm_add_ps(_mm_loadu_ps(vy + i), _mm_loadu_ps(ay + i));
        __m128 sz = _mm_add_ps(_mm_loadu_ps(vz + i), _mm_loadu_ps(az + i));
        if (modifier != nullptr)
        {
            const __m128 m = _mm_loadu_ps(modifier + i);
            sx = _mm_mul_ps(sx, m);
            sy = _mm_mul_ps(sy, m);
            sz = _mm_mul_ps(sz, m);
        }
        _mm_storeu_ps(px + i, _mm_add_ps(_mm_loadu_ps(px + i), _mm_mul_ps(sx, dt4)));
        _mm_storeu_ps(py + i, _mm_add_ps(_mm_loadu_ps(py + i), _mm_mul_ps(sy, dt4)));
        _mm_storeu_ps(pz + i, _mm_add_ps(_mm_loadu_ps(pz + i), _mm_mul_ps(sz, dt4)));
    }
    for (size_t i = wholeEnd; i < count; ++i)
    {
        const float m = modifier != nullptr ? modifier[i] : 1.0f;
        px[i] += (vx[i] + ax[i]) * m * dt;
        py[i] += (vy[i] + ay[i]) * m * dt;
        pz[i] += (vz[i] + az[i]) * m * dt;
    }
}

// Adds angular velocity times dt to the angles. The x and y axes exist only with 3D rotation; the
// z axis is turned in both cases.
void ParticleSystem::IntegrateRotation(ParticleSystemParticles& particles, size_t first, float dt)
{
    if (!particles.usesAngularVelocity)
        return;
    const size_t count = particles.GetParticleCount();
    const __m128 dt4 = _mm_set1_ps(dt);
    const auto integrate = [&](ParticleFloatArray& angle, const ParticleFloatArray& speed)
    {
        float* r = angle.data();
        const float* w = speed.data();
        size_t i = first;
        for (; i + 4 <= count; i += 4)
            _mm_storeu_ps(r + i, _mm_add_ps(_mm_loadu_ps(r + i), _mm_mul_ps(_mm_loadu_ps(w + i), dt4)));
        for (; i < count; ++i)
            r[i] += w[i] * dt;
    };
    if (particles.uses3DRotation)
    {
        integrate(particles.rotation.x, particles.angularVelocity.x);
        integrate(particles.rotation.y, particles.angularVelocity.y);
    }
    integrate(particles.rotation.z, particles.angularVelocity.z);
}

// Ages, moves, kills and rotates the particles from first on, in that order: the kill needs the
// new ages, and rotating last spares the work for particles that are gone.
void ParticleSystem::AgeIntegrateAndKill(size_t first, float dt, size_t* killCounter)
{
    ParticleSystemParticles& particles = *m_Particles;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const TrailModule& trails = m_Modules->trails;
    // A negative maximum counts as 0; cast straight to size_t it would become a huge number.
    const size_t maxParticles = static_cast<size_t>(std::max(m_Modules->initial.maxNumParticles, 0));
    const int32_t ringMode = settings.ringBufferMode;
    AgeParticles(particles, ringMode, settings.ringBufferLoopRange, maxParticles, first, dt);
    // Trails that outlive their particles: a dead particle stops where it is
    // and stays until its trail has run out.
    const bool trailHold = trails.enabled && trails.mode == 0 && !trails.dieWithParticles && particles.usesTrailHistory;
    // Has to happen between ageing and moving: the velocities are zeroed once the age has passed
    // 100, so the move below leaves the particle where it died.
    if (trailHold)
        for (size_t i = first, n = particles.GetParticleCount(); i < n; ++i)
            if (particles.agePercent[i] > 100.0f)
            {
                particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
                particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
            }
    MoveParticles(particles, first, dt);
    // Ring mode 1 keeps its particles, so there is nothing to kill. In mode 2 the slots below the
    // maximum loop, and the search starts at the group holding the first slot beyond it: a maximum
    // of 10 starts at 8, and slots 8 and 9 are then passed over one by one.
    if (ringMode != 1)
        KillDeadParticles(ringMode == 2 ? std::max(first, maxParticles / 4 * 4) : first, killCounter, trailHold);
    IntegrateRotation(particles, first, dt);
}

// Removes dead particles by moving the last live one into their slot, so the order of particles is
// not kept. killCounter, when given, is counted down per removed particle and stops at 0.
void ParticleSystem::KillDeadParticles(size_t first, size_t* killCounter, bool trailHold)
{
    ParticleSystemParticles& particles = *m_Particles;
    const bool ringLoop = m_ReadOnlyState->ringBufferMode == 2;
    const size_t maxParticles = static_cast<size_t>(std::max(m_Modules->initial.maxNumParticles, 0));
    const ParticleTrailHistory& history = particles.trailHistory;
    size_t count = particles.GetParticleCount();
    ParticleDeathCallback deaths;
    // The callback is filled in only during an Update whose system has sub-emitters for deaths;
    // otherwise it stays empty.
    if (m_ActiveUpdateData != nullptr && m_ActiveUpdateData->GetSubEmitterCount(kSubEmitterDeath) > 0)
    {
        deaths.fire = &SubEmitters::FireDeathCallback;
        deaths.userData = m_ActiveUpdateData;
    }
    // Groups of four from the start; a group that lost a particle is tested
    // again, since the last live particle moved into the slot.
    for (size_t group = first / 4 * 4; group < count;)
    {
        bool removed = false;
        // Runs from the group's highest slot down, while count shrinks with each kill; the test
        // against count skips slots that have dropped off the end. With 6 particles and slots 4
        // and 5 dead, 5 goes first, then 4, and the count ends at 4.
        for (size_t slot = std::min(group + 4, count); slot-- > std::max(group, first);)
        {
            if (particles.agePercent[slot] > 100.0f && slot < count && (!ringLoop || slot >= maxParticles))
            {
                // A particle with trail points left stays in its slot until they are gone. A slot
                // beyond the history has no trail to wait for.
                if (trailHold && slot < history.slotCount && history.count[slot] != 0)
                    continue;
                ParticleSystemParticles::KillParticle(&deaths, particles, slot, count);
                if (killCounter != nullptr && *killCounter > 0)
                    --*killCounter;
                removed = true;
            }
        }
        if (!removed)
            group += 4;
    }
    // KillParticle lowers just the local count, so the channels are cut to it once, at the end.
    particles.Resize(count);
}

void ParticleSystem::BeginUpdateAll()
{
    if (gManager == nullptr)
        return;
    const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
    // Pending transform changes are handed out first, since they set the transformChanged flags
    // that the next step reads.
    if (renderer.updateChangedTransforms != nullptr)
        renderer.updateChangedTransforms();
    // Emitters that moved, start, follow a renderer or live in a custom space.
    RefreshEmitterTransforms();
    ScheduleUpdates(1.0f);
    SubmitCollisionQueries();
}

// Completes the jobs one system at a time and retires those that are done. The index moves on only
// when a system stays: RemoveFromManager puts the last system into the freed slot, and that one
// still has to be visited.
void ParticleSystem::EndUpdateAll()
{
    if (gManager == nullptr)
        return;
    for (size_t i = 0; i < gManager->systems.size();)
    {
        ParticleSystem& system = *gManager->systems[i];
        system.SyncJobs(false);
        // A system stays listed while it has particles or may still emit, so a stopped one remains
        // until its last particle has died.
        if (system.m_Particles->GetParticleCount() != 0 || !system.m_State->stopEmitting)
        {
            ++i;
            continue;
        }
        system.m_State->playState = 0;
        system.m_Modules->lights.ReleaseLights();
        system.RemoveFromManager();
        const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
        if (renderer.setVisibleFlag != nullptr && system.GetGameObjectPtr() != nullptr)
            renderer.setVisibleFlag(system.GetGameObject(), false);
        // The stop action comes last, when the system is already off the list, because it may
        // deactivate the object or run script code. Sub-emitters are left out.
        if (system.m_ReadOnlyState->stopAction != kParticleStopActionNone && !system.m_State->isSubEmitter && IsWorldPlaying())
            system.RunStopAction();
    }
}

void ParticleSystem::RunStopAction()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    switch (m_ReadOnlyState->stopAction)
    {
        case kParticleStopActionDisable:
            gameObject->Deactivate();
            break;
        case kParticleStopActionDestroy:
            // Due at the next processing of delayed calls.
            DestroyObjectDelayed(gameObject, -100.0f);
            break;
        case kParticleStopActionCallback:
            SendMessage(kOnParticleSystemStopped);
            break;
        default:
            ErrorString("Unexpected ParticleSystemStopAction");
            break;
    }
}

// Waits for the update jobs, not for geometry. The size is read afresh on every pass, since the
// messages sent from PostUpdate may change the list.
void ParticleSystem::SyncAllSystems()
{
    if (gManager == nullptr)
        return;
    for (size_t i = 0; i < gManager->systems.size(); ++i)
        gManager->systems[i]->SyncJobs(false);
}

size_t ParticleSystem::GetParticleCount() const
{
    return m_Particles->GetParticleCount();
}

// ---------------------------------------------------------------------------
// Playback

void ParticleSystem::Play(bool allowPrewarm)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    // Room is made before anything is emitted, so that the arrays need not grow step by step
    // during the update.
    ReserveForPlay();
    ParticleSystemState& state = *m_State;
    // A sub-emitter does not start emission of its own: it is marked as playing and listed so that
    // its particles get updated. The transform flag makes the next refresh compute its matrices.
    if (state.isSubEmitter)
    {
        if (state.playState == 1)
            return;
        state.playState = 1;
        state.needRestart = true;
        state.transformChanged = true;
        AddToManager();
        return;
    }
    // Separates a new start from going on after a pause; without needRestart the time, the seeds
    // and the particles carry on as they are.
    if (state.needRestart)
    {
        state.playState = 1;
        state.time = 0.0f;
        state.numLoops = 0;
        state.invalidateProcedural = false;
        state.forceRotation3D = false;
        state.forceSize3D = false;
        state.supportsProcedural = ComputeProceduralEligibility();
        state.proceduralQueue.clear();
        state.accumulatedDt = 0.0f;
        // Comes before the start delay is drawn, because EvaluateStartDelay reads the seed chosen
        // here.
        ResetRandomSeeds();
        if (!m_ReadOnlyState->prewarm)
            EvaluateStartDelay();
        else if (allowPrewarm)
            PrewarmIfNeeded();
    }
    // Asked again because prewarming runs a whole update, and its messages may have reached code
    // that deactivates the object.
    if (GetGameObject().IsActive())
    {
        // Prewarming ends in the paused state, so the play state is set here again in any case.
        state.playState = 1;
        state.stopEmitting = false;
        state.firstUpdate = true;
        RefreshEmitterMatrices();
        SetTransformInterest(true);
    }
    // A culled system stays culled and off the list; PauseForCulling only takes the present time
    // as the new start of the pause.
    if (state.culled)
    {
        const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
        if (renderer.setVisibleFlag != nullptr)
            renderer.setVisibleFlag(GetGameObject(), true);
        PauseForCulling();
    }
    else
        AddToManager();
}

// Ends emission. Kept particles live on and the system stays listed until they are gone. With none
// left, clearing at once sets the play state to 0 without waiting for EndUpdateAll.
void ParticleSystem::Stop(bool keepParticles)
{
    m_State->needRestart = true;
    m_State->stopEmitting = true;
    m_State->stopTime = Now();
    if (!keepParticles || m_Particles->GetParticleCount() == 0)
        ClearParticles();
}

void ParticleSystem::ClearParticles()
{
    m_Particles->Resize(0);
    m_Particles->ClearTriggerLists();
    m_State->proceduralQueue.clear();
    m_State->cullTime = 0.0;
    m_State->stopTime = 0.0;
    m_State->ringBufferIndex = 0;
    // Clearing a system that still emits only empties it and it plays on. One that has stopped has
    // nothing more to show, so its play state ends and its lights are given back.
    if (m_State->stopEmitting)
    {
        m_State->playState = 0;
        m_Modules->lights.ReleaseLights();
    }
    UpdateBounds();
}

// A culled system gets no updates, so its play state would stay at 1 after its last particle
// should have died; the clock is asked as well.
bool ParticleSystem::IsPlaying() const
{
    if (m_State->culled)
        return CouldHaveParticlesAt(Now()) && m_State->playState == 1;
    return m_State->playState == 1;
}

// Tells from times alone whether particles could be alive at t, without simulating.
bool ParticleSystem::CouldHaveParticlesAt(double t) const
{
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const ParticleSystemState& state = *m_State;
    const double lifetimeMax = m_Modules->initial.startLifetime.scalar;
    // The system time continued from the start of the pause. With a duration of 5, a lifetime of 2
    // and a pause begun at time 4, the answer turns false after more than 3 further seconds.
    if (!settings.looping && (t - state.cullTime) + double(state.time) > double(settings.lengthInSec) + lifetimeMax)
        return false;
    if (state.stopEmitting && t - state.stopTime > lifetimeMax)
        return false;
    return true;
}

// The draw depends on the seed alone, so the same seed gives the same delay on each start.
void ParticleSystem::EvaluateStartDelay()
{
    Rand random(m_ReadOnlyState->randomSeed);
    const float u = RandomBitsToFloat(random.Get());
    // The record's value at time 0 for the draw: the constant, the blend of
    // two constants or two curves, or the one curve.
    m_State->startDelayLeft = m_ReadOnlyState->startDelay.Evaluate(0.0f, u);
}

// Decides whether an unseen system may pause. The automatic mode allows it only for a looping
// system that is still procedural, whose state can be worked out again later; of the other modes,
// only always-simulate refuses.
void ParticleSystem::CheckCulling()
{
    const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
    if (GetGameObjectPtr() == nullptr || renderer.hasSceneNode == nullptr || !renderer.hasSceneNode(GetGameObject()) || m_State->culled)
        return;
    const int32_t mode = m_ReadOnlyState->cullingMode;
    if (mode == kParticleCullingAlwaysSimulate)
        return;
    if (mode != kParticleCullingAutomatic || (m_ReadOnlyState->looping && m_State->supportsProcedural && !m_State->invalidateProcedural))
        PauseForCulling();
}

// Takes the system off the list and notes when. Outside a playing world nothing is paused.
void ParticleSystem::PauseForCulling()
{
    if (!IsWorldPlaying())
        return;
    m_State->culled = true;
    m_State->cullTime = Now();
    RemoveFromManager();
}

// Brings a paused system back: it catches up if its mode asks for that and resumes, or is stopped
// and cleared when no particle could be left.
void ParticleSystem::ResumeAfterCulling()
{
    ParticleSystemState& state = *m_State;
    if (!state.culled)
        return;
    // Cleared before IsPlaying is asked, so that the answer comes from the play state alone.
    state.culled = false;
    if (!IsPlaying())
        return;
    const double now = Now();
    if (CouldHaveParticlesAt(now))
    {
        // Saved because Play turns emission on again; a system stopped during the pause must come
        // back stopped.
        const bool stopEmitting = state.stopEmitting;
        const double stopTime = state.stopTime;
        if (m_ReadOnlyState->cullingMode == kParticleCullingPauseAndCatchUp)
        {
            // Catch up on the time missed, in two parts when emission ended
            // while the system was paused.
            const float duration = m_ReadOnlyState->lengthInSec;
            // A looping system catches up on just the part beyond whole cycles: 12 missed seconds
            // at a duration of 5 become 2.
            const bool looping = m_ReadOnlyState->looping;
            const float elapsed = static_cast<float>(now - state.cullTime);
            // With a pause from 10, a stop at 13 and now at 15, 3 seconds are simulated with
            // emission and then 2 without.
            if (state.stopTime > state.cullTime)
            {
                state.stopEmitting = false;
                float first = static_cast<float>(state.stopTime - state.cullTime);
                if (looping)
                    first = std::fmod(first, duration);
                Simulate(first, kSimulateFixedStep);
                state.stopEmitting = true;
                float rest = elapsed - first;
                if (looping)
                    rest = std::fmod(rest, duration);
                Simulate(rest, kSimulateFixedStep);
            }
            else if (elapsed > 0.0f)
                Simulate(looping ? std::fmod(elapsed, duration) : elapsed, kSimulateFixedStep);
        }
        const bool needRestart = state.needRestart;
        // Turned off for the call so that Play resumes instead of starting over, which would throw
        // away the time just caught up. Play also undoes the paused state and the unlisting that
        // Simulate leaves behind.
        state.needRestart = false;
        Play(true);
        state.needRestart = needRestart;
        state.stopEmitting = stopEmitting;
        state.stopTime = stopTime;
    }
    else
    {
        // Every particle would have died during the pause, so the system ends here as if it had
        // been stopped.
        state.needRestart = true;
        state.stopEmitting = true;
        state.stopTime = now;
        ClearParticles();
    }
}

// ---------------------------------------------------------------------------
// Prewarm and seeds

bool ParticleSystem::ComputePrewarmWindow(float& simulatedLength, float t)
{
    // Finds the stretch before time t whose particles can still be alive at t. The length goes to
    // simulatedLength, and the system time is set to its start within the cycle. With t = 20, a
    // lifetime of 3 and a duration of 5, the window starts at 17, so the time becomes 2 and 3
    // seconds are simulated.
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const TimeManager* time = GetTimeManager();
    const float step = time != nullptr ? time->GetFixedTimestep() : TimeManager::kDefaultFixedTimestep;
    const float duration = settings.lengthInSec;
    float lifetimeMin = 0.0f;
    float lifetimeMax = 0.0f;
    m_Modules->initial.startLifetime.GetRange(lifetimeMin, lifetimeMax);
    // A non-looping system with duration 5 and lifetime 2 has nothing left after 7 seconds.
    if (!settings.looping && lifetimeMax + duration < t)
        return false;
    float chain = lifetimeMax;
    // Particles of sub-emitters can outlive their parents, so the window has to reach back over
    // the longest chain of lifetimes.
    if (m_Modules->sub.enabled)
        chain = std::max(lifetimeMax, SubEmitterLifetimeChain(lifetimeMax));
    const float remainder = std::fmod(t, step);
    float windowStart = t - chain - remainder;
    simulatedLength = chain + remainder;
    // Without prewarming nothing existed before time 0: t = 1 with a chain of 3 simulates 1 second
    // from the start, not 3.
    if (!settings.prewarm)
    {
        windowStart = std::max(windowStart, 0.0f);
        simulatedLength = std::min(simulatedLength, t);
    }
    // Update multiplies its time by the simulation speed, so the length is divided by it here: 3
    // seconds at speed 2 are passed on as 1.5. The lower limit avoids a division by zero.
    simulatedLength /= std::max(settings.simulationSpeed, 0.001f);
    // A window starting before time 0 is moved up by whole cycles: a start of -3 with a duration
    // of 5 gives -3 + 5 = 2, so that 3 seconds later the cycle is just complete.
    float phase = windowStart >= 0.0f ? windowStart : windowStart + duration * std::ceil(-windowStart / duration);
    m_State->time = std::fmod(phase, duration);

    const float end = std::fabs(windowStart) + phase;
    // Adding the step has to change the value, or the loop below would stand still and not end.
    // Around 1000000 a float has a spacing of 0.0625, so adding 0.02 changes nothing.
    if (!(step + end > end) || !(step + phase > phase))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
                          GetInstanceID());
        return false;
    }

    // Replay the emission over the window so that the carried fraction
    // matches a system that had been running.
    ParticleSystemEmissionState replay;
    // Counts on a state of its own, so that just the carried fraction reaches the real emission
    // state.
    replay.Reset(settings.randomSeed);
    bool replayed = false;
    if (m_Modules->emission.enabled)
    {
        const ParticleSystemEmissionData& data = m_Modules->emission.GetData();
        while (phase + 0.0001f < end)
        {
            const float to = std::fmod(phase + step, duration);
            EmissionModule::CountOverDistance(replay, data, Vector3f::zero, to, step, duration);
            uint64_t rateCount = 0;
            EmissionModule::CountOverTime(replay, data, std::fmod(phase, duration), to, duration, rateCount);
            phase += step;
            replayed = true;
        }
    }
    const float carried = replayed ? replay.carry : 0.0f;
    // A window that starts before time 0 takes the complement of the replayed fraction: 0.3
    // becomes about 0.7.
    m_State->emissionState.carry = windowStart >= 0.0f ? carried + 0.0001f : 1.0f - carried + 0.0001f;
    return true;
}

namespace
{
// The systems on the current path of the lifetime chain.
float LifetimeChain(const ParticleSystem& system, float lifetimeSoFar, dynamic_array<const ParticleSystem*>& path)
{
    // Longest time from the birth of a first particle to the death of the last one descending from
    // it. With lifetimes of 2, 3 and 1 along parent, child and grandchild, the result is 2 + 3 + 1
    // = 6. A system without sub-emitters adds 0, and the callers take the maximum with their own
    // value.
    const SubModule& sub = system.GetModules().sub;
    if (!sub.enabled)
        return 0.0f;
    const int entries = sub.GetSubEmittersCount();
    if (entries <= 0)
        return 0.0f;
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    children.resize_uninitialized(static_cast<size_t>(entries));
    int32_t counts[kSubEmitterManual + 1] = {};
    const int found = sub.GetSubEmitters(children.data(), nullptr, nullptr, counts);
    // A child already on the path is skipped, which ends the recursion when systems refer to each
    // other in a circle. Popping it at the end lets the same system count again on another branch.
    path.push_back(&system);
    float longest = 0.0f;
    for (int i = 0; i < found; ++i)
    {
        const ParticleSystem* child = children[i];
        if (child == nullptr || std::find(path.begin(), path.end(), child) != path.end())
            continue;
        // Each distinct child once.
        if (std::find(children.begin(), children.begin() + i, child) != children.begin() + i)
            continue;
        const float y = lifetimeSoFar + child->GetMaxStartLifetime();
        longest = std::max(longest, std::max(y, LifetimeChain(*child, y, path)));
    }
    path.pop_back();
    return longest;
}
} // namespace

float ParticleSystem::GetMaxStartLifetime() const
{
    float lo = 0.0f;
    float hi = 0.0f;
    m_Modules->initial.startLifetime.GetRange(lo, hi);
    return hi;
}

float ParticleSystem::SubEmitterLifetimeChain(float lifetimeSoFar) const
{
    dynamic_array<const ParticleSystem*> path(kMemTempAlloc);
    return LifetimeChain(*this, lifetimeSoFar, path);
}

// Gives the random streams of the emission and the modules a common start. With autoRandomSeed a
// new seed is drawn and stored in the settings, where later readers find it; with a fixed seed
// each restart repeats the same run.
void ParticleSystem::ResetRandomSeeds()
{
    if (m_ReadOnlyState->autoRandomSeed && gManager != nullptr)
        m_ReadOnlyState->randomSeed = gManager->random.Next();
    const uint32_t seed = m_ReadOnlyState->randomSeed;
    m_State->emissionState.Reset(seed);
    m_Modules->initial.SetSeed(seed);
    m_Modules->shape.ResetSeed(seed);
    m_Modules->collision.SeedRandom(*m_ReadOnlyState);
    m_Modules->lights.SeedSelection(seed);
    m_Modules->force.SeedRandom(*m_ReadOnlyState);
    m_Modules->noise.ResetScroll();
}

// Only a looping system can start as if it had been running before. Simulating 0 seconds with a
// restart builds the window that ends at time 0.
void ParticleSystem::PrewarmIfNeeded()
{
    if (m_ReadOnlyState->prewarm && m_ReadOnlyState->looping)
        Simulate(0.0f, kSimulateRestart | kSimulateFixedStep);
}

// ---------------------------------------------------------------------------
// Bounds and capacity

uint64_t ParticleSystem::EstimateMaxParticleCount() const
{
    // An upper estimate from the settings: what the highest rates emit within one longest
    // lifetime, plus the largest group of bursts that can be alive together.
    float lo = 0.0f;
    float lifetime = 0.0f;
    m_Modules->initial.startLifetime.GetRange(lo, lifetime);
    const ParticleSystemEmissionData& data = m_Modules->emission.GetData();
    float rateMin = 0.0f;
    float rateOverTime = 0.0f;
    float rateOverDistance = 0.0f;
    data.rateOverTime.GetRange(rateMin, rateOverTime);
    data.rateOverDistance.GetRange(rateMin, rateOverDistance);
    // A lifetime of 2 with rates of 10 and 5 gives 2 * 15 = 30.
    const float continuous = std::ceil(lifetime * (rateOverTime + rateOverDistance));
    const uint64_t n = continuous > 0.0f ? static_cast<uint64_t>(continuous) : 0;
    uint64_t bursts = 0;
    const int count = std::clamp(data.burstCount, 0, ParticleSystemEmissionData::kMaxBursts);
    for (int i = 0; i < count; ++i)
    {
        uint64_t sum = 0;
        // Adds up the bursts within one lifetime after burst i and stops at the first later one,
        // which relies on the bursts being in order of time. Bursts of 10 at 0, 1 and 5 with a
        // lifetime of 2 give 20.
        for (int j = i; j < count && data.bursts[j].time <= data.bursts[i].time + lifetime; ++j)
            sum += static_cast<uint64_t>(std::max(data.bursts[j].countCurve.scalar, 0.0f));
        bursts = std::max(bursts, sum);
    }
    return n + bursts;
}

namespace
{
// The last live particle copied into the padding slots of its group, so that
// groups of four may be read whole.
void FillPaddingSlots(ParticleSystemParticles& particles)
{
    const size_t count = particles.GetParticleCount();
    // With 5 particles, slots 5 to 7 get a copy of slot 4. The capacity limits this, since the
    // slots lie beyond the size but have to be within the allocation.
    const size_t padded = std::min((count + 3) / 4 * 4, particles.position.x.capacity());
    if (count == 0 || padded <= count)
        return;
    const size_t last = count - 1;
    const auto copy = [&](ParticleFloatArray& a)
    {
        // Channels may have less room than the positions; one that cannot hold the whole group is
        // left alone.
        if (a.capacity() < padded)
            return;
        float* data = a.data();
        for (size_t i = count; i < padded; ++i)
            data[i] = data[last];
    };
    for (ParticleChannel3* channel : {&particles.position, &particles.velocity, &particles.animatedVelocity})
    {
        copy(channel->x);
        copy(channel->y);
        copy(channel->z);
    }
    copy(particles.size.x);
    if (particles.uses3DSize)
    {
        copy(particles.size.y);
        copy(particles.size.z);
    }
    if (particles.usesNoiseSize)
    {
        copy(particles.noiseSize.x);
        if (particles.uses3DSize)
        {
            copy(particles.noiseSize.y);
            copy(particles.noiseSize.z);
        }
    }
    copy(particles.rotation.z);
    if (particles.uses3DRotation)
    {
        copy(particles.rotation.x);
        copy(particles.rotation.y);
    }
    copy(particles.agePercent);
}

// Grows the box to hold p. Starting from lo = +infinity and hi = -infinity, the first point sets
// both corners.
void Include(Vector3f& lo, Vector3f& hi, const Vector3f& p)
{
    lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}

float MaxOfRange(const MinMaxCurve& curve)
{
    float lo = 0.0f;
    float hi = 0.0f;
    curve.GetRange(lo, hi);
    return hi;
}
} // namespace

// Computes the box around the particles in simulation space and widens it by the largest particle
// size. Normally it starts from the live positions. A procedural system uses its settings instead,
// so that the box holds for any moment without particles to look at.
void ParticleSystem::UpdateBounds()
{
    ParticleSystemState& state = *m_State;
    ParticleSystemParticles& particles = *m_Particles;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const ParticleSystemModules& modules = *m_Modules;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf);
    Vector3f hi(-inf, -inf, -inf);
    ParticleRendererBoundsSettings renderer;
    const ParticleSystemRendererServices& services = GetParticleSystemRendererServices();
    GameObject* gameObject = GetGameObjectPtr();
    const bool hasRenderer = gameObject != nullptr && services.getBoundsSettings != nullptr && services.getBoundsSettings(*gameObject, renderer);
    const int32_t renderMode = hasRenderer ? renderer.renderMode : 0;
    state.boundsMin = lo;
    state.boundsMax = hi;
    FillPaddingSlots(particles);

    const size_t count = particles.GetParticleCount();
    const bool worldSpace = settings.moveWithTransform == kParticleSpaceWorld;
    const bool procedural = state.supportsProcedural && !state.invalidateProcedural;
    float lifetimeMin = 0.0f;
    float lifetimeMax = 0.0f;
    modules.initial.startLifetime.GetRange(lifetimeMin, lifetimeMax);
    if (!procedural)
    {
        // An empty system still gets a tiny box at the emitter, since the infinite corners would
        // not be a usable one.
        if (count == 0)
        {
            const Vector3f centre = worldSpace ? state.localToWorld.GetPosition() : Vector3f::zero;
            const Vector3f half(0.00001f, 0.00001f, 0.00001f);
            state.boundsMin = centre - half;
            state.boundsMax = centre + half;
            return;
        }
        for (size_t i = 0; i < count; ++i)
            Include(lo, hi, Vector3f(particles.position.x[i], particles.position.y[i], particles.position.z[i]));
        if (renderMode == 1)
        {
            // Stretched billboards reach back along their velocity.
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f p(particles.position.x[i], particles.position.y[i], particles.position.z[i]);
                const Vector3f v(particles.velocity.x[i] + particles.animatedVelocity.x[i], particles.velocity.y[i] + particles.animatedVelocity.y[i],
                                 particles.velocity.z[i] + particles.animatedVelocity.z[i]);
                const float speedSquared = SqrMagnitude(v);
                // Dividing by the speed makes the second part independent of it. With speed 4,
                // velocity scale 0.5, size 1 and length scale 2, the tail is 4 * (0.5 + 2 / 4) = 4
                // long. A particle at rest has no direction to stretch along.
                const float length = speedSquared > 1e-30f ? particles.size.x[i] * renderer.lengthScale / std::sqrt(speedSquared) : 0.0f;
                Include(lo, hi, p - v * (renderer.velocityScale + length));
            }
        }
        if (modules.trails.enabled && modules.trails.mode == 0 && particles.usesTrailHistory)
        {
            // The oldest point of every trail.
            ParticleTrailHistory& history = particles.trailHistory;
            // Trail points kept in world space are brought into local space when the particles are
            // simulated there; otherwise they already match the box.
            const bool asStored = !modules.trails.worldSpace || worldSpace;
            const size_t slots = std::min<size_t>(count, static_cast<size_t>(history.slotCount));
            for (size_t i = 0; i < slots; ++i)
            {
                if (history.count[i] == 0)
                    continue;
                const Vector3f point = history.Entry(i, 0).position;
                Include(lo, hi, asStored ? point : state.worldToLocal.MultiplyPoint3(point));
            }
        }
    }
    else
    {
        // Where a particle can get to from the module settings alone.
        float speedMin = 0.0f;
        float speedMax = 0.0f;
        modules.initial.startSpeed.GetRange(speedMin, speedMax);
        // Particles leave along z. The 0 keeps the emitter itself inside and covers speeds of
        // either sign: -1 to 3 with a lifetime of 2 reaches from -2 to 6.
        const float along[3] = {0.0f, speedMin * lifetimeMax, speedMax * lifetimeMax};
        MinMaxAABB box(Vector3f(0.0f, 0.0f, *std::min_element(along, along + 3)), Vector3f(0.0f, 0.0f, *std::max_element(along, along + 3)));
        if (modules.shape.enabled)
        {
            float speeds[2] = {speedMin, speedMax};
            modules.shape.GetShapeBounds(box, state.shapeScale, speeds);
        }
        lo = box.m_Min;
        hi = box.m_Max;
        // Falling distance over the longest lifetime, g * t * t / 2: 9.81 downwards for 2 seconds
        // gives 19.62 with a modifier of 1. It is turned into local space when the particles live
        // there.
        Vector3f fall = modules.initial.GetGravity() * (0.5f * lifetimeMax * lifetimeMax * modules.initial.gravityModifier.scalar);
        if (!worldSpace)
            fall = state.worldToLocal.MultiplyVector3(fall);
        hi += Vector3f(std::max(fall.x, 0.0f), std::max(fall.y, 0.0f), std::max(fall.z, 0.0f));
        lo += Vector3f(std::min(fall.x, 0.0f), std::min(fall.y, 0.0f), std::min(fall.z, 0.0f));
        // Moves a side outwards only. A displacement that lies wholly on one side must not pull in
        // the opposite one, as particles start out undisplaced.
        const auto widen = [&](const MinMaxAABB& moved)
        {
            lo = Vector3f(std::min(lo.x, lo.x + moved.m_Min.x), std::min(lo.y, lo.y + moved.m_Min.y), std::min(lo.z, lo.z + moved.m_Min.z));
            hi = Vector3f(std::max(hi.x, hi.x + moved.m_Max.x), std::max(hi.y, hi.y + moved.m_Max.y), std::max(hi.z, hi.z + moved.m_Max.z));
        };
        if (modules.velocity.enabled)
            widen(GetIntegratedDisplacementBounds(modules.velocity.x, modules.velocity.y, modules.velocity.z, modules.velocity.inWorldSpace,
                                                  state.worldToLocal, lifetimeMax));
        if (modules.force.enabled)
            widen(modules.force.GetDisplacementBounds(lifetimeMax, state.worldToLocal));
        if (renderMode == 1)
        {
            // The farthest stretch a billboard can have by the settings: the speed times the
            // velocity scale, plus the length scale times the largest start size. Multiplying by
            // speedMax below cancels the division, which is why a speed near 0 is left out.
            float a = std::fabs(renderer.velocityScale);
            if (speedMax > 0.000001f)
                a += std::fabs(renderer.lengthScale) * MaxOfRange(modules.initial.startSize) / speedMax;
            const float grow = speedMax * a;
            lo -= Vector3f(grow, grow, grow);
            hi += Vector3f(grow, grow, grow);
        }
    }

    // The size margin: the largest size a particle can have, as the radius
    // of its quad's corners.
    const InitialModule& initial = modules.initial;
    Vector3f extents(1.0f, 1.0f, 1.0f);
    if (hasRenderer && renderer.hasMeshBounds)
    {
        const Vector3f c = renderer.meshBounds.GetCenter();
        const Vector3f e = renderer.meshBounds.GetExtent();
        // The mesh need not be centred on the particle, so the farther side counts on both: a
        // centre of 1 and an extent of 2 reach from -1 to 3, which gives 6.
        extents = Vector3f(2.0f * std::max(std::fabs(c.x - e.x), std::fabs(c.x + e.x)), 2.0f * std::max(std::fabs(c.y - e.y), std::fabs(c.y + e.y)),
                           2.0f * std::max(std::fabs(c.z - e.z), std::fabs(c.z + e.z)));
        // With one size for all axes, the mesh's longest axis has to decide.
        if (!initial.size3D)
        {
            const float largest = std::max(extents.x, std::max(extents.y, extents.z));
            extents = Vector3f(largest, largest, largest);
        }
    }
    const MinMaxCurve* startSizes[3] = {&initial.startSize, &initial.startSizeY, &initial.startSizeZ};
    const MinMaxCurve* sizeCurves[3] = {&modules.size.curve, &modules.size.y, &modules.size.z};
    const MinMaxCurve* speedCurves[3] = {&modules.sizeBySpeed.curve, &modules.sizeBySpeed.y, &modules.sizeBySpeed.z};
    const float extent[3] = {extents.x, extents.y, extents.z};
    const int axes = initial.size3D ? 3 : 1;
    float margin = 0.0f;
    for (int axis = 0; axis < axes; ++axis)
    {
        float size = MaxOfRange(*startSizes[axis]);
        if (modules.size.enabled)
            size *= MaxOfRange(*sizeCurves[axis]);
        if (modules.sizeBySpeed.enabled)
            size *= MaxOfRange(*speedCurves[axis]);
        // The mesh extents matter in this render mode alone; the others draw at the particle's
        // plain size.
        if (renderMode == 4)
            size *= extent[axis];
        margin = std::max(margin, size);
    }
    // Sizes already met may lie above what the start sizes and curves suggest, so the larger of
    // the two counts.
    margin = std::max(margin, state.maxSizeSeen);
    if (hasRenderer)
    {
        // The pivot shifts a particle by a multiple of its size. It is applied before the size is
        // turned into a radius, since the shift uses the full size.
        const float pivot = margin * std::max(std::fabs(renderer.pivot.x), std::max(std::fabs(renderer.pivot.y), std::fabs(renderer.pivot.z)));
        lo -= Vector3f(pivot, pivot, pivot);
        hi += Vector3f(pivot, pivot, pivot);
    }
    if (modules.lights.enabled)
    {
        float range = 1.0f;
        if (const LightRenderData* light = modules.lights.GetTemplateLightData())
            range = light->type == kLightRectangle || light->type == kLightDisc ? std::max(light->areaSize.x, light->areaSize.y) : light->range;
        margin *= std::max(range * modules.lights.rangeCurve.scalar, 1.0f);
    }
    // Half the diagonal of a square is about 0.7071 of its side, rounded up here: size 2 gives a
    // margin of 1.42.
    margin *= 0.71f;
    // World-space bounds are in world units while the sizes are in the emitter's, so the largest
    // axis of its scale is applied.
    if (worldSpace)
        margin *= std::max(state.emitterScale.x, std::max(state.emitterScale.y, state.emitterScale.z));
    if (modules.uv.enabled && modules.uv.mode == kUVModeSprites)
    {
        // The largest sprite relative to the first.
        const dynamic_array<SpriteFrameData>& frames = modules.uv.GetSpriteFrames();
        float factor = 1.0f;
        for (size_t i = 1; i < frames.size(); ++i)
            factor = std::max(factor, std::max(frames[i].sizeScale[0], frames[i].sizeScale[1]));
        margin *= factor;
    }
    const Vector3f grow(margin, margin, margin);
    state.boundsMin = lo - grow;
    state.boundsMax = hi + grow;
}

// ---------------------------------------------------------------------------
// Emitter matrices

void ParticleSystem::UpdateEmitterMatrices(EmitterTransformSource kind, Transform& emitter, Transform* custom)
{
    // Derives the matrices and scales from the emitter's transform. The scaling mode decides
    // whether the scale of the whole hierarchy, the local scale or none goes into localToWorld; in
    // the last case the world scale acts on the shape alone.
    ParticleSystemState& state = *m_State;
    const int32_t scaling = m_ReadOnlyState->scalingMode;
    const Vector3f one(1.0f, 1.0f, 1.0f);
    if (kind == kEmitterShapeRenderer || scaling == kParticleScalingHierarchy)
    {
        state.localToWorld = emitter.GetLocalToWorldMatrix();
        state.emitterScale = emitter.GetWorldScaleLossy();
        state.shapeScale = one;
    }
    else if (scaling == kParticleScalingLocal)
    {
        const Vector3f localScale = emitter.GetLocalScale();
        state.localToWorld.SetTRS(emitter.GetPosition(), emitter.GetRotation(), localScale);
        state.emitterScale = localScale;
        state.shapeScale = one;
    }
    else
    {
        state.localToWorld.SetTranslateRotate(emitter.GetPosition(), emitter.GetRotation());
        state.emitterScale = one;
        state.shapeScale = emitter.GetWorldScaleLossy();
    }
    const Quaternionf rotation = emitter.GetRotation();
    // A rotation of zero length cannot be normalised; identity stands in for it.
    state.emitterRotation = SqrMagnitude(rotation) > 1e-30f ? Normalize(rotation) : Quaternionf::identity();
    state.emitterMatrix = state.localToWorld;
    if (kind == kEmitterCustomSpace)
    {
        const Matrix4x4f space = (custom != nullptr ? *custom : emitter).GetLocalToWorldMatrix();
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(space, inverse);
        // Maps from the emitter into the custom space, in which the particles are simulated. It
        // needs the emitter's localToWorld, so it comes before that is replaced by the matrix of
        // the space.
        state.emitterMatrix = inverse * state.localToWorld;
        state.localToWorld = space;
    }
    const Quaternionf local = emitter.GetLocalRotation();
    if (SqrMagnitude(local) > 1e-30f)
        QuaternionToMatrix3x3(Normalize(local), state.localRotationMatrix);
    else
        state.localRotationMatrix = Matrix3x3f::identity;
    // Done last, because the custom space above may have replaced localToWorld.
    Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
}

// Says which transform drives the emitter. A renderer used as shape takes precedence over a custom
// space. The kind is returned even when the renderer or the custom transform is missing; source is
// then null and the caller has to choose a replacement.
ParticleSystem::EmitterTransformSource ParticleSystem::GetEmitterTransformSource(Transform** source) const
{
    const ShapeModule& shape = m_Modules->shape;
    Transform* found = nullptr;
    EmitterTransformSource kind = kEmitterOwnTransform;
    if (shape.enabled && (shape.type == kShapeMeshRenderer || shape.type == kShapeSkinnedMeshRenderer || shape.type == kShapeSpriteRenderer))
    {
        kind = kEmitterShapeRenderer;
        if (shape.type == kShapeMeshRenderer)
        {
            if (MeshRenderer* renderer = shape.m_MeshRenderer.Get())
                found = &renderer->GetGameObject().GetTransform();
        }
        else if (shape.type == kShapeSkinnedMeshRenderer)
        {
            if (SkinnedMeshRenderer* renderer = shape.m_SkinnedMeshRenderer.Get())
                found = &renderer->GetRootBoneTransform();
        }
        else if (SpriteRenderer* renderer = shape.m_SpriteRenderer.Get())
            found = &renderer->GetGameObject().GetTransform();
    }
    else if (m_ReadOnlyState->moveWithTransform == kParticleSpaceCustom)
    {
        kind = kEmitterCustomSpace;
        found = m_ReadOnlyState->moveWithCustomTransform.Get();
    }
    if (source != nullptr)
        *source = found;
    return kind;
}

// A missing shape renderer is replaced by the system's own transform. A missing custom space is
// passed on as null, and UpdateEmitterMatrices then uses the emitter's own matrix as the space.
void ParticleSystem::RefreshEmitterMatrices()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Transform& own = GetGameObject().GetTransform();
    Transform* source = nullptr;
    const EmitterTransformSource kind = GetEmitterTransformSource(&source);
    if (kind == kEmitterShapeRenderer)
        UpdateEmitterMatrices(kind, source != nullptr ? *source : own, nullptr);
    else if (kind == kEmitterCustomSpace)
        UpdateEmitterMatrices(kind, own, source);
    else
        UpdateEmitterMatrices(kind, own, nullptr);
}

void ParticleSystem::RefreshEmitterTransforms()
{
    if (gManager == nullptr)
        return;
    for (size_t i = 0; i < gManager->systems.size(); ++i)
    {
        ParticleSystem& system = *gManager->systems[i];
        ParticleSystemState& state = *system.m_State;
        // The change listener watches the system's own transform, so movement of a renderer or a
        // custom space goes unreported and those systems are recomputed each time.
        if (system.GetEmitterTransformSource(nullptr) != kEmitterOwnTransform || state.firstUpdate || state.transformChanged)
            system.RefreshEmitterMatrices();
        if (state.transformChanged)
        {
            const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
            if (renderer.refreshBounds != nullptr && system.GetGameObjectPtr() != nullptr)
                renderer.refreshBounds(system.GetGameObject());
            // Cleared after both uses above, so that one change refreshes the matrices and the
            // renderer's bounds once.
            state.transformChanged = false;
        }
    }
}

// ---------------------------------------------------------------------------
// Render colours, capacity and external starts

namespace
{
// Base-2 logarithm of positive values: the exponent plus a degree-5
// polynomial of the mantissa in [1, 2) times (mantissa - 1).
__m128 Log2Approx4(__m128 x)
{
    // Splits the float into its stored exponent, which is offset by 127, and its mantissa. For 8
    // the exponent is 3 and the mantissa 1, so the polynomial is multiplied by 0 and the result is
    // exactly 3.
    const __m128i bits = _mm_castps_si128(x);
    const __m128 exponent = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
    // Putting the exponent bits of 1.0 over the mantissa bits gives a value in [1, 2).
    const __m128 m = _mm_or_ps(_mm_castsi128_ps(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF))), _mm_set1_ps(1.0f));
    __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-3.4436006e-2f), m), _mm_set1_ps(3.1821337e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, m), _mm_set1_ps(-1.2315303f));
    p = _mm_add_ps(_mm_mul_ps(p, m), _mm_set1_ps(2.5988452f));
    p = _mm_add_ps(_mm_mul_ps(p, m), _mm_set1_ps(-3.3241990f));
    p = _mm_add_ps(_mm_mul_ps(p, m), _mm_set1_ps(3.1157899f));
    return _mm_add_ps(_mm_mul_ps(p, _mm_sub_ps(m, _mm_set1_ps(1.0f))), exponent);
}

// 2 to the power x for x in [-126, 0]: the integer part into the exponent,
// a degree-5 polynomial for the fraction.
__m128 Exp2Approx4(__m128 x)
{
    // Below -126 the stored exponent would drop under 1 and the scale would no longer be a normal
    // float.
    x = _mm_max_ps(x, _mm_set1_ps(-126.0f));
    const __m128i whole = _mm_cvttps_epi32(x);
    // Truncation rounds towards zero; the floor of a negative non-integer is one less.
    __m128 floorPart = _mm_cvtepi32_ps(whole);
    // For -1.5 truncation gives -1, which is above x, so the floor becomes -2 and the fraction
    // 0.5; the result is 0.25 * 1.414 = 0.354.
    const __m128 above = _mm_cmpgt_ps(floorPart, x);
    floorPart = _mm_sub_ps(floorPart, _mm_and_ps(above, _mm_set1_ps(1.0f)));
    const __m128 f = _mm_sub_ps(x, floorPart);
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(_mm_cvttps_epi32(floorPart), _mm_set1_epi32(127)), 23));
    __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.8775767e-3f), f), _mm_set1_ps(8.9893397e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(5.5826318e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(2.4015361e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(6.9315308e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(9.9999994e-1f));
    return _mm_mul_ps(p, scale);
}

// Four sRGB bytes (as floats 0..255) to linear bytes, clamped, scaled and
// rounded by adding 0.5 and truncating.
__m128i SRGBBytesToLinear4(__m128 bytes)
{
    const __m128 x = _mm_mul_ps(bytes, _mm_set1_ps(1.0f / 255.0f));
    const __m128 low = _mm_mul_ps(x, _mm_set1_ps(1.0f / 12.92f));
    // The lower limit keeps the logarithm's input positive, as it does not handle 0.
    const __m128 base = _mm_max_ps(_mm_mul_ps(_mm_add_ps(x, _mm_set1_ps(0.055f)), _mm_set1_ps(1.0f / 1.055f)), _mm_set1_ps(1e-30f));
    const __m128 high = Exp2Approx4(_mm_mul_ps(_mm_set1_ps(2.4f), Log2Approx4(base)));
    // Both curves are computed for all four lanes and the mask picks one. Byte 10 is 0.039 and
    // takes the linear part: 0.039 / 12.92 * 255 = 0.77, which rounds to 1.
    const __m128 useLow = _mm_cmple_ps(x, _mm_set1_ps(0.04045f));
    __m128 linear = _mm_or_ps(_mm_and_ps(useLow, low), _mm_andnot_ps(useLow, high));
    linear = _mm_min_ps(_mm_max_ps(linear, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(linear, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}
} // namespace

// Writes the colours to draw with: the particle's own, then colour over lifetime and by speed on
// top. The conversion to linear comes last, on the finished colours, and leaves alpha alone. With
// linearColorSpace, out needs room for the count rounded up to a multiple of four.
void ParticleSystem::ComputeRenderColors(const ParticleSystemModules& modules, const ParticleSystemParticles& particles, ColorRGBA32* out,
                                         bool linearColorSpace)
{
    const size_t count = particles.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
        out[i] = particles.color[i];
    if (modules.color.enabled)
        modules.color.Update(particles, out);
    if (modules.colorBySpeed.enabled)
        modules.colorBySpeed.Update(particles, out);
    if (!linearColorSpace)
        return;
    // Four colours at a time; the last group is read and written whole in
    // the output, which holds the count rounded up to four.
    for (size_t i = 0; i < count; i += 4)
    {
        alignas(16) float channel[3][4];
        for (int lane = 0; lane < 4; ++lane)
        {
            // Spread into floats by channel, so that one call converts the same channel of four
            // colours.
            channel[0][lane] = out[i + lane].r;
            channel[1][lane] = out[i + lane].g;
            channel[2][lane] = out[i + lane].b;
        }
        alignas(16) int32_t linear[3][4];
        for (int c = 0; c < 3; ++c)
            _mm_store_si128(reinterpret_cast<__m128i*>(linear[c]), SRGBBytesToLinear4(_mm_load_ps(channel[c])));
        for (int lane = 0; lane < 4; ++lane)
        {
            out[i + lane].r = static_cast<uint8_t>(linear[0][lane]);
            out[i + lane].g = static_cast<uint8_t>(linear[1][lane]);
            out[i + lane].b = static_cast<uint8_t>(linear[2][lane]);
        }
    }
}

// Reserves for the estimated count within a fixed upper limit. The system's own maximum applies in
// addition when no ring buffer mode is on.
void ParticleSystem::ReserveForPlay()
{
    uint64_t capacity = std::min<uint64_t>(EstimateMaxParticleCount(), kMaxReservedParticles);
    if (m_ReadOnlyState->ringBufferMode == 0)
        capacity = std::min<uint64_t>(capacity, static_cast<uint64_t>(std::max(m_Modules->initial.maxNumParticles, 0)));
    // Rounded up to a multiple of 32, so 33 reserves 64 and 0 reserves nothing.
    m_Particles->Reserve(static_cast<size_t>((capacity + 31) / 32 * 32));
}

// Gets a system going for particles that are put in from outside. It has to be active; one that
// already plays is merely made sure to be on the list.
void ParticleSystem::StartForExternalEmission()
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    ParticleSystemState& state = *m_State;
    if (state.playState != 1)
    {
        state.playState = 1;
        // The system's own emission stays off. EndUpdateAll then retires it once the particles put
        // in have died.
        state.stopEmitting = true;
        state.firstUpdate = true;
        if (!state.isSubEmitter && state.needRestart)
            ResetRandomSeeds();
        SetTransformInterest(true);
        // Particles from outside do not follow from the settings, so the bounds have to come from
        // the live positions.
        state.supportsProcedural = false;
    }
    AddToManager();
}
