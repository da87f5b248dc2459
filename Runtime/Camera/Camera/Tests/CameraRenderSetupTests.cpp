/*
 * Renders, clears and culls with cameras on a recording graphics device, then checks what reached
 * it: shader constants, keywords, clear calls, scissors and restored state. A typical test sets
 * device capabilities or canned answers, empties the log, makes one camera call and reads the log
 * or the built-in shader values. Service tables are replaced for the length of a scope, so that
 * hooks can note how they are called. The fixture sets up the name tables, job queues and light
 * manager this needs, and saves the global capabilities so that tests may change them freely.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Camera/CameraRenderLoop.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/DeviceStereoState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Cameras rendered on the recording device with real cull results (an empty
// renderer scene) and no render loop.
class CameraRenderSetupTest : public CameraTest
{
    // Lasts as long as the fixture, so whatever a test does to this service table ends with that
    // test.
    Seam<CameraDepthStereoServices>::ScopedOverride m_CameraDepthStereoServicesSeam;

protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The name tables come before any test looks up a constant by name, as Vector and Matrix
        // do below.
        InitBuiltinShaderParamNames();
        InitializeShaderPropertyNames();
        CreateJobQueues(2);
        LightManager::Initialize();
        // The capabilities are one global object that several tests write to; TearDown copies this
        // back.
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: capabilities first, then the light manager, the job queues and
        // finally the base fixture, on which the rest was built.
        GetGraphicsCaps() = m_SavedCaps;
        LightManager::Cleanup();
        ShutdownJobQueues();
        DestroyJobQueues();
        CameraTest::TearDown();
    }

    // Reads a built-in vector back from the device by its shader name. An unknown name fails the
    // test and yields zeros; the index is left at -1 then and must not reach the array.
    static Vector4f Vector(const char* name)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return index >= 0 ? GetGfxDevice().GetBuiltinShaderValues().vectors[index] : Vector4f(0, 0, 0, 0);
    }
    // The matrix counterpart of Vector, with the identity as the answer for an unknown name.
    static Matrix4x4f Matrix(const char* name)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinMatrix(name, &index)) << name;
        return index >= 0 ? GetGfxDevice().GetBuiltinShaderValues().matrices[index] : Matrix4x4f::identity;
    }
    static void ExpectVectorNear(const Vector4f& expected, const Vector4f& actual, float tolerance)
    {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
        EXPECT_NEAR(expected.z, actual.z, tolerance);
        EXPECT_NEAR(expected.w, actual.w, tolerance);
    }

    GraphicsCaps m_SavedCaps;
};

TEST_F(CameraRenderSetupTest, ProjectionAndDepthConstantsFollowTheDeviceConventions)
{
    // near 1, far 101: r = 101.
    struct Case
    {
        const char* what;
        bool invertProjection;
        bool reversedDepth;
        // Holds 1 or -1 for an inverted projection, then near, far and 1 / far.
        Vector4f projectionParams;
        // Chosen so that 1 / (x * depth + y) is the distance as a fraction of far. In the plain
        // case depth 0 gives 1 / 101, the near plane, and depth 1 gives 1 / (-100 + 101) = 1, the
        // far plane. Reversed depth gives the same two results with the ends swapped: 1 / (100 +
        // 1) at depth 1 and 1 / 1 at depth 0. The z and w values are x and y divided by far.
        Vector4f zBufferParams;
        // The defaults from here on let the cases that do not concern OpenGL leave these fields
        // out.
        GfxDeviceRenderer renderer = kGfxRendererNull;
        bool openGLConventions = false;
        bool clipControl = false;
    };
    // An OpenGL ES device drawing with 0..w clip depth stores 0.5 + 0.5 x
    // that depth: the values linearize what it stores (x and z doubled, y
    // and w less the old x and z).
    const Case cases[] = {
        {"plain", false, false, {1.0f, 1.0f, 101.0f, 1.0f / 101.0f}, {-100.0f, 101.0f, -100.0f / 101.0f, 1.0f}},
        {"inverted projection", true, false, {-1.0f, 1.0f, 101.0f, 1.0f / 101.0f}, {-100.0f, 101.0f, -100.0f / 101.0f, 1.0f}},
        {"reversed depth", false, true, {1.0f, 1.0f, 101.0f, 1.0f / 101.0f}, {100.0f, 1.0f, 100.0f / 101.0f, 1.0f / 101.0f}},
        {"OpenGL ES, 0..w clip depth", false, false, {1.0f, 1.0f, 101.0f, 1.0f / 101.0f},
         {-200.0f, 201.0f, -200.0f / 101.0f, 1.0f + 100.0f / 101.0f}, kGfxRendererOpenGLES3x},
        {"OpenGL ES, OpenGL conventions", false, false, {1.0f, 1.0f, 101.0f, 1.0f / 101.0f}, {-100.0f, 101.0f, -100.0f / 101.0f, 1.0f},
         kGfxRendererOpenGLES3x, true},
        // With clip control the buffer holds the clip depth as it stands
        // (reversed there).
        {"OpenGL ES, clip control", false, true, {1.0f, 1.0f, 101.0f, 1.0f / 101.0f}, {100.0f, 1.0f, 100.0f / 101.0f, 1.0f / 101.0f},
         kGfxRendererOpenGLES3x, false, true},
    };
    Camera& camera = MakeCamera();
    camera.SetNear(1.0f);
    camera.SetFar(101.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All five settings are written in each case, so nothing carries over from the one before.
        // For the 0..w case the near plane is stored as 0.5, and -200 * 0.5 + 201 = 101 gives the
        // same 1 / 101 as the plain case.
        m_Device.SetInvertProjectionMatrix(c.invertProjection);
        GetGraphicsCaps().usesReverseZ = c.reversedDepth;
        GetGraphicsCaps().usesOpenGLConventions = c.openGLConventions;
        GetGraphicsCaps().gles.hasClipControl = c.clipControl;
        m_Device.SetRenderer(c.renderer);
        camera.SetupRenderWithCurrentMatrices(GetDefaultPassContext(), 0);
        ExpectVectorNear(c.projectionParams, Vector("_ProjectionParams"), 1e-3f);
        ExpectVectorNear(c.zBufferParams, Vector("_ZBufferParams"), 2e-3f);
    }
    // The inversion and the renderer belong to the device and are not part of the capabilities
    // that TearDown puts back.
    m_Device.SetInvertProjectionMatrix(false);
    m_Device.SetRenderer(kGfxRendererNull);
    GetGraphicsCaps().usesReverseZ = false;
    GetGraphicsCaps().gles.hasClipControl = false;
}

// What the set-up hands the billboard renderers.
struct BillboardCall
{
    // Static, because the hook that fills these in captures nothing. They outlive a test, so the
    // count is set to zero before each use.
    static inline int count = 0;
    static inline bool faceCameraPosition = false;
    static inline Matrix4x4f worldToCamera;
    static inline Vector3f position;
    // Kept to compare addresses: the hook must get the very context the set-up was called with.
    static inline ShaderPassContext* context = nullptr;
};

TEST_F(CameraRenderSetupTest, TheSetUpHandsTheBillboardsTheQualityLevelsFacingTheViewMatrixAndThePosition)
{
    Seam<CameraBillboardServices>::ScopedOverride cameraBillboardServicesSeam;
    BillboardCall::count = 0;
    cameraBillboardServicesSeam->setBillboardCameraParams = [](ShaderPassContext& context, bool face, const Matrix4x4f& view, const Vector3f& position)
    {
        ++BillboardCall::count;
        BillboardCall::context = &context;
        BillboardCall::faceCameraPosition = face;
        BillboardCall::worldToCamera = view;
        BillboardCall::position = position;
    };
    GameObject& gameObject = MakeGameObject("Viewer");
    gameObject.GetTransform().SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Camera& camera = AddTestComponent<Camera>(gameObject);
    // The set-up looks the quality settings up globally, so the assertion below makes sure this
    // object is the one it will find.
    QualitySettings* quality = CreateObjectFromCode<QualitySettings>();
    quality->Reset();
    ASSERT_EQ(quality, GetQualitySettings());
    for (const bool face : {true, false})
    {
        SCOPED_TRACE(face ? "facing the camera position" : "facing the view plane");
        // The flag belongs to a quality level, so it has to be written to the current one to have
        // an effect.
        quality->GetLevels()[static_cast<size_t>(quality->GetCurrentIndex())].billboardsFaceCameraPosition = face;
        BillboardCall::count = 0;
        camera.SetupRenderWithCurrentMatrices(GetDefaultPassContext(), 0);
        // Exactly one hand-over per set-up; the values checked next are therefore from this call.
        EXPECT_EQ(1, BillboardCall::count);
        EXPECT_EQ(&GetDefaultPassContext(), BillboardCall::context);
        EXPECT_EQ(face, BillboardCall::faceCameraPosition);
        ExpectMatrixNear(camera.GetWorldToCameraMatrix(), BillboardCall::worldToCamera);
        EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), BillboardCall::position);
    }
    // From here no quality settings exist, and the set-up must still hand the billboards their
    // parameters.
    DestroyObjectChecked(quality);
    BillboardCall::count = 0;
    camera.SetupRenderWithCurrentMatrices(GetDefaultPassContext(), 0);
    EXPECT_EQ(1, BillboardCall::count);
    EXPECT_FALSE(BillboardCall::faceCameraPosition) << "no quality settings: the billboards face the view plane";
}

TEST_F(CameraRenderSetupTest, OrthoParamsScreenParamsAndTheCameraMatrices)
{
    struct Case
    {
        bool orthographic;
        float w;
    };
    GameObject& gameObject = MakeGameObject("Viewer");
    gameObject.GetTransform().SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // A direction off every axis fills all the rotation elements, so a transposed or wrongly
    // ordered matrix cannot pass by chance.
    gameObject.GetTransform().SetRotation(FromToQuaternionSafe(Vector3f(0.0f, 0.0f, 1.0f), Normalize(Vector3f(0.3f, 1.0f, 0.2f))));
    Camera& camera = AddTestComponent<Camera>(gameObject);
    // A quarter-height strip of half the 1024 x 768 screen.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.25f));
    camera.SetOrthographicSize(4.0f);
    for (const Case c : {Case{true, 1.0f}, Case{false, 0.0f}})
    {
        SCOPED_TRACE(c.orthographic ? "orthographic" : "perspective");
        camera.SetOrthographic(c.orthographic);
        // Every constant below is read from the device after this call, so each reflects the
        // projection kind set just before.
        camera.SetupRenderWithCurrentMatrices(GetDefaultPassContext(), 0);
        // Aspect 512 / 192.
        ExpectVectorNear(Vector4f(4.0f * 512.0f / 192.0f, 4.0f, 0.0f, c.w), Vector("velto_OrthoParams"), 1e-4f);
        // Width and height of the viewport, not of the screen, followed by 1 plus the inverse of
        // each.
        ExpectVectorNear(Vector4f(512.0f, 192.0f, 1.0f + 1.0f / 512.0f, 1.0f + 1.0f / 192.0f), Vector("_ScreenParams"), 1e-6f);
        ExpectVectorNear(Vector4f(1.0f, 2.0f, 3.0f, 0.0f), Vector("_WorldSpaceCameraPos"), 1e-5f);
    }
    const Matrix4x4f worldToCamera = Matrix("velto_WorldToCamera");
    const Matrix4x4f cameraToWorld = Matrix("velto_CameraToWorld");
    // Both orders are checked, so the two matrices are true inverses in rotation and position.
    ExpectMatrixNear(Matrix4x4f::identity, worldToCamera * cameraToWorld, 1e-5f);
    ExpectMatrixNear(Matrix4x4f::identity, cameraToWorld * worldToCamera, 1e-5f);
    // The shader's world-to-camera looks down +z: the camera's without the
    // flip, which puts the camera's position at the origin.
    const Vector3f origin = worldToCamera.MultiplyPoint3(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(0.0f, Magnitude(origin), 1e-5f);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // The camera's own matrix already contains the z flip; applying it a second time cancels it.
    ExpectMatrixNear(flip * camera.GetWorldToCameraMatrix(), worldToCamera, 1e-5f);
}

TEST_F(CameraRenderSetupTest, TheHDRKeywordFollowsTheTargetTexture)
{
    // The slot the set-up switches. It has to be the same number there, or the test would watch a
    // keyword nobody changes.
    constexpr int32_t kHDRKeyword = 23;
    struct Case
    {
        const char* what;
        int colorFormat; // -1: no target texture
        bool hdr;
    };
    const Case cases[] = {
        {"half-float target", kRTFormatARGBHalf, true},
        {"8-bit target", kRTFormatARGB32, false},
        {"float target", kRTFormatARGBFloat, true},
        {"the screen", -1, false},
    };
    Camera& camera = MakeCamera();
    ShaderPassContext& context = GetDefaultPassContext();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* texture = nullptr;
        // A negative format leaves the pointer null, which stands for drawing to the screen.
        if (c.colorFormat >= 0)
        {
            texture = &NewTexture<RenderTexture>("Target");
            texture->SetWidth(16);
            texture->SetHeight(16);
            texture->SetColorFormat(c.colorFormat);
            // The texture must exist on the device before a camera draws to it; if that fails, the
            // case has nothing to test.
            ASSERT_TRUE(texture->Create());
        }
        // The keyword starts on the other way, so each case shows a change.
        if (c.hdr)
            context.keywords.Disable(kHDRKeyword);
        else
            context.keywords.Enable(kHDRKeyword);
        camera.SetCurrentTargetTexture(texture);
        camera.SetupRenderWithCurrentMatrices(context, 0);
        EXPECT_EQ(c.hdr, context.keywords.IsEnabled(kHDRKeyword));
        // The camera's own answer must agree with the keyword, as both follow from the same
        // target.
        EXPECT_EQ(c.hdr, camera.GetTargetIsHDR());
    }
    // The pass context is shared with other tests, so the keyword is left off, and the camera lets
    // go of its last target.
    camera.SetCurrentTargetTexture(nullptr);
    context.keywords.Disable(kHDRKeyword);
}

TEST_F(CameraRenderSetupTest, SRGBWriteFollowsTheColorSpace)
{
    Camera& camera = MakeCamera();
    for (ColorSpace space : {kLinearColorSpace, kGammaColorSpace})
    {
        SetActiveColorSpace(space);
        // Emptied for each colour space, so that the count below covers a single set-up.
        m_Device.ClearLog();
        camera.SetupRenderWithCurrentMatrices(GetDefaultPassContext(), 0);
        ASSERT_EQ(1, m_Device.CountCalls(kGfxOpSetSRGBWrite));
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            if (call.GetOperation() == kGfxOpSetSRGBWrite)
            {
                // On for linear, where the device encodes on write, and off for gamma. Gamma runs
                // last and so is the space left active.
                EXPECT_EQ(space == kLinearColorSpace, call.Get<bool>(0));
            }
        }
    }
}

// The clear kinds and colours, read from the recorded device clear.
TEST_F(CameraRenderSetupTest, ClearKindsColoursAndTheScissoredRenderRect)
{
    struct Case
    {
        const char* what;
        uint32_t clearFlags;
        ColorSpace space;
        GfxDeviceRenderer renderer;
        int clears;
        // A bit mask: 1 is colour, and 2 and 4 together are depth and stencil. A full clear is 7,
        // and depth only is 6.
        uint32_t deviceFlags;
        ColorRGBAf color;
    };
    const ColorRGBAf background(0.5f, 0.5f, 0.5f, 0.5f);
    // The sRGB value 0.5 decoded to linear: ((0.5 + 0.055) / 1.055) ^ 2.4. Alpha is not
    // colour-coded and stays 0.5 in both spaces.
    const float linear = 0.21404114f;
    const Case cases[] = {
        {"solid colour", kCameraClearSolidColor, kGammaColorSpace, kGfxRendererOpenGLES3x, 1, 7, background},
        {"skybox without any material", kCameraClearSkybox, kGammaColorSpace, kGfxRendererOpenGLES3x, 1, 7, background},
        {"depth only", kCameraClearDepthOnly, kGammaColorSpace, kGfxRendererOpenGLES3x, 1, 6, background},
        {"nothing", kCameraClearNothing, kGammaColorSpace, kGfxRendererOpenGLES3x, 0, 0, background},
        {"linear on renderer 11", kCameraClearSolidColor, kLinearColorSpace, kGfxRendererOpenGLES3x, 1, 7,
         ColorRGBAf(linear, linear, linear, 0.5f)},
        {"linear on renderer 16", kCameraClearSolidColor, kLinearColorSpace, kGfxRendererMetal, 1, 7, ColorRGBAf(linear, linear, linear, 0.5f)},
        // Other renderers follow the device's sRGB write, which the
        // recording device answers as off.
        {"linear on renderer 17", kCameraClearSolidColor, kLinearColorSpace, kGfxRendererOpenGLCore, 1, 7, background},
    };
    Camera& camera = MakeCamera();
    camera.SetBackgroundColor(background);
    // On the 1024 x 768 screen this is x 256, y 384, width 512 and height 192. The four numbers
    // differ, so swapped fields are caught.
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetActiveColorSpace(c.space);
        m_Device.SetRenderer(c.renderer);
        camera.SetClearFlags(c.clearFlags);
        // Drops the calls of the earlier case, so the counts and the order below belong to this
        // clear.
        m_Device.ClearLog();
        camera.Clear();
        ASSERT_EQ(c.clears, m_Device.CountCalls(kGfxOpClear));
        // Clearing nothing must not touch the scissor either, so there is no order to check.
        if (c.clears == 0)
        {
            EXPECT_EQ(0, m_Device.CountCalls(kGfxOpSetScissorRect));
            continue;
        }
        // Collects the scissor and clear calls in sequence; the checks after the loop look at its
        // two ends.
        std::vector<GfxOperation> order;
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            const GfxOperation operation = call.GetOperation();
            if (operation != kGfxOpSetScissorRect && operation != kGfxOpClear && operation != kGfxOpDisableScissor)
                continue;
            order.push_back(operation);
            // The camera's own scissor comes first; the clear keeps the
            // device's scissor state around itself.
            if (operation == kGfxOpSetScissorRect && order.size() == 1)
            {
                const RectInt rect = call.Get<const RectInt&>(0);
                EXPECT_EQ(256, rect.x);
                EXPECT_EQ(384, rect.y);
                EXPECT_EQ(512, rect.width);
                EXPECT_EQ(192, rect.height);
            }
            if (operation == kGfxOpClear)
            {
                EXPECT_EQ(c.deviceFlags, call.Get<uint32_t>(0));
                const ColorRGBAf color = call.Get<const ColorRGBAf&>(1);
                EXPECT_NEAR(c.color.r, color.r, 1e-6f);
                EXPECT_NEAR(c.color.g, color.g, 1e-6f);
                EXPECT_NEAR(c.color.b, color.b, 1e-6f);
                EXPECT_EQ(c.color.a, color.a);
                // Depth is cleared to 1, the far end without reversed depth, and stencil to 0.
                EXPECT_EQ(1.0f, call.Get<float>(2));
                EXPECT_EQ(0u, call.Get<uint32_t>(3));
            }
        }
        // Taking the front or back of an empty list is undefined, so this check has to stop the
        // test first.
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(kGfxOpSetScissorRect, order.front());
        EXPECT_EQ(kGfxOpDisableScissor, order.back()) << "scissoring is off after the clear";
    }
    // The cases leave a real renderer type behind; put back the null one.
    m_Device.SetRenderer(kGfxRendererNull);
}

TEST_F(CameraRenderSetupTest, OnlyColourDropsDepthAndStencil)
{
    Camera& camera = MakeCamera();
    camera.SetClearFlags(kCameraClearSolidColor);
    // The argument limits the clear to colour: the solid colour's 7 is cut down to 1.
    camera.Clear(true);
    ASSERT_EQ(1, m_Device.CountCalls(kGfxOpClear));
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() == kGfxOpClear)
        {
            EXPECT_EQ(1u, call.Get<uint32_t>(0));
        }
    }
    EXPECT_GT(m_Device.GetFrameStats().clearTicks, 0) << "the clear's time is counted";
    m_Device.ClearLog();
    // The total so far. The log can be emptied while this count stays, so the next check compares
    // against it.
    const int64_t ticks = m_Device.GetFrameStats().clearTicks;
    camera.SetClearFlags(kCameraClearDepthOnly);
    // Depth only asks for 6, and limiting that to colour leaves 0. No device call is made, and the
    // timing does not start either.
    camera.Clear(true);
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpClear));
    EXPECT_EQ(ticks, m_Device.GetFrameStats().clearTicks) << "a clear of nothing counts no time";
}

TEST_F(CameraRenderSetupTest, AStandaloneRenderRestoresTheDeviceAndTheDepthTextureEntries)
{
    // Nested inside the fixture's override of the same services, so the hook set below goes away
    // with this test.
    Seam<CameraDepthStereoServices>::ScopedOverride cameraDepthStereoServicesSeam;
    Camera& camera = MakeCamera("Standalone");
    // The target that is active before the render and has to be active again afterwards. Its size
    // differs from the camera's target.
    RenderTexture& previous = MakeTarget(16, 16);
    RenderTexture& target = MakeTarget(32, 32);
    camera.SetTargetTexture(&target);
    ASSERT_TRUE(RenderTexture::SetActive(&previous));
    // The recording device answers the active surface as it is told.
    m_Device.SetAnswer(kGfxOpGetActiveRenderColorSurface, previous.GetColorSurface());
    ASSERT_EQ(&previous, RenderTexture::GetActive(0));

    // Odd, distinct numbers that no render of a 32 x 32 target would set by itself, so finding
    // them at the end means they were put back.
    const RectInt viewport(1, 2, 30, 40);
    const RectInt scissor(3, 4, 5, 6);
    m_Device.SetAnswer(kGfxOpGetViewport, viewport);
    m_Device.SetAnswer(kGfxOpGetScissorRect, scissor);
    // These answers describe the state the device is in before the render. The render asks for
    // them first, to know what to return to.
    m_Device.SetAnswer(kGfxOpIsScissorEnabled, true);
    m_Device.SetAnswer(kGfxOpGetSRGBWrite, true);
    m_Device.SetAnswer(kGfxOpIsValidFrame, true);
    // Three clearly different matrices, so a restore that mixes up view, world and projection is
    // caught.
    Matrix4x4f view, world, projection;
    view.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    world.SetTranslate(Vector3f(0.0f, 2.0f, 0.0f));
    projection.SetScale(Vector3f(3.0f, 3.0f, 3.0f));
    m_Device.SetViewMatrix(view);
    m_Device.SetWorldMatrix(world);
    m_Device.SetProjectionMatrix(projection);

    // The depth textures' code writes both entries during the render.
    ShaderPassContext& context = GetDefaultPassContext();
    // Static so that the hook below, which captures nothing, can use the names.
    static const FastPropertyName depthName("_CameraDepthTexture");
    static const FastPropertyName depthNormalsName("_CameraDepthNormalsTexture");
    // Starting entries 11 and 12. The hook overwrites them with 99 and 98, so the later checks can
    // tell a restore from a value left by the render.
    context.properties.SetTextureID(depthName, 11, kTexDim2D, 0);
    context.properties.SetTextureID(depthNormalsName, 12, kTexDim2D, 0);
    cameraDepthStereoServicesSeam->renderDepthTextures = [](Camera&, CullResults&, ShaderPassContext& passContext)
    {
        passContext.properties.SetTextureID(depthName, 99, kTexDim2D, 0);
        passContext.properties.SetTextureID(depthNormalsName, 98, kTexDim2D, 0);
    };

    // Leaves out the calls that prepared the state, so what follows in the log comes from the
    // render.
    m_Device.ClearLog();
    camera.StandaloneRenderDefault(0);
    // At least two are needed: one for the render's own view and one that puts the old view back.
    // With fewer, the state checks below would pass without proving anything.
    ASSERT_GT(m_Device.CountCalls(kGfxOpSetViewMatrix), 1) << "the render set its own matrices";

    // The walk keeps the last value of each kind, which is the state the render leaves behind.
    RectInt lastViewport(0, 0, 0, 0), lastScissor(0, 0, 0, 0);
    bool lastSRGB = false;
    RenderSurfaceBase* lastTarget = nullptr;
    bool drewIntoTarget = false;
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() == kGfxOpSetRenderTargets)
        {
            lastTarget = call.Get<const RenderTargetSetup&>(0).color[0];
            // Remembers whether the camera's target was ever bound. The last target alone would
            // also be right if the render had drawn nowhere.
            drewIntoTarget = drewIntoTarget || lastTarget == target.GetColorSurface();
        }
        if (call.GetOperation() == kGfxOpSetViewport)
            lastViewport = call.Get<const RectInt&>(0);
        if (call.GetOperation() == kGfxOpSetScissorRect)
            lastScissor = call.Get<const RectInt&>(0);
        if (call.GetOperation() == kGfxOpSetSRGBWrite)
            lastSRGB = call.Get<bool>(0);
    }
    EXPECT_EQ(viewport.x, lastViewport.x);
    EXPECT_EQ(viewport.y, lastViewport.y);
    EXPECT_EQ(viewport.width, lastViewport.width);
    EXPECT_EQ(viewport.height, lastViewport.height);
    EXPECT_EQ(scissor.x, lastScissor.x);
    EXPECT_EQ(scissor.width, lastScissor.width);
    EXPECT_TRUE(lastSRGB);
    EXPECT_TRUE(drewIntoTarget);
    EXPECT_EQ(previous.GetColorSurface(), lastTarget);
    ExpectMatrixNear(view, m_Device.GetViewMatrix());
    ExpectMatrixNear(world, m_Device.GetWorldMatrix());
    ExpectMatrixNear(projection, m_Device.GetProjectionMatrix());
    // Looked up after the render. A negative offset means that the entry is not there, and the
    // assertions stop the test before the records are read with it.
    const int32_t depthOffset = context.properties.FindTextureProperty(depthName);
    const int32_t depthNormalsOffset = context.properties.FindTextureProperty(depthNormalsName);
    ASSERT_GE(depthOffset, 0);
    ASSERT_GE(depthNormalsOffset, 0);
    EXPECT_EQ(11, context.properties.GetTextureRecordAtOffset(depthOffset).textureID);
    EXPECT_EQ(12, context.properties.GetTextureRecordAtOffset(depthNormalsOffset).textureID);
    // Both flags describe a render in progress, so they have to be off once the call returns.
    EXPECT_FALSE(camera.IsStandaloneRender());
    EXPECT_FALSE(camera.IsCurrentlyRendering());
}

TEST_F(CameraRenderSetupTest, ARenderRunsTheAfterRenderCallbacksOnce)
{
    static int s_After = 0;
    // The counter is static for the sake of the captureless callback and keeps its value when the
    // test is repeated in one process.
    s_After = 0;
    Camera& camera = MakeCamera("After");
    camera.SetTargetTexture(&MakeTarget(16, 16));
    m_Device.SetAnswer(kGfxOpIsValidFrame, true);
    // Held in a variable because registering and unregistering must be given the same function
    // pointer.
    void (*callback)(Camera&) = [](Camera&) { ++s_After; };
    GetGlobalCallbacks().afterCameraRender.Register(callback);
    camera.StandaloneRenderDefault(0);
    // The list is global. Taking the callback out before the check keeps it from running in later
    // tests.
    GetGlobalCallbacks().afterCameraRender.Unregister(callback);
    EXPECT_EQ(s_After, 1);
}

// Image effects: (name, opaque, order, component position) registered in
// sequence, each list read back by name.
TEST_F(CameraRenderSetupTest, ImageEffectsGoInByKindThenComponentIndexAndAfterEqualKeys)
{
    struct Effect
    {
        // One letter stands for the component, and the expected lists are spelled with these
        // letters in order.
        char name;
        // Kind 0 goes to the opaque list and the others to the final list, where a lower kind
        // comes first.
        int32_t kind;
        // Breaks ties within a kind. In the second case b has index 9 but kind 1, so it still
        // comes before a and c of kind 2, giving "bac".
        int32_t index;
    };
    struct Case
    {
        const char* what;
        std::vector<Effect> added;
        std::string opaque;
        std::string final;
    };
    const Case cases[] = {
        {"kinds 2, 0, 1 split into the two lists", {{'c', 2, 0}, {'a', 0, 1}, {'b', 1, 2}}, "a", "bc"},
        {"kind before component index", {{'a', 2, 0}, {'b', 1, 9}, {'c', 2, 0}}, "", "bac"},
        {"equal kind by component index", {{'a', 1, 3}, {'b', 1, 1}, {'c', 1, 2}}, "", "bca"},
        {"an equal key goes after the existing entry", {{'a', 1, 1}, {'b', 1, 1}, {'c', 1, 1}}, "", "abc"},
        {"opaque ones by index too", {{'a', 0, 1}, {'b', 1, 0}, {'c', 0, 0}}, "ca", "b"},
        {"a second registration moves the entry", {{'a', 1, 0}, {'b', 1, 1}, {'a', 0, 0}}, "a", "b"},
    };
    Camera& camera = MakeCamera();
    // Stand-in components: the lists only compare the pointers.
    alignas(Object) static unsigned char tokens[26];
    auto componentOf = [](char name) { return reinterpret_cast<Object*>(&tokens[name - 'a']); };
    // The way back from pointer to letter: the distance from the start of the array is the
    // letter's place in the alphabet.
    auto names = [&](const dynamic_array<ImageFilter>& list)
    {
        std::string text;
        for (const ImageFilter& filter : list)
            text += static_cast<char>('a' + (reinterpret_cast<unsigned char*>(filter.component) - tokens));
        return text;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Holds for later cases too, because each one takes out what it added.
        EXPECT_FALSE(camera.HasImageEffects());
        for (const Effect& effect : c.added)
        {
            ImageFilter filter;
            filter.component = componentOf(effect.name);
            filter.kind = effect.kind;
            filter.componentIndex = effect.index;
            // The position is found on insertion. Entries with equal keys keep the order they were
            // added in, and adding a known component again moves it, even to the other list.
            camera.AddImageEffect(filter);
        }
        EXPECT_TRUE(camera.HasImageEffects());
        const ImageFilters& filters = camera.GetRenderLoop()->GetImageFilters();
        EXPECT_EQ(c.opaque, names(filters.opaqueFilters));
        EXPECT_EQ(c.final, names(filters.filters));
        // The last case lists a twice, so its second removal finds nothing and has to do no harm.
        for (const Effect& effect : c.added)
            camera.RemoveImageEffect(componentOf(effect.name));
    }
    EXPECT_FALSE(camera.HasImageEffects());
}

// The culling parameters of a camera at (0, 0, 10) looking down -z, near 1,
// far 50: the implicit near and far planes and the per-layer far distances.
TEST_F(CameraRenderSetupTest, CullingParametersReplaceNearAndFarAndSetEachLayersFarDistance)
{
    GameObject& gameObject = MakeGameObject("Culler");
    gameObject.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    // Facing -z: half a turn about y.
    gameObject.GetTransform().SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    Camera& camera = AddTestComponent<Camera>(gameObject);
    camera.SetNear(1.0f);
    camera.SetFar(50.0f);
    // All zero but for layer 3. A zero means that the layer has no distance of its own.
    float distances[Camera::kLayerCount] = {};
    distances[3] = 20.0f;
    camera.SetLayerCullDistances(distances);

    CullingParameters parameters;
    camera.CalculateCullingParameters(parameters);
    // Forward f = (0, 0, -1), f . position = -10.
    const Plane& nearPlane = parameters.cullingPlanes[kCullingPlaneNear];
    const Plane& farPlane = parameters.cullingPlanes[kCullingPlaneFar];
    // A plane holds the points where normal . p + d = 0. The near plane lies 1 ahead at z = 9 and
    // faces along the view: -9 + d = 0, so d is 9.
    EXPECT_NEAR(-1.0f, nearPlane.normal.z, 1e-6f);
    EXPECT_NEAR(10.0f - 1.0f, nearPlane.d, 1e-5f);
    // The far plane lies 50 ahead at z = -40 and faces back to the camera: -40 + d = 0, so d is
    // 40.
    EXPECT_NEAR(1.0f, farPlane.normal.z, 1e-6f);
    EXPECT_NEAR(-10.0f + 50.0f, farPlane.d, 1e-5f);
    EXPECT_EQ(kLayerCullPlanar, parameters.layerCull);
    EXPECT_NEAR(-10.0f + 50.0f, parameters.layerFarCullDistances[0], 1e-5f) << "0 is the far plane";
    // Planar distances are measured along the view direction from the world origin, not from the
    // camera, so forward . position is added: -10 + 20 = 10.
    EXPECT_NEAR(-10.0f + 20.0f, parameters.layerFarCullDistances[3], 1e-5f);
    EXPECT_EQ(0x8000000000000000ull, parameters.sceneMask);
    // The level of detail choice works with the pixel height of the view, here the full screen's.
    EXPECT_EQ(768, parameters.lodParameters.cameraPixelHeight);

    camera.SetLayerCullSpherical(true);
    camera.CalculateCullingParameters(parameters);
    EXPECT_EQ(kLayerCullSpherical, parameters.layerCull);
    // Spherical distances are measured from the camera itself, so nothing is added: 20 stays 20,
    // and 0 is passed on as 0 instead of being replaced by the far distance.
    EXPECT_EQ(0.0f, parameters.layerFarCullDistances[0]);
    EXPECT_EQ(20.0f, parameters.layerFarCullDistances[3]);
}

TEST_F(CameraRenderSetupTest, ACullThatCullsLightsMakesTheShadowCullBlockFromTheCamera)
{
    Camera& camera = MakeCamera("Shadowed");
    // Unlike the default of 1000, so the block's far distance is seen to come from this camera.
    camera.SetFar(80.0f);
    for (const bool lights : {false, true})
    {
        SCOPED_TRACE(lights ? "lights culled" : "no lights");
        // Fresh results for each pass, so a block made in one cannot be mistaken for one made in
        // the other.
        CullResults results;
        camera.Cull(results, lights ? kCullFlagNeedsLighting : 0u);
        EXPECT_EQ(1, results.isCulled);
        // The block exists exactly when lights are culled. It is an assertion because the block is
        // dereferenced below.
        ASSERT_EQ(lights, results.shadowCullData != nullptr);
        if (!lights)
            continue;
        const ShadowCullData& block = *results.shadowCullData;
        ExpectMatrixNear(camera.GetCullingMatrix(), block.worldToClipMatrix);
        EXPECT_EQ(80.0f, block.farClip);
        // Shadows end at the far plane or at the quality's shadow distance, whichever is nearer.
        EXPECT_EQ(std::min(80.0f, GetCurrentShadowDistance()), block.shadowDistance);
        EXPECT_EQ(camera.GetCullingMask(), block.cullingMask);
    }
}

// The eye scissors a single-pass stereo clear sets, as the device's stereo
// implementation receives them.
class EyeScissorRecorder final : public DefaultGfxDeviceImpl
{
public:
    // Keeps the latest pair and counts the calls, so a test can tell one call from several or
    // none.
    void SetEyeScissorRects(const RectInt& left, const RectInt& right) override
    {
        eyes[0] = left;
        eyes[1] = right;
        ++calls;
    }
    RectInt eyes[2] = {};
    int calls = 0;
};

TEST_F(CameraRenderSetupTest, SinglePassStereoClearsSetTwoEyeScissorsFromTheRenderRect)
{
    struct Case
    {
        const char* what;
        // Mode 1 puts the eyes side by side in one wide target. Mode 2 draws both eyes over the
        // same rectangle.
        int stereoMode;
        // In mode 1 each eye gets at most half of this. For 300 the half is 150, less than the
        // rect's 256, so both eyes are cut to 150. For 2048 the half is 1024, and the rect's 256
        // stands.
        int targetWidth;
        RectInt left;
        // In mode 1 the right eye starts where the left one ends, at the width chosen, not at the
        // middle of the target: x is 256 in the 2048 case.
        RectInt right;
    };
    // The render rect of a 1024 x 768 screen at (0, 0, 0.25, 0.5): 256 x 384.
    const Case cases[] = {
        {"double-wide, half the target narrower", 1, 300, {0, 0, 150, 384}, {150, 0, 150, 384}},
        {"double-wide, the rect narrower", 1, 2048, {0, 0, 256, 384}, {256, 0, 256, 384}},
        {"instancing", 2, 2048, {0, 0, 256, 384}, {0, 0, 256, 384}},
    };
    EyeScissorRecorder recorder;
    // The stereo state is given the address of a local object, so it has to be pointed elsewhere
    // before this test returns.
    m_Device.GetStereoState().Initialize(&recorder, &m_Device);
    Camera& camera = MakeCamera();
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.25f, 0.5f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Device.SetSinglePassStereo(c.stereoMode);
        m_Device.SetAnswer(kGfxOpGetActiveRenderTargetWidth, c.targetWidth);
        // The recorder serves all the cases, so its count starts again for each.
        recorder.calls = 0;
        m_Device.ClearLog();
        camera.Clear();
        ASSERT_EQ(1, recorder.calls);
        for (int eye = 0; eye < 2; ++eye)
        {
            const RectInt& expected = eye == 0 ? c.left : c.right;
            EXPECT_EQ(expected.x, recorder.eyes[eye].x) << eye;
            EXPECT_EQ(expected.y, recorder.eyes[eye].y) << eye;
            EXPECT_EQ(expected.width, recorder.eyes[eye].width) << eye;
            EXPECT_EQ(expected.height, recorder.eyes[eye].height) << eye;
        }
        EXPECT_EQ(1, m_Device.CountCalls(kGfxOpClear));
        // Starts as the call that switches scissoring on, so a log without any scissor call fails
        // the check as well.
        GfxOperation lastScissorCall = kGfxOpSetScissorRect;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetScissorRect || call.GetOperation() == kGfxOpDisableScissor)
                lastScissorCall = call.GetOperation();
        EXPECT_EQ(kGfxOpDisableScissor, lastScissorCall) << "scissoring is switched off after the clear";
    }
    m_Device.SetSinglePassStereo(0);
    // Static, so it outlives the test and the device can go on using it after the recorder is
    // gone.
    static DefaultGfxDeviceImpl s_Default;
    m_Device.GetStereoState().Initialize(&s_Default, &m_Device);
}

// Native callbacks run at the events of their stage, in list order, before the
// event's command buffers.
TEST_F(CameraRenderSetupTest, CameraEventsRunTheNativeCallbacksOfTheirStageThenTheCommandBuffers)
{
    Seam<CameraCommandBufferServices>::ScopedOverride cameraCommandBufferServicesSeam;
    // Static because the hook and the callbacks capture nothing. Both write to this one list,
    // which is what makes their order visible.
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    cameraCommandBufferServicesSeam->executeEvent = [](Camera&, int32_t event, ShaderPassContext&, RenderNodeQueue&)
    { s_Calls.push_back("buffers " + std::to_string(event)); };
    Camera& camera = MakeCamera();
    // The user data is the callback's label, so one function can serve all five registrations.
    auto note = [](Camera&, void* userData) { s_Calls.push_back(static_cast<const char*>(userData)); };
    // The letter gives the order of registration and the digit the stage, matching the table
    // below.
    static const char* const kNames[] = {"a0", "b1", "c2", "d0", "e1"};
    const uint32_t stages[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i)
        camera.AddNativeRenderCallback(CameraNativeRenderCallback{note, const_cast<char*>(kNames[i]), stages[i]});
    struct Case
    {
        int32_t event;
        std::vector<std::string> calls;
    };
    // Event 10 belongs to stage 1, event 16 to stage 0 and event 17 to stage 2. Event 20 has no
    // native stage, so the command buffers run alone.
    const Case cases[] = {
        {10, {"b1", "e1", "buffers 10"}},
        {16, {"a0", "d0", "buffers 16"}},
        {17, {"c2", "buffers 17"}},
        {20, {"buffers 20"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        s_Calls.clear();
        RenderNodeQueue queue(kMemTempJobAlloc);
        camera.FireCameraEvent(c.event, GetDefaultPassContext(), queue);
        // Comparing whole lists checks the order too: b1 was registered before e1, and the
        // buffers' entry comes last.
        EXPECT_EQ(c.calls, s_Calls);
    }
}

TEST_F(CameraRenderSetupTest, TheTargetFormatFollowsTheTiersHDRModeAndTheFormatsTheDeviceRendersTo)
{
    // The settings class has to be registered before an object of it can be created from code.
    EnsureGraphicsSettingsClassForTests();
    GraphicsSettings* settings = CreateObjectFromCode<GraphicsSettings>();
    // The format choice reads the global settings, so the tier values written below count just if
    // this object is the one found.
    ASSERT_EQ(settings, GetGraphicsSettings());
    struct Case
    {
        const char* what;
        bool tierHDR;
        // Mode 1 prefers the half-float format and mode 2 the packed one. Where packed cannot be
        // rendered, mode 2 falls back to half-float, 2. Mode 1 without half-float does not turn to
        // packed but leaves HDR and gives 7.
        int32_t hdrMode;
        bool allowHDR;
        int msaa;
        bool noMSAA;
        bool half;       // format 48 renders
        bool packed;     // format 74 renders
        // Matters when the result is not HDR: with it the answer can be 8, and without it 7.
        // Ruling out MSAA gives 7 even though the format renders.
        bool wide;       // format 75 renders
        // OpenGL ES 2 gets its HDR format when MSAA is on, here 4 samples, and falls back to 8 at
        // one sample.
        GfxDeviceRenderer renderer;
        int32_t expected;
    };
    const Case cases[] = {
        {"half-float HDR", true, 1, true, 1, false, true, true, true, kGfxRendererOpenGLES3x, 2},
        {"packed-float HDR", true, 2, true, 1, false, true, true, true, kGfxRendererOpenGLES3x, 22},
        {"packed-float unsupported", true, 2, true, 1, false, true, false, true, kGfxRendererOpenGLES3x, 2},
        {"no HDR format at all", true, 1, true, 1, false, false, true, true, kGfxRendererOpenGLES3x, 7},
        {"the tier without HDR", false, 1, true, 1, false, true, true, true, kGfxRendererOpenGLES3x, 8},
        {"HDR not allowed, no MSAA", true, 1, false, 4, true, true, true, true, kGfxRendererOpenGLES3x, 7},
        {"the wide format unsupported", false, 1, false, 1, false, true, true, false, kGfxRendererOpenGLES3x, 7},
        {"OpenGL ES 2 without MSAA", true, 1, true, 1, false, true, true, true, kGfxRendererOpenGLES20, 8},
        {"OpenGL ES 2 with MSAA", true, 1, true, 4, false, true, true, true, kGfxRendererOpenGLES20, 2},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Limited to the valid tiers in case the active one lies outside the array; the values
        // must go into the tier that the format choice will read.
        TierGraphicsSettings& tier = settings->GetTierSettingsAt(std::clamp(caps.activeTier, 0, GraphicsSettings::kTierCount - 1));
        tier.useHDR = c.tierHDR;
        tier.hdrMode = c.hdrMode;
        // Every capability bit is set or cleared together, so the result does not depend on which
        // usage the code asks about.
        caps.formatCaps[48] = c.half ? 0xFFFFFFFFu : 0u;
        caps.formatCaps[74] = c.packed ? 0xFFFFFFFFu : 0u;
        caps.formatCaps[75] = c.wide ? 0xFFFFFFFFu : 0u;
        m_Device.SetRenderer(c.renderer);
        EXPECT_EQ(c.expected, GetCameraTargetFormat(c.allowHDR, c.msaa, c.noMSAA));
    }
    m_Device.SetRenderer(kGfxRendererNull);
    // Removes the global settings, so later tests do not pick up the tier values of the last case.
    Object::DeleteInstance(settings);
}
} // namespace
