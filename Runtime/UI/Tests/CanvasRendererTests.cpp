/*
 * Checks how CanvasRenderer setters record change, through two results read side by side: the
 * dirty bits on the renderer and its place in the CanvasManager queue for its canvas. The first
 * test runs a table of setters on one shared renderer, so each row starts from the values the rows
 * above it left. The next two feed bad indices and oversized meshes and read the messages through
 * LogCapture. The last shows that dirty bits can be set while the queue still leaves the renderer
 * out, when its canvas is inactive.
 */
#include <functional>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
using CanvasRendererTest = CanvasTest;

TEST_F(CanvasRendererTest, SettersSetTheirDirtyBitsAndQueueTheRenderer)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& renderer = MakeRenderer("Image", canvas.GetGameObject());
    Mesh& mesh = MakeMesh("Quad", 1);
    Texture2D& texture = NewTexture<Texture2D>("Tex");
    Material* material = CreateObjectFromCode<Material>();
    m_Assets.push_back(material);
    // The count comes first because SetMaterial checks its index against it; slot 0 exists from
    // here on.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
    renderer.SetTexture(&texture);
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    const float clip[4] = {1, 2, 3, 4};

    struct Row
    {
        const char* name;
        std::function<void()> set;
        uint16_t dirty;
    };
    // Row order matters: "the same material" expects 0 because slot 0 already holds it and
    // survives the growth to 3 slots. Setting an equal colour still marks 0x840, whereas equal
    // counts, materials, textures, cull and clipping mark nothing. Each non-zero result contains
    // 0x800. For clear, 0xC6D already includes all bits of 0x825 and 0x808, so the expected value
    // is 0xC6D.
    const Row rows[] = {
        {"the same colour again", [&] { renderer.SetColor(ColorRGBAf(1, 0, 0, 1)); }, 0x840},
        {"a mesh", [&] { renderer.SetMesh(&mesh); }, 0x825},
        {"a material count", [&] { renderer.SetMaterialCount(3); }, 0x808},
        {"the same material count", [&] { renderer.SetMaterialCount(3); }, 0},
        {"the same material", [&] { renderer.SetMaterial(material, 0); }, 0},
        {"another material", [&] { renderer.SetMaterial(nullptr, 0); }, 0x808},
        {"the same texture", [&] { renderer.SetTexture(&texture); }, 0},
        {"no texture", [&] { renderer.SetTexture(nullptr); }, 0x808},
        {"an alpha texture", [&] { renderer.SetAlphaTexture(&texture); }, 0x808},
        {"cull", [&] { renderer.SetCull(true); }, 0xA00},
        {"cull again", [&] { renderer.SetCull(true); }, 0},
        {"clipping", [&] { renderer.EnableRectClipping(clip); }, 0x810},
        {"the same clipping", [&] { renderer.EnableRectClipping(clip); }, 0},
        {"no clipping", [&] { renderer.DisableRectClipping(); }, 0x810},
        {"no clipping again", [&] { renderer.DisableRectClipping(); }, 0},
        {"clear", [&] { renderer.Clear(); }, 0xC6D | 0x825 | 0x808},
    };
    CanvasManager& manager = *GetCanvasManager();
    for (const Row& row : rows)
    {
        // Flags and queue are separate state, so both are emptied before each row; otherwise a row
        // expecting 0 would see what the row before it left.
        renderer.ClearDirtyFlags();
        manager.RemoveDirtyRenderer(&canvas, renderer);
        row.set();
        EXPECT_EQ(renderer.GetDirtyFlags(), row.dirty) << row.name;
        EXPECT_EQ(manager.IsDirtyRenderer(&canvas, renderer), row.dirty != 0) << row.name;
    }
    // Clear also resets values: green was 0 in the red set above and reads 1 again, and the mesh
    // is gone.
    EXPECT_EQ(renderer.GetColor().g, 1.0f);
    EXPECT_EQ(renderer.GetMeshData(), nullptr);
}

TEST_F(CanvasRendererTest, BadMaterialIndicesAndLargeMeshesAreReported)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& renderer = MakeRenderer("Image", canvas.GetGameObject());
    Material* material = CreateObjectFromCode<Material>();
    m_Assets.push_back(material);
    renderer.SetMaterialCount(3);
    renderer.ClearDirtyFlags();
    {
        // The inner scope ends this capture before the second one starts, so the mesh message is
        // counted alone.
        LogCapture log;
        // With three slots the valid indices are 0 to 2, so 3 is the first one refused. No pop
        // material count was set, so there even index 0 is out of range.
        renderer.SetMaterial(material, 3);
        renderer.SetPopMaterial(material, 0);
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].message, "Failed setting material. Index is out of bounds.");
        EXPECT_EQ(log.Entries()[1].message, "Failed setting material. Index is out of bounds.");
    }
    EXPECT_EQ(renderer.GetDirtyFlags(), 0);
    EXPECT_EQ(renderer.GetMaterialID(2), 0);

    // Nine is one past the limit of 8. The mesh is still accepted with a message, as the non-null
    // mesh data shows.
    Mesh& mesh = MakeMesh("Many", 9);
    LogCapture log;
    renderer.SetMesh(&mesh);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Mesh 'Many' has more than the 8 submeshes. Extra submeshes will be ignored.");
    EXPECT_NE(renderer.GetMeshData(), nullptr);
}

TEST_F(CanvasRendererTest, ASubMeshTooLargeForOneBatchIsReportedOnce)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& renderer = MakeRenderer("Image", canvas.GetGameObject());
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Assets.push_back(mesh);
    mesh->SetName("Huge");
    // 65538 is the first multiple of 3 above 65535, so the indices form whole triangles (21846 of
    // them) and each index names a different vertex.
    const uint32_t count = 65538;
    std::vector<Vector3f> positions(count, Vector3f(0, 0, 0));
    std::vector<uint32_t> indices(count);
    for (uint32_t i = 0; i < count; ++i)
        indices[i] = i;
    mesh->SetVertices(positions.data(), count);
    // The highest index is 65537, which 16 bits cannot hold, so the wide format is set before the
    // indices are.
    ASSERT_TRUE(mesh->SetIndexFormat(kIndexFormatUInt32));
    mesh->SetSubMeshCount(2, false);
    ASSERT_TRUE(mesh->SetIndices(indices.data(), count, 0, kPrimitiveTriangles, false, 0));
    ASSERT_TRUE(mesh->SetIndices(indices.data(), count, 1, kPrimitiveTriangles, false, 0));
    // Capture starts after the mesh is built, so it holds what SetMesh reports. Both sub-meshes
    // are too large, yet one message is expected.
    LogCapture log;
    renderer.SetMesh(mesh);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Mesh 'Huge' has a submesh of more than 65535 vertices, which a canvas cannot draw.");
    EXPECT_NE(renderer.GetMeshData(), nullptr);
}

TEST_F(CanvasRendererTest, UngatheredAndInactiveCanvasRenderersStayOutOfTheQueue)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& renderer = MakeRenderer("Image", canvas.GetGameObject());
    // No canvas update has run yet, so the depth is still -1.
    EXPECT_EQ(renderer.GetAbsoluteDepth(), -1);

    GameObject& hidden = MakeUIObject("Hidden", nullptr, false);
    Canvas& inactiveCanvas = AddTestComponent<Canvas>(hidden);
    CanvasRenderer& orphan = MakeRenderer("Orphan", hidden);
    // The canvas is assigned by hand here, on an object that was never activated. The colour
    // change below still sets its bits, but the manager does not queue the renderer.
    orphan.SetCanvas(&inactiveCanvas);
    orphan.SetColor(ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(orphan.GetDirtyFlags(), 0x840);
    EXPECT_FALSE(GetCanvasManager()->IsDirtyRenderer(&inactiveCanvas, orphan));
}
} // namespace
