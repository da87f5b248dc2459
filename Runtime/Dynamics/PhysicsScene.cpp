/*
 * Builds and tears down kit scenes for records that are found by handle in one process-wide table.
 * Adding a scene takes a handle, creates the record and sets up its kit scene from the physics
 * manager's settings; removing it destroys the record, which releases the kit scene. The filter
 * function is handed to each kit scene at creation and decides whether a pair of shapes is
 * dropped, reported as a trigger or solved as a contact, and so what can reach the callback
 * receiver.
 */
#include "Runtime/Dynamics/PhysicsScene.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringFormat.h"


PhysicsSceneData::PhysicsSceneData(MemLabelId label, PhysicsSceneHandle handle) : m_Label(label), m_Handle(handle) {}

PhysicsSceneData::~PhysicsSceneData()
{
    ReleaseKitScene();
}

namespace
{
// The settings a kit scene is made from: the manager's, or these defaults.
struct KitSceneSettings
{
    Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f);
    bool adaptiveForce = false;
    int contactPairsMode = 0;
    int broadphaseType = physkit::kBroadPhaseSweepAndPrune;
    bool enhancedDeterminism = false;
    bool unifiedHeightmaps = true;
    int frictionType = physkit::kFrictionPatch;
    AABB worldBounds;
    int worldSubdivisions = 0;
};

KitSceneSettings ReadKitSceneSettings()
{
    KitSceneSettings settings;
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return settings;
    settings.gravity = manager->GetGravity();
    settings.adaptiveForce = manager->GetEnableAdaptiveForce();
    settings.contactPairsMode = manager->GetContactPairsMode();
    settings.broadphaseType = manager->GetBroadphaseType();
    settings.enhancedDeterminism = manager->GetEnableEnhancedDeterminism();
    settings.unifiedHeightmaps = manager->GetEnableUnifiedHeightmaps();
    settings.frictionType = manager->GetFrictionType();
    settings.worldBounds = manager->GetWorldBounds();
    settings.worldSubdivisions = manager->GetWorldSubdivisions();
    return settings;
}

uint32_t KitSceneFlags(const KitSceneSettings& settings)
{
    uint32_t flags = physkit::kSceneEnableCcd | physkit::kScenePersistentManifolds | physkit::kSceneTriggerTriggerReports;
    if (settings.adaptiveForce)
        flags |= physkit::kSceneAdaptiveForce;
    // The mode is read as two separate bits: 1 adds kinematic pairs, 2 adds kinematic against
    // static, 3 adds both.
    if ((settings.contactPairsMode & 1) != 0)
        flags |= physkit::kSceneKinematicPairs;
    if ((settings.contactPairsMode & 2) != 0)
        flags |= physkit::kSceneKinematicStaticPairs;
    if (settings.enhancedDeterminism)
        flags |= physkit::kSceneEnhancedDeterminism;
    return flags;
}

// The subdivisions come from data and are squared into a region count: the
// count is held to 64 per side.
int WorldSubdivisionsForRegions(int subdivisions)
{
    // A value of 100 brings a warning and becomes 64, while a negative one silently becomes 0,
    // which means no regions.
    if (subdivisions > PhysicsManager::kMaxWorldSubdivisions)
    {
        WarningString(Format("World subdivisions of %d exceed the limit of %d; %d are used", subdivisions,
                             PhysicsManager::kMaxWorldSubdivisions, PhysicsManager::kMaxWorldSubdivisions)
                          .c_str());
        return PhysicsManager::kMaxWorldSubdivisions;
    }
    return std::max(subdivisions, 0);
}
} // namespace

void PhysicsSceneData::CreateKitScene()
{
    // A second call changes nothing. Without the kit's physics object the record stays without a
    // scene, which IsEmpty does not count as empty.
    physkit::Physics* physics = GetKitPhysics();
    if (physics == nullptr || m_KitScene != nullptr)
        return;
    const KitSceneSettings settings = ReadKitSceneSettings();
    physics->RegisterHeightFields(settings.unifiedHeightmaps);

    physkit::SceneDesc desc(physics->GetTolerancesScale());
    desc.gravity = settings.gravity;
    desc.filterShader = &PhysicsFilterFunction;
    desc.cpuDispatcher = &GetPhysicsSdk().dispatcher;
    desc.flags = KitSceneFlags(settings);
    const bool multiBox = settings.broadphaseType == physkit::kBroadPhaseMultiBox;
    desc.broadPhaseType = multiBox ? physkit::kBroadPhaseMultiBox : physkit::kBroadPhaseSweepAndPrune;
    m_KitScene = physics->CreateScene(desc);
    // On failure the companions stay null as well, so callers of the getters have to expect null.
    if (m_KitScene == nullptr)
        return;
    m_KitScene->userData = this;

    if (multiBox)
    {
        const int n = WorldSubdivisionsForRegions(settings.worldSubdivisions);
        if (n > 0)
        {
            physkit::Bounds world;
            world.minimum = settings.worldBounds.GetMin();
            world.maximum = settings.worldBounds.GetMax();
            // Room for an n by n grid: 4 subdivisions give up to 16 regions.
            dynamic_array<physkit::Bounds> regions(static_cast<size_t>(n) * n, kMemTempAlloc);
            const uint32_t count = physkit::BroadPhaseExt::CreateRegionsFromWorldBounds(regions.data(), world, uint32_t(n), 1);
            for (uint32_t i = 0; i < count; ++i)
            {
                physkit::BroadPhaseRegion region;
                region.bounds = regions[i];
                m_BroadPhaseRegions.push_back(m_KitScene->AddBroadPhaseRegion(region, false));
            }
        }
    }

    // The setting is a plain number, so it is brought into the enum's range before the cast.
    m_KitScene->SetFrictionType(static_cast<physkit::FrictionType>(
        std::clamp(settings.frictionType, int(physkit::kFrictionPatch), int(physkit::kFrictionTwoDirectional))));
    void* memory = AllocateMemory(sizeof(SimulationCallbackReceiver), 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
    m_CallbackReceiver = new (memory) SimulationCallbackReceiver(*this);
    m_KitScene->SetSimulationEventCallback(m_CallbackReceiver);
    m_ControllerManager = physkit::CreateControllerManager(*m_KitScene, false);
    m_SceneMaterial = physics->CreateMaterial(1.0f, 1.0f, 0.01f);
}

// The kit scene goes after the controller manager and the receiver, and the receiver is detached
// before it is freed because the scene still points to it. The receiver was built by placement
// new, hence the explicit destructor call and FreeMemory. Pointers are nulled, so the destructor
// may follow an earlier call.
void PhysicsSceneData::ReleaseKitScene()
{
    if (m_SceneMaterial != nullptr)
        m_SceneMaterial->Release();
    m_SceneMaterial = nullptr;
    if (m_ControllerManager != nullptr)
        m_ControllerManager->Release();
    m_ControllerManager = nullptr;
    if (m_CallbackReceiver != nullptr)
    {
        if (m_KitScene != nullptr)
            m_KitScene->SetSimulationEventCallback(nullptr);
        m_CallbackReceiver->~SimulationCallbackReceiver();
        FreeMemory(m_CallbackReceiver, kMemPhysics);
        m_CallbackReceiver = nullptr;
    }
    m_BroadPhaseRegions.clear_dealloc();
    if (m_KitScene != nullptr)
        m_KitScene->Release();
    m_KitScene = nullptr;
    // The tracked keys are addresses of shapes from the released scene and must not carry over
    // into one created later.
    m_TriggerStayPairs.Clear();
    m_TriggerExitPairs.Clear();
    m_InterpolatedBodies.clear();
}

bool PhysicsSceneData::IsEmpty() const
{
    if (m_KitScene == nullptr)
        return false;
    return m_KitScene->GetNbActors(physkit::kActorTypeRigidStatic | physkit::kActorTypeRigidDynamic) == 0;
}

// Word 0 of each shape holds its layer (bits 0-7) and the report flags it asks
// for (bits 8 and up); word 2 its filter bits. Continuous detection applies
// only to pairs that solve contacts: a trigger pair never gets that flag.
uint32_t PhysicsFilterFunction(uint32_t attributes0, const physkit::FilterData& data0, uint32_t attributes1,
                               const physkit::FilterData& data1, uint32_t& pairFlags)
{
    // One shape with the collides-with-nothing bit is enough, but the skip bit must be set on
    // both: 0x22 against 0x21 is suppressed, 0x22 against 0x02 is not.
    if (((data0.word2 | data1.word2) & kPhysicsFilterCollidesWithNothing) != 0 ||
        ((data0.word2 & data1.word2) & kPhysicsFilterSkipPairsWithSame) != 0)
        return physkit::kFilterSuppress;
    if (const PhysicsManager* manager = GetPhysicsManager())
    {
        if (manager->GetIgnoreLayerCollision(int(data0.word0 & 0xFF), int(data1.word0 & 0xFF)) || manager->IsPairIgnored(data0, data1))
            return physkit::kFilterSuppress;
    }

    // Words 0x0405 and 0x0802 combine to 0x0C07; the shift drops the mixed layers and leaves 0xC,
    // the requests of both shapes. This assigns, so earlier contents of pairFlags are lost.
    pairFlags = (data0.word0 | data1.word0) >> 8;
    if (((attributes0 | attributes1) & physkit::kFilterObjectTrigger) != 0)
    {
        pairFlags |= physkit::kPairNotifyTouchFound | physkit::kPairNotifyTouchLost | physkit::kPairDetectDiscreteContact;
        return physkit::kFilterDefault;
    }
    pairFlags |= physkit::kPairSolveContact | physkit::kPairDetectDiscreteContact;
    // The shift by 2 lays one shape's continuous bits over the other's actor bits: 0x1 against 0xE
    // gives 0x1 & 0x3 = 0x1, so continuous detection is on. The mask drops bits 2 and 3, where a
    // shifted skip bit (0x20 >> 2 = 0x8) would meet the continuous-dynamic bit.
    if ((((data0.word2 & (data1.word2 >> 2)) | (data1.word2 & (data0.word2 >> 2))) & kPhysicsFilterContinuousMask) != 0)
        pairFlags |= physkit::kPairSolveContact | physkit::kPairDetectCcdContact;
    return physkit::kFilterDefault;
}

namespace
{
RuntimeStatic<PhysicsSceneRegistry> s_PhysicsSceneRegistry(kMemPhysics, 16, "Physics", "PhysicsSceneRegistry");
}

PhysicsSceneRegistry& GetPhysicsSceneRegistry()
{
    return *s_PhysicsSceneRegistry;
}

// The table holds plain record pointers, so scenes are to be removed through
// RemovePhysicsSceneFromRegistry before this.
void DestroyPhysicsSceneRegistry()
{
    s_PhysicsSceneRegistry.Destroy();
}

// Handles count up, and a removal does not give one back. The record is entered even when its kit
// scene could not be made.
PhysicsSceneHandle AddPhysicsSceneToRegistry()
{
    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    const PhysicsSceneHandle handle = registry.nextHandle++;
    void* memory = AllocateMemory(sizeof(PhysicsSceneData), 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
    PhysicsSceneData* scene = new (memory) PhysicsSceneData(kMemPhysics, handle);
    scene->CreateKitScene();
    registry.scenes.Insert(handle, scene);
    return handle;
}

void RemovePhysicsSceneFromRegistry(PhysicsSceneHandle handle)
{
    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    auto it = registry.scenes.Find(handle);
    if (it == registry.scenes.end())
        return;
    PhysicsSceneData* scene = it->value;
    // Taken out of the table first, so a lookup by handle cannot reach the record while it is torn
    // down.
    registry.scenes.Erase(it);
    scene->~PhysicsSceneData();
    FreeMemory(scene, kMemPhysics);
}
