/*
 * Runs the cubemap blend, the mip convolution and the roughness formula against a recording
 * graphics device, so that no real rendering is needed. The fixture builds the shader, material
 * and device state; a test then lists the filter shaders or leaves them out, makes cubes, clears
 * the device log and calls a filter. FaceDraws turns the log into mip and face pairs, which the
 * tests compare with the expected order of draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/ReflectionProbes/CubemapFiltering.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

// The cube filters on the recording device: the draws they make per level
// and face, and their answers without their shaders.
namespace
{
class CubemapFilteringTest : public CameraTest
{
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        EnsureGraphicsSettingsClassForTests();
        // A function-local static runs the lambda once per process, so the classes are registered
        // for the first test and shared by the later ones.
        static const bool registered = []
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
            VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
            VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
        ShaderRegistriesTest::ResetShaderRegistries();
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        DeclareFullScreenQuadFormat();
        m_ShaderAssetServicesSeam.Install(nullptr);
        // With no loader for built-in shaders, a filter shader can be found only after a test
        // lists it. The test of the missing shaders rests on this.
        m_BuiltinShaderServicesSeam->load = nullptr;
        // Taken before the null renderer's program services are installed, so that TearDown can
        // put the earlier state back.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        m_Device.SetAnswer(kGfxOpIsValidFrame, true);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
        m_Graphics = CreateObjectFromCode<GraphicsSettings>();
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        // The filter materials are kept between calls. They are cleared here and again first thing
        // in TearDown, because a material left over would refer to a shader of a test that has
        // ended.
        ClearCubemapFilterMaterials();
    }
    void TearDown() override
    {
        ClearCubemapFilterMaterials();
        RenderTexture::ResetActiveToBackBuffer();
        // Shaders go in reverse order of creation, and before the mapper that lists them.
        for (auto it = m_Shaders.rbegin(); it != m_Shaders.rend(); ++it)
            Object::DeleteInstance(*it);
        Object::DeleteInstance(m_Mapper);
        Object::DeleteInstance(m_Graphics);
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        // The device is a member of the fixture, so the global pointer to it must be gone before
        // the fixture is destroyed, yet after the clean-up calls above.
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        CameraTest::TearDown();
    }

    // Builds a shader with one subshader and one pass, enough for a filter to draw with. It is
    // added to m_Shaders so that TearDown deletes it. The name map is written directly, so the
    // index has to be rebuilt before a search by name can find the shader.
    void ListShader(const char* name)
    {
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader({MakePass("P", nullptr)})});
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Shaders.push_back(shader);
        BuildShaderFromParsedForm(shader, parsed);
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        m_Mapper->GetShaders().RebuildNameIndex();
    }
    void ListFilterShaders()
    {
        ListShader("Hidden/CubeBlend");
        ListShader("Hidden/CubeCopy");
        ListShader("Hidden/CubeBlur");
    }
    // The size, dimension and mip settings come before Create, which makes the texture from them.
    // Automatic mip generation is off, so the levels are left to the filters' own draws. The check
    // is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    RenderTexture& MakeCube(int size, bool mips)
    {
        RenderTexture& texture = NewTexture<RenderTexture>("Cube");
        texture.SetWidth(size);
        texture.SetHeight(size);
        texture.SetDimension(kTexDimCube);
        texture.SetMipMap(mips);
        texture.SetGenerateMips(false);
        EXPECT_TRUE(texture.Create());
        return texture;
    }
    // The (mip, face) of every face draw: the target selections made just
    // before each quad.
    std::vector<std::pair<int, int>> FaceDraws() const
    {
        std::vector<std::pair<int, int>> draws;
        // A quad drawn before any target was selected would show up as {-1, -1} and fail the
        // comparison.
        std::pair<int, int> current{-1, -1};
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            if (call.GetOperation() == kGfxOpSetRenderTargets)
            {
                const RenderTargetSetup& setup = call.Get<const RenderTargetSetup&>(0);
                // Only the latest selection counts, and one with no quad after it adds nothing.
                // Selecting mip 1 face 0, drawing, then selecting mip 2 face 0 and drawing gives
                // {1, 0}, {2, 0}. The pair does not tell which texture was the target.
                current = {setup.mipLevel, setup.cubemapFace};
            }
            else if (call.GetOperation() == kGfxOpImmediateEnd)
                draws.push_back(current);
        }
        return draws;
    }

    std::vector<Object*> m_Shaders;
    ScriptMapper* m_Mapper = nullptr;
    GraphicsSettings* m_Graphics = nullptr;

private:
    GpuProgramStateSnapshot m_SavedPrograms;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

TEST_F(CubemapFilteringTest, WithoutTheirShadersTheFiltersRefuseWithoutAMessage)
{
    RenderTexture& a = MakeCube(16, true);
    RenderTexture& b = MakeCube(16, true);
    LogCapture capture;
    EXPECT_FALSE(BlendCubemaps(&a, &a, b, 1.0f));
    // The refusal is -1, apart from the 0 and 1 that a convolution which ran can return.
    EXPECT_EQ(-1, ConvolveCubemapMips(a, b, 0, 63, 1, 4, true));
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpImmediateEnd));
}

TEST_F(CubemapFilteringTest, BlendingIntoAOnePixelCubeDrawsOneLevelOfSixFaces)
{
    ListFilterShaders();
    RenderTexture& source = MakeCube(16, false);
    RenderTexture& destination = MakeCube(1, false);
    // Drops the calls made while the cubes were created, so that the log holds the blend alone.
    m_Device.ClearLog();
    ASSERT_TRUE(BlendCubemaps(&source, &source, destination, 2.0f));
    // The count of levels follows the destination: the source is 16 wide, yet only mip 0 is drawn,
    // with the faces in order.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}};
    EXPECT_EQ(expected, FaceDraws());
}

TEST_F(CubemapFilteringTest, BlendingIntoAMipmappedCubeDrawsEveryLevel)
{
    ListFilterShaders();
    RenderTexture& source = MakeCube(4, false);
    RenderTexture& destination = MakeCube(4, true);
    m_Device.ClearLog();
    ASSERT_TRUE(BlendCubemaps(&source, &source, destination, 0.5f));
    const std::vector<std::pair<int, int>> draws = FaceDraws();
    // A width of 4 has the levels 4, 2 and 1, and 3 levels of 6 faces make 18 draws. The last one
    // is face 5 of mip 2.
    ASSERT_EQ(18u, draws.size());
    EXPECT_EQ((std::pair<int, int>{2, 5}), draws.back());
}

TEST_F(CubemapFilteringTest, ConvolutionBlursEachLevelAndCopiesTheOddOnesBack)
{
    ListFilterShaders();
    RenderTexture& source = MakeCube(8, true);
    RenderTexture& destination = MakeCube(8, true);
    m_Device.ClearLog();
    // Width 8: blurred levels 1 (into the destination), 2 (back into the
    // source), 3 (into the destination) for the one face; then levels 1 and
    // 3 copied back into the source. The last copied level is 1 x 1 but
    // face 5 is not in the mask.
    EXPECT_EQ(0, ConvolveCubemapMips(source, destination, 0, 0x01, 1, 3, false));
    // The first three pairs are the blurs, the last two the copies back.
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {2, 0}, {3, 0}, {1, 0}, {3, 0}};
    EXPECT_EQ(expected, FaceDraws());
    // The same levels with all six faces in the mask: the copy back now reaches face 5 of the 1 x
    // 1 level 3, and the answer changes from 0 to 1.
    EXPECT_EQ(1, ConvolveCubemapMips(source, destination, 0, 63, 1, 3, false));
}

TEST_F(CubemapFilteringTest, RoughnessLevelsRiseWithTheMipAndTheSmallestMipsReadLevelSeven)
{
    // Width 256: G = (d/6)^1.9 x 512.
    EXPECT_FLOAT_EQ(7.0f, GetCubemapRoughnessLevel(8, 256));
    // Mip 8 of width 256 and mip 7 of width 128 are both the 1 x 1 level: 256 / 2^8 = 1 and 128 /
    // 2^7 = 1.
    EXPECT_FLOAT_EQ(7.0f, GetCubemapRoughnessLevel(7, 128));
    // Starts below zero so that even a level of 0 at the first mip would pass the strict
    // comparison.
    float previous = -1.0f;
    // Mip 8 stays out of the loop, since it gives the fixed 7 checked above and is not part of the
    // rise.
    for (int d = 1; d < 8; ++d)
    {
        const float level = GetCubemapRoughnessLevel(d, 256);
        EXPECT_GT(level, previous) << d;
        previous = level;
    }
    // d = 3: G = 0.5^1.9 x 512 = 137.2; n = 7: 6 + (137.2 - 128) / 128.
    EXPECT_NEAR(6.0f + (std::pow(0.5f, 1.9f) * 512.0f - 128.0f) / 128.0f, GetCubemapRoughnessLevel(3, 256), 1e-4f);
    // Widths below 16 reach G below 1 at the first mip: level 0.
    EXPECT_FLOAT_EQ(0.0f, GetCubemapRoughnessLevel(1, 8));
}
} // namespace
