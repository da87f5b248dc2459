/*
 * Runs the cubemap blend on a software-rendered GLES device and reads pixels back to check each
 * destination face against the same face of its sources. The suite opens one GL context shared
 * through a static flag, while each test starts its own device session, loads the data files and
 * opens a frame. Cubes are made and cleared face by face, blended at two weights, then read one
 * face at a time. Teardown ends the frame and releases objects before the session stops, because
 * those objects were created on that device.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbes/CubemapFiltering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The made cube filters on the OpenGL ES device of Mesa's software driver:
// every face of a blend lands on the same face of the destination, A at 0
// and B at 1.
namespace
{
constexpr int kCubeSize = 4;

class CubemapFilterMesaTest : public BundleMakerTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    void SetUp() override
    {
        BundleMakerTest::SetUp();
        // The skip returns from SetUp here, so nothing below has been started. TearDown still
        // runs, and checks IsSkipped for this reason.
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        Make(MakeCubeDataFolderDescription());
        DeclareFullScreenQuadFormat();
        InstallDynamicGeometry();
        ASSERT_TRUE(m_Session.Start());
        ResolveStaticVertexFormats();
        for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
        // Records whether the global context was absent beforehand, so TearDown destroys it only
        // when this test created it.
        m_OwnContext = GetGlobalShaderPassContext() == nullptr;
        if (m_OwnContext)
            CreateGlobalShaderPassContext();
        ClearCubemapFilterMaterials();
        m_Session.device->BeginFrame();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            m_Session.device->EndFrame();
            ClearCubemapFilterMaterials();
            // ReadFace and MakeCube leave a cube face as the active target, so it is unbound
            // before the textures are deleted.
            RenderTexture::ResetActiveToBackBuffer();
            // Newest first, the reverse of creation order.
            for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
                Object::DeleteInstance(*it);
            m_Objects.clear();
            if (m_OwnContext)
                DestroyGlobalShaderPassContext();
            UnloadEverythingLoaded();
            Shader::CleanupClass();
            m_ShaderAssetServicesSeam.Install(nullptr);
            ClearStaticVertexFormats();
            m_Session.Stop();
            UninstallDynamicGeometry();
        }
        BundleMakerTest::TearDown();
    }

    // A cube render texture, each face cleared to its colour.
    RenderTexture* MakeCube(const ColorRGBAf (&faces)[6])
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
        m_Objects.push_back(texture);
        texture->SetWidth(kCubeSize);
        texture->SetHeight(kCubeSize);
        texture->SetDimension(kTexDimCube);
        texture->SetDepthFormat(0);
        // With sRGB conversion off, a cleared 0.5 reads back near 127.5, the linear value the test
        // compares with.
        texture->SetSRGBReadWrite(false);
        texture->SetFilterMode(0);
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(texture->Create());
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(texture, 0, face);
            m_Session.device->Clear(1, faces[face], 1.0f, 0);
        }
        return texture;
    }
    // The centre pixel of one face.
    std::vector<int> ReadFace(RenderTexture* texture, int face)
    {
        std::vector<uint8_t> pixels(kCubeSize * kCubeSize * 4, 0);
        RenderTexture::SetActive(texture, 0, face);
        EXPECT_TRUE(m_Session.device->ReadbackImage(0, 0, kCubeSize, kCubeSize, pixels.data()));
        // Row 2, column 2 of the 4 by 4 face: (2 * 4 + 2) * 4 = byte 40 of 64. The next two bytes
        // complete the colour, and alpha is left out.
        const size_t centre = (static_cast<size_t>(kCubeSize / 2) * kCubeSize + kCubeSize / 2) * 4;
        return {pixels[centre], pixels[centre + 1], pixels[centre + 2]};
    }

    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    std::vector<Object*> m_Objects;
    bool m_OwnContext = false;
};

TEST_F(CubemapFilterMesaTest, EachFaceOfABlendLandsOnItsOwnFace)
{
    ASSERT_NE(nullptr, GetScriptMapper().FindShader("Hidden/CubeBlend"));
    // Six different colours, so a swapped pair of faces fails. Channels are only 0 or 1, which
    // allows the exact comparison after the first blend.
    const ColorRGBAf colorsA[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    const ColorRGBAf colorsB[6] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}, {0, 0, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}};
    RenderTexture* a = MakeCube(colorsA);
    RenderTexture* b = MakeCube(colorsB);
    // No face of A is black, so a face the first blend failed to write would show up.
    const ColorRGBAf black[6] = {};
    RenderTexture* destination = MakeCube(black);

    ASSERT_TRUE(BlendCubemaps(a, b, *destination, 0.0f));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const std::vector<int> expected = {int(colorsA[face].r * 255), int(colorsA[face].g * 255), int(colorsA[face].b * 255)};
        EXPECT_EQ(expected, ReadFace(destination, face));
    }
    // A weight above 1 must still give plain B. Unclamped extrapolation would take red on face 2
    // from 0 towards 0.5 * 5 = 2.5, saturating at 255 instead of about 127.5. The destination
    // still holds A here, so black on face 0 also proves a fresh write.
    ASSERT_TRUE(BlendCubemaps(a, b, *destination, 5.0f));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const std::vector<int> got = ReadFace(destination, face);
        // Half intensity is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
        EXPECT_NEAR(colorsB[face].r * 255.0f, got[0], 1.0f);
        EXPECT_NEAR(colorsB[face].g * 255.0f, got[1], 1.0f);
        EXPECT_NEAR(colorsB[face].b * 255.0f, got[2], 1.0f);
    }
}
} // namespace
