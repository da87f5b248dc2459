#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace physicstests
{
using ::LogCapture;

inline void EnsurePhysicsClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
        // The fit-to-renderer resets read a mesh renderer's bounds; a test
        // program that registered the renderer classes already keeps its
        // own.
        const bool renderer = FindTypeByName("Renderer") == nullptr;
        const bool meshRenderer = FindTypeByPersistentTypeID(MeshRenderer::kPersistentTypeID) == nullptr;
        if (renderer)
            VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        if (meshRenderer)
            VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        EnsurePhysicsModuleClassesForTests();
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        if (renderer)
            Renderer::InitializeClass();
        if (meshRenderer)
            MeshRenderer::InitializeClass();
        return true;
    }();
    (void)registered;
}

// The physics classes started as the engine starts them (kit, default scene,
// change systems), an empty manager table, and everything shut down again at
// the end.
class PhysicsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePhysicsClassesForTests();
        InitializeManagerContext();
        PhysicMaterial::InitializeClass();
        PhysicsManager::InitializeClass();
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        PhysicsManager::CleanupClass();
    }

    template <class T> T* Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object);
        return object;
    }

    PhysicsManager* MakeManager() { return Make<PhysicsManager>(); }

    std::vector<Object*> m_Objects;
};

// Settings as an older version (or hostile data) stored them: the fields that
// `Fields` states, under a root of the manager's type at the given version.
template <class Fields> struct StoredObject
{
    static const char* GetTypeString() { return Fields::kTypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        fields.Transfer(transfer);
    }
    int version = 1;
    Fields fields;
};

// Writes the object with the binary writer and reads it into another.
inline void BinaryCopy(Object& source, Object& destination)
{
    const std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    destination.DispatchTransferRead(reader);
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
}

using Matrix = dynamic_array<uint32_t>;

inline Matrix AllOnes(size_t words)
{
    Matrix matrix(kMemDefault);
    matrix.resize_initialized(words, 0xFFFFFFFFu);
    return matrix;
}

// A stored layer matrix alone.
struct MatrixField
{
    static constexpr const char* kTypeName = "PhysicsManager";
    Matrix matrix{kMemDefault};
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
        transfer.Align();
    }
};

// Loads a matrix in which only layer a's bit for layer b is clear (and b's
// for a when both ways).
inline void LoadMatrixIgnoring(PhysicsManager& manager, int a, int b, bool bothWays = false)
{
    StoredObject<MatrixField> stored;
    stored.version = 10;
    stored.fields.matrix = AllOnes(32);
    stored.fields.matrix[a] &= ~(1u << b);
    if (bothWays)
        stored.fields.matrix[b] &= ~(1u << a);
    SafeReadInto(stored, manager);
}

// The unit cube as renderers have it: four corners per face, 24 vertices,
// 12 triangles facing out.
inline void CubeGeometry(std::vector<Vector3f>& positions, std::vector<uint32_t>& indices)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        for (const float side : {-0.5f, 0.5f})
        {
            const uint32_t base = uint32_t(positions.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                Vector3f p;
                p[axis] = side;
                p[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
                p[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
                positions.push_back(p);
            }
            for (const uint32_t i : {0u, 1u, 3u, 0u, 3u, 2u})
                indices.push_back(base + (side > 0 ? i : (i == 1 ? 3 : i == 3 ? 1 : i)));
        }
    }
}

inline physkit::Material* FirstKitMaterial()
{
    physkit::Material* first = nullptr;
    GetKitPhysics()->GetMaterials(&first, 1);
    return first;
}
} // namespace physicstests

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Transform/Transform.h"

namespace physicstests
{
// The physics classes with a manager in its slot and the collider's message
// handlers; the game objects made through it are destroyed before the kit
// goes down.
class ColliderFixture : public PhysicsFixture
{
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        m_Manager = MakeManager();
        Collider::InitializeClass();
        if (!GetMessageHandler().IsSupportTableBuilt())
            GetMessageHandler().BuildSupportTable();
    }

    void TearDown() override
    {
        for (InstanceID id : m_GameObjects)
            if (Object* gameObject = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(gameObject);
        PhysicsFixture::TearDown();
    }

    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f::zero, GameObject* parent = nullptr)
    {
        GameObject& gameObject = parent != nullptr ? MakeTestChild(*parent, name) : MakeTestGameObject(name);
        gameObject.GetTransform().SetLocalPosition(position);
        if (parent == nullptr)
            m_GameObjects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    template <class T> T& AddCollider(GameObject& gameObject) { return AddTestComponent<T>(gameObject); }

    template <class T> T& MakeCollider(const char* name, const Vector3f& position = Vector3f::zero)
    {
        return AddCollider<T>(MakeGameObject(name, position));
    }

    physkit::Scene& DefaultKitScene() { return *GetPhysicsSceneData(m_Manager->GetDefaultPhysicsScene())->GetKitScene(); }

    // The collider whose shape the ray from `from` towards `to` hits first.
    Collider* RaycastCollider(const Vector3f& from, const Vector3f& to)
    {
        physkit::HitBuffer<physkit::RaycastHit> hits;
        DefaultKitScene().Raycast(from, Normalize(to - from), 1000.0f, hits);
        return hits.hasBlock ? static_cast<Collider*>(hits.block.shape->userData) : nullptr;
    }

    PhysicsManager* m_Manager = nullptr;
    std::vector<InstanceID> m_GameObjects;
};

inline void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Records of the kit layer among the captured ones.
inline size_t CountKitReports(const LogCapture& capture)
{
    size_t count = 0;
    for (const std::string& message : capture.Messages())
        count += message.rfind("[Physics.PhysX]", 0) == 0 ? 1 : 0;
    return count;
}
} // namespace physicstests
