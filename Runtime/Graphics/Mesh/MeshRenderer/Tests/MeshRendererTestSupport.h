/*
 * Provides the fixture, the test components and the class set-up shared by the mesh filter, mesh
 * renderer and node tests. Classes, type registry and message callbacks are prepared once, when
 * the first fixture starts, and stay for the whole process. Each test then makes its objects
 * through the fixture, which records them and destroys them in TearDown, game objects before
 * meshes. Messages reach the listener through a callback registered for its type, which raises a
 * counter that tests read.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"

// A component that writes down the "OnMeshFilterChanged" messages its game
// object gets.
class MeshFilterListener : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(MeshFilterListener, Component)

public:
    MeshFilterListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Never set back, so a test saves the value and compares the difference.
    int changes = 0;
};

// A mesh renderer whose batch root a test sets (the field is only read from
// files otherwise).
class BatchedTestMeshRenderer : public MeshRenderer
{
    VELTO_DECLARE_OBJECT_CLASS(BatchedTestMeshRenderer, MeshRenderer)

public:
    BatchedTestMeshRenderer(MemLabelId label, ObjectCreationMode mode) : MeshRenderer(label, mode) {}
    void SetBatch(Transform* root, uint16_t firstSubMesh, uint16_t subMeshCount)
    {
        m_StaticBatchRoot = PPtr<Transform>(root);
        m_RendererData.staticBatchInfo = StaticBatchInfo{firstSubMesh, subMeshCount};
        // Local bounds depend on which sub-meshes are batched, so they are recomputed after the
        // range has changed.
        UpdateLocalBounds();
    }
};

inline void CountMeshFilterChanged(void*, Object& receiver, int32_t, MessageData&)
{
    // The cast is not checked; it holds because this callback is registered for the listener's
    // type.
    ++static_cast<MeshFilterListener&>(receiver).changes;
}

// The object model, meshes, the Renderer, the mesh filter and renderer and the
// listener, registered and initialised once per process.
inline void EnsureMeshRendererClassesForTests()
{
    // The initialiser of a static local runs once, so later fixtures pass straight through.
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
        EnsureObjectClassRegisteredForTests<MeshFilterListener>(900951, "MeshFilterListener", "", "Tests");
        EnsureObjectClassRegisteredForTests<BatchedTestMeshRenderer>(900952, "BatchedTestMeshRenderer", "", "Tests");
        // The order matters from here on: the classes are registered first, then the registry is
        // initialised, then the message handler, and only then are callbacks added.
        InitializeTypeRegistry();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        MeshFilter::InitializeClass();
        handler.RegisterMessageCallback(TypeOf<MeshFilterListener>(), kOnMeshFilterChanged, &CountMeshFilterChanged);
        // Comes after the last callback has been registered, so that the table covers the
        // listener's too.
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// Game objects and meshes made in the test, destroyed with the fixture.
class MeshRendererTest : public testing::Test
{
protected:
    void SetUp() override { EnsureMeshRendererClassesForTests(); }
    void TearDown() override
    {
        // Game objects go first and take their components with them, so renderers leave their
        // meshes' users before the meshes are deleted.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        // Objects a test destroyed itself are gone from the registry.
        for (InstanceID id : m_Objects)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                Object::DeleteInstance(object);
        // The scene is shared by all tests, so a node left behind by one would disturb the next.
        EXPECT_EQ(GetRendererScene().GetNodeCount(), 0u);
    }

    // The fixture keeps a bare pointer for TearDown, so a test that destroys the object itself
    // must also take it out of m_GameObjects.
    GameObject& NewGameObject(const char* name = "G", bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject(name, active);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // T must be registered beforehand, because the component is made from its type.
    template <class T> T& Add(GameObject& gameObject)
    {
        Component* component = AddComponentInternal(gameObject, TypeOf<T>(), nullptr);
        EXPECT_NE(component, nullptr);
        return *static_cast<T*>(component);
    }
    // A mesh of two triangle sub-meshes: sub-mesh i spans x in [3i, 3i + 1],
    // y in [0, 1 + i], z 0.
    Mesh& NewTwoPartMesh(const char* name = "TwoParts")
    {
        Mesh& mesh = NewMesh(name);
        const Vector3f positions[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                       Vector3f(3, 0, 0), Vector3f(4, 0, 0), Vector3f(3, 2, 0)};
        mesh.SetVertices(positions, 6);
        // The count is set before the indices, so that sub-mesh 1 exists when its indices arrive.
        mesh.SetSubMeshCount(2, false);
        const uint32_t first[3] = {0, 1, 2};
        const uint32_t second[3] = {3, 4, 5};
        EXPECT_TRUE(mesh.SetIndices(first, 3, 0, kPrimitiveTriangles, true, 0));
        EXPECT_TRUE(mesh.SetIndices(second, 3, 1, kPrimitiveTriangles, true, 0));
        // The whole mesh spans x 0 to 4 and y 0 to 2, which gives the centre (2, 1, 0) and the
        // extent (2, 1, 0) that tests rely on.
        mesh.RecalculateBounds();
        return mesh;
    }
    Mesh& NewMesh(const char* name)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName(name);
        Keep(*mesh);
        return *mesh;
    }

    std::vector<GameObject*> m_GameObjects;
    // Keeps the id and not the pointer, so TearDown can ask whether the object still exists and a
    // test may delete it early.
    void Keep(Object& object) { m_Objects.push_back(object.GetInstanceID()); }

    std::vector<InstanceID> m_Objects;
};
