/*
 * Tests the drawing through the properties left on the material and the draws kept by a recording
 * vertex buffer. SetUp installs the replaced services and the device, then the pass context and
 * the shader map that drawing depends on, and TearDown removes them after the objects. A typical
 * test lists a shader, builds a material on it, draws, and reads the last recorded draw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GUITexture/GUITextureDrawing.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
// Registers the classes once per process and builds the type registry after them.
void EnsureGUITextureClassesForTests()
{
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Textures and shaders built on the recording device, a shader map with
// "Hidden/Internal-GUITexture" and a dynamic VBO that keeps what it draws.
class GUITextureDrawingTest : public TextureTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureGUITextureClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        GetGraphicsCaps().shaderCaps |= (1u << 10) | (1u << 13);
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // The state taken here is given back by Restore in TearDown, once the device has been
        // unset.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        // DrawGUITexture returns early without a device, so this must precede the draws; DrawCount
        // reads from the same m_Device.
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        // Without a pass context DrawGUITexture would fill a chunk but never draw it, and the draw
        // counts would stay 0.
        CreateGlobalShaderPassContext();
        // Made as the first object, so the reverse loop in TearDown deletes it last.
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        m_Objects.push_back(m_Mapper);
        // The drawing's state outlives a test, so the matrices go back to identity and the screen
        // size to zero. Snapping is then off, and Rectf(5, 7, 12, 40) reaches the material
        // unchanged.
        InitializeGUITextureDrawing();
        SetGUIScreenSize(0.0f, 0.0f);
    }
    void TearDown() override
    {
        // CleanupGUITextureDrawing only drops its reference, so the default material is put on the
        // list first to be deleted with the rest. With the shader listed but not yet used, the
        // call makes the material here, which the loop then deletes.
        if (Material* material = m_Mapper->FindShader("Hidden/Internal-GUITexture") != nullptr ? GetGUITextureMaterial() : nullptr)
            m_Objects.push_back(material);
        CleanupGUITextureDrawing();
        SetGUIScreenSize(0.0f, 0.0f);
        // Newest first, so that materials are deleted before the shaders they were made from.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Object::DeleteInstance(*it);
        m_Objects.clear();
        // Class, context and device clean-up waits until the materials and shaders are gone.
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        TextureTest::TearDown();
    }
    // Builds a shader whose passes are named P0, P1 and so on and lists it under its name, so that
    // FindShader can return it. The fixture deletes it in TearDown.
    Shader* ListShader(const char* name, int passCount)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
            passes.push_back(MakePass(std::string("P").append(std::to_string(i)).c_str(), nullptr));
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader(passes)});
        // Declares the texture property that DrawGUITexture sets and a test reads back.
        parsed.m_Props.push_back(SerializedProperty());
        parsed.m_Props.back().m_Name = "_MainTex";
        parsed.m_Props.back().m_Type = kSerializedPropertyTexture;
        parsed.m_Props.back().m_DefTexture.m_DefaultName = "white";
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Objects.push_back(shader);
        BuildShaderFromParsedForm(shader, parsed);
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        // Entries go from shader to name, so the index used for names is rebuilt after each
        // addition.
        m_Mapper->GetShaders().RebuildNameIndex();
        return shader;
    }
    // The name shows up in the message for an invalid pass. The fixture owns the material.
    Material& NewMaterial(Shader* shader, const char* name)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetName(name);
        m_Objects.push_back(material);
        return *material;
    }
    // Draws add up over a test, so later expectations include the earlier calls.
    size_t DrawCount() { return TestDynamicVBO::Of(m_Device).draws.size(); }

    std::vector<Object*> m_Objects;
    ScriptMapper* m_Mapper = nullptr;

private:
    GpuProgramStateSnapshot m_SavedPrograms;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

TEST_F(GUITextureDrawingTest, PointsSnapToPixelsWithABiasBelowAHalf)
{
    struct Case
    {
        float screenWidth;
        float x;
        float pixel;
        float snapped;
    };
    const Case cases[] = {
        // Halfway (50.5) stays on the lower pixel.
        {100.0f, 0.01f, 50.0f, 0.0f},
        {100.0f, 0.012f, 51.0f, 0.02f},
        // No screen size: the point as it is.
        {0.0f, 0.012f, 0.012f, 0.012f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        // With identity matrices the point is already in clip space: 0.01 at width 100 is pixel
        // 50.5, and 50.5 + 0.48 floors to 50, which maps back to 0.
        SetGUIScreenSize(c.screenWidth, c.screenWidth);
        Vector2f pixel;
        const Vector2f snapped = SnapGUIPointToPixels(Vector2f(c.x, c.x), &pixel);
        EXPECT_FLOAT_EQ(pixel.x, c.pixel);
        // The way back, 51 / 100 x 2 - 1, is not exactly 0.02 in floats, hence the tolerance.
        EXPECT_NEAR(snapped.x, c.snapped, 1e-6f);
    }
}

TEST_F(GUITextureDrawingTest, RadiiAreLimitedByTheRectAndZeroWidthsFillIt)
{
    Shader* shader = ListShader("Test/GUIBox", 1);
    Material& material = NewMaterial(shader, "Box");
    TestTexture& texture = NewTexture("Box");
    struct Case
    {
        const char* what;
        Vector4f widths;
        Vector4f radii;
        ColorRGBAf expectedWidths;
        ColorRGBAf expectedRadii;
    };
    // Half the shorter side of 12 x 40 is 6, so radii of 10 become 6, and widths of 3 stay because
    // 12 - 6 leaves 6. Without widths the rectangle's own size is used, as width, height, width,
    // height.
    const Case cases[] = {
        {"radii 10 on 12 x 40", Vector4f(3, 3, 3, 3), Vector4f(10, 10, 10, 10), ColorRGBAf(3, 3, 3, 3), ColorRGBAf(6, 6, 6, 6)},
        {"no widths or radii", Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), ColorRGBAf(12, 40, 12, 40), ColorRGBAf(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DrawGUITexture(Rectf(5, 7, 12, 40), &texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), c.widths, c.radii,
                       &material, -1);
        // The vectors are read back as colours, so r, g, b and a stand for x, y, z and w.
        const ColorRGBAf widths = material.GetColor(FastPropertyName("_BorderWidths"));
        const ColorRGBAf radii = material.GetColor(FastPropertyName("_CornerRadiuses"));
        const ColorRGBAf rect = material.GetColor(FastPropertyName("_Rect"));
        EXPECT_EQ(std::vector<float>({widths.r, widths.g, widths.b, widths.a}),
                  std::vector<float>({c.expectedWidths.r, c.expectedWidths.g, c.expectedWidths.b, c.expectedWidths.a}));
        EXPECT_EQ(std::vector<float>({radii.r, radii.g, radii.b, radii.a}),
                  std::vector<float>({c.expectedRadii.r, c.expectedRadii.g, c.expectedRadii.b, c.expectedRadii.a}));
        EXPECT_EQ(std::vector<float>({rect.r, rect.g, rect.b, rect.a}), std::vector<float>({5, 7, 12, 40}));
        EXPECT_EQ(material.GetTexture(FastPropertyName("_MainTex")), &texture);
    }
}

TEST_F(GUITextureDrawingTest, APassOutsideTheMaterialIsReportedAndDrawsNothingWhileMinusOneDrawsEveryPass)
{
    // The device's declaration for any layout (a stand-in address only
    // compared).
    alignas(16) static unsigned char s_Declaration[64];
    m_Device.SetAnswer(kGfxOpGetVertexDeclaration, reinterpret_cast<VertexDeclaration*>(s_Declaration));
    Shader* shader = ListShader("Test/TwoPasses", 2);
    Material& material = NewMaterial(shader, "Two");
    TestTexture& texture = NewTexture("Two");
    {
        LogCapture log;
        // Passes count from 0, so 2 is the first number outside a material with two.
        DrawGUITextureSimple(Rectf(0, 0, 8, 8), &texture, ColorRGBA32(255, 255, 255, 255), &material, 2);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Invalid pass number (2) for Graphics.DrawTexture. Material=Two, npasses=2"});
        EXPECT_EQ(DrawCount(), 0u);
    }
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), &texture, ColorRGBA32(255, 255, 255, 255), &material, -1);
    // One draw for each pass; the rejected call before added none.
    EXPECT_EQ(DrawCount(), 2u);
    const TestDynamicVBO::Draw& draw = TestDynamicVBO::Of(m_Device).draws.back();
    EXPECT_EQ(draw.vertexCount, 4u);
    EXPECT_EQ(draw.indexCount, 6u);
    EXPECT_EQ(draw.vertexStride, 24u);
    // The quads carry their layout although its static format was declared
    // after graphics started.
    EXPECT_EQ(draw.vertexDecl, reinterpret_cast<VertexDeclaration*>(s_Declaration));
    // Naming a pass adds a single draw to the two above.
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), &texture, ColorRGBA32(255, 255, 255, 255), &material, 1);
    EXPECT_EQ(DrawCount(), 3u);
}

TEST_F(GUITextureDrawingTest, BordersMakeANineSliceGridOfSixteenVertices)
{
    Material& material = NewMaterial(ListShader("Test/Grid", 1), "Grid");
    TestTexture& texture = NewTexture("Grid");
    // The size only affects the texture coordinates; the corner positions checked below come from
    // the rectangle and the borders.
    texture.width = 32;
    texture.height = 32;
    // Borders are left 2, right 3, top 4 and bottom 1. Columns: 0 + 2 = 2 and 20 - 3 = 17. Rows,
    // from the lower edge at 10: 10 - 1 = 9 and 0 + 4 = 4.
    DrawGUITextureWithBorders(Rectf(0, 0, 20, 10), &texture, 2, 3, 4, 1, ColorRGBA32(1, 2, 3, 4), &material, 0);
    ASSERT_EQ(DrawCount(), 1u);
    const TestDynamicVBO::Draw& draw = TestDynamicVBO::Of(m_Device).draws.back();
    ASSERT_EQ(draw.vertexCount, 16u);
    ASSERT_EQ(draw.indexCount, 54u);
    // Repeats the drawing's private vertex layout to read the recorded bytes, so it has to change
    // along with it.
    struct Vertex
    {
        float x, y, z;
        ColorRGBA32 color;
        float u, v;
    };
    const Vertex* vertices = reinterpret_cast<const Vertex*>(draw.vertices.data());
    std::vector<float> columns, rows;
    for (int i = 0; i < 4; ++i)
    {
        // The first four vertices form the lowest row and give the columns; every fourth vertex
        // starts a new row.
        columns.push_back(vertices[i].x);
        rows.push_back(vertices[4 * i].y);
    }
    EXPECT_EQ(columns, (std::vector<float>{0, 2, 17, 20}));
    EXPECT_EQ(rows, (std::vector<float>{10, 9, 4, 0}));
    EXPECT_EQ(vertices[5].color.a, 4);
    EXPECT_EQ(std::vector<uint16_t>(draw.indices.begin(), draw.indices.begin() + 6), (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
}

TEST_F(GUITextureDrawingTest, AMissingTextureOrMaterialIsReportedAndNothingIsDrawn)
{
    TestTexture& texture = NewTexture("Plain");
    LogCapture log;
    // The texture is checked before the material, so with both missing only the texture is
    // reported.
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), nullptr, ColorRGBA32(255, 255, 255, 255), nullptr, -1);
    // No "Hidden/Internal-GUITexture" listed: no default material.
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), &texture, ColorRGBA32(255, 255, 255, 255), nullptr, -1);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"DrawGUITexture: texture is null", "DrawGUITexture: material is null"}));
    EXPECT_EQ(DrawCount(), 0u);

    // Listed: it is made on the next use and drawn with.
    ListShader("Hidden/Internal-GUITexture", 1);
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), &texture, ColorRGBA32(255, 255, 255, 255), nullptr, -1);
    EXPECT_EQ(DrawCount(), 1u);
    ASSERT_NE(GetGUITextureMaterial(), nullptr);
}
} // namespace

namespace
{
TEST_F(GUITextureDrawingTest, ATextureStoredUpsideDownHasItsVCoordinatesNegated)
{
    Material& material = NewMaterial(ListShader("Test/Flip", 1), "Flip");
    struct Vertex
    {
        float x, y, z;
        ColorRGBA32 color;
        float u, v;
    };
    struct Case
    {
        const char* what;
        bool upsideDown;
        float vMin, vMax;
    };
    // The source rect starts at 0.25 and is 0.5 high, hence 0.25 to 0.75; a negative texel height
    // changes both signs.
    const Case cases[] = {{"stored the right way up", false, 0.25f, 0.75f}, {"stored upside down", true, -0.25f, -0.75f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A texel size times size of 1 per axis; the sign marks the rows'
        // order.
        TestTexture& texture = NewTexture("Rows");
        texture.width = 1;
        texture.height = 1;
        texture.SetTexelSizeYSign(!c.upsideDown);
        // Confirms that the texture has the sign this case relies on before anything is drawn.
        ASSERT_EQ(texture.GetTexelSize().y < 0.0f, c.upsideDown);
        DrawGUITexture(Rectf(0, 0, 8, 8), &texture, Rectf(0.0f, 0.25f, 1.0f, 0.5f), 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255),
                       Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), &material, 0);
        // The first case's draw is still recorded during the second, so the count may exceed 1 and
        // the last draw is the one to read.
        ASSERT_GE(DrawCount(), 1u);
        const TestDynamicVBO::Draw& draw = TestDynamicVBO::Of(m_Device).draws.back();
        ASSERT_EQ(draw.vertexCount, 4u);
        const Vertex* vertices = reinterpret_cast<const Vertex*>(draw.vertices.data());
        EXPECT_FLOAT_EQ(vertices[0].v, c.vMin) << "the bottom-left corner";
        EXPECT_FLOAT_EQ(vertices[2].v, c.vMax) << "the top-left corner";
        // Only v follows the row order; u still ends at 1.
        EXPECT_FLOAT_EQ(vertices[1].u, 1.0f);
    }
}
} // namespace
