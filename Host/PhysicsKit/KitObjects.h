#pragma once

#include "Host/PhysicsKit/KitTypes.h"

// The kit's foundation, physics object, materials, meshes, actors and shapes.
// Objects are made by their factories and end with Release(); a failed
// creation answers nullptr after a report through the error callback.
namespace physkit
{
class InputStream;
class Scene;
class SceneDesc;

// Implemented by the engine: every allocation of the kit and of Bullet.
// Allocate returns memory aligned to 16 bytes.
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    virtual void* Allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void Deallocate(void* ptr) = 0;
};

// Implemented by the engine: the kit's reports (ErrorCode values).
class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void ReportError(uint32_t code, const char* message, const char* file, int line) = 0;
};

class Foundation
{
public:
    // Reports whose code is not in the mask are dropped.
    virtual void SetErrorLevel(uint32_t mask) = 0;
    virtual uint32_t GetErrorLevel() const = 0;
    virtual void Release() = 0;

protected:
    virtual ~Foundation() = default;
};

// One foundation per process: a second answers nullptr (invalid operation).
Foundation* CreateFoundation(AllocatorCallback& allocator, ErrorCallback& errors);
Foundation* GetFoundation();

class Material
{
public:
    virtual void SetStaticFriction(float value) = 0;
    virtual float GetStaticFriction() const = 0;
    virtual void SetDynamicFriction(float value) = 0;
    virtual float GetDynamicFriction() const = 0;
    virtual void SetRestitution(float value) = 0;
    virtual float GetRestitution() const = 0;
    virtual void SetFrictionCombineMode(CombineMode mode) = 0;
    virtual CombineMode GetFrictionCombineMode() const = 0;
    virtual void SetRestitutionCombineMode(CombineMode mode) = 0;
    virtual CombineMode GetRestitutionCombineMode() const = 0;
    virtual void Release() = 0;

    void* userData = nullptr;

protected:
    virtual ~Material() = default;
};

// A convex hull of points; shapes keep it alive until they are gone.
class ConvexMesh
{
public:
    virtual uint32_t GetNbVertices() const = 0;
    virtual const Vector3f* GetVertices() const = 0;
    virtual void Release() = 0;

protected:
    virtual ~ConvexMesh() = default;
};

// Triangles over a vertex array. Degenerate triangles are dropped; the remap
// table gives, for each triangle kept, its index in the source list.
class TriangleMesh
{
public:
    virtual uint32_t GetNbVertices() const = 0;
    virtual const Vector3f* GetVertices() const = 0;
    virtual uint32_t GetNbTriangles() const = 0;
    virtual const uint32_t* GetTriangles() const = 0;
    virtual const uint32_t* GetTrianglesRemap() const = 0;
    virtual void Release() = 0;

protected:
    virtual ~TriangleMesh() = default;
};

// A grid of heights, rows along x and columns along z.
class HeightField
{
public:
    virtual uint32_t GetNbRows() const = 0;
    virtual uint32_t GetNbColumns() const = 0;
    virtual int16_t GetSample(uint32_t row, uint32_t column) const = 0;
    virtual void Release() = 0;

protected:
    virtual ~HeightField() = default;
};

// An exclusive shape: one actor, one material.
class Shape
{
public:
    virtual Actor* GetActor() const = 0;
    virtual GeometryType GetGeometryType() const = 0;
    virtual Geometry GetGeometry() const = 0;
    // The same geometry type with new sizes.
    virtual void SetGeometry(const Geometry& geometry) = 0;
    virtual void SetLocalPose(const Pose& pose) = 0;
    virtual Pose GetLocalPose() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual void SetFlag(uint32_t flag, bool value) = 0;
    virtual uint32_t GetFlags() const = 0;
    // Setting the simulation filter data, even unchanged, has the shader asked
    // again for every pair of the shape.
    virtual void SetSimulationFilterData(const FilterData& data) = 0;
    virtual FilterData GetSimulationFilterData() const = 0;
    virtual void SetQueryFilterData(const FilterData& data) = 0;
    virtual FilterData GetQueryFilterData() const = 0;
    virtual void SetContactOffset(float offset) = 0;
    virtual float GetContactOffset() const = 0;
    virtual void SetRestOffset(float offset) = 0;
    virtual float GetRestOffset() const = 0;
    virtual void SetMaterials(Material* const* materials, uint16_t count) = 0;
    virtual uint16_t GetNbMaterials() const = 0;
    virtual uint32_t GetMaterials(Material** buffer, uint32_t size) const = 0;

    void* userData = nullptr;

protected:
    virtual ~Shape() = default;
};

class RigidDynamic;

// A static or dynamic actor with its exclusive shapes.
class Actor
{
public:
    virtual ActorConcreteType GetConcreteType() const = 0;
    virtual RigidDynamic* IsRigidDynamic() = 0;
    virtual Scene* GetScene() const = 0;
    virtual void SetActorFlag(uint32_t flag, bool value) = 0;
    virtual uint32_t GetActorFlags() const = 0;
    virtual Pose GetGlobalPose() const = 0;
    virtual void SetGlobalPose(const Pose& pose, bool wake = true) = 0;
    virtual Shape* CreateShape(const Geometry& geometry, Material* const* materials, uint16_t materialCount, uint32_t shapeFlags) = 0;
    virtual void DetachShape(Shape& shape, bool wakeOnLostTouch = true) = 0;
    virtual uint32_t GetNbShapes() const = 0;
    virtual uint32_t GetShapes(Shape** buffer, uint32_t size, uint32_t start = 0) const = 0;
    // Releases the shapes too; an actor in a scene leaves it first.
    virtual void Release() = 0;

    void* userData = nullptr;

protected:
    virtual ~Actor() = default;
};

class RigidStatic : public Actor
{
};

class RigidDynamic : public Actor
{
public:
    virtual void SetMass(float mass) = 0;
    virtual float GetMass() const = 0;
    virtual void SetMassSpaceInertiaTensor(const Vector3f& inertia) = 0;
    virtual Vector3f GetMassSpaceInertiaTensor() const = 0;
    // The centre-of-mass frame relative to the actor.
    virtual void SetCMassLocalPose(const Pose& pose) = 0;
    virtual Pose GetCMassLocalPose() const = 0;
    virtual void SetLinearVelocity(const Vector3f& velocity, bool wake = true) = 0;
    virtual Vector3f GetLinearVelocity() const = 0;
    virtual void SetAngularVelocity(const Vector3f& velocity, bool wake = true) = 0;
    virtual Vector3f GetAngularVelocity() const = 0;
    virtual void AddForce(const Vector3f& force, ForceMode mode = kForceModeForce, bool wake = true) = 0;
    virtual void SetRigidBodyFlag(uint32_t flag, bool value) = 0;
    virtual uint32_t GetRigidBodyFlags() const = 0;
    virtual void SetLinearDamping(float damping) = 0;
    virtual float GetLinearDamping() const = 0;
    virtual void SetAngularDamping(float damping) = 0;
    virtual float GetAngularDamping() const = 0;
    virtual void SetSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1) = 0;
    virtual void GetSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const = 0;
    // Mass-normalised kinetic energy below which the body may sleep.
    virtual void SetSleepThreshold(float threshold) = 0;
    virtual float GetSleepThreshold() const = 0;
    virtual void SetMaxAngularVelocity(float velocity) = 0;
    virtual float GetMaxAngularVelocity() const = 0;
    virtual void SetMaxDepenetrationVelocity(float velocity) = 0;
    virtual float GetMaxDepenetrationVelocity() const = 0;
    // Kinematic bodies only: the pose the next step moves the body to.
    virtual void SetKinematicTarget(const Pose& target) = 0;
    virtual bool GetKinematicTarget(Pose& target) const = 0;
    virtual bool IsSleeping() const = 0;
    virtual void WakeUp() = 0;
    virtual void PutToSleep() = 0;
};

class VisualDebugger;

class Physics
{
public:
    virtual Foundation& GetFoundation() = 0;
    virtual const ToleranceScale& GetTolerancesScale() const = 0;
    // Recorded only: Bullet has one height-field collision.
    virtual void RegisterHeightFields(bool unified) = 0;
    virtual bool GetUnifiedHeightFields() const = 0;
    virtual Scene* CreateScene(const SceneDesc& desc) = 0;
    virtual uint32_t GetNbScenes() const = 0;
    // At most 65,535 materials exist at once.
    virtual Material* CreateMaterial(float staticFriction, float dynamicFriction, float restitution) = 0;
    virtual uint32_t GetNbMaterials() const = 0;
    virtual uint32_t GetMaterials(Material** buffer, uint32_t size, uint32_t start = 0) const = 0;
    virtual RigidStatic* CreateRigidStatic(const Pose& pose) = 0;
    virtual RigidDynamic* CreateRigidDynamic(const Pose& pose) = 0;
    // The hull of at least four points that do not all lie in one plane.
    virtual ConvexMesh* CreateConvexMesh(const Vector3f* points, uint32_t count) = 0;
    // Three indices per triangle; `flipped` reverses every triangle's winding.
    virtual TriangleMesh* CreateTriangleMesh(const Vector3f* points, uint32_t pointCount, const uint32_t* indices,
                                             uint32_t triangleCount, bool flipped = false) = 0;
    // Meshes read back from the cooked byte form (KitCooking.h); nullptr
    // after a report when the bytes are not a cooked mesh of that kind.
    virtual ConvexMesh* CreateConvexMesh(InputStream& stream) = 0;
    virtual TriangleMesh* CreateTriangleMesh(InputStream& stream) = 0;
    // rows * columns heights, row-major, at least 2 by 2.
    virtual HeightField* CreateHeightField(uint32_t rows, uint32_t columns, const int16_t* heights) = 0;
    // Releases what is left of scenes, actors, materials and meshes too.
    virtual void Release() = 0;

protected:
    virtual ~Physics() = default;
};

// `visualDebugger` may be nullptr; allocation tracking is not kept.
Physics* CreatePhysics(Foundation& foundation, const ToleranceScale& scale, bool trackOutstandingAllocations = false,
                       VisualDebugger* visualDebugger = nullptr);
Physics* GetPhysics();

// Visual-debugger transports do nothing here: no socket or file is opened.
class VisualDebuggerTransport
{
public:
    virtual bool Connect() = 0;
    virtual bool IsConnected() const = 0;
    virtual void Disconnect() = 0;
    virtual void Release() = 0;

protected:
    virtual ~VisualDebuggerTransport() = default;
};
VisualDebuggerTransport* CreateSocketTransport(const char* host, int port, uint32_t timeoutMilliseconds);
VisualDebuggerTransport* CreateFileTransport(const char* path);

// The character-controller manager of a scene; it manages no controllers.
class ControllerManager
{
public:
    virtual Scene& GetScene() const = 0;
    virtual void Release() = 0;

protected:
    virtual ~ControllerManager() = default;
};
ControllerManager* CreateControllerManager(Scene& scene, bool lockingEnabled = false);
} // namespace physkit
