/*
 * Checks which colour the shape module keeps for each sub-mesh when it emits from a mesh renderer.
 * The fixture builds a renderer with three sub-meshes and materials that declare a single colour
 * property, then AcquireMeshData fills m_MeshColors for the tests to read. Meshes and GameObjects
 * made on the way are collected in lists and destroyed in TearDown.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Shape/Tests/ShapeTestSupport.h"
#include "Runtime/Shaders/Tests/PropertyNamesBeforeStartUpTestSupport.h"

namespace
{
// Mesh renderers whose materials come from shaders made in the test.
class ShapeMaterialColorTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        EnsureShapeClassesForTests();
    }
    void TearDown() override
    {
        // The module gives up its geometry and leaves the mesh's users while the mesh still
        // exists. The GameObjects go next, since their renderers refer to the meshes deleted after
        // them, and the base class comes last.
        module.ReleaseMeshData();
        module.RemoveFromMeshUsers();
        for (GameObject* gameObject : gameObjects)
            DestroyObjectChecked(gameObject);
        for (Object* object : objects)
            Object::DeleteInstance(object);
        MaterialTest::TearDown();
    }
    // A shader declaring one colour property with the value given.
    Material* MaterialWith(const char* property, const ColorRGBAf& value)
    {
        SerializedShader parsed = MakeParsedShader(property, {MakeSubShader({MakePass("P", nullptr)})});
        parsed.m_Props.push_back(MakeShaderProperty(property, kSerializedPropertyColor, value.r, value.g, value.b, value.a));
        return NewMaterial(BuildShader(parsed));
    }
    MeshRenderer& RendererOfThreeParts()
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName("Parts");
        // Listed at once, so TearDown deletes the mesh even if a later check fails.
        objects.push_back(mesh);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 3);
        // The count has to be set before the loop fills sub-meshes 0 to 2. All three use the same
        // triangle, because the tests only look at their colours.
        mesh->SetSubMeshCount(3, false);
        const uint32_t triangle[3] = {0, 1, 2};
        for (uint32_t s = 0; s < 3; ++s)
            EXPECT_TRUE(mesh->SetIndices(triangle, 3, s, kPrimitiveTriangles, true, 0));
        GameObject& gameObject = MakeTestGameObject("Emitter");
        gameObjects.push_back(&gameObject);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponentInternal(gameObject, TypeOf<MeshRenderer>(), nullptr));
        renderer.SetMeshID(mesh->GetInstanceID());
        return renderer;
    }

    ShapeModule module{kMemDefault};
    std::vector<GameObject*> gameObjects;
    std::vector<Object*> objects;
};
using ShapeMaterialColorDeathTest = ShapeMaterialColorTest;
} // namespace

TEST_F(ShapeMaterialColorTest, SubMeshColoursComeFromColorElseTintColorElseWhite)
{
    MeshRenderer& renderer = RendererOfThreeParts();
    // Two materials for three sub-meshes, which leaves the third without one and tests the white
    // fallback.
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(MaterialWith("_Color", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f))->GetInstanceID(), 0);
    renderer.SetMaterial(MaterialWith("_TintColor", ColorRGBAf(0.0f, 0.5f, 0.0f, 1.0f))->GetInstanceID(), 1);
    module.type = kShapeMeshRenderer;
    module.m_MeshRenderer = PPtr<MeshRenderer>(&renderer);
    module.AcquireMeshData(nullptr, Matrix4x4f::identity);
    ASSERT_EQ(module.m_MeshColors.size(), 3u);
    EXPECT_EQ(module.m_MeshColors[0], ColorRGBA32(255, 0, 0, 255));
    // 0.5 * 255 is 127.5, which is expected to round up to 128.
    EXPECT_EQ(module.m_MeshColors[1], ColorRGBA32(0, 128, 0, 255));
    EXPECT_EQ(module.m_MeshColors[2], kShapeWhite) << "a slot past the renderer's materials";

    // A material with neither property.
    renderer.SetMaterial(MaterialWith("_Other", ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f))->GetInstanceID(), 0);
    // Released and acquired again so that the colours are taken from the new material.
    module.ReleaseMeshData();
    module.AcquireMeshData(nullptr, Matrix4x4f::identity);
    EXPECT_EQ(module.m_MeshColors[0], kShapeWhite);
}

// The colour names are looked up on every preparation; one that comes before
// start-up leaves start-up no record of them on its gone stack.
TEST_F(ShapeMaterialColorDeathTest, MeshColoursTakenBeforeStartUpLeaveNoRecordOnTheStack)
{
    MeshRenderer& renderer = RendererOfThreeParts();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(MaterialWith("_Color", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f))->GetInstanceID(), 0);
    module.type = kShapeMeshRenderer;
    module.m_MeshRenderer = PPtr<MeshRenderer>(&renderer);
    // EXPECT_EXIT runs the statement in a child process, so what happens to start-up there does
    // not reach the other tests. Ending with code 0 is the pass; a crash on the way ends the child
    // differently and fails the test.
    EXPECT_EXIT(RunBeforeStartUpAndExit([this] { module.AcquireMeshData(nullptr, Matrix4x4f::identity); }), testing::ExitedWithCode(0),
                "");
}
