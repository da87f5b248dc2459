/*
 * Checks how RenderTexture validates, creates, binds, copies, serialises and releases itself, by
 * comparing log messages, surface fields, byte counts and recorded device calls with exact values.
 * The fixture first makes the graphics capabilities permissive, so a test switches only the ones
 * it is about. Tests configure a texture through its setters, give it surfaces with Create or
 * SetActive, then read the results from the texture, the recording device or a log capture. The
 * device log accumulates, so tests clear it just before the step whose calls they count.
 * Capabilities, the active target and the scale factors are shared state, which is why some tests
 * save or restore them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture/RenderSurfaceOwners.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/RenderTexture/Tests/ActiveTargetTestSupport.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// Writes down each destroyed surface, then lets the device destroy it.
void CaptureDestroyedSurface(void* userData, RecordingGfxDevice& device, const GfxRecordedCall& call, void*)
{
    // The vector belongs to the test that set the hook, so the hook has to be taken off before
    // that vector goes out of scope.
    auto* destroyed = static_cast<std::vector<RenderSurfaceBase*>*>(userData);
    // Taken by reference, so the destroy call below is handed the recorded argument itself and not
    // a copy of the pointer.
    RenderSurfaceBase*& surface = call.Get<RenderSurfaceBase*&>(0);
    // The pointer value is stored before the surface is destroyed. Tests may compare it afterwards
    // but must not dereference it.
    destroyed->push_back(surface);
    // With the hook still in place, the destroy call on the next line would enter this function
    // again and never reach the device's own work.
    device.SetHook(kGfxOpDestroyRenderSurface, nullptr, nullptr);
    device.DestroyRenderSurface(surface);
    // Armed again with the same vector, because one Release destroys several surfaces and the
    // later ones have to be captured too.
    device.SetHook(kGfxOpDestroyRenderSurface, &CaptureDestroyedSurface, userData);
}

// Every format renders, at every sample count.
void AllowAllFormats(GraphicsCaps& caps)
{
    // Setting all 32 bits answers yes to whatever usage bit is asked. Tests narrow this afterwards
    // by zeroing the entries or by clearing single bits such as 1u << kUsageMSAA4x.
    for (uint32_t& bits : caps.formatCaps)
        bits = 0xFFFFFFFFu;
}
} // namespace

// Fixture that edits the capabilities in place through m_Caps, so a change made halfway through a
// test applies to the Create calls after it and not to the surfaces made before.
class RenderTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first and tears down last, so the steps of this fixture run while
        // the base state is in place.
        TextureTest::SetUp();
        EnsureRenderTextureClassForTests();
        m_Caps = &GetGraphicsCaps();
        AllowAllFormats(*m_Caps);
        // Larger than the 8192 used by the halving test, so the refusals there come from the
        // device's answer and not from this limit.
        m_Caps->maxRenderTextureSize = 16384;
        m_Caps->npotRTSupport = 2;
        m_Caps->hasRenderTo3DTexture = true;
        m_Caps->has3DTextures = true;
        // Or-ed in, so other shader capabilities stay as they are. The validation rows for 2D and
        // cube arrays set the whole field to 0 to get their refusals.
        m_Caps->shaderCaps |= (1u << 10) | (1u << 13);
    }
    void TearDown() override
    {
        // A test may end with one of its textures still active, and releasing an active texture
        // logs a warning. Going back to the back buffer first avoids that, and it has to happen
        // before the base class tears down.
        RenderTexture::ResetActiveToBackBuffer();
        TextureTest::TearDown();
    }

    // Returns a texture that has its size but no surfaces yet, so the caller can go on using
    // setters that are refused once the texture is created.
    RenderTexture& NewRenderTexture(int width = 64, int height = 32)
    {
        RenderTexture& texture = NewTexture<RenderTexture>("RT");
        texture.SetWidth(width);
        texture.SetHeight(height);
        return texture;
    }

    // Folds the result and the log into one string: "ok" or "fail", then "|" and the text for each
    // message, as in "fail|Invalid DepthBufferFormat!". The descriptor is passed by reference
    // because validation may correct it, and some tests read the corrected fields.
    std::string Validate(RenderTextureDesc& desc)
    {
        // Has to exist before the validation call, or its messages would not be captured.
        LogCapture log;
        const bool ok = RenderTexture::ValidateDescriptor(desc, m_Device, *m_Caps, 7);
        std::string text = ok ? "ok" : "fail";
        for (const std::string& message : log.Messages())
            text += "|" + message;
        return text;
    }

    // Not owned. It points at the shared capabilities from GetGraphicsCaps and is null until SetUp
    // has run.
    GraphicsCaps* m_Caps = nullptr;
    // Can be built from m_Device because base class members are constructed first. Tests read the
    // last bound set-up and viewport from it, and one test writes the viewport by hand to see
    // whether it survives a switch.
    ActiveTargetTracker m_Targets{m_Device};
};

TEST_F(RenderTextureTest, ValidationTable)
{
    // One row of the table: an edit to a default descriptor and to the capabilities, with the text
    // that validation must then give.
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // do their work through the two arguments.
        void (*prepare)(RenderTextureDesc&, GraphicsCaps&);
        // Compared as a prefix of the Validate string, so a row can stop where the rest of the
        // message varies.
        const char* expected;
    };
    // The first row shows that the untouched descriptor passes, so a failure in another row comes
    // from that row's edit. An edit must not trip a different check: "no volume" sets depthFormat
    // to 0 because a 3D texture with depth has its own refusal, shown by the row after it.
    const Case cases[] = {
        {"default", [](RenderTextureDesc&, GraphicsCaps&) {}, "ok"},
        {"zero width", [](RenderTextureDesc& d, GraphicsCaps&) { d.width = 0; },
         "fail|RenderTexture.Create failed: width & height must be larger than 0"},
        {"300 cube", [](RenderTextureDesc& d, GraphicsCaps&) { d.dimension = kTexDimCube, d.width = d.height = 300; },
         "fail|RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"256x128 cube", [](RenderTextureDesc& d, GraphicsCaps&) { d.dimension = kTexDimCube, d.width = 256, d.height = 128; },
         "fail|RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"npot too large", [](RenderTextureDesc& d, GraphicsCaps& c) { d.width = 300, c.maxRenderTextureSize = 256; },
         "fail|RenderTexture.Create failed: requested size is too large."},
        {"tiny max", [](RenderTextureDesc& d, GraphicsCaps& c) { d.width = d.height = 8, c.maxRenderTextureSize = 3; },
         "fail|RenderTexture.Create failed: maxRenderTextureSize(3) is too small"},
        {"unrenderable", [](RenderTextureDesc&, GraphicsCaps& c) { std::fill(std::begin(c.formatCaps), std::end(c.formatCaps), 0u); },
         "fail|RenderTexture.Create failed: format unsupported - "},
        {"npot unsupported", [](RenderTextureDesc& d, GraphicsCaps& c) { d.width = 100, c.npotRTSupport = 0; },
         "fail|RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"no cube targets", [](RenderTextureDesc& d, GraphicsCaps& c) { d.dimension = kTexDimCube, c.hasRenderToCubemap = false; },
         "fail|RenderTexture.Create failed: cubemap not supported."},
        {"no cube arrays", [](RenderTextureDesc& d, GraphicsCaps& c) { d.dimension = kTexDimCubeArray, c.shaderCaps = 0; },
         "fail|RenderTexture.Create failed: CubeArray textures are not supported."},
        {"no 2D arrays", [](RenderTextureDesc& d, GraphicsCaps& c) { d.dimension = kTexDim2DArray, c.shaderCaps = 0; },
         "fail|RenderTexture.Create failed: 2DArray textures are not supported."},
        {"no volume", [](RenderTextureDesc& d, GraphicsCaps& c) { d.dimension = kTexDim3D, d.depthFormat = 0, c.hasRenderTo3DTexture = false; },
         "fail|RenderTexture.Create failed: volume texture not supported."},
        {"3D with depth", [](RenderTextureDesc& d, GraphicsCaps&) { d.dimension = kTexDim3D; },
         "fail|RenderTexture.Create failed: 3D textures with depth are not supported."},
        {"random write memoryless", [](RenderTextureDesc& d, GraphicsCaps&) { d.flags |= kRTFlagRandomWrite, d.memoryless = 1; },
         "ok|RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding "
         "RenderTextureMemoryles.Color."},
        {"depth without buffer", [](RenderTextureDesc& d, GraphicsCaps& c) { d.colorFormat = 1, d.depthFormat = 0, c.hasNativeDepthTexture = true; },
         "ok|RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer."},
        {"negative colour format", [](RenderTextureDesc& d, GraphicsCaps&) { d.colorFormat = -3; }, "fail|Invalid RenderTextureFormat!"},
        {"colour format 29", [](RenderTextureDesc& d, GraphicsCaps&) { d.colorFormat = 29; }, "fail|Invalid RenderTextureFormat!"},
        {"negative depth format", [](RenderTextureDesc& d, GraphicsCaps&) { d.depthFormat = -1; }, "fail|Invalid DepthBufferFormat!"},
        {"dimension 7", [](RenderTextureDesc& d, GraphicsCaps&) { d.dimension = 7; },
         "fail|Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)"},
    };
    // Copied after SetUp has made everything permissive, and put back after each row, so a
    // capability removed for one case does not fail the next.
    const GraphicsCaps saved = *m_Caps;
    for (const Case& c : cases)
    {
        // A fresh descriptor for each row, since both the row's edit and the validation can change
        // it.
        RenderTextureDesc desc;
        c.prepare(desc, *m_Caps);
        const std::string result = Validate(desc);
        // Cuts the result to the length of the expected text. The "unrenderable" row depends on
        // this, as its expected text ends at "format unsupported - " and whatever follows is not
        // compared.
        EXPECT_EQ(result.substr(0, std::string(c.expected).size()), c.expected) << c.name;
        *m_Caps = saved;
    }

    // The table compares only the messages. This part checks that the correction is also written
    // back: depthFormat goes in as 0 and comes out as 1, which the warning calls a 16 bit depth
    // buffer.
    RenderTextureDesc depth;
    depth.colorFormat = 1;
    depth.depthFormat = 0;
    // The loop has put the saved capabilities back, so this has to be switched on again.
    m_Caps->hasNativeDepthTexture = true;
    Validate(depth);
    EXPECT_EQ(depth.depthFormat, 1);

    // Colour format 3 keeps the descriptor's default depth buffer, so no depth warning is logged
    // and the result is a bare "ok".
    RenderTextureDesc shadow;
    shadow.colorFormat = 3;
    EXPECT_EQ(Validate(shadow), "ok");
    EXPECT_EQ(shadow.shadowSamplingMode, 0);
}

TEST_F(RenderTextureTest, RefusedSizesAreHalvedDownToTheFloor)
{
    // The answer holds for all sizes asked about, so the search can end only at its lower limit.
    m_Device.SetAnswer(kGfxOpIsRenderTargetSizeSupported, false);
    RenderTextureDesc desc;
    desc.width = desc.height = 8192;
    // Refused at every size: halving ends at 4 x 4 and fails there.
    EXPECT_EQ(Validate(desc), "fail|RenderTexture.Create failed: requested size is too large.");
    // The descriptor keeps the last size tried, even though validation failed.
    EXPECT_EQ(desc.width, 4);
    EXPECT_EQ(desc.height, 4);
    // From 8192 (2 to the 13th) down to 4 (2 to the 2nd) there are 12 sizes. The separate first
    // question makes 13.
    const int calls = m_Device.CountCalls(kGfxOpIsRenderTargetSizeSupported);
    EXPECT_EQ(calls, 13); // 8192 .. 4, and the first question
}

TEST_F(RenderTextureTest, SetterRefusalsOverCreatedAndNotCreated)
{
    RenderTexture& texture = NewRenderTexture();
    // Before Create the setters are accepted, so the same calls further down differ only in the
    // texture's state.
    texture.SetWidth(64);
    texture.SetDepthFormat(2);
    ASSERT_TRUE(texture.Create());
    // Starts after Create, so the list below holds nothing but the refusals.
    LogCapture log;
    // Refused with a message although 64 is already the width. The depth and sRGB setters differ
    // here, as they return silently on an equal value.
    texture.SetWidth(64);
    texture.SetHeight(16);
    texture.SetDepthFormat(2); // equal: silent
    texture.SetDepthFormat(1);
    // For a value that is out of range, the message is about the value and not about the texture
    // being created already. The antiAliasing and dimension calls below behave the same way.
    texture.SetColorFormat(29);
    texture.SetColorFormat(-1);
    texture.SetAntiAliasing(0);
    texture.SetDimension(9);
    texture.SetSRGBReadWrite(false); // equal: silent
    texture.SetSRGBReadWrite(true);
    RenderTextureDesc desc;
    texture.SetRenderTextureDescriptor(desc);
    // Eleven setter calls give nine messages in call order, because the two calls marked as equal
    // log nothing.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Setting width of already created render texture is not supported!",
                                  "Setting height of already created render texture is not supported!",
                                  "Setting depth format of already created render texture is not supported!",
                                  "Invalid RenderTextureFormat!",
                                  "Invalid RenderTextureFormat!",
                                  "Invalid antiAliasing value (must be at least 1)",
                                  "Setting unsupported RenderTexture dimension 9 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
                                  "Setting sRGB mode of already created render texture is not supported!",
                                  "Setting render texture desc of already created render texture is not supported!",
                              }));
    // The refused setters changed nothing: the height is still the 32 from NewRenderTexture and
    // not 16.
    EXPECT_EQ(texture.GetDataHeight(), 32);
    EXPECT_EQ(texture.GetDepthFormat(), 2);

    // Release lifts the refusal, so the same height and depth changes now go through without a
    // message.
    texture.Release();
    LogCapture quiet;
    texture.SetHeight(16);
    texture.SetDepthFormat(1);
    EXPECT_TRUE(quiet.Messages().empty());
    EXPECT_EQ(texture.GetDataHeight(), 16);
}

TEST_F(RenderTextureTest, GenerateMipsTexts)
{
    RenderTexture& texture = NewRenderTexture();
    LogCapture log;
    // First refusal: the texture has no surfaces yet.
    texture.GenerateMips();
    // With automatic generation off, the refusal after Create can only be about the missing mip
    // maps.
    texture.SetGenerateMips(false);
    ASSERT_TRUE(texture.Create());
    texture.GenerateMips();
    texture.Release();
    // Set before the second Create, so the texture now has mip maps and the third refusal is about
    // automatic generation instead.
    m_Caps->hasRenderTargetMipmaps = true;
    texture.SetMipMap(true);
    texture.SetGenerateMips(true);
    ASSERT_TRUE(texture.Create());
    texture.GenerateMips();
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.",
                                  "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).",
                                  "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                                  "autoGenerateMips to false to disable that behavior).",
                              }));
    // All three calls were turned down before reaching the device.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpGenerateMips), 0);
}

TEST_F(RenderTextureTest, SurfaceIdsForNativeDepthAndSampledDepth)
{
    m_Caps->hasNativeDepthTexture = true;
    RenderTexture& depth = NewRenderTexture();
    // With native depth textures, colour format 1 puts the texture's main ID on the depth surface.
    // The colour surface still exists but carries ID 0, and no second ID is needed.
    depth.SetColorFormat(1);
    ASSERT_TRUE(depth.Create());
    EXPECT_EQ(depth.GetColorSurface()->textureID.m_ID, 0u);
    EXPECT_NE(depth.GetColorSurface()->flags & 0x40, 0u);
    EXPECT_EQ(depth.GetDepthSurface()->textureID, depth.GetTextureID());
    EXPECT_FALSE(depth.UsesSecondaryTextureID());

    // An ordinary colour texture under the same capabilities: the main ID goes to the colour
    // surface and the second ID to the depth surface, so both can be sampled.
    RenderTexture& color = NewRenderTexture();
    ASSERT_TRUE(color.Create());
    EXPECT_EQ(color.GetColorSurface()->textureID, color.GetTextureID());
    EXPECT_EQ(color.GetDepthSurface()->textureID, color.GetSecondaryTextureID());
    EXPECT_TRUE(color.UsesSecondaryTextureID());
    // The second ID is registered too, so looking it up leads back to the same texture object.
    EXPECT_EQ(Texture::FindTextureByID(color.GetSecondaryTextureID()), &color);
    // One sample per pixel leaves nothing to resolve, so no resolve surface is made.
    EXPECT_EQ(color.GetResolvedColorSurface(), nullptr);
}

TEST_F(RenderTextureTest, MultisampledSurfacesWithAndWithoutBindMS)
{
    m_Caps->hasMultiSample = true;
    // Without bindMS the 4-sample colour surface has no texture ID. The ID belongs to the separate
    // 1-sample surface that the samples are resolved into.
    RenderTexture& resolved = NewRenderTexture();
    resolved.SetAntiAliasing(4);
    ASSERT_TRUE(resolved.Create());
    EXPECT_EQ(resolved.GetColorSurface()->samples, 4);
    EXPECT_EQ(resolved.GetColorSurface()->textureID.m_ID, 0u);
    ASSERT_NE(resolved.GetResolvedColorSurface(), nullptr);
    EXPECT_EQ(resolved.GetResolvedColorSurface()->textureID, resolved.GetTextureID());
    EXPECT_EQ(resolved.GetResolvedColorSurface()->samples, 1);

    // With bindMS the multisampled surface is itself the texture, so it takes the ID and there is
    // no resolve surface.
    RenderTexture& bound = NewRenderTexture();
    bound.SetAntiAliasing(4);
    bound.SetBindMS(true);
    ASSERT_TRUE(bound.Create());
    EXPECT_EQ(bound.GetResolvedColorSurface(), nullptr);
    EXPECT_EQ(bound.GetColorSurface()->textureID, bound.GetTextureID());
    EXPECT_NE(bound.GetColorSurface()->flags & 0x4000, 0u);
    EXPECT_TRUE(bound.IsMultisampleBoundDepth());

    // The walk: 8 asked, only 2x supported for both formats.
    std::fill(std::begin(m_Caps->formatCaps), std::end(m_Caps->formatCaps), 0xFFFFFFFFu & ~((1u << kUsageMSAA4x) | (1u << kUsageMSAA8x)));
    RenderTexture& walked = NewRenderTexture();
    walked.SetAntiAliasing(8);
    ASSERT_TRUE(walked.Create());
    // 8 and 4 samples have both lost their capability bit, so the count falls from 8 past 4 to 2
    // and Create still succeeds.
    EXPECT_EQ(walked.GetColorSurface()->samples, 2);
}

TEST_F(RenderTextureTest, MemorySizeOfCubesArraysAndMultisampled)
{
    RenderTexture& plain = NewRenderTexture(64, 32);
    ASSERT_TRUE(plain.Create());
    // 64 * 32 is 2048 pixels at 4 bytes, so 8192 bytes for colour and the same for depth, 16384
    // together.
    EXPECT_EQ(plain.GetCountedMemorySize(), 64 * 32 * 4 + 64 * 32 * 4); // ARGB32 + 24-bit depth with stencil

    RenderTexture& cube = NewRenderTexture(16, 16);
    cube.SetDimension(kTexDimCube);
    // Without a depth buffer the sum is colour alone, which makes the factor of 6 faces visible:
    // 1024 * 6 = 6144 bytes.
    cube.SetDepthFormat(0);
    ASSERT_TRUE(cube.Create());
    EXPECT_EQ(cube.GetCountedMemorySize(), 16 * 16 * 4 * 6);

    RenderTexture& array = NewRenderTexture(16, 16);
    array.SetDimension(kTexDim2DArray);
    // For an array the volume depth is the number of slices, so 3 slices of 1024 bytes give 3072.
    array.SetVolumeDepth(3);
    array.SetDepthFormat(0);
    ASSERT_TRUE(array.Create());
    EXPECT_EQ(array.GetCountedMemorySize(), 16 * 16 * 4 * 3);

    m_Caps->hasMultiSample = true;
    RenderTexture& msaa = NewRenderTexture(16, 16);
    msaa.SetAntiAliasing(4);
    ASSERT_TRUE(msaa.Create());
    // Colour and depth take 1024 bytes each per sample, so 2048 * 4 = 8192. The 1-sample resolve
    // surface adds 1024, for 9216 in all.
    EXPECT_EQ(msaa.GetCountedMemorySize(), (16 * 16 * 4 + 16 * 16 * 4) * 4 + 16 * 16 * 4);

    m_Caps->hasMemorylessRenderTargets = true;
    RenderTexture& memoryless = NewRenderTexture(16, 16);
    // Both colour and depth are memoryless, so neither adds to the counted size.
    memoryless.SetMemorylessMode(kRTMemorylessColor | kRTMemorylessDepth);
    ASSERT_TRUE(memoryless.Create());
    EXPECT_EQ(memoryless.GetCountedMemorySize(), 0);

    // Two separate counters follow the same memory, one held by RenderTexture and one in the
    // device's frame statistics. A release has to lower both by the same 16384 bytes.
    const int64_t total = RenderTexture::GetTotalMemorySize();
    const int64_t deviceBytes = m_Device.GetFrameStats().renderTextureBytes;
    plain.Release();
    EXPECT_EQ(RenderTexture::GetTotalMemorySize(), total - (64 * 32 * 8));
    EXPECT_EQ(m_Device.GetFrameStats().renderTextureBytes, deviceBytes - (64 * 32 * 8));
    // Creating the texture again brings the device counter back to its earlier value, so Create
    // and Release add and subtract equal amounts.
    ASSERT_TRUE(plain.Create());
    EXPECT_EQ(m_Device.GetFrameStats().renderTextureBytes, deviceBytes);
    plain.Release();
    // This figure describes memory in use and not work done in a frame, so the reset must leave it
    // alone.
    m_Device.ResetFrameStats();
    EXPECT_EQ(m_Device.GetFrameStats().renderTextureBytes, deviceBytes - (64 * 32 * 8)) << "a reset keeps the render-texture memory";
}

TEST_F(RenderTextureTest, ReleasingTheActiveTargetWarnsAndDestroysInOrder)
{
    m_Caps->hasMultiSample = true;
    RenderTexture& texture = NewRenderTexture();
    texture.SetAntiAliasing(2);
    // No Create call comes before this: making the texture active gives it its surfaces, which are
    // read below.
    ASSERT_TRUE(RenderTexture::SetActive(&texture));
    EXPECT_EQ(RenderTexture::GetActive(0), &texture);
    // Indexes outside the range, above or below, give null.
    EXPECT_EQ(RenderTexture::GetActive(8), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(-1), nullptr);
    // The pointers are taken while the surfaces still exist, as they are needed for the order
    // check after Release.
    RenderSurfaceBase* color = texture.GetColorSurface();
    RenderSurfaceBase* resolved = texture.GetResolvedColorSurface();
    RenderSurfaceBase* depth = texture.GetDepthSurface();
    // SetActive above has itself set render targets. If that call stayed in the log, the search
    // below would find it and pass whatever Release did.
    m_Device.ClearLog();
    std::vector<RenderSurfaceBase*> destroyed;
    m_Device.SetHook(kGfxOpDestroyRenderSurface, &CaptureDestroyedSurface, &destroyed);
    LogCapture log;
    texture.Release();
    // The hook holds the address of a local vector, so it is removed as soon as Release is done.
    m_Device.SetHook(kGfxOpDestroyRenderSurface, nullptr, nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"}));
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // The first call of either kind decides: a target switch sets this to true, while a destroy
    // ends the loop with it still false. The back buffer must be bound before a surface that is
    // still in use is destroyed.
    bool backBufferFirst = false;
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() == kGfxOpSetRenderTargets)
        {
            backBufferFirst = true;
            break;
        }
        if (call.GetOperation() == kGfxOpDestroyRenderSurface)
            break;
    }
    EXPECT_TRUE(backBufferFirst);
    // The order is fixed as colour, resolve surface, depth. A change to the release order in
    // RenderTexture shows up here.
    EXPECT_EQ(destroyed, (std::vector<RenderSurfaceBase*>{color, resolved, depth}));
    EXPECT_FALSE(texture.IsCreated());
}

TEST_F(RenderTextureTest, DescriptorWriteReadWriteIsByteIdentical)
{
    // The size differs from the 64 x 32 that the copy starts with, so the values read back below
    // must come from the stored data.
    RenderTexture& texture = NewRenderTexture(128, 64);
    texture.SetAntiAliasing(2);
    texture.SetSRGBReadWrite(true);
    texture.SetColorFormat(2);
    texture.SetDepthFormat(1);
    const std::vector<uint8_t> first = WriteBinary(texture);
    RenderTexture& copy = NewRenderTexture();
    ReadBinary(first, copy);
    // Comparing the bytes also covers stored fields that the getters below do not look at.
    EXPECT_EQ(WriteBinary(copy), first);
    EXPECT_EQ(copy.GetDataWidth(), 128);
    EXPECT_EQ(copy.GetAntiAliasing(), 2);
    EXPECT_NE(copy.GetFlags() & kRTFlagSRGB, 0);
}

TEST_F(RenderTextureTest, AwakeAfterLoadResolvesDefaultFormats)
{
    // Slots 0 and 2 are the ones that colour formats 7 and 9 resolve through. With these entries,
    // 7 becomes render texture format 0 and 9 becomes format 2.
    m_Caps->defaultFormats[0] = 8;  // R8G8B8A8 UNorm
    m_Caps->defaultFormats[2] = 48; // R16G16B16A16 SFloat
    RenderTexture& ldr = NewRenderTexture();
    ldr.SetColorFormat(7);
    ldr.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(ldr.GetResolvedColorFormat(), 0);
    RenderTexture& hdr = NewRenderTexture();
    hdr.SetColorFormat(9);
    hdr.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(hdr.GetResolvedColorFormat(), 2);
}

namespace
{
// The arguments of one recorded grab, in the order in which the device call takes them.
struct GrabArguments
{
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    int x, y, width, height;
};

// Picks the grab calls out of the device log in recorded order. The result is empty if none
// happened, so callers check its size before reading the first entry.
std::vector<GrabArguments> Grabs(const RecordingGfxDevice& device)
{
    std::vector<GrabArguments> grabs;
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpGrabIntoRenderTexture)
            grabs.push_back({call.Get<RenderSurfaceBase*>(0), call.Get<RenderSurfaceBase*>(1), call.Get<int>(2), call.Get<int>(3),
                             call.Get<int>(4), call.Get<int>(5)});
    return grabs;
}

// Stands in for the display size query, so the back buffer viewport has a known size on whatever
// machine the test runs.
bool FixedScreenSize(int* width, int* height)
{
    *width = 800;
    *height = 600;
    return true;
}
} // namespace

TEST_F(RenderTextureTest, CopyFromActiveTargetCutsTheRectangleAndGrabsNothingWhenEmpty)
{
    // The first four numbers are the rectangle asked for and the last four the part that must
    // reach the device. grabs is both the expected return value and whether a device call is made.
    struct Case
    {
        int x, y, width, height;
        bool grabs;
        int gx, gy, gw, gh;
    };
    // For -4, -2, 10, 10 the rectangle spans -4 to 6 across and -2 to 8 down, so the cut leaves 0,
    // 0, 6, 8. Starting at -20 with width 10 it ends at -10, so nothing is left to grab.
    const Case cases[] = {
        {0, 0, 64, 32, true, 0, 0, 64, 32},     {4, 2, 10, 10, true, 4, 2, 10, 10},   {-4, -2, 10, 10, true, 0, 0, 6, 8},
        {0, 0, 500, 500, true, 0, 0, 64, 32},   {-20, 0, 10, 10, false, 0, 0, 0, 0}, {0, -10, 10, 10, false, 0, 0, 0, 0},
        {0, 0, 0, 5, false, 0, 0, 0, 0},
    };
    RenderTexture& texture = NewRenderTexture(64, 32);
    for (const Case& c : cases)
    {
        // Cleared for each row, so the count below belongs to this row alone.
        m_Device.ClearLog();
        EXPECT_EQ(texture.CopyFromActiveTarget(c.x, c.y, c.width, c.height), c.grabs) << c.x << "," << c.y;
        const std::vector<GrabArguments> grabs = Grabs(m_Device);
        // An assertion that ends the test on failure, because the lines below read the first
        // entry.
        ASSERT_EQ(grabs.size(), c.grabs ? 1u : 0u) << c.x << "," << c.y;
        if (!c.grabs)
            continue;
        EXPECT_EQ(grabs[0].color, texture.GetColorSurface());
        EXPECT_EQ(grabs[0].depth, texture.GetDepthSurface());
        EXPECT_EQ((std::vector<int>{grabs[0].x, grabs[0].y, grabs[0].width, grabs[0].height}), (std::vector<int>{c.gx, c.gy, c.gw, c.gh}));
    }

    // For a multisampled texture the grab goes into the 1-sample resolve surface and not into the
    // multisampled colour surface.
    m_Caps->hasMultiSample = true;
    RenderTexture& multisampled = NewRenderTexture(16, 16);
    multisampled.SetAntiAliasing(2);
    m_Device.ClearLog();
    EXPECT_TRUE(multisampled.CopyFromActiveTarget(0, 0, 16, 16));
    ASSERT_EQ(Grabs(m_Device).size(), 1u);
    EXPECT_EQ(Grabs(m_Device)[0].color, multisampled.GetResolvedColorSurface());

    // Memoryless colour is refused with a message before the device is called.
    RenderTexture& memoryless = NewRenderTexture(16, 16);
    memoryless.SetMemorylessMode(kRTMemorylessColor);
    LogCapture log;
    m_Device.ClearLog();
    EXPECT_FALSE(memoryless.CopyFromActiveTarget(0, 0, 16, 16));
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture."}));
    EXPECT_TRUE(Grabs(m_Device).empty());
}

TEST_F(RenderTextureTest, OnlyAGrabThatHappensIsCountedInTheFrameStatistics)
{
    RenderTexture& texture = NewRenderTexture(64, 32);
    // Clears whatever the set-up has counted, so the number below comes from the three copies
    // alone.
    m_Device.GetFrameStats().ResetAll();
    EXPECT_TRUE(texture.CopyFromActiveTarget(0, 0, 8, 8));
    EXPECT_TRUE(texture.CopyFromActiveTarget(-4, 0, 8, 8));
    EXPECT_FALSE(texture.CopyFromActiveTarget(-20, 0, 8, 8));
    // The rectangle from -4 to 4 still has 4 columns inside and counts. The one from -20 to -12
    // lies wholly outside and does not, so three calls give two switches.
    EXPECT_EQ(m_Device.GetFrameStats().renderTargetSwitches, 2);
    m_Device.GetFrameStats().ResetAll();
    EXPECT_EQ(m_Device.GetFrameStats().renderTargetSwitches, 0);
}

TEST_F(RenderTextureTest, SetGlobalTextureBindsTheTextureWithUnitScaleAndZeroOffset)
{
    ShaderRegistriesTest::ResetShaderRegistries();
    RenderTexture& texture = NewRenderTexture(64, 32);
    ASSERT_TRUE(texture.Create());
    ShaderPropertySheet sheet(kMemTempAlloc);
    const FastPropertyName name("_RTGlobalTex");
    // Values other than 1 and 0 are stored first, so the test can tell that SetGlobalTexture
    // overwrites them and does not merely leave defaults in place.
    const float scale[2] = {3.0f, 2.0f};
    const float offset[2] = {0.5f, 0.25f};
    sheet.SetTextureWithScaleAndOffset(TexturePropertyNames(name), nullptr, scale, offset);
    texture.SetGlobalTexture(name, sheet);

    const int32_t textureAt = sheet.FindTextureProperty(name);
    // A negative result means the property was not found and must not be used as an offset on the
    // next line.
    ASSERT_GE(textureAt, 0);
    const TextureBindingRecord& binding = sheet.GetTextureRecordAtOffset(textureAt);
    EXPECT_EQ(binding.textureID, static_cast<int32_t>(texture.GetTextureID().m_ID));
    // Rules out a match in which both IDs are 0.
    EXPECT_NE(binding.textureID, 0);
    EXPECT_EQ(binding.dimension, kTexDim2D);
    // The binding stores vector indexes relative to the start of the sheet's vector block. The
    // start is added first, then the sum is turned into a data offset.
    const auto companion = [&sheet](int32_t relative) {
        const int32_t at = sheet.GetDataOffset(sheet.GetKindBegin(kShaderPropVector) + relative);
        return *sheet.GetValueAtOffset<Vector4f>(at);
    };
    EXPECT_EQ(companion(binding.scaleOffsetIndex), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    // The texel size vector holds 1/width, 1/height, width and height.
    EXPECT_EQ(companion(binding.texelSizeIndex), Vector4f(1.0f / 64.0f, 1.0f / 32.0f, 64.0f, 32.0f));
}

TEST_F(RenderTextureTest, ResolveAndDiscardReachTheDeviceOnlyWithSurfaces)
{
    m_Caps->hasMultiSample = true;
    RenderTexture& source = NewRenderTexture(16, 16);
    source.SetAntiAliasing(4);
    RenderTexture& destination = NewRenderTexture(16, 16);
    // Neither texture has surfaces yet, so both calls must return without reaching the device.
    source.ResolveAntiAliasedSurface(destination);
    source.DiscardSurfaceContents(true, true);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpResolveColorSurface), 0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDiscardSurfaceContents), 0);

    ASSERT_TRUE(source.Create());
    ASSERT_TRUE(destination.Create());
    m_Device.ClearLog();
    source.ResolveAntiAliasedSurface(destination);
    ASSERT_EQ(m_Device.CountCalls(kGfxOpResolveColorSurface), 1);
    // The log was cleared just before the resolve, so the resolve is expected to be call 0.
    const GfxRecordedCall& resolve = m_Device.GetCall(0);
    EXPECT_EQ(resolve.Get<RenderSurfaceBase*>(0), source.GetColorSurface());
    // The destination has one sample, so its plain colour surface is the target of the resolve.
    EXPECT_EQ(resolve.Get<RenderSurfaceBase*>(1), destination.GetColorSurface());

    m_Device.ClearLog();
    source.DiscardSurfaceContents(true, false);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDiscardSurfaceContents), 2); // colour and resolved
    m_Device.ClearLog();
    // Depth has a single surface, so one call is made, against two for colour on a multisampled
    // texture.
    source.DiscardSurfaceContents(false, true);
    ASSERT_EQ(m_Device.CountCalls(kGfxOpDiscardSurfaceContents), 1);
    EXPECT_EQ(m_Device.GetCall(0).Get<RenderSurfaceBase*&>(0), source.GetDepthSurface());
}

TEST_F(RenderTextureTest, SurfacesAreRegisteredWithTheirOwnerWhileCreated)
{
    RenderTexture& texture = NewRenderTexture();
    ASSERT_TRUE(texture.Create());
    RenderSurfaceBase* color = texture.GetColorSurface();
    EXPECT_EQ(RenderSurfaceOwners::Find(color), &texture);
    EXPECT_EQ(RenderSurfaceOwners::Find(texture.GetDepthSurface()), &texture);
    EXPECT_EQ(RenderSurfaceOwners::Find(nullptr), nullptr);

    // This texture is never created, so it adds no surfaces of its own to the count.
    RenderTexture& other = NewRenderTexture();
    const size_t count = RenderSurfaceOwners::GetCount();
    // Registering a known surface again replaces its owner and adds no second entry.
    RenderSurfaceOwners::Register(color, &other);
    EXPECT_EQ(RenderSurfaceOwners::GetCount(), count);
    EXPECT_EQ(RenderSurfaceOwners::Find(color), &other);
    // A null surface is ignored, so the count stays the same.
    RenderSurfaceOwners::Register(nullptr, &other);
    EXPECT_EQ(RenderSurfaceOwners::GetCount(), count);
    // Gives the surface back to its real owner before Release, so the table is again as Create
    // left it.
    RenderSurfaceOwners::Register(color, &texture);

    texture.Release();
    EXPECT_EQ(RenderSurfaceOwners::Find(color), nullptr);
    // Release takes out both the colour and the depth surface, hence 2.
    EXPECT_EQ(RenderSurfaceOwners::GetCount(), count - 2);
}

TEST_F(RenderTextureTest, SurfaceOwnerHooksMakeAndDestroyTheRegistry)
{
    // Declared before the hooks are installed, so the installation goes into this override and
    // ends with the test.
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    RenderSurfaceOwners::InstallDeviceHooks();
    const GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    ASSERT_NE(services.createRenderSurfaceOwners, nullptr);
    ASSERT_NE(services.destroyRenderSurfaceOwners, nullptr);
    RenderSurfaceBase surface{};
    // An entry without an owner still counts as an entry.
    RenderSurfaceOwners::Register(&surface, nullptr);
    const size_t count = RenderSurfaceOwners::GetCount();
    // Not an exact 1, because the registry may already hold other surfaces.
    EXPECT_GE(count, 1u);
    // Destroying drops all entries, and the count can still be asked for and gives 0. Creating
    // again starts empty, so the old entry does not come back.
    services.destroyRenderSurfaceOwners();
    EXPECT_EQ(RenderSurfaceOwners::GetCount(), 0u);
    services.createRenderSurfaceOwners();
    EXPECT_EQ(RenderSurfaceOwners::GetCount(), 0u);
    EXPECT_EQ(RenderSurfaceOwners::Find(&surface), nullptr);
}

TEST_F(RenderTextureTest, ActiveTargetFollowsTheDeviceAndResolvesLeavingTextures)
{
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);

    m_Caps->hasMultiSample = true;
    RenderTexture& multisampled = NewRenderTexture(32, 32);
    multisampled.SetAntiAliasing(4);
    RenderTexture& plain = NewRenderTexture(32, 32);
    ASSERT_TRUE(RenderTexture::SetActive(&multisampled));
    EXPECT_EQ(RenderTexture::GetActive(0), &multisampled);
    // No colour surface at index 1: the active depth surface answers.
    EXPECT_EQ(RenderTexture::GetActive(1), &multisampled);

    // Staying active: no resolve unless call bit 1 asks for it.
    m_Device.ClearLog();
    RenderTexture::SetActive(&multisampled);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpResolveColorSurface), 0);
    // Setting the same texture again normally skips the resolve. This flag asks for one although
    // the target does not change.
    RenderTexture::SetActive(&multisampled, 0, -1, 0, kActiveResolveStaying);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpResolveColorSurface), 1);

    m_Device.ClearLog();
    // Leaving a multisampled target resolves it into its own 1-sample surface, so its texture
    // holds what was just rendered.
    RenderTexture::SetActive(&plain);
    ASSERT_EQ(m_Device.CountCalls(kGfxOpResolveColorSurface), 1);
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() == kGfxOpResolveColorSurface)
        {
            EXPECT_EQ(call.Get<RenderSurfaceBase*>(1), multisampled.GetResolvedColorSurface());
        }
    }
    EXPECT_EQ(RenderTexture::GetActive(0), &plain);

    // Bit 5 skips the resolve step.
    RenderTexture::SetActive(&multisampled);
    // Cleared after the switch back, so only the next switch is counted.
    m_Device.ClearLog();
    RenderTexture::SetActive(&plain, 0, -1, 0, kActiveSkipResolve);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpResolveColorSurface), 0);
}

TEST_F(RenderTextureTest, MipLevelsAreClampedToTheTexture)
{
    RenderTexture& texture = NewRenderTexture(64, 64);
    texture.SetMipMap(true);
    ASSERT_TRUE(texture.Create());
    // A 64 x 64 texture has levels 0 to 6, with sizes 64, 32, 16, 8, 4, 2 and 1. Level 2 gives a
    // 16 x 16 viewport, 12 is lowered to 6 and -3 is raised to 0.
    const struct
    {
        int asked, bound;
        RectInt viewport;
    } cases[] = {{2, 2, RectInt(0, 0, 16, 16)}, {12, 6, RectInt(0, 0, 1, 1)}, {-3, 0, RectInt(0, 0, 64, 64)}};
    for (const auto& c : cases)
    {
        RenderTexture::SetActive(&texture, c.asked);
        EXPECT_EQ(m_Targets.setup.mipLevel, c.bound) << c.asked;
        EXPECT_EQ(m_Targets.viewport, c.viewport) << c.asked;
    }
    // Without mip maps level 0 is the only one, so 3 is lowered to 0.
    RenderTexture& noMips = NewRenderTexture(64, 64);
    RenderTexture::SetActive(&noMips, 3);
    EXPECT_EQ(m_Targets.setup.mipLevel, 0);
}

TEST_F(RenderTextureTest, CallFlagsMapToSetupFlagsAndLoadActions)
{
    RenderTexture& texture = NewRenderTexture();
    ASSERT_TRUE(texture.Create());
    // Call bits do not keep their positions: bit 1 becomes set-up bit 3, bit 2 becomes bit 0 and
    // bit 3 becomes bit 1, while bits 4 and 5 stay. Bit 0 sets nothing, so 0x3F gives 8 + 1 + 2 +
    // 16 + 32 = 0x3B. Bits 2 and 3 also change the colour and depth load actions to 2.
    const struct
    {
        uint32_t call;
        int32_t setup;
        uint8_t colorLoad, depthLoad;
    } cases[] = {
        {0, 0, 0, 0},           {1u << 0, 0, 0, 0},       {1u << 1, 1 << 3, 0, 0},       {1u << 2, 1 << 0, 2, 0},
        {1u << 3, 1 << 1, 0, 2}, {1u << 4, 1 << 4, 0, 0}, {1u << 5, 1 << 5, 0, 0}, {0x3F, 0x3B, 2, 2},
    };
    for (const auto& c : cases)
    {
        // Making a set-up uses the actions stored on the surfaces, so both start from a known
        // value in each row.
        texture.GetColorSurface()->loadAction = texture.GetDepthSurface()->loadAction = kLoadActionLoad;
        const RenderTargetSetup setup = RenderTexture::MakeSetupForTexture(&texture, 0, -1, 0, c.call);
        EXPECT_EQ(setup.flags, c.setup) << c.call;
        EXPECT_EQ(setup.colorLoadAction[0], c.colorLoad) << c.call;
        EXPECT_EQ(setup.depthLoadAction, c.depthLoad) << c.call;
    }

    // Pending actions travel with the set-up and read back 0 afterwards,
    // except on memoryless surfaces.
    texture.GetColorSurface()->loadAction = kLoadActionClear;
    texture.GetColorSurface()->storeAction = kStoreActionDontCare;
    const RenderTargetSetup setup = RenderTexture::MakeSetupForTexture(&texture, 0, -1, 0, 0);
    EXPECT_EQ(setup.colorLoadAction[0], kLoadActionClear);
    EXPECT_EQ(setup.colorStoreAction[0], kStoreActionDontCare);
    // The action is used up by the set-up, so a requested clear happens once and is not repeated
    // at the next bind.
    EXPECT_EQ(texture.GetColorSurface()->loadAction, 0);
    EXPECT_EQ(texture.GetColorSurface()->storeAction, 0);
}

TEST_F(RenderTextureTest, ViewportOfTheBackBufferComesFromTheScreenAndFlipFollowsBit7)
{
    Seam<ScreenManagerServices>::ScopedOverride screenManagerServicesSeam;
    // Installed before ScreenManager::Create, so the fixed 800 x 600 is already in place when the
    // screen manager starts.
    screenManagerServicesSeam->mainDisplaySize = &FixedScreenSize;
    ScreenManager::Create();
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Targets.viewport, RectInt(0, 0, 800, 600));
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());

    RenderTexture& flipped = NewRenderTexture(64, 32);
    RenderTexture::SetActive(&flipped);
    EXPECT_EQ(m_Targets.viewport, RectInt(0, 0, 64, 32));
    EXPECT_TRUE(m_Device.GetInvertProjectionMatrix());

    RenderTexture& upright = NewRenderTexture(64, 32);
    // Changed as a whole descriptor before the texture has surfaces, since setting a descriptor on
    // a created texture is refused. SetActive creates it afterwards.
    RenderTextureDesc desc = upright.GetDescriptor();
    desc.flags &= ~kRTFlagAllowYFlip;
    upright.SetRenderTextureDescriptor(desc);
    RenderTexture::SetActive(&upright);
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());

    // A value that none of the targets here would produce, so finding it unchanged proves that the
    // flag kept the viewport.
    m_Targets.viewport = RectInt(1, 2, 3, 4);
    RenderTexture::SetActive(&flipped, 0, -1, 0, kActiveKeepViewport);
    EXPECT_EQ(m_Targets.viewport, RectInt(1, 2, 3, 4));

    ScreenManager::Destroy();
}

TEST_F(RenderTextureTest, SecondTextureIdWithoutADeviceComesFromThePool)
{
    // With no device set, the second ID has to come from elsewhere, and it must still be non-zero
    // and differ from the main ID.
    SetGfxDevice(nullptr);
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    EXPECT_NE(texture->GetSecondaryTextureID().m_ID, 0u);
    EXPECT_NE(texture->GetSecondaryTextureID(), texture->GetTextureID());
    // Made without the fixture's helper, so the test deletes it itself, while there is still no
    // device.
    Object::DeleteInstance(texture);
    // Put back before TearDown, which resets the active target. The checks above do not end the
    // test on failure, so this line is still reached.
    SetGfxDevice(&m_Device);
}

TEST_F(RenderTextureTest, ReleaseAllReleasesEveryLiveTexture)
{
    RenderTexture& a = NewRenderTexture();
    RenderTexture& b = NewRenderTexture();
    a.AwakeAfterLoad(kAwakeLoadedFromDisk);
    b.AwakeAfterLoad(kAwakeLoadedFromDisk);
    // One texture gets its surfaces by becoming active and the other by Create, so ReleaseAll has
    // to deal with both an active and an inactive one.
    ASSERT_TRUE(RenderTexture::SetActive(&a));
    ASSERT_TRUE(b.Create());
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_FALSE(b.IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

TEST_F(RenderTextureTest, ScaledSizesFollowTheDynamicScaleOnlyWhenSupported)
{
    RenderTexture& texture = NewRenderTexture(101, 51);
    texture.SetUseDynamicScale(true);
    GetDynamicResolutionRegistry().SetScaleFactors(0.5f, 0.5f);
    // The capability is not switched on yet, so the scale of 0.5 has no effect and the full width
    // is returned.
    EXPECT_EQ(texture.GetScaledWidth(), 101);
    m_Caps->hasDynamicResolution = true;
    // Half of 101 is 50.5 and half of 51 is 25.5. The results are 51 and 26, so the fraction is
    // not cut off.
    EXPECT_EQ(texture.GetScaledWidth(), 51);
    EXPECT_EQ(texture.GetScaledHeight(), 26);
    // The registry is shared, so the factors go back to 1 for whatever runs next.
    GetDynamicResolutionRegistry().SetScaleFactors(1.0f, 1.0f);
}
