/*
 * Holds the global physics settings and carries them between storage, the kit and the registered
 * physics scenes. Transfer splits into a writing and a reading path that must visit matching
 * fields in the same order; the reading path also converts older data. AwakeAfterLoad then pushes
 * the loaded values to the kit. The free functions at the end find the manager, or the scene data
 * behind a handle or game object. A null GetKitPhysics means the kit is down, and several setters
 * then leave their state alone.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Stored with the settings. TransferReadSettings has branches for version 1, version 3 and
// versions up to 7; a change to a field's stored name or form needs a new number here and a branch
// there.
constexpr int kPhysicsManagerVersion = 10;
constexpr int kMinSolverIterations = 1;
constexpr int kMaxSolverIterations = 255;
// Stored with the cloth toggle field.
constexpr FieldMetaFlags kClothToggleFieldFlags = 0x800000;

// Pulls a count to the nearest bound: 0 becomes 1 and 300 becomes 255.
int ClampSolverIterations(int value)
{
    return std::clamp(value, kMinSolverIterations, kMaxSolverIterations);
}
} // namespace

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode, kPhysicsManagerSlot)
{
    SetDefaults();
    if (GetKitPhysics() != nullptr)
    {
        ApplyDefaultMaterial();
        m_InterpolationEnabled = true;
    }
}

PhysicsManager::~PhysicsManager()
{
    m_PendingWarnings.clear();
}

// Leaves out m_ContactsGeneration, m_AutoSimulation and m_ReuseCollisionCallbacks. Reset assigns
// those three itself, while the constructor does not.
void PhysicsManager::SetDefaults()
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_DefaultMaterial = PPtr<PhysicMaterial>();
    m_BounceThreshold = 2.0f;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_QueriesHitBackfaces = false;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_ClothInterCollisionDistance = 0.0f;
    m_ClothInterCollisionStiffness = 0.0f;
    // One word per layer; a set bit b in word a means that layers a and b collide, so all ones
    // lets every pair collide. Clearing first makes the resize fill every word instead of keeping
    // old ones.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    m_AutoSyncTransforms = false;
    m_ClothInterCollisionSettingsToggle = false;
    m_ContactPairsMode = 0;
    m_BroadphaseType = 0;
    m_WorldBounds = AABB(Vector3f::zero, Vector3f(250.0f, 250.0f, 250.0f));
    m_WorldSubdivisions = 8;
    m_FrictionType = 0;
    m_EnableEnhancedDeterminism = false;
    m_EnableUnifiedHeightmaps = true;
}

// Does nothing at all while the kit is down; even the plain settings keep their values.
void PhysicsManager::Reset()
{
    if (GetKitPhysics() == nullptr)
        return;
    SetDefaults();
    m_ContactsGeneration = 1;
    m_AutoSimulation = true;
    m_ReuseCollisionCallbacks = false;
    m_CachedDefaultMaterial = nullptr;
    // SetDefaults has just emptied m_DefaultMaterial, so this takes the fallback path and puts the
    // kit's material back to friction 0.6 and restitution 0.
    ApplyDefaultMaterial();
}

void PhysicsManager::PrepareForDestruction()
{
    m_PendingWarnings.clear();
    GlobalGameManager::PrepareForDestruction();
}

void PhysicsManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    if (GetKitPhysics() == nullptr)
        return;
    // Scenes that already exist were given the earlier values, so each one has to be told the
    // loaded ones. Entries without a kit scene are skipped.
    for (auto& entry : GetPhysicsSceneRegistry().scenes)
    {
        if (physkit::Scene* scene = entry.value->GetKitScene())
        {
            scene->SetGravity(m_Gravity);
            scene->SetBounceThresholdVelocity(m_BounceThreshold);
        }
    }
    // The kit's default material is shared by the whole process, so only the manager in the slot
    // may set it; loading another instance must not change it.
    if (GetManagerFromSlot(kPhysicsManagerSlot) == this)
        ApplyDefaultMaterial();
}

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kPhysicsManagerVersion);
    // The branch not taken is never instantiated, so reading-only calls such as DidReadLastField
    // need not exist on a writer.
    if constexpr (TransferFunction::kIsReading)
        TransferReadSettings(transfer);
    else
        TransferWriteSettings(transfer);
}

// The order of fields and Align calls is the stored layout. TransferReadSettings has to mirror it:
// a field or Align added on one side alone shifts what follows in a format that is read by
// position.
template <class TransferFunction> void PhysicsManager::TransferWriteSettings(TransferFunction& transfer)
{
    TRANSFER(m_Gravity);
    TRANSFER(m_DefaultMaterial);
    TRANSFER(m_BounceThreshold);
    TRANSFER(m_SleepThreshold);
    TRANSFER(m_DefaultContactOffset);
    TRANSFER(m_DefaultSolverIterations);
    TRANSFER(m_DefaultSolverVelocityIterations);
    TRANSFER(m_QueriesHitBackfaces);
    TRANSFER(m_QueriesHitTriggers);
    TRANSFER(m_EnableAdaptiveForce);
    transfer.Align();
    TRANSFER(m_ClothInterCollisionDistance);
    TRANSFER(m_ClothInterCollisionStiffness);
    TRANSFER(m_ContactsGeneration);
    transfer.Align();
    TRANSFER(m_LayerCollisionMatrix);
    transfer.Align();
    TRANSFER(m_AutoSimulation);
    TRANSFER(m_AutoSyncTransforms);
    TransferSceneSettings(transfer);
}

// The fields after the transform sync flag, alike for every kind.
template <class TransferFunction> void PhysicsManager::TransferSceneSettings(TransferFunction& transfer)
{
    TRANSFER(m_ReuseCollisionCallbacks);
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle", kClothToggleFieldFlags);
    transfer.Align();
    TRANSFER(m_ContactPairsMode);
    TRANSFER(m_BroadphaseType);
    TRANSFER(m_WorldBounds);
    TRANSFER(m_WorldSubdivisions);
    TRANSFER(m_FrictionType);
    TRANSFER(m_EnableEnhancedDeterminism);
    TRANSFER(m_EnableUnifiedHeightmaps);
    transfer.Align();
}

// The reading rules: settings the kit owns are applied only while the kit is
// up, and (for the type-converting reader) only when they were stored; older
// versions stored some settings under other names or forms.
template <class TransferFunction> void PhysicsManager::TransferReadSettings(TransferFunction& transfer)
{
    const bool kitUp = GetKitPhysics() != nullptr;
    TRANSFER(m_Gravity);
    TRANSFER(m_DefaultMaterial);
    TRANSFER(m_BounceThreshold);

    // Read into a local that starts with the current value, so that the member stays as it is when
    // nothing was stored or the kit is down. The read itself happens either way, which keeps the
    // later fields in place. The same pattern recurs below.
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    if (transfer.DidReadLastField() && kitUp)
        m_SleepThreshold = sleepThreshold;
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    // No kit check here because SetDefaultContactOffset makes it, and also refuses a stored value
    // that is not above zero.
    if (transfer.DidReadLastField())
        SetDefaultContactOffset(contactOffset);

    int iterations = m_DefaultSolverIterations;
    transfer.Transfer(iterations, "m_DefaultSolverIterations");
    if (transfer.DidReadLastField() && kitUp)
        m_DefaultSolverIterations = ClampSolverIterations(iterations);
    int velocityIterations = m_DefaultSolverVelocityIterations;
    transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
    if (transfer.DidReadLastField() && kitUp)
        m_DefaultSolverVelocityIterations = ClampSolverIterations(velocityIterations);

    bool hitBackfaces = m_QueriesHitBackfaces;
    transfer.Transfer(hitBackfaces, "m_QueriesHitBackfaces");
    if (transfer.DidReadLastField())
        m_QueriesHitBackfaces = hitBackfaces;
    if (transfer.IsStoredVersion(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        TRANSFER(m_QueriesHitTriggers);
    TRANSFER(m_EnableAdaptiveForce);
    transfer.Align();

    float clothDistance = m_ClothInterCollisionDistance;
    transfer.Transfer(clothDistance, "m_ClothInterCollisionDistance");
    if (transfer.DidReadLastField() && kitUp)
        m_ClothInterCollisionDistance = clothDistance;
    float clothStiffness = m_ClothInterCollisionStiffness;
    transfer.Transfer(clothStiffness, "m_ClothInterCollisionStiffness");
    if (transfer.DidReadLastField() && kitUp)
        m_ClothInterCollisionStiffness = clothStiffness;

    // Version 3 stored a bool in place of the number: true becomes 1, false becomes 0.
    if (transfer.IsStoredVersion(3))
    {
        bool persistentContacts = false;
        transfer.Transfer(persistentContacts, "m_EnablePCM");
        m_ContactsGeneration = persistentContacts ? 1 : 0;
    }
    else
    {
        TRANSFER(m_ContactsGeneration);
    }
    transfer.Align();
    TRANSFER(m_LayerCollisionMatrix);
    // Has to follow the read directly, before anything indexes the matrix. A stored matrix of 8
    // words gains 24 words of all ones; one of 40 is cut to 32.
    RepairLayerCollisionMatrix();
    transfer.Align();

    TRANSFER(m_AutoSimulation);
    // Set before the transfer on purpose: older data starts from true, yet a value that was stored
    // still wins. After the transfer, this line would overwrite a stored false.
    if (transfer.IsStoredVersionAtMost(7))
        m_AutoSyncTransforms = true;
    TRANSFER(m_AutoSyncTransforms);
    TransferSceneSettings(transfer);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(PhysicsManager)
VELTO_IMPLEMENT_OBJECT_JSON_READ(PhysicsManager)

void PhysicsManager::RepairLayerCollisionMatrix()
{
    // The filter and GetIgnoreLayerCollision index 32 words: a short stored
    // matrix must not leave them reading past its end.
    if (m_LayerCollisionMatrix.size() > static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    while (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.push_back(0xFFFFFFFFu);
}

// A layer out of range logs an error and counts as not ignored.
bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString(Format("layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
        return false;
    }
    // A set bit means "collide", hence the test for zero. If word 8 is 0xFFFFFDFF, bit 9 is clear
    // and the query (8, 9) gives true. Only the word of layerA is read, so (9, 8) depends on word
    // 9.
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

// Words 1 and 3 of the filter data lead back to the collider. A pair in which either side yields
// none is not ignored. Asking colliderA alone suffices because IgnoreCollision records a pair on
// both colliders.
bool PhysicsManager::IsPairIgnored(const physkit::FilterData& a, const physkit::FilterData& b) const
{
    const Collider* colliderA = Collider::FromFilterData(a.word1, a.word3);
    const Collider* colliderB = Collider::FromFilterData(b.word1, b.word3);
    return colliderA != nullptr && colliderB != nullptr && colliderA->IsIgnoring(colliderB);
}

void PhysicsManager::IgnoreCollision(Collider* a, Collider* b, bool ignore)
{
    // Asking a alone tells whether the pair is already in the wanted state, as long as both sides
    // are changed together as below.
    if (a == nullptr || b == nullptr || a->IsIgnoring(b) == ignore)
        return;
    a->SetIgnored(b, ignore);
    b->SetIgnored(a, ignore);
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (GetKitPhysics() == nullptr)
        return;
    // The negated form also refuses NaN, for which every comparison is false; a test for value <=
    // 0 would let it through.
    if (!(value > 0.0f))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

void PhysicsManager::SyncPendingJobs()
{
    if (m_PendingJobs.empty())
        return;
    for (JobFence& fence : m_PendingJobs)
    {
        if (fence.IsEmpty())
            continue;
        // Jobs may still be held in the batch, so they are kicked before the wait; otherwise the
        // fence could wait for work that has not been started.
        if (JobBatch* batch = GetGlobalJobBatch())
            batch->KickJobs();
        SyncFence(fence);
    }
    m_PendingJobs.clear();
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = PPtr<PhysicMaterial>(material);
    ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // Resolved from the reference on each call, so this must run again whenever m_DefaultMaterial
    // changes, as SetDefaultMaterial does.
    m_CachedDefaultMaterial = m_DefaultMaterial.Get();
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->ApplyToKitDefault();
        return;
    }
    physkit::Physics* physics = GetKitPhysics();
    physkit::Material* first = nullptr;
    // With no material set, the first one the kit lists serves as its default and gets fixed
    // values, which replace those an earlier material may have left there. If the kit is down or
    // lists none, nothing changes.
    if (physics == nullptr || physics->GetMaterials(&first, 1) == 0)
        return;
    first->SetStaticFriction(0.6f);
    first->SetDynamicFriction(0.6f);
    first->SetRestitution(0.0f);
}

void PhysicsManager::FlushPendingColliderWarnings()
{
    SafeIterator<PendingColliderWarning> it(m_PendingWarnings);
    while (it.Next())
    {
        PendingColliderWarning& warning = *it;
        // A warning may carry no collider; it is then logged under kInstanceIDNone.
        const InstanceID colliderID = warning.collider != nullptr ? warning.collider->GetInstanceID() : kInstanceIDNone;
        core::string context = GetHierarchyPathDescription(warning.collider);
        // A mesh collider with a mesh gets the mesh description added to its path, so the log line
        // shows which mesh is meant.
        if (warning.collider != nullptr && warning.collider->IsDerivedFrom<MeshCollider>())
            if (const Mesh* mesh = static_cast<MeshCollider*>(warning.collider)->GetSharedMesh())
                AppendMeshDescription(context, *mesh);
        core::string text = warning.message;
        text += " ";
        text += context;
        LogMessageOnce(text.c_str(), warning.isWarning ? kLogModeScriptingWarning : kLogModeError, colliderID);
    }
    // Emptied after the loop, so that the next flush does not report the same entries again.
    m_PendingWarnings.clear();
}

PhysicsSceneHandle PhysicsManager::CreatePhysicsScene()
{
    return AddPhysicsSceneToRegistry();
}

void PhysicsManager::ReleasePhysicsScene(PhysicsSceneHandle handle)
{
    RemovePhysicsSceneFromRegistry(handle);
}

bool PhysicsManager::IsDefaultPhysicsScene(PhysicsSceneHandle handle) const
{
    return handle == GetPhysicsSceneRegistry().defaultHandle;
}

PhysicsSceneHandle PhysicsManager::GetDefaultPhysicsScene() const
{
    return GetPhysicsSceneRegistry().defaultHandle;
}

PhysicsManager* GetPhysicsManager()
{
    return GetManagerFromSlotAs<PhysicsManager>(kPhysicsManagerSlot);
}

void SyncPendingPhysicsJobs()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SyncPendingJobs();
}

// Null for a handle that is not in the registry, such as one already released, so callers must
// check the result.
PhysicsSceneData* GetPhysicsSceneData(PhysicsSceneHandle handle)
{
    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    auto it = registry.scenes.Find(handle);
    return it == registry.scenes.end() ? nullptr : it->value;
}

PhysicsSceneData* GetPhysicsSceneDataForGameObject(GameObject& gameObject)
{
    PhysicsSceneHandle handle = GetPhysicsSceneRegistry().defaultHandle;
    Transform* transform = gameObject.QueryComponent<Transform>();
    Scene* scene = transform != nullptr ? transform->GetRoot().GetScene() : nullptr;
    if (scene != nullptr && GetScenePhysicsHandleServices().query != nullptr)
    {
        const PhysicsSceneHandle recorded = GetScenePhysicsHandleServices().query(*scene);
        if (recorded != kInvalidPhysicsSceneHandle)
            handle = recorded;
    }
    // The default handle is replaced only by a valid recorded one. A recorded handle that is no
    // longer registered gives null here, not the default scene.
    return GetPhysicsSceneData(handle);
}

void RecreateEmptyPhysicsScenes()
{
    // Handles stay good throughout, because each registry entry is kept and only the kit scene
    // inside it is replaced.
    for (auto& entry : GetPhysicsSceneRegistry().scenes)
    {
        PhysicsSceneData& scene = *entry.value;
        // Releasing a kit scene that is in use would pull it from under its contents, so scenes
        // that are not empty keep the one they have, along with whatever settings it was created
        // with.
        if (!scene.IsEmpty())
            continue;
        scene.ReleaseKitScene();
        scene.CreateKitScene();
    }
}
