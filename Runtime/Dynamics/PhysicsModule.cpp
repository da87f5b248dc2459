/*
 * Builds the physics kit step by step, from the foundation up to the default scene, and takes it
 * apart again at shut-down. Start-up also registers the transform change systems, whose indices
 * stay in one record that the hierarchy callbacks and the public accessor read. The scene
 * registry's initialized flag goes up as the last step of start-up and down as the first step of
 * shut-down. Separate functions register the physics classes and tie them, the scripting hooks and
 * the player-loop systems to the module.
 */
#include <strings.h>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsCollision.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

// The physics kit's start-up and shut-down with the PhysicsManager class.

namespace
{
// Filled by RegisterPhysicsTransformSystems and handed back by UnregisterPhysicsTransformSystems.
// An index of -1 means there is no such system, so test for it before using an index as a shift
// count.
PhysicsTransformSystems s_TransformSystems;

constexpr const char kVisualDebuggerHost[] = "127.0.0.1";
constexpr int kVisualDebuggerPort = 5425;
constexpr uint32_t kVisualDebuggerTimeoutMilliseconds = 10;

GameObject* GameObjectAt(const TransformAccess& access)
{
    // The pointer array runs parallel to the hierarchy's transforms. An entry can be null, so both
    // callbacks below skip a null result.
    Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
}

// Colliders re-attach to the rigid body that owns them after a parent change;
// the pending collider changes of a transform whose collider did are dropped
// (the re-attachment placed the shape already).
void OnColliderHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    // Builds one bit for each registered collider system. A negative index cannot be shifted by
    // and adds nothing; indices 2 and 3, for example, give 4 | 8 = 12. The one is widened to 64
    // bits before the shift so that indices above 31 work too.
    const uint64_t colliderSystems = (s_TransformSystems.colliderScale >= 0 ? uint64_t(1) << s_TransformSystems.colliderScale : 0) |
                                     (s_TransformSystems.colliderTR >= 0 ? uint64_t(1) << s_TransformSystems.colliderTR : 0);
    for (size_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = GameObjectAt(transforms[i]);
        if (gameObject == nullptr)
            continue;
        bool reattached = false;
        for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            // The |= does not short-circuit, so each collider of the game object gets its call
            // even after an earlier one has reported a re-attachment. Writing this with || would
            // leave the later colliders on their old body.
            if (component.IsDerivedFrom<Collider>())
                reattached |= static_cast<Collider&>(component).RecreateIfBodyChanged();
        }
        // Clears only the two collider bits. The body systems keep their own pending changes for
        // the same transform.
        if (reattached)
            transforms[i].hierarchy->systemChanged[transforms[i].index] &= ~colliderSystems;
    }
}

// Rigid bodies find their parent body again after a parent change.
void OnRigidbodyHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        GameObject* gameObject = GameObjectAt(transforms[i]);
        if (gameObject == nullptr)
            continue;
        for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            if (component.IsDerivedFrom<Rigidbody>())
                static_cast<Rigidbody&>(component).UpdateParentBody();
        }
    }
}

// Start-up returns straight after calling this, so no later step runs on a kit object that could
// not be created.
void StopWithFatalError(const char* message)
{
    EmitLog(message, kLogModeError | kLogModeFatal, __FILE__, __LINE__);
}

void RegisterPhysicsTransformSystems()
{
    // Scale is registered apart from position and rotation for colliders, and position apart from
    // rotation for bodies, so each kind of change can be picked up or dropped on its own. The two
    // parent-change systems belong to another dispatcher and take a callback at registration.
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    s_TransformSystems.colliderScale = changes.RegisterSystem("gColliderChangeHandle_S", kTransformChangeScale);
    s_TransformSystems.colliderTR =
        changes.RegisterSystem("gColliderChangeHandle_TR", kTransformChangePosition | kTransformChangeRotation);
    s_TransformSystems.bodyT = changes.RegisterSystem("gBodyChangeHandleT", kTransformChangePosition);
    s_TransformSystems.bodyR = changes.RegisterSystem("gBodyChangeHandleR", kTransformChangeRotation);
    s_TransformSystems.bodyAnimation = changes.RegisterSystem("gBodyPhysisAnimationHandle", kTransformChangeByAnimation);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    s_TransformSystems.colliderHierarchy =
        hierarchy.RegisterSystem("gColliderHierarchyChangeHandle", kHierarchyChangeParent, &OnColliderHierarchyChanged);
    s_TransformSystems.rigidbodyHierarchy =
        hierarchy.RegisterSystem("gRigidbodyHierarchyChangeHandle", kHierarchyChangeParent, &OnRigidbodyHierarchyChanged);
}

void UnregisterPhysicsTransformSystems()
{
    // The indices are passed by address so that the dispatcher can reset them. Each must go back
    // to the dispatcher that issued it: five to the transform dispatch, two to the hierarchy
    // dispatch.
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    changes.UnregisterSystem(&s_TransformSystems.colliderScale);
    changes.UnregisterSystem(&s_TransformSystems.colliderTR);
    changes.UnregisterSystem(&s_TransformSystems.bodyT);
    changes.UnregisterSystem(&s_TransformSystems.bodyR);
    changes.UnregisterSystem(&s_TransformSystems.bodyAnimation);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    hierarchy.UnregisterSystem(&s_TransformSystems.colliderHierarchy);
    hierarchy.UnregisterSystem(&s_TransformSystems.rigidbodyHierarchy);
}

// A transport only when the default scene has a visual-debugger client, which
// no kit scene has: nothing is ever connected.
void CreateVisualDebuggerTransport(PhysicsSdk& sdk, PhysicsSceneData* defaultScene)
{
    if (defaultScene == nullptr || defaultScene->GetKitScene() == nullptr ||
        defaultScene->GetKitScene()->GetVisualDebuggerClient() == nullptr || sdk.visualDebuggerTransport != nullptr ||
        !IsInteractiveSession())
        return;
    // The host constant can also name a file: a "file:" prefix in any letter case selects the file
    // transport, with the whole string passed on. The present value has no such prefix and takes
    // the socket branch.
    if (strncasecmp(kVisualDebuggerHost, "file:", 5) == 0)
        sdk.visualDebuggerTransport = physkit::CreateFileTransport(kVisualDebuggerHost);
    else
        sdk.visualDebuggerTransport = physkit::CreateSocketTransport(kVisualDebuggerHost, kVisualDebuggerPort, kVisualDebuggerTimeoutMilliseconds);
}

// Runs before a script domain unloads and again at class shut-down, because the cached collision
// and contact objects must not outlive the domain they belong to.
void ReleaseCachedCollisionObjects()
{
    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    registry.cachedCollision.Release();
    registry.cachedContacts.Release();
}
} // namespace

const PhysicsTransformSystems& GetPhysicsTransformSystems()
{
    return s_TransformSystems;
}

// Each step uses what the earlier ones made: physics needs the foundation, the extensions need
// physics, and the default scene needs them all. A failure returns at once and leaves the
// initialized flag unset.
void PhysicsManager::InitializeClass()
{
    // Maps field names found in older data to the current ones, so that saved settings still load.
    // Two different old names lead to m_DefaultSolverVelocityIterations.
    RegisterFieldRenaming("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRenaming("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldRenaming("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldRenaming("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");

    PhysicsSdk& sdk = GetPhysicsSdk();
    sdk.foundation = physkit::CreateFoundation(sdk.allocator, sdk.errorStream);
    if (sdk.foundation == nullptr)
        return StopWithFatalError("Couldn't load physics");
    // Keeps every error class except debug and performance warnings, which are masked out of the
    // full set.
    sdk.foundation->SetErrorLevel(physkit::kErrorMaskAll & ~uint32_t(physkit::kErrorDebugWarning | physkit::kErrorPerfWarning));
    // One scale serves both the physics object and the cooking parameters below. Keep them the
    // same, since cooked meshes are used with this physics object.
    physkit::ToleranceScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    sdk.physics = physkit::CreatePhysics(*sdk.foundation, scale, false, sdk.visualDebugger);
    if (sdk.physics == nullptr)
        return StopWithFatalError("Couldn't load physics");
    if (!physkit::InitExtensions(*sdk.physics, sdk.visualDebugger))
        return StopWithFatalError("PxInitExtensions failed!");
    physkit::CookingParams cookingParams;
    cookingParams.scale = scale;
    sdk.cooking = physkit::CreateCooking(*sdk.foundation, cookingParams);
    InstallMeshCollisionServices();
    CreatePhysicsInterface();
    CreatePhysicsRaycastInterface();

    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    // The default scene can be added only now that the kit exists. Its handle is stored first
    // because the transport set-up on the next line looks the scene up by it.
    registry.defaultHandle = AddPhysicsSceneToRegistry();
    CreateVisualDebuggerTransport(sdk, GetPhysicsSceneData(registry.defaultHandle));

    RegisterPhysicsTransformSystems();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // CleanupClass leaves these two callbacks registered, so the checks keep a second start-up
    // from adding them twice.
    if (!callbacks.sceneReset.IsRegistered(&RecreateEmptyPhysicsScenes))
        callbacks.sceneReset.Register(&RecreateEmptyPhysicsScenes);
    if (!callbacks.beforeDomainUnload.IsRegistered(&ReleaseCachedCollisionObjects))
        callbacks.beforeDomainUnload.Register(&ReleaseCachedCollisionObjects);
    registry.initialized = true;
}

// Releases things before what they depend on: materials and scenes go while the physics object is
// alive, and the foundation goes last of the kit objects. The registry is destroyed at the very
// end because the steps before it still use it.
void PhysicsManager::CleanupClass()
{
    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    registry.initialized = false;
    ReleaseCachedCollisionObjects();
    DestroyPhysicsRaycastInterface();

    PhysicsSdk& sdk = GetPhysicsSdk();
    if (sdk.physics == nullptr)
        return;
    // The material objects can outlive this call, so each gives up its kit material here, before
    // the physics object that made it is released.
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<PhysicMaterial>(), materials);
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
    UnregisterPhysicsTransformSystems();
    if (sdk.visualDebuggerTransport != nullptr)
    {
        // The transport is disconnected before its release, and the pointer is cleared because
        // CreateVisualDebuggerTransport creates one only when it is null.
        sdk.visualDebuggerTransport->Disconnect();
        sdk.visualDebuggerTransport->Release();
        sdk.visualDebuggerTransport = nullptr;
    }
    RemovePhysicsSceneFromRegistry(registry.defaultHandle);
    registry.defaultHandle = kInvalidPhysicsSceneHandle;
    // Scenes their owners did not release would keep their records forever.
    dynamic_array<PhysicsSceneHandle> leftOver(kMemTempAlloc);
    // The handles are copied out first, so that removing scenes does not change the map while it
    // is being walked.
    for (auto& entry : registry.scenes)
        leftOver.push_back(entry.key);
    for (PhysicsSceneHandle handle : leftOver)
        RemovePhysicsSceneFromRegistry(handle);
    registry.scenes.ClearDealloc();
    RemoveMeshCollisionServices();
    DestroyPhysicsInterface();
    // From here the order is the exact reverse of creation: cooking, extensions, physics,
    // foundation. Each pointer is cleared after its release, which lets a later call see that the
    // kit is down.
    sdk.cooking->Release();
    sdk.cooking = nullptr;
    physkit::CloseExtensions();
    sdk.physics->Release();
    sdk.physics = nullptr;
    sdk.foundation->Release();
    sdk.foundation = nullptr;
    DestroyPhysicsSceneRegistry();
}

VELTO_IMPLEMENT_OBJECT_CLASS(PhysicsManager, 55, "")
VELTO_IMPLEMENT_OBJECT_CLASS(PhysicMaterial, 134, "")
VELTO_IMPLEMENT_OBJECT_CLASS(Rigidbody, 54, "")
VELTO_IMPLEMENT_OBJECT_CLASS(Collider, 56, "")
VELTO_IMPLEMENT_OBJECT_CLASS(BoxCollider, 65, "")
VELTO_IMPLEMENT_OBJECT_CLASS(SphereCollider, 135, "")
VELTO_IMPLEMENT_OBJECT_CLASS(CapsuleCollider, 136, "")
VELTO_IMPLEMENT_OBJECT_CLASS(Joint, 57, "Velto")
VELTO_IMPLEMENT_OBJECT_CLASS(FixedJoint, 138, "Velto")

void RegisterPhysicsClasses()
{
    // The module name must match the one given to SetEngineModule below. A new physics class needs
    // a line here and an AddClass line in RegisterDynamicsModule; both lists hold the same ten
    // classes.
    RegisterClass_PhysicsManager("Physics");
    RegisterClass_PhysicMaterial("Physics");
    RegisterClass_Rigidbody("Physics");
    RegisterClass_Collider("Physics");
    RegisterClass_BoxCollider("Physics");
    RegisterClass_SphereCollider("Physics");
    RegisterClass_CapsuleCollider("Physics");
    RegisterClass_MeshCollider("Physics");
    RegisterClass_Joint("Physics");
    RegisterClass_FixedJoint("Physics");
}

void RegisterDynamicsModule(ModuleRegistration& registration)
{
    // The scripting side of physics while "Physics" is initialised: the
    // collision messages' managed records (PhysicsCollision.h).
    registration.SetEngineModule("Physics", &InstallPhysicsScriptingModule, &RemovePhysicsScriptingModule);
    registration.AddClass(VELTO_MODULE_CLASS(Rigidbody));
    registration.AddClass(VELTO_MODULE_CLASS(Collider));
    registration.AddClass(VELTO_MODULE_CLASS(CapsuleCollider));
    registration.AddClass(VELTO_MODULE_CLASS(MeshCollider));
    registration.AddClass(VELTO_MODULE_CLASS(BoxCollider));
    registration.AddClass(VELTO_MODULE_CLASS(PhysicMaterial));
    registration.AddClass(VELTO_MODULE_CLASS(SphereCollider));
    registration.AddClass(VELTO_MODULE_CLASS(PhysicsManager));
    registration.AddClass(VELTO_MODULE_CLASS(Joint));
    registration.AddClass(VELTO_MODULE_CLASS(FixedJoint));
    // The part before the slash names the player-loop phase and the rest names the system inside
    // it, so these strings must match the loop's own names.
    registration.JoinPlayerLoopSystem("FixedUpdate/PhysicsFixedUpdate", &PhysicsFixedUpdateSystem);
    registration.JoinPlayerLoopSystem("PreUpdate/PhysicsUpdate", &PhysicsUpdateSystem);
    registration.JoinPlayerLoopSystem("EarlyUpdate/PhysicsResetInterpolatedTransformPosition", &PhysicsResetInterpolatedTransformPositionSystem);
}
