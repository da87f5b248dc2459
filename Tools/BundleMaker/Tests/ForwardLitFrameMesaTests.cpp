/*
 * Draws one small forward-lit scene with the OpenGL ES device and checks the pixels. The fixture
 * builds a data folder, starts a device session, makes the built-in textures and loads the
 * folder's files, in that order, and its helpers make materials, renderers and light records that
 * TearDown later destroys. The test fills by hand the structures that culling would fill (render
 * nodes, visible lights, per-node light lists), then hands them with a camera to the render loop.
 * Node numbers tie these parts together: the order of the renderer list is also the order of the
 * light lists. The frame is read back and checked at three pixels, then as a whole image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Tools/BundleMaker/Kinds/MeshGenerators.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// A forward-lit frame on Mesa's software driver: five mesh renderers made in
// the test with materials on the made "Standard" shader (one of them blended
// over the others in the transparent queue), a camera whose matrices are set
// directly, a directional and a point light as the camera's light cull leaves
// them, all drawn by the render loop's dispatch on the forward path and held
// against the reference image beside this file.
namespace
{
constexpr int kFrameSize = 128;
const ColorRGBAf kFrameClear(0.10f, 0.15f, 0.25f, 1.0f);

// Looks along +z from (0, 2, -6) tilted 12 degrees down; camera space looks
// along -z.
Matrix4x4f FrameWorldToCamera()
{
    // The pitch takes the world direction (0, -s, c), about (0, -0.208, 0.978), to +z, and the
    // flip then turns +z into the camera's -z.
    const float radians = 12.0f * 3.14159265f / 180.0f, c = std::cos(radians), s = std::sin(radians);
    Matrix4x4f pitch = Matrix4x4f::identity;
    pitch.Get(1, 1) = c;
    pitch.Get(1, 2) = s;
    pitch.Get(2, 1) = -s;
    pitch.Get(2, 2) = c;
    Matrix4x4f flip = Matrix4x4f::identity;
    flip.Get(2, 2) = -1.0f;
    Matrix4x4f turned, view;
    Matrix4x4f move;
    move.SetTranslate(Vector3f(0.0f, -2.0f, 6.0f));
    // The order matters: the eye is moved to the origin first, then the world is turned about it,
    // then z is flipped. For example (0, 2, -1) becomes (0, 0, 5), then about (0, 1.04, 4.89),
    // then (0, 1.04, -4.89), so it is in front of the camera and above the centre of the view.
    MultiplyMatrices4x4(&pitch, &move, &turned);
    MultiplyMatrices4x4(&flip, &turned, &view);
    return view;
}

// Owns whatever the test makes. The helpers record each object in a list, and TearDown empties the
// lists in an order where users go before what they use: renderers before meshes and materials,
// and the device last. The light records have no list of their own and are released through the
// scene.
class ForwardLitFrameMesaTest : public BundleMakerTest
{
    // The overrides are members, so they live through TearDown and end with the fixture object,
    // which gtest makes anew for each test.
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<ForwardLightServices>::ScopedOverride m_ForwardLightServicesSeam;

protected:
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    void SetUp() override
    {
        BundleMakerTest::SetUp();
        // Skipping returns from SetUp here, before m_Started is set, so TearDown then runs only
        // the base class part.
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        // The class hooks the player runs when the engine initialises.
        static const bool hooked = []
        {
            Renderer::InitializeClass();
            MeshRenderer::InitializeClass();
            MeshFilter::InitializeClass();
            Camera::InitializeClass();
            GetMessageHandler().BuildSupportTable();
            return true;
        }();
        (void)hooked;
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        Make(MakeCubeDataFolderDescription());
        // The device exists before the shaders load, as in the player.
        ASSERT_TRUE(m_Session.Start());
        m_Device = m_Session.device;
        InstallMeshGpuUpload();
        // The white texture the "Standard" albedo defaults to, and the
        // lighting tables, as the graphics start-up makes them.
        dynamic_array<Object*> before;
        // The textures present before and after the creation are compared because
        // CreateBuiltinTextures hands back no list. What is new belongs to this fixture and is
        // deleted in TearDown; a texture that was there before is left alone.
        Object::FindAllObjectsOfType(TypeOf<Texture2D>(), before);
        ResetBuiltinTextures();
        CreateBuiltinTextures();
        dynamic_array<Object*> after;
        Object::FindAllObjectsOfType(TypeOf<Texture2D>(), after);
        for (Object* object : after)
            if (std::find(before.begin(), before.end(), object) == before.end())
                m_BuiltinTextures.push_back(object);
        // Each load has to give back false to pass. The shader that the test looks up by name
        // comes in with these loads, so they have to be done before the test body.
        for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
        m_ForwardLightServicesSeam.Install(ForwardLightServices());
        // Set last, after every assertion above has passed. TearDown reads it to decide whether
        // there is an engine setup to undo.
        m_Started = true;
    }
    void TearDown() override
    {
        if (m_Started)
        {
            // The scene is null when the test ended before making it. The light data goes first,
            // while the records that point to it are still in the scene.
            if (m_Scene != nullptr)
            {
                for (VisibleLight& light : m_Scene->visibleLights)
                {
                    // Drops the reference that MakeLight got from Create. The record holds a plain
                    // pointer, so a copy of a record does not count as another reference.
                    light.lightData->Release();
                    light.lightData = nullptr;
                }
                m_Scene->visibleLights.clear();
                m_Scene->Release();
            }
            // The slot gets its former object back before the loop below deletes the test's
            // settings, which are in m_Objects; otherwise the slot would point to a deleted
            // object.
            SetManagerInSlot(kRenderSettingsSlot, m_SavedRenderSettings);
            for (GameObject* gameObject : m_GameObjects)
                DestroyObjectImmediate(gameObject);
            // Meshes and materials go after the game objects, whose filters and renderers still
            // refer to them until then.
            for (Object* object : m_Objects)
                Object::DeleteInstance(object);
            // The shaders' programs go while their device still exists.
            UnloadEverythingLoaded();
            ResetBuiltinTextures();
            for (Object* texture : m_BuiltinTextures)
                Object::DeleteInstance(texture);
            Shader::CleanupClass();
            m_ShaderAssetServicesSeam.Install(nullptr);
            UninstallMeshGpuUpload();
            m_Session.Stop();
        }
        BundleMakerTest::TearDown();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    Material& MakeMaterial(Shader* shader, const ColorRGBAf& color)
    {
        // The fixture owns the material through m_Objects; the caller only borrows the reference,
        // which stays good until TearDown.
        Material* material = Material::CreateMaterial(shader, kHideFlagsNone);
        m_Objects.push_back(material);
        material->SetColor(FastPropertyName("_Color"), color);
        return *material;
    }

    // A renderer of the geometry at the position with the material.
    MeshRenderer& MakeRenderer(const char* name, const GeneratedGeometry& geometry, const Vector3f& position, Material& material)
    {
        // Each call makes a mesh of its own, even when two renderers are given the same geometry,
        // as the two spheres are.
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        m_Objects.push_back(mesh);
        std::string error;
        // This cannot be a fatal assertion, since those return without a value and this function
        // has to return a renderer. A failed fill is recorded and the function goes on.
        EXPECT_TRUE(FillMeshWithGeometry(geometry, *mesh, error)) << error;
        GameObject* gameObject = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_GameObjects.push_back(gameObject);
        gameObject->GetTransform().SetPosition(position);
        gameObject->QueryComponent<MeshFilter>()->SetMesh(mesh);
        MeshRenderer& renderer = *gameObject->QueryComponent<MeshRenderer>();
        // The slot count is set first so that slot 0 exists when the material is put into it.
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material.GetInstanceID(), 0);
        return renderer;
    }

    // A light record as the light cull leaves it.
    VisibleLight MakeLight(int32_t type, const Vector4f& shaderPosition, const ColorRGBAf& color, float range)
    {
        // The caller takes over the one reference made here and has to release it; TearDown does
        // so for the lights placed in the scene.
        LightRenderData* data = LightRenderData::Create(kMemTempAlloc);
        data->type = type;
        data->range = range;
        data->shaderData.type = type;
        data->shaderData.position = shaderPosition;
        data->shaderData.color = color;
        data->shaderData.reach = range;
        // The falloff factor shrinks with the square of the range: a point light of range 3 gets
        // 25 / 9, about 2.78. A directional light gets 0, so its range does not weaken it with
        // distance.
        data->shaderData.attenuation = type == kLightDirectional ? 0.0f : 25.0f / (range * range);
        data->worldToLocalNoScale.SetTranslate(Vector3f(-shaderPosition.x, -shaderPosition.y, -shaderPosition.z));
        VisibleLight light;
        light.lightData = data;
        light.lightType = type;
        light.visible = 1;
        light.cullingMask = 0xFFFFFFFFu;
        light.range = range;
        light.position = Vector3f(shaderPosition.x, shaderPosition.y, shaderPosition.z);
        // Both rectangles cover the whole view, so neither light is limited to a part of the
        // screen.
        light.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        light.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        return light;
    }

    // Bottom-first rows, as read back.
    std::vector<uint8_t> ReadFrame()
    {
        // Four bytes per pixel, 128 * 128 * 4 = 65536 in all. The zero fill gives the later checks
        // defined values if the read fails.
        std::vector<uint8_t> pixels(static_cast<size_t>(kFrameSize) * kFrameSize * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kFrameSize, kFrameSize, pixels.data()));
        return pixels;
    }
    // Coordinates are not checked, so x and y have to be in 0 to 127. The top-left pixel (0, 127)
    // starts at byte 127 * 128 * 4 = 65024.
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return pixels.data() + (static_cast<size_t>(y) * kFrameSize + static_cast<size_t>(x)) * 4;
    }
    // The pixel (bottom-first rows) where a world point lands.
    static void ProjectToPixel(const Matrix4x4f& viewProjection, const Vector3f& point, int& x, int& y)
    {
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = viewProjection.Get(row, 0) * point.x + viewProjection.Get(row, 1) * point.y + viewProjection.Get(row, 2) * point.z +
                        viewProjection.Get(row, 3);
        // Divides by w, maps -1..1 to 0..1, scales to the frame and cuts off the fraction. The
        // point has to be in front of the camera and inside the view, or the result is no valid
        // pixel. With this test's camera the glass centre (-1, 0.9, 0.2) is about 6.29 ahead and
        // gives (36.06, 69.95), so pixel (36, 69).
        x = static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * kFrameSize);
        y = static_cast<int>((clip[1] / clip[3] * 0.5f + 0.5f) * kFrameSize);
    }

    // Shared by the whole suite, because the context is opened once for the suite and not once per
    // test.
    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    // Borrowed from m_Session and of no use after the session stops.
    GfxDeviceGLES* m_Device = nullptr;
    bool m_Started = false;
    SharedRendererScene* m_Scene = nullptr;
    RenderSettings* m_SavedRenderSettings = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
    std::vector<Object*> m_BuiltinTextures;
    Seam<DefaultTextureIDServices>::ScopedOverride m_DefaultTextureIDServicesSeam;
};

// The whole path from hand-filled scene to pixels. The early assertions guard what later steps
// index or dereference; the pixel checks come before the image comparison, so a wrong colour is
// reported by itself as well.
TEST_F(ForwardLitFrameMesaTest, FiveMeshRenderersUnderTwoLightsMatchTheReferenceImage)
{
    if (Stopped())
        return;
    // Captures from here on, so that both a shader that fails to load and an error during the draw
    // show up in the text, which has to be empty after the read-back.
    GLESConsoleCapture console;
    Shader* standard = GetScriptMapper().FindShader("Standard");
    ASSERT_NE(standard, nullptr);
    ASSERT_TRUE(standard->IsSupported()) << console.text;

    // The ambient light the pass adds to the lights.
    m_SavedRenderSettings = GetRenderSettings();
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    m_Objects.push_back(settings);
    settings->SetAmbientSkyColor(ColorRGBAf(0.4f, 0.4f, 0.45f, 1.0f));
    SetManagerInSlot(kRenderSettingsSlot, settings);

    // Materials: four opaque, one blended in the transparent queue.
    Material& floor = MakeMaterial(standard, ColorRGBAf(0.7f, 0.7f, 0.65f, 1.0f));
    Material& red = MakeMaterial(standard, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Material& green = MakeMaterial(standard, ColorRGBAf(0.3f, 0.85f, 0.3f, 1.0f));
    Material& yellow = MakeMaterial(standard, ColorRGBAf(0.9f, 0.8f, 0.2f, 1.0f));
    Material& glass = MakeMaterial(standard, ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f));
    // Only the glass sets these properties and a queue; the four opaque materials keep the
    // shader's own values. Without depth writes the glass leaves the depth of what is behind it in
    // place.
    glass.SetFloat(FastPropertyName("_SrcBlend"), 5.0f);
    glass.SetFloat(FastPropertyName("_DstBlend"), 10.0f);
    glass.SetFloat(FastPropertyName("_ZWrite"), 0.0f);
    glass.SetCustomRenderQueue(3000);

    // The renderers: a floor, a red sphere with the blue glass box in front
    // of it, a green box and a yellow sphere further back.
    GeneratedGeometry plane, sphere, box, smallBox;
    std::string error;
    ASSERT_TRUE(GeneratePlaneGeometry(8.0f, 8.0f, 4, 4, plane, error)) << error;
    ASSERT_TRUE(GenerateSphereGeometry(0.8f, 12, 16, sphere, error)) << error;
    GenerateBoxGeometry(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.2f, 1.2f, 1.2f), box);
    GenerateBoxGeometry(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.9f, 0.9f, 0.3f), smallBox);
    const Vector3f redCentre(-1.2f, 0.8f, 1.5f);
    const Vector3f glassCentre(-1.0f, 0.9f, 0.2f);
    // The positions in this list are the node numbers used below: 0 floor, 1 red, 2 green, 3
    // yellow, 4 glass. The light lists count on this order, so a renderer put in the middle would
    // move the point light to other objects.
    std::vector<MeshRenderer*> renderers = {
        &MakeRenderer("Floor", plane, Vector3f(0.0f, 0.0f, 2.0f), floor),
        &MakeRenderer("Red", sphere, redCentre, red),
        &MakeRenderer("Green", box, Vector3f(1.4f, 0.6f, 1.8f), green),
        &MakeRenderer("Yellow", sphere, Vector3f(0.3f, 0.8f, 4.2f), yellow),
        &MakeRenderer("Glass", smallBox, glassCentre, glass),
    };

    // Their nodes, as the cull's preparation fills them.
    m_Scene = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene))) SharedRendererScene(kMemTempJobAlloc);
    std::vector<int32_t> entries;
    for (MeshRenderer* renderer : renderers)
    {
        // The handle read below is used as an index into the renderer scene's nodes, so the
        // renderer must be in that scene.
        ASSERT_TRUE(renderer->IsInScene());
        // Brings the scene's node up to date with the mesh, material and position set above,
        // before the preparation reads it.
        GetRendererTypeUpdates().UpdateRenderer(*renderer, nullptr);
        entries.push_back(renderer->GetRendererSceneHandle());
    }
    RenderNodeQueue& queue = m_Scene->nodeQueue;
    // The new nodes hold no defined values until PrepareMeshRendererNodes writes them, which is
    // why the count is asserted afterwards.
    queue.GetNodes().resize_uninitialized(entries.size());
    PrepareRenderNodesData data;
    PrepareRenderNodesContext context(queue, &data);
    context.indices = entries.data();
    context.end = static_cast<int32_t>(entries.size());
    context.sceneNodes = GetRendererScene().GetNodes();
    PrepareMeshRendererNodes(context);
    // One output node for each input. If one were skipped, the later nodes would move down and no
    // longer match their light lists.
    ASSERT_EQ(context.outputIndex, static_cast<int32_t>(entries.size()));
    queue.preparedCount = context.outputIndex;

    // The lights: the directional light lights every node, the point light
    // near the green box reaches it and the floor.
    m_Scene->visibleLights.push_back(
        MakeLight(kLightDirectional, Vector4f(0.45f, -0.75f, 0.48f, 0.0f), ColorRGBAf(0.9f, 0.85f, 0.8f, 1.0f), 10.0f));
    // The order of the two pushes gives the light numbers: 0 is the directional light and 1 the
    // point light, as the entries below name them. The last component of the position is 0 for a
    // direction and 1 for a point.
    m_Scene->visibleLights.push_back(MakeLight(kLightPoint, Vector4f(1.6f, 1.8f, 0.8f, 1.0f), ColorRGBAf(1.0f, 0.5f, 0.2f, 1.0f), 3.0f));
    m_Scene->lightsBlock.hasMainLight = 1;
    m_Scene->lightsBlock.directionalCount = 1;
    m_Scene->lightsBlock.pointCount = 1;
    for (uint32_t node = 0; node < entries.size(); ++node)
    {
        // The start of this node's entries is noted before they are added. Two nodes get two
        // entries and three get one, so the starts are 0, 2, 3, 5 and 6.
        m_Scene->objectLights.offsets.push_back(static_cast<uint32_t>(m_Scene->objectLights.entries.size()));
        m_Scene->objectLights.entries.push_back({0, 100.0f});
        if (node == 0 || node == 2)
            m_Scene->objectLights.entries.push_back({1, 0.5f});
    }
    // One offset more than there are nodes, here 7, so that the last node's list also ends where
    // the next offset says.
    m_Scene->objectLights.offsets.push_back(static_cast<uint32_t>(m_Scene->objectLights.entries.size()));

    // The camera, its matrices set directly.
    GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    ASSERT_NE(cameraObject, nullptr);
    m_GameObjects.push_back(cameraObject);
    // The transform gets only the position of the eye. The tilt comes solely from the matrix set
    // below, so the two have to agree on (0, 2, -6).
    cameraObject->GetTransform().SetPosition(Vector3f(0.0f, 2.0f, -6.0f));
    Camera& camera = *cameraObject->QueryComponent<Camera>();
    const Matrix4x4f worldToCamera = FrameWorldToCamera();
    Matrix4x4f projection;
    projection.SetPerspective(40.0f, 1.0f, 0.3f, 40.0f);
    camera.SetWorldToCameraMatrix(worldToCamera);
    camera.SetProjectionMatrix(projection);
    camera.SetClearFlags(kCameraClearSolidColor);

    // The target, cleared here: the camera's own clear is not part of the
    // loop's dispatch.
    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kFrameSize, kFrameSize, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderSurfaceBase* depth =
        m_Device->CreateRenderDepthSurface(TextureID(), kFrameSize, kFrameSize, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
    // Colour and depth are bound together, as the opaque draws need depth for their order and the
    // frame is read back from the colour surface.
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    binding.depth = depth;
    m_Device->SetRenderTargets(binding);
    m_Device->SetViewport(RectInt(0, 0, kFrameSize, kFrameSize));
    // Has to come after the binding, since it clears the surfaces that are bound, and before the
    // loop draws into them.
    m_Device->Clear(7, kFrameClear, 1.0f, 0);
    // The device gets the same two matrices as the camera; the pixel positions computed further
    // down use them too.
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetViewMatrix(worldToCamera);

    // Each renderer draws its base pass once, and the two opaque nodes the
    // point light reaches draw the shader's additive pass for it.
    static std::vector<size_t> s_PassCounts;
    // The observer captures nothing, so it can only reach the counts through a static. A static
    // keeps its content when the test is repeated in one process, hence the clearing.
    s_PassCounts.clear();
    Seam<ForwardLoopObserverServices>::ScopedOverride forwardLoopObserverServicesSeam;
    forwardLoopObserverServicesSeam->observe = [](const ForwardShaderRenderLoop& forward)
    { s_PassCounts.push_back(forward.passes.size()); };
    CameraRenderLoop loop;
    CullResults results;
    results.parameters.renderingPath = kRenderingPathForward;
    ASSERT_NE(CreateRenderLoopContext(camera, *m_Scene, loop), nullptr);
    DoRenderLoop(loop, kRenderingPathForward, results, nullptr);
    ReleaseRenderLoopContext(loop);
    forwardLoopObserverServicesSeam->observe = nullptr;
    // Four opaque base passes plus one additive pass each for the floor and the green box make 6;
    // the glass, which has no entry for the point light, makes 1.
    EXPECT_EQ(s_PassCounts, (std::vector<size_t>{6, 1})) << "opaque, then transparent";
    const std::vector<uint8_t> frame = ReadFrame();
    EXPECT_EQ(console.text, "");

    // Apart from the image: the clear colour in the top-left corner, and the
    // glass blended over the red sphere: blue from the glass, red from the
    // sphere behind it.
    const uint8_t* corner = Pixel(frame, 0, kFrameSize - 1);
    // The expected bytes are 26, 38, 64 and 255: for instance 0.10 * 255 = 25.5 is rounded away
    // from zero to 26. The comparison is exact, since nothing should be drawn in this corner.
    const uint8_t clearBytes[4] = {static_cast<uint8_t>(std::lround(kFrameClear.r * 255.0f)),
                                   static_cast<uint8_t>(std::lround(kFrameClear.g * 255.0f)),
                                   static_cast<uint8_t>(std::lround(kFrameClear.b * 255.0f)), 255};
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(corner[channel], clearBytes[channel]) << channel;
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(&projection, &worldToCamera, &viewProjection);
    int glassX = 0, glassY = 0, redX = 0, redY = 0;
    ProjectToPixel(viewProjection, glassCentre, glassX, glassY);
    // A point of the sphere's left side, outside the glass.
    ProjectToPixel(viewProjection, redCentre + Vector3f(-0.6f, 0.0f, -0.5f), redX, redY);
    const uint8_t* bare = Pixel(frame, redX, redY);
    EXPECT_GT(bare[0], 60);
    // The material has only red, so even the orange point light and the grey ambient light must
    // leave no green or blue here.
    EXPECT_EQ(bare[1], 0);
    EXPECT_EQ(bare[2], 0) << "the sphere alone has no blue";
    const uint8_t* blended = Pixel(frame, glassX, glassY);
    EXPECT_GT(blended[0], 40) << "the red sphere shows through the glass";
    EXPECT_GT(blended[2], 40) << "the glass adds its blue";
    EXPECT_EQ(blended[1], 0);

    // The read-back starts with the bottom row, the image files with the top one, so the rows are
    // turned over before the comparison.
    ReferenceImages::ExpectMatchesReference(ReferenceImages::FlipRows(frame, kFrameSize, kFrameSize), kFrameSize, kFrameSize,
                                            std::string(VELTO_TESTS_SOURCE_DIR) + "/ForwardLitFrameMesaTests.png",
                                            "ForwardLitFrameMesaTests");

    // The surfaces belong to the test and not to the fixture's lists, so they are destroyed here
    // while the device is still running.
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}
} // namespace
