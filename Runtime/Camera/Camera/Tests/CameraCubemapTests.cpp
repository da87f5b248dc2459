/*
 * Exercises Camera::RenderToCubemap for cube render textures and readable CPU-side cubemaps, along
 * with the per-face rotation and corner tables. The fixture swaps the engine's cull, render and
 * blit services for hooks that draw nothing: the render hook snapshots the camera for each face
 * and the blit hook notes the face index. Tests then compare those two recordings, the fake
 * device's call log and captured log messages with what is expected. Both recordings have static
 * storage and are emptied in SetUp, so a test that renders twice must clear them itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera/CameraCubemap.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"

// A 2D texture standing for a cubemap: six RGBA32 images of one size, a cube
// dimension, and a count of the uploads a cube render asks for.
class CubeTestTexture : public Texture2D
{
    VELTO_DECLARE_OBJECT_CLASS(CubeTestTexture, Texture2D)

public:
    CubeTestTexture(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    // ASSERT_TRUE compiles only in a function returning void, so this setup cannot sit in the
    // constructor. The texture is initialised with six images first and marked as a cube
    // afterwards.
    void Make(int size, TextureFormat format, bool readable)
    {
        ASSERT_TRUE(InitTexture(size, size, format, 0u, 6, -1, nullptr, 0));
        m_TextureDimension = kTexDimCube;
        SetIsReadable(readable);
    }
    // Counts the request without calling the base class, so no pixel data is sent from here.
    void UpdateImageData() override { ++uploads; }

    int uploads = 0;
};

namespace
{
// Camera state copied while a face is being rendered. It has to be taken at that moment, because
// RenderToCubemap puts the camera's own settings back before it returns.
struct FaceRender
{
    Matrix4x4f worldToCamera;
    float fieldOfView;
    float aspect;
    int32_t renderingPath;
    InstanceID target;
};
std::vector<FaceRender> s_Faces;

class CameraCubemapTest : public CameraTest
{
protected:
    Seam<CameraRenderServices>::ScopedOverride m_Hooks;

    void SetUp() override
    {
        CameraTest::SetUp();
        // SetUp runs once per test, but a function-local static is initialised only once per
        // process, so the class is registered a single time.
        static const bool registered = []
        {
            RegisterObjectClass<CubeTestTexture>(900961, "CubeTestTexture", "", "Tests");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
        CreateRenderBufferManager();
        m_Device.SetAnswer(kGfxOpIsValidFrame, true);
        s_Faces.clear();
        CameraRenderServices& hooks = *m_Hooks;
        // The address of s_Faces serves only as a non-null token. No hook here reads through the
        // pointer, and the destroy hook does nothing with it.
        hooks.createCullResults = []() -> CullResults* { return reinterpret_cast<CullResults*>(&s_Faces); };
        hooks.destroyCullResults = [](CullResults*) {};
        hooks.cull = [](Camera&, CullResults&, uint32_t) {};
        hooks.render = [](Camera& camera, CullResults&, uint32_t, PerformRenderFunction*, void (*)())
        {
            s_Faces.push_back({camera.GetWorldToCameraMatrix(), camera.GetFieldOfView(), camera.GetAspect(), camera.GetRenderingPathField(),
                               camera.GetTargetTextureID()});
        };
        // Records just the order of the faces; no pixels are copied.
        hooks.blitTextureIntoCubeFace = [](RenderTexture*, RenderTexture*, int face) { s_BlitFaces.push_back(face); };
        s_BlitFaces.clear();
    }
    void TearDown() override
    {
        DestroyRenderBufferManager();
        CameraTest::TearDown();
    }
    CubeTestTexture& MakeCubemap(int size, TextureFormat format = kTexFormatRGBA32, bool readable = true)
    {
        CubeTestTexture& cube = NewTexture<CubeTestTexture>("Cube");
        cube.Make(size, format, readable);
        return cube;
    }
    RenderTexture& MakeCubeTarget(int size)
    {
        RenderTexture& texture = NewTexture<RenderTexture>("CubeTarget");
        texture.SetWidth(size);
        texture.SetHeight(size);
        texture.SetDimension(kTexDimCube);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(texture.Create());
        return texture;
    }

    // Static so that the blit hook, a lambda without captures, can reach it.
    static inline std::vector<int> s_BlitFaces;
};

TEST_F(CameraCubemapTest, FaceMaskZeroRendersNothingButAllocatesRestoresAndUploads)
{
    Camera& camera = MakeCamera();
    CubeTestTexture& cube = MakeCubemap(16);
    // Taken as a baseline so the check below measures only what this render creates: exactly one
    // buffer, even though no face is drawn.
    const uint32_t created = GetRenderBufferManager()->GetCreatedCount();
    EXPECT_TRUE(camera.RenderToCubemap(&cube, 0));
    EXPECT_TRUE(s_Faces.empty());
    EXPECT_EQ(created + 1, GetRenderBufferManager()->GetCreatedCount());
    EXPECT_EQ(1, cube.uploads);
    EXPECT_EQ(1, cube.GetStoredColorSpace());
    EXPECT_EQ(kInstanceIDNone, camera.GetTargetTextureID());
}

TEST_F(CameraCubemapTest, ACubemapIsReadBackFaceByFaceAndUploadedAsOneDeviceCube)
{
    Camera& camera = MakeCamera();
    Cubemap& cube = NewTexture<Cubemap>("Real Cube");
    ASSERT_TRUE(cube.InitTexture(16, 16, kTexFormatRGBA32, 0u, 6, -1, nullptr, 0));
    // Drops the calls logged during setup, so the counts below cover RenderToCubemap alone.
    m_Device.ClearLog();
    // 0x3F has bits 0 to 5 set, one per face. Six renders must still end in a single cube upload,
    // not one upload per face.
    EXPECT_TRUE(camera.RenderToCubemap(&cube, 0x3F));
    EXPECT_EQ(s_Faces.size(), 6u);
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpUploadTextureCube));
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpUploadTexture2D));

    Cubemap& locked = NewTexture<Cubemap>("Locked Cube");
    ASSERT_TRUE(locked.InitTexture(16, 16, kTexFormatRGBA32, 0u, 6, -1, nullptr, 0));
    locked.SetIsReadable(false);
    LogCapture log;
    // Removes the six entries of the first render; otherwise the emptiness check after the refused
    // one would fail.
    s_Faces.clear();
    EXPECT_FALSE(camera.RenderToCubemap(&locked, 0x3F));
    EXPECT_TRUE(s_Faces.empty());
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("Make sure it's marked as 'Readable'."), std::string::npos);
}

TEST_F(CameraCubemapTest, ThePositiveXFaceLooksAlongXWithUpMinusY)
{
    Camera& camera = MakeCamera();
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    RenderTexture& target = MakeCubeTarget(16);
    // Bit 0 selects face 0, which is why the blit list at the end holds just 0.
    ASSERT_TRUE(camera.RenderToCubemap(&target, 0x01));
    ASSERT_EQ(1u, s_Faces.size());
    // This matrix is symmetric, so it reads the same whether the axes are taken as rows or
    // columns.
    Matrix4x4f expected = Matrix4x4f::FromAxes(Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0));
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    // The translation applies first, moving the camera to the origin. For example, (2, 2, 3)
    // becomes (1, 0, 0) and then rotates to (0, 0, -1), straight ahead.
    ExpectMatrixNear(expected * translation, s_Faces[0].worldToCamera);
    // A point one unit along +X is straight ahead (camera space looks down -z)
    // and one unit along -Y is up.
    const Vector3f ahead = s_Faces[0].worldToCamera.MultiplyPoint3(Vector3f(2.0f, 2.0f, 3.0f));
    EXPECT_NEAR(-1.0f, ahead.z, 1e-5f);
    const Vector3f up = s_Faces[0].worldToCamera.MultiplyPoint3(Vector3f(1.0f, 1.0f, 3.0f));
    EXPECT_NEAR(1.0f, up.y, 1e-5f);
    EXPECT_FLOAT_EQ(90.0f, s_Faces[0].fieldOfView);
    EXPECT_FLOAT_EQ(1.0f, s_Faces[0].aspect);
    EXPECT_EQ(1, s_Faces[0].renderingPath);
    EXPECT_NE(kInstanceIDNone, s_Faces[0].target);
    EXPECT_EQ(std::vector<int>{0}, s_BlitFaces);
}

TEST_F(CameraCubemapTest, AllSixFacesRenderInOrderAndTheCameraIsAsBefore)
{
    Camera& camera = MakeCamera();
    // These settings differ from the 90 degrees, aspect 1 and path 1 that a face render is
    // expected to use, so a value left unrestored would show up below.
    RenderTexture& previous = MakeTarget(32, 32);
    camera.SetTargetTexture(&previous);
    camera.SetFieldOfView(45.0f);
    camera.SetAspect(1.5f);
    camera.SetRenderingPath(2);
    RenderTexture& target = MakeCubeTarget(8);
    ASSERT_TRUE(camera.RenderToCubemap(&target, kCubeFaceMaskAll));
    ASSERT_EQ(6u, s_Faces.size());
    for (int face = 0; face < kCubeFaceCount; ++face)
        ExpectMatrixNear(GetCubemapFaceRotation(face), s_Faces[face].worldToCamera);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), s_BlitFaces);
    EXPECT_FLOAT_EQ(45.0f, camera.GetFieldOfView());
    EXPECT_FLOAT_EQ(1.5f, camera.GetAspect());
    EXPECT_FALSE(camera.GetImplicitAspect());
    EXPECT_EQ(2, camera.GetRenderingPathField());
    EXPECT_EQ(previous.GetInstanceID(), camera.GetTargetTextureID());
    // The per-face view matrix must not stay behind as an explicit override, or the camera would
    // stop following its transform.
    EXPECT_TRUE(camera.GetImplicitWorldToCameraMatrix());
    EXPECT_FALSE(m_Device.GetProjectionFlipped());
}

TEST_F(CameraCubemapTest, RefusedTexturesLogTheirErrorBeforeAnyDeviceWork)
{
    Camera& camera = MakeCamera("Probe Camera");
    CubeTestTexture& unreadable = MakeCubemap(16, kTexFormatRGBA32, false);
    Cubemap& locked = NewTexture<Cubemap>("Locked Cube");
    ASSERT_TRUE(locked.InitTexture(16, 16, kTexFormatRGBA32, 0u, 6, -1, nullptr, 0));
    locked.SetIsReadable(false);
    CubeTestTexture& alpha = MakeCubemap(16, kTexFormatAlpha8);
    RenderTexture& flat = MakeTarget(16, 16);
    TestTexture& other = NewTexture<TestTexture>("Other");
    struct Case
    {
        Texture* texture;
        const char* message;
    };
    const Case cases[] = {
        {&unreadable, "Unable to render to cubemap for camera with name 'Probe Camera'. Make sure it's marked as 'Readable'."},
        {&locked, "Unable to render to cubemap for camera with name 'Probe Camera'. Make sure it's marked as 'Readable'."},
        {&alpha, "Unsupported texture format while rendering to cubemap for camera with name 'Probe Camera'. Needs to be RGBA32, ARGB32, "
                 "RGB24, RGBAFloat or RGBAHalf."},
        {&flat, "Render texture must be a cubemap for camera with name 'Probe Camera'"},
        {&other, "A valid cubemap texture or render texture must be provided for camera with name 'Probe Camera'."},
        {nullptr, "A valid cubemap texture or render texture must be provided for camera with name 'Probe Camera'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Clearing the device log and opening a new capture for each case ties the single message
        // and the zero call count to this texture alone.
        m_Device.ClearLog();
        LogCapture capture;
        EXPECT_FALSE(camera.RenderToCubemap(c.texture, kCubeFaceMaskAll));
        // Fatal on mismatch, because the next lines index element 0.
        ASSERT_EQ(1u, capture.Messages().size());
        EXPECT_EQ(c.message, capture.Messages()[0]);
        EXPECT_EQ(camera.GetInstanceID(), capture.Records()[0].instanceID);
        EXPECT_EQ(0u, m_Device.GetCallCount());
    }
    EXPECT_TRUE(s_Faces.empty());
    EXPECT_EQ(0, unreadable.uploads);
}

TEST_F(CameraCubemapTest, FaceCornerDirectionsPointThroughTheirFace)
{
    // Every corner of a face has the face's axis component at +-1 with the
    // face's sign, and the face's camera sees the corner in front of it.
    for (int face = 0; face < kCubeFaceCount; ++face)
        for (int corner = 0; corner < 4; ++corner)
        {
            const Vector3f direction = GetCubemapFaceCornerDirection(face, corner);
            // For face 0 a corner has x = 1 and the rotation yields z = -x, so z is -1 whatever
            // the other two components are. Normalised directions would fail here, giving about
            // -0.577 at a corner.
            const Vector3f inCamera = GetCubemapFaceRotation(face).MultiplyVector3(direction);
            EXPECT_FLOAT_EQ(-1.0f, inCamera.z) << face << " " << corner;
        }
}
} // namespace


