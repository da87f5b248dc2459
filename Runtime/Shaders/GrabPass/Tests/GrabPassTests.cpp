/*
 * Drives the grab pass code with a made-up camera and a recording device, then reads the results
 * from two places: the device's log of copy calls and the texture ids left on property sheets. The
 * fixture sets up the global state that grabbing relies on (caps, camera services, temporary
 * texture pool, global shader context) and undoes it after each test. The pool's created count
 * tells a reused texture from a new one. The tests cover the immediate road, the prepared road
 * with its map, the release to the pool and the route through pass application.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/Tests/ActiveTargetTestSupport.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/GrabPass/GrabPass.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// The camera being rendered, as the camera services answer it.
struct FakeGrabCamera
{
    // When false, the currentCamera service answers null, as it would between cameras.
    bool current = true;
    Rectf pixelRect{0.0f, 0.0f, 100.0f, 50.0f};
    int colorFormat = -1; // the device's default
    bool allowsDynamicScale = false;
    RenderTexture* target = nullptr;
};
// Global because the services are plain function pointers and have nowhere to carry state. SetUp
// assigns a fresh value, so one test's changes don't reach the next.
FakeGrabCamera s_GrabCamera;

// The pointer serves only as a non-null identity. It does not point at a real Camera, so the
// services below ignore their Camera argument and read s_GrabCamera instead.
Camera* GrabCameraHandle()
{
    return reinterpret_cast<Camera*>(&s_GrabCamera);
}

// Writes into the services held by the fixture's override. The lambdas must stay without captures,
// or they no longer convert to the function pointer fields.
void InstallFakeGrabCamera(const Seam<GrabPassCameraServices>::ScopedOverride& guard)
{
    GrabPassCameraServices& services = *guard;
    services.currentCamera = []() { return s_GrabCamera.current ? GrabCameraHandle() : nullptr; };
    services.pixelRect = [](Camera&) { return s_GrabCamera.pixelRect; };
    services.currentTargetTexture = [](Camera&) { return s_GrabCamera.target; };
    services.defaultTargetColorFormat = [](Camera&) { return s_GrabCamera.colorFormat; };
    services.allowsDynamicScale = [](Camera&) { return s_GrabCamera.allowsDynamicScale; };
}

struct GrabCopy
{
    RenderSurfaceBase* surface;
    RectInt rect;
};

// Copies come back in log order, so index 0 is the earliest since the last ClearLog. Tests clear
// the log just before the calls they count, which keeps copies from their preparation out of the
// result.
std::vector<GrabCopy> GrabCopies(const RecordingGfxDevice& device)
{
    std::vector<GrabCopy> copies;
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpGrabIntoRenderTexture)
            copies.push_back({call.Get<RenderSurfaceBase*>(0), RectInt(call.Get<int>(2), call.Get<int>(3), call.Get<int>(4), call.Get<int>(5))});
    return copies;
}

// Answers -1 when the sheet has no such texture property. Tests compare with "greater than 0", so
// a missing property and a texture id of 0 both fail.
int32_t BoundTextureID(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t offset = sheet.FindTextureProperty(FastPropertyName(name));
    return offset < 0 ? -1 : sheet.GetTextureRecordAtOffset(offset).textureID;
}

// Passes are given up through Release() rather than delete. Having it as a deleter also covers a
// test that leaves early on a failed ASSERT.
struct GrabPassRelease
{
    void operator()(Prismal::Pass* pass) const { pass->Release(); }
};
using GrabPassPtr = std::unique_ptr<Prismal::Pass, GrabPassRelease>;

// The pass goes through the same CreateGrabPass call for named and unnamed grabs; the caller owns
// the result through GrabPassPtr.
GrabPassPtr MakeRuntimeGrabPass(const char* textureName)
{
    SerializedPass serialized;
    serialized.m_Type = kSerializedPassGrab;
    serialized.m_TextureName = textureName;
    return GrabPassPtr(Prismal::Pass::CreateGrabPass(serialized));
}
} // namespace

// Gives each test a pool, a global shader context and a current camera of 100x50 pixels whose
// colour format is the device's default.
class GrabPassTest : public TextureTest
{
    // A member, so the fake services are still in place while TearDown runs; the override ends
    // only when the fixture object is destroyed.
    Seam<GrabPassCameraServices>::ScopedOverride m_GrabPassCameraServicesSeam;

protected:
    void SetUp() override
    {
        ShaderRegistriesTest::ResetShaderRegistries();
        TextureTest::SetUp();
        EnsureRenderTextureClassForTests();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The caps are global, so they are saved before the changes below and put back in
        // TearDown.
        m_SavedCaps = caps;
        // Every format answers yes to every usage bit, so format support does not decide the
        // outcome of a test.
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 16384;
        caps.npotRTSupport = 2;
        s_GrabCamera = FakeGrabCamera();
        // Starting from the device's default format keeps flag 0x4 out of descriptions unless a
        // test picks another format.
        s_GrabCamera.colorFormat = static_cast<int>(m_Device.GetDefaultRTFormat());
        InstallFakeGrabCamera(m_GrabPassCameraServicesSeam);
        CreateRenderBufferManager();
        CreateGlobalShaderPassContext();
    }
    void TearDown() override
    {
        // The release must come before the pool is destroyed, since it hands the textures back to
        // it. The reset then drops whatever the grab state still remembers, so the next test
        // starts with no named grabs.
        ReleaseGrabTextures();
        ResetGrabTextures();
        DestroyGlobalShaderPassContext();
        DestroyRenderBufferManager();
        RenderTexture::ResetActiveToBackBuffer();
        GetGraphicsCaps() = m_SavedCaps;
        TextureTest::TearDown();
    }

    RenderTexture& NewTarget(int width, int height)
    {
        RenderTexture& texture = NewTexture<RenderTexture>("Target");
        texture.SetWidth(width);
        texture.SetHeight(height);
        return texture;
    }

    // Each test gets a new fixture object and with it an empty sheet, so a texture bound by one
    // test cannot satisfy a check in another.
    ShaderPassContext context{kMemShader};
    ActiveTargetTracker m_Targets{m_Device};
    GraphicsCaps m_SavedCaps;
};

TEST_F(GrabPassTest, TheDescriptionFollowsTheActiveTargetOrTheCamera)
{
    const int defaultFormat = static_cast<int>(m_Device.GetDefaultRTFormat());
    // Any format that differs from the default will do: 2 normally, or 0 when the default is
    // itself 2.
    const int otherFormat = defaultFormat == 2 ? 0 : 2;
    struct Case
    {
        bool activeTarget;
        bool dynamicScale;
        bool deviceScales;
        bool otherFormat;
        int flags;
    };
    // Each expected value is 0x82 plus the optional bits. With scaling wanted, the device able and
    // another format, 0x82 + 0x400 + 0x4 gives 0x486; with scaling wanted but the device unable,
    // 0x82 stays alone.
    const Case cases[] = {
        {false, false, false, false, 0x82}, {false, true, true, false, 0x482}, {false, true, false, false, 0x82},
        {false, false, false, true, 0x86},  {false, true, true, true, 0x486},  {true, false, false, false, 0x82},
        {true, true, true, false, 0x482},   {true, true, false, false, 0x82},  {true, true, true, true, 0x486},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasDynamicResolution = c.deviceScales;
        s_GrabCamera.allowsDynamicScale = c.dynamicScale;
        s_GrabCamera.colorFormat = c.otherFormat ? otherFormat : defaultFormat;
        RenderTexture* target = nullptr;
        if (c.activeTarget)
        {
            target = &NewTarget(64, 32);
            target->SetColorFormat(c.otherFormat ? otherFormat : defaultFormat);
            target->SetUseDynamicScale(c.dynamicScale);
            ASSERT_TRUE(RenderTexture::SetActive(target));
        }
        // The camera is passed in every case and still reports 100x50, so a 64x32 result shows
        // that the active target takes precedence over it.
        const RenderTextureDesc desc = MakeGrabTextureDesc(GrabCameraHandle());
        EXPECT_EQ(desc.flags, c.flags) << c.activeTarget << c.dynamicScale << c.deviceScales << c.otherFormat;
        EXPECT_EQ(desc.width, c.activeTarget ? 64 : 100);
        EXPECT_EQ(desc.height, c.activeTarget ? 32 : 50);
        EXPECT_EQ(desc.colorFormat, c.otherFormat ? otherFormat : defaultFormat);
        EXPECT_EQ(desc.depthFormat, 2);
        // Without this, a target left active would supply the size and format for a later case
        // that expects the camera's.
        RenderTexture::ResetActiveToBackBuffer();
    }
}

TEST_F(GrabPassTest, ANamedGrabIsCopiedOncePerFrameAndUnnamedOnesEveryTime)
{
    // Clears out anything the set-up logged, so that the count below is of grabs alone.
    m_Device.ClearLog();
    const FastPropertyName named("_Refraction");
    GrabPassImmediate(&named, context);
    const int32_t first = BoundTextureID(context.properties, "_Refraction");
    EXPECT_GT(first, 0);
    GrabPassImmediate(&named, context);
    EXPECT_EQ(BoundTextureID(context.properties, "_Refraction"), first);
    EXPECT_EQ(GrabCopies(m_Device).size(), 1u) << "the second grab of the name reuses the copy";

    m_Device.ClearLog();
    const FastPropertyName unnamed;
    // A default-made name has index -1, which is how the caller says that the pass names no
    // texture.
    ASSERT_EQ(unnamed.index, -1);
    GrabPassImmediate(&unnamed, context);
    GrabPassImmediate(&unnamed, context);
    EXPECT_EQ(GrabCopies(m_Device).size(), 2u);
    EXPECT_GT(BoundTextureID(context.properties, "_GrabTexture"), 0);
    // The first unnamed texture went back before the second was taken, so
    // the pool handed it out again instead of making a third texture.
    EXPECT_EQ(GetRenderBufferManager()->GetCreatedCount(), 2u);
}

TEST_F(GrabPassTest, WithoutACurrentCameraTheImmediateRoadDoesNothing)
{
    s_GrabCamera.current = false;
    // An active target is supplied so that the absent camera is the only reason left for nothing
    // to be grabbed.
    RenderTexture& target = NewTarget(64, 32);
    ASSERT_TRUE(RenderTexture::SetActive(&target));
    m_Device.ClearLog();
    const FastPropertyName unnamed;
    GrabPassImmediate(&unnamed, context);
    EXPECT_TRUE(GrabCopies(m_Device).empty());
    EXPECT_EQ(context.properties.GetPropertyCount(), 0);
    // No texture was made either: the road ends before it asks the pool for one.
    EXPECT_EQ(GetRenderBufferManager()->GetCreatedCount(), 0u);
}

TEST_F(GrabPassTest, PreparedGrabsClampTheirRectangleAndCopyOnUse)
{
    GrabPassPtr named = MakeRuntimeGrabPass("_Behind");
    GrabPassPtr unnamed = MakeRuntimeGrabPass("");
    GrabPassMap map(kMemShader);
    RenderTexture& target = NewTarget(64, 32);
    ASSERT_TRUE(RenderTexture::SetActive(&target));
    s_GrabCamera.pixelRect = Rectf(-10.0f, -4.0f, 500.0f, 40.0f);
    ASSERT_EQ(PrepareGrabPass(map, *named, GrabCameraHandle()), 1);
    ASSERT_EQ(PrepareGrabPass(map, *unnamed, GrabCameraHandle()), 1);
    // Preparing the same name again succeeds but adds no second record, so the count stays at 2.
    EXPECT_EQ(PrepareGrabPass(map, *named, GrabCameraHandle()), 1);
    EXPECT_EQ(map.GetCount(), 2u);
    const GrabRecord* record = map.Find(FastPropertyName("_Behind").index);
    ASSERT_NE(record, nullptr);
    // The camera's 500x40 pixels from (-10, -4): moved to the origin, shrunk
    // by the overhang (490x36), then held to the grab texture's 64x32.
    EXPECT_EQ(record->rect, RectInt(0, 0, 64, 32));
    EXPECT_EQ(record->description.width, 64);
    EXPECT_EQ(record->description.height, 32);
    // Preparing copies no pixels: the grabbed flag is still clear and is set by the first apply.
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(map.Find(FastPropertyName("_GrabTexture").index)->flags, kGrabRecordUnnamed);
    // The texture is already on the global sheet at this point, before any pixels have been copied
    // into it.
    EXPECT_GT(BoundTextureID(*GetGlobalShaderProperties(), "_Behind"), 0);

    s_GrabCamera.pixelRect = Rectf(0.0f, 0.0f, 100.0f, 50.0f);
    m_Device.ClearLog();
    const FastPropertyName behind("_Behind");
    const FastPropertyName none;
    // Two rounds make four applies. The named record copies in the first round only and the
    // unnamed one in both, so 1 + 2 = 3 copies, with the named one first in the log.
    for (int apply = 0; apply < 2; ++apply)
    {
        ApplyPreparedGrabPass(&behind, context, map);
        ApplyPreparedGrabPass(&none, context, map);
    }
    const std::vector<GrabCopy> copies = GrabCopies(m_Device);
    ASSERT_EQ(copies.size(), 3u) << "the named record grabs once, the unnamed one every time";
    EXPECT_EQ(copies[0].surface, record->surface);
    EXPECT_EQ(copies[0].rect, RectInt(0, 0, 64, 32));
    EXPECT_EQ(BoundTextureID(context.properties, "_Behind"), BoundTextureID(*GetGlobalShaderProperties(), "_Behind"));
    EXPECT_GT(BoundTextureID(context.properties, "_GrabTexture"), 0);
}

TEST_F(GrabPassTest, APreparedGrabIntoAMemorylessSurfaceIsRefusedAndCopiesNothing)
{
    GrabPassPtr named = MakeRuntimeGrabPass("_Behind");
    GrabPassMap map(kMemShader);
    ASSERT_EQ(PrepareGrabPass(map, *named, GrabCameraHandle()), 1);
    GrabRecord* record = map.Find(FastPropertyName("_Behind").index);
    // Set after preparation, so the refusal comes from the apply step. The flag is taken off again
    // below, before TearDown returns the texture to the pool.
    record->surface->flags |= kSurfaceMemoryless;
    m_Device.ClearLog();
    LogCapture log;
    const FastPropertyName behind("_Behind");
    ApplyPreparedGrabPass(&behind, context, map);
    record->surface->flags &= ~kSurfaceMemoryless;
    EXPECT_TRUE(GrabCopies(m_Device).empty());
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture."}));
    // A refused copy still marks the record as grabbed, so it counts as the record's first use.
    EXPECT_EQ(record->flags & kGrabRecordGrabbed, kGrabRecordGrabbed);
}

TEST_F(GrabPassTest, ReleasingReturnsEveryGrabTextureToThePoolOnce)
{
    const FastPropertyName first("_First");
    const FastPropertyName second("_Second");
    const FastPropertyName unnamed;
    GrabPassImmediate(&first, context);
    GrabPassImmediate(&second, context);
    GrabPassImmediate(&unnamed, context);
    std::set<int32_t> grabbed = {BoundTextureID(context.properties, "_First"), BoundTextureID(context.properties, "_Second"),
                                 BoundTextureID(context.properties, "_GrabTexture")};
    ASSERT_EQ(grabbed.size(), 3u);
    RenderBufferManager& pool = *GetRenderBufferManager();
    ASSERT_EQ(pool.GetCreatedCount(), 3u);

    LogCapture log;
    ReleaseGrabTextures();
    // The second call must find nothing to return. A texture handed back twice would upset the
    // counts checked below.
    ReleaseGrabTextures();
    // The camera has not changed, so this description matches the grabbed textures and the pool
    // can answer with them.
    RenderTextureDesc desc = MakeGrabTextureDesc(GrabCameraHandle());
    std::set<int32_t> handedBack;
    for (int i = 0; i < 3; ++i)
    {
        // Each request works on its own copy, so nothing a call does to its argument carries over
        // to the next.
        RenderTextureDesc request = desc;
        RenderTexture* texture = pool.GetTempBuffer(request);
        ASSERT_NE(texture, nullptr);
        handedBack.insert(static_cast<int32_t>(texture->GetTextureID().m_ID));
    }
    EXPECT_EQ(handedBack, grabbed);
    EXPECT_EQ(pool.GetCreatedCount(), 3u);
    // The three returned textures are now all in use, so a fourth request has to create one and
    // the count goes from 3 to 4. A texture returned twice could have served it instead.
    RenderTextureDesc request = desc;
    pool.GetTempBuffer(request);
    EXPECT_EQ(pool.GetCreatedCount(), 4u) << "each texture went back once";
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(GrabPassTest, PassApplicationReachesTheImmediateRoadOnceInstalled)
{
    // Opened before InstallGrabPasses, so the roads it installs are confined to this test.
    Seam<GrabPassServices>::ScopedOverride grabPassServicesSeam;
    InstallGrabPasses();
    GrabPassPtr named = MakeRuntimeGrabPass("_Behind");
    m_Device.ClearLog();
    // The pointers besides the context are null, so there is no prepared map and the pass has to
    // grab at once; the single copy in the log confirms it.
    EXPECT_EQ(named->ApplyPass(0, nullptr, context, nullptr, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GrabCopies(m_Device).size(), 1u);
    EXPECT_GT(BoundTextureID(context.properties, "_Behind"), 0);
}
