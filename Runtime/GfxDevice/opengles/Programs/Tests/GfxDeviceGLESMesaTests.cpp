/*
 * Creates devices on a live context, builds by hand the framebuffer that the display would supply,
 * and checks clears, scaled blits, uploads, native texture registration, copies, grabs and
 * readbacks by comparing pixels and GL object states. The first two tests build their framebuffer
 * inline; the others take one from TextureScene, whose destructor also checks for GL errors.
 * Ownership is the common thread: the device deletes what it made and leaves the caller's objects
 * alone. The hand-made framebuffer and renderbuffers therefore go last, after the device, through
 * entry points looked up directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageView.h"

// The OpenGL ES device end to end on Mesa's software driver, surfaceless (no
// display): made by graphics start-up for the shell's API 3, drawing into a
// system framebuffer the test makes as the display code does.
namespace
{
class GfxDeviceGLESMesaTest : public GLContextSuite<GfxDeviceGLESMesaTest>
{
protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        if (Stopped())
            return;
        // Selected before the test body runs, since each test creates its device itself.
        m_Services.Select();
    }
    // Runs after the test body, so a TextureScene local to a test has already deleted its device
    // while the services were still selected.
    void TearDown() override { m_Services.Restore(); }

    // Every pixel of the bound read framebuffer's rectangle is the colour.
    static void ExpectEveryPixel(GLApi& api, int width, int height, const uint8_t (&rgba)[4])
    {
        // The rectangle must not be empty, because the failure text reads the first pixel. RGBA
        // byte rows are multiples of 4 long, so GL's default pack alignment adds no padding.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
        api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // A pixel adds one when any of its channels differs, which gives a single failure with a
        // count instead of one failure per pixel.
        int wrong = 0;
        for (size_t at = 0; at < pixels.size(); at += 4)
            wrong += pixels[at] != rgba[0] || pixels[at + 1] != rgba[1] || pixels[at + 2] != rgba[2] || pixels[at + 3] != rgba[3];
        EXPECT_EQ(wrong, 0) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " " << int(pixels[3]);
    }

    MesaShellDeviceServices m_Services;
};

TEST_F(GfxDeviceGLESMesaTest, ClearsTheSystemFramebufferAndARenderSurfaceAndLeavesNoGLObject)
{
    GLESConsoleCapture console;
    // Goes through graphics start-up, which sets the global device, so the test ends with
    // DestroyGfxDevice and not with DeleteGfxDevice.
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(static_cast<GfxDevice*>(device), GetBackendGfxDevice());
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(device->GetBackendLevel(), kGLContextLevelES30);
    GLApi& api = device->GetApi();

    // The display code's system framebuffer: RGBA8 colour, depth-stencil.
    const int width = 32, height = 24;
    GLuint colorRB = 0, depthRB = 0, systemFB = 0;
    api.glGenRenderbuffers(1, &colorRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api.glGenRenderbuffers(1, &depthRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, depthRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    api.glGenFramebuffers(1, &systemFB);
    // Target 0 binds for drawing, which the attachment calls below rely on; target 1, used later,
    // binds for reading. The first bind also turns the generated name into a framebuffer object.
    api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
    // One packed renderbuffer holds both depth and stencil, so it is attached at both points.
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRB);
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRB);
    ASSERT_EQ(api.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Wraps GL names that already exist. The device does not take them over: colorRB has to be a
    // renderbuffer still after the device is gone.
    RenderSurfaceBase* color = device->InitRenderSurfaceGLES(nullptr, true, 0, colorRB, kFormatRGBA8_UNorm, width, height, 1);
    RenderSurfaceBase* depth = device->InitRenderSurfaceGLES(nullptr, false, 0, depthRB, kFormatD24_UNorm_S8_UInt, width, height, 1);
    device->AttachDisplaySurfaces(color, depth, systemFB);
    device->SetBackBufferSurfaces(color, depth);

    device->BeginFrame();
    // Each component is a whole number of 255ths, so the 8-bit buffer holds exactly 64, 128, 255
    // and 32. Four different values also reveal swapped channels.
    device->Clear(7, ColorRGBAf(64 / 255.0f, 128 / 255.0f, 1.0f, 32 / 255.0f), 1.0f, 0);
    // glReadPixels takes its pixels from the read framebuffer, which is bound separately from the
    // draw one.
    api.BindFramebuffer(1, GLContextObject{systemFB, api.GetContextHandle()});
    const uint8_t first[4] = {64, 128, 255, 32};
    ExpectEveryPixel(api, width, height, first);

    // A smaller render surface with depth, cleared to another colour.
    RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderSurfaceBase* targetDepth = device->CreateRenderDepthSurface(TextureID(), 16, 8, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = target;
    binding.colorCount = 1;
    binding.depth = targetDepth;
    device->SetRenderTargets(binding);
    device->Clear(7, ColorRGBAf(1.0f, 0.0f, 16 / 255.0f, 1.0f), 1.0f, 0);
    // The GL names are noted now, because the surfaces and the texture's record are destroyed
    // before the objects are checked.
    const GLuint targetFB = device->GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    const GLuint targetTexture = GetTextureRecord(target->textureID)->glName;
    const GLuint targetDepthRB = static_cast<RenderSurfaceGLES*>(targetDepth)->renderbuffer;
    // ReadbackImage is given no buffer size, so the caller has to provide room for the whole
    // rectangle: 16 * 8 * 4 = 512 bytes.
    std::vector<uint8_t> readback(16 * 8 * 4);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 16, 8, readback.data()));
    for (size_t at = 0; at < readback.size(); at += 4)
        ASSERT_EQ((std::vector<uint8_t>(readback.begin() + at, readback.begin() + at + 4)), (std::vector<uint8_t>{255, 0, 16, 255})) << at;
    // The system framebuffer has to hold the first colour still, which shows that the second clear
    // reached the render surface alone.
    api.BindFramebuffer(1, GLContextObject{systemFB, api.GetContextHandle()});
    ExpectEveryPixel(api, width, height, first);

    device->EndFrame();
    // Compared as a difference, since frames presented earlier in the process may already be in
    // the count.
    const uint64_t presented = GetPresentedGLTestFrameCount();
    device->PresentFrame();
    EXPECT_EQ(GetPresentedGLTestFrameCount(), presented + 1);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Surfaces go before the device that made them. The display surfaces have a destroy call of
    // their own, which leaves the renderbuffers to the test.
    device->DestroyRenderSurface(target);
    device->DestroyRenderSurface(targetDepth);
    device->DestroyDisplaySurface(color);
    device->DestroyDisplaySurface(depth);
    DestroyGfxDevice();
    EXPECT_FALSE(HasGfxDevice());

    using IsObject = GLboolean(GL_APIENTRY*)(GLuint);
    // The API object came from the device that is now destroyed, so the entry points are looked up
    // directly; the context itself is still there.
    const auto isFramebuffer = reinterpret_cast<IsObject>(LookupGLProc("glIsFramebuffer"));
    const auto isTexture = reinterpret_cast<IsObject>(LookupGLProc("glIsTexture"));
    const auto isRenderbuffer = reinterpret_cast<IsObject>(LookupGLProc("glIsRenderbuffer"));
    ASSERT_TRUE(isFramebuffer != nullptr && isTexture != nullptr && isRenderbuffer != nullptr);
    // The glIs functions answer GL_FALSE for a deleted name. The framebuffer checked here was made
    // by the device when the target was set, not by the test.
    EXPECT_EQ(isFramebuffer(targetFB), GL_FALSE);
    EXPECT_EQ(isTexture(targetTexture), GL_FALSE);
    EXPECT_EQ(isRenderbuffer(targetDepthRB), GL_FALSE);
    EXPECT_EQ(isRenderbuffer(colorRB), GL_TRUE); // the display's own objects stay its own
    using DeleteObjects = void(GL_APIENTRY*)(GLsizei, const GLuint*);
    // The test generated these three names itself, so it deletes them itself.
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteFramebuffers"))(1, &systemFB);
    const GLuint renderbuffers[2] = {colorRB, depthRB};
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteRenderbuffers"))(2, renderbuffers);
}

TEST_F(GfxDeviceGLESMesaTest, ASmallerRenderSurfaceIsScaledOverTheSystemFramebuffer)
{
    GLESConsoleCapture console;
    // Created directly and not by graphics start-up, so the matching end is DeleteGfxDevice.
    GfxDevice* created = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(created, nullptr);
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(created);
    GLApi& api = device->GetApi();

    // Twice the 10 x 5 source in each direction, so a source texel has to cover 2 x 2 pixels.
    const int width = 20, height = 10;
    GLuint colorRB = 0, systemFB = 0;
    api.glGenRenderbuffers(1, &colorRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api.glGenFramebuffers(1, &systemFB);
    api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
    RenderSurfaceBase* color = device->InitRenderSurfaceGLES(nullptr, true, 0, colorRB, kFormatRGBA8_UNorm, width, height, 1);
    // There is no depth renderbuffer in this scene; a proxy surface fills the depth place in the
    // calls that take a colour and depth pair.
    RenderSurfaceBase* depth = device->InitProxyRenderSurface(nullptr, false, width, height);
    device->AttachDisplaySurfaces(color, depth, systemFB);

    RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), 10, 5, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = target;
    binding.colorCount = 1;
    device->SetRenderTargets(binding);
    // Clears the small surface. The test never clears the system framebuffer, so a green pixel
    // there has to come from the blit.
    device->Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(GLESBlitTexture(*device, target->textureID, color, depth));

    api.BindFramebuffer(1, GLContextObject{systemFB, api.GetContextHandle()});
    const uint8_t green[4] = {0, 255, 0, 255};
    // A flat colour keeps its value under texture filtering, so the comparison can be exact up to
    // the edges.
    ExpectEveryPixel(api, width, height, green);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    device->DestroyRenderSurface(target);
    device->DestroyDisplaySurface(color);
    device->DestroyDisplaySurface(depth);
    DeleteGfxDevice(created);
    using DeleteObjects = void(GL_APIENTRY*)(GLsizei, const GLuint*);
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteFramebuffers"))(1, &systemFB);
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteRenderbuffers"))(1, &colorRB);
}
// The texture operations on Mesa: a device over a system framebuffer of
// kWidth x kHeight, as the display code makes it.
struct TextureScene
{
    // When the device cannot be created, the constructor returns early with device null and the
    // surfaces unset. Tests assert on device before they use the scene, and the destructor then
    // does nothing.
    TextureScene()
    {
        InstallImageGraphicsFormatServices();
        GLESConsoleCapture console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        if (device == nullptr)
            return;
        GLApi& api = device->GetApi();
        api.glGenRenderbuffers(1, &colorRB);
        api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        api.glGenFramebuffers(1, &systemFB);
        // Bound for drawing, so that the attachment call below goes to systemFB.
        api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
        api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
        color = device->InitRenderSurfaceGLES(nullptr, true, 0, colorRB, kFormatRGBA8_UNorm, kWidth, kHeight, 1);
        depth = device->InitProxyRenderSurface(nullptr, false, kWidth, kHeight);
        device->AttachDisplaySurfaces(color, depth, systemFB);
        // Makes these surfaces the back buffer, which the grab test clears without setting a
        // render target.
        device->SetBackBufferSurfaces(color, depth);
    }
    // The order matters: textures and surfaces need the live device, and the error check needs its
    // API, so all of them precede DeleteGfxDevice. The raw GL names go afterwards through
    // looked-up entry points, which do not depend on the device.
    ~TextureScene()
    {
        if (device != nullptr)
        {
            for (TextureID id : textures)
                device->DeleteTexture(id);
            device->DestroyDisplaySurface(color);
            device->DestroyDisplaySurface(depth);
            // Reports a GL error left by the test body or by the clean-up above, so a test with a
            // scene need not end with a check of its own.
            EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            DeleteGfxDevice(device);
            using DeleteObjects = void(GL_APIENTRY*)(GLsizei, const GLuint*);
            reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteFramebuffers"))(1, &systemFB);
            reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteRenderbuffers"))(1, &colorRB);
        }
    }
    // The destructor deletes GL objects and the device by plain name and pointer, so a copy would
    // delete them a second time.
    TextureScene(const TextureScene&) = delete;
    TextureScene& operator=(const TextureScene&) = delete;
    TextureID Upload(GraphicsFormat format, const std::vector<uint8_t>& bytes, int width, int height)
    {
        const TextureID id = device->CreateTextureID();
        // Entered in the list at once, so that the destructor deletes the texture however the test
        // ends.
        textures.push_back(id);
        device->UploadTexture2D(id, kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), width, height, format, 1, 0, 0);
        return id;
    }
    // Level 0 of a texture read through a framebuffer of the test's own.
    std::vector<uint8_t> ReadTexture(TextureID id, int width, int height) { return ReadGLTextureLevel(*device, id, 0, width, height); }
    // Byte i is i * 7 + 3 modulo 256: 3, 10, 17 and so on to 255 at i = 36, then 6 at i = 37. As 7
    // is odd, values repeat only after 256 bytes, so the 64 bytes of a 4 x 4 image all differ and
    // a misplaced row or channel shows.
    static std::vector<uint8_t> Pattern(int width, int height)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        return bytes;
    }

    static constexpr int kWidth = 16, kHeight = 8;
    GfxDeviceGLES* device = nullptr;
    GLuint colorRB = 0, systemFB = 0;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // Texture ids for the destructor to delete. The ids of render surfaces are not entered here;
    // tests destroy those surfaces themselves.
    std::vector<TextureID> textures;
};

TEST_F(GfxDeviceGLESMesaTest, AnUploadToAnUnseenIdMakesItsTextureAndReadsBackTheSameBytes)
{
    TextureScene scene;
    ASSERT_NE(scene.device, nullptr);
    GfxDeviceGLES* device = scene.device;
    const TextureID id = device->CreateTextureID();
    scene.textures.push_back(id);
    // Handing out an id makes no record; one appears when GetOrCreateTextureRecord or an upload
    // asks for it.
    ASSERT_EQ(GetTextureRecord(id), nullptr);
    // Before its first upload the record is the 1x1 GL_TEXTURE_2D default.
    const TextureRecordGLES* created = GetOrCreateTextureRecord(id);
    EXPECT_EQ(created->target, static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(created->width, 1u);
    // Name 0 is never a generated texture, so it marks a record whose GL texture does not exist
    // yet.
    EXPECT_EQ(created->glName, 0u);
    const std::vector<uint8_t> bytes = TextureScene::Pattern(4, 4);
    device->UploadTexture2D(id, kTexDim2D, bytes.data(), static_cast<uint32_t>(bytes.size()), 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    // Looked up afresh after the upload instead of relying on the earlier pointer.
    const TextureRecordGLES* record = GetTextureRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->glName, 0u);
    EXPECT_EQ(record->width, 4u);
    EXPECT_EQ(scene.ReadTexture(id, 4, 4), bytes);

    // A cube upload to another unseen id takes the cube target.
    const TextureID cube = device->CreateTextureID();
    scene.textures.push_back(cube);
    // Six faces of 4 x 4 RGBA texels at 64 bytes each, 384 bytes in all. The upload takes the 64
    // bytes of a face before the edge length of 4.
    std::vector<uint8_t> faces(6 * 64, 0x5A);
    device->UploadTextureCube(cube, faces.data(), static_cast<uint32_t>(faces.size()), 64, 4, kFormatRGBA8_UNorm, 1, 0);
    EXPECT_EQ(GetTextureRecord(cube)->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
}

TEST_F(GfxDeviceGLESMesaTest, RegisteringOverAnUploadDeletesTheEnginesTextureButNeverARegisteredOne)
{
    TextureScene scene;
    ASSERT_NE(scene.device, nullptr);
    GfxDeviceGLES* device = scene.device;
    GLApi& api = device->GetApi();
    using IsObject = GLboolean(GL_APIENTRY*)(GLuint);
    const auto isTexture = reinterpret_cast<IsObject>(LookupGLProc("glIsTexture"));
    ASSERT_NE(isTexture, nullptr);
    // Two textures of the caller's own, as a capture's frames would be.
    GLuint outside[2] = {};
    api.glGenTextures(2, outside);
    for (GLuint name : outside)
    {
        // glGenTextures only reserves names, and glIsTexture answers GL_TRUE only once a name has
        // been bound. Without this bind the checks on the outside textures would fail even if
        // nothing had deleted them.
        GLTextureBindScope bind(api, name, GL_TEXTURE_2D);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }

    const TextureID id = scene.Upload(kFormatRGBA8_UNorm, TextureScene::Pattern(4, 4), 4, 4);
    // Kept aside, because the record holds another name after the registration.
    const GLuint made = GetTextureRecord(id)->glName;
    ASSERT_EQ(isTexture(made), GL_TRUE);

    // The engine's texture for the id has no other owner: registering over
    // it deletes it.
    device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t{outside[0]}), kTexDim2D);
    // The native pointer is the GL name widened to pointer size, so comparing pointers compares
    // names.
    EXPECT_EQ(device->GetNativeTexturePointer(id), reinterpret_cast<void*>(uintptr_t{outside[0]}));
    EXPECT_EQ(isTexture(made), GL_FALSE);
    // Registering the same texture again, then the next one, deletes
    // nothing: both are the caller's.
    device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t{outside[0]}), kTexDim2D);
    EXPECT_EQ(isTexture(outside[0]), GL_TRUE);
    device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t{outside[1]}), kTexDim2D);
    EXPECT_EQ(device->GetNativeTexturePointer(id), reinterpret_cast<void*>(uintptr_t{outside[1]}));
    EXPECT_EQ(isTexture(outside[0]), GL_TRUE);
    device->UnregisterNativeTexture(id);
    // Unregistering drops the record while the caller's texture lives on. The id stays in the
    // scene's list and is then deleted without having a record.
    EXPECT_EQ(GetTextureRecord(id), nullptr);
    EXPECT_EQ(isTexture(outside[1]), GL_TRUE);

    // A registration into an id without a texture makes none of its own.
    const TextureID fresh = device->CreateTextureID();
    device->RegisterNativeTexture(fresh, reinterpret_cast<void*>(uintptr_t{outside[0]}), kTexDim2D);
    device->UnregisterNativeTexture(fresh);
    EXPECT_EQ(isTexture(outside[0]), GL_TRUE);
    // Both names belong to the test, so neither the device nor the scene deletes them.
    api.glDeleteTextures(2, outside);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLESMesaTest, CopiesBetweenEqualBlockSizesAndRefusesOthers)
{
    TextureScene scene;
    ASSERT_NE(scene.device, nullptr);
    GfxDeviceGLES* device = scene.device;
    const std::vector<uint8_t> bytes = TextureScene::Pattern(4, 4);
    const TextureID source = scene.Upload(kFormatRGBA8_UNorm, bytes, 4, 4);
    // Another format with the same 4 bytes per texel. The copy moves raw bytes, so the pattern
    // arrives without an sRGB conversion.
    const TextureID sameSize = scene.Upload(kFormatRGBA8_SRGB, std::vector<uint8_t>(64, 0), 4, 4);
    device->CopyTexture(source, sameSize);
    EXPECT_EQ(scene.ReadTexture(sameSize, 4, 4), bytes);

    // Four half floats take 8 bytes per texel, hence 128 bytes for 16 texels and a block size that
    // does not match the source's 4.
    const TextureID wider = scene.Upload(kFormatRGBA16_SFloat, std::vector<uint8_t>(128, 0), 4, 4);
    // Capture starts after the successful copy, so the entries count refusals: one after the next
    // copy, two after the last.
    GLESLogCapture log;
    device->CopyTexture(source, wider);
    ASSERT_EQ(log.entries.size(), 1u);
    // The message prints the GL enums in decimal: 32856 for GL_RGBA8 and 34842 for GL_RGBA16F.
    EXPECT_EQ(log.entries[0].message, "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=" +
                                          std::to_string(GL_RGBA8) + ", blockSize=4 ; dst=" + std::to_string(GL_RGBA16F) + ", blockSize=8)");

    // A record that has no GL texture yet.
    const TextureID unmade = device->CreateTextureID();
    scene.textures.push_back(unmade);
    // Makes a record whose GL name is still 0, so the copy is refused for want of a GL texture and
    // not of a record.
    GetOrCreateTextureRecord(unmade);
    device->CopyTexture(unmade, sameSize);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[1].message,
              "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
    // Read once more to show that a refused copy leaves the destination's texels as they were.
    EXPECT_EQ(scene.ReadTexture(sameSize, 4, 4), bytes);
}

TEST_F(GfxDeviceGLESMesaTest, GrabOfAClearedBackBufferReadsTheClearColour)
{
    TextureScene scene;
    ASSERT_NE(scene.device, nullptr);
    GfxDeviceGLES* device = scene.device;
    device->BeginFrame();
    // No render target was set, so the clear goes to the scene's back buffer.
    device->Clear(1, ColorRGBAf(32 / 255.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    RenderSurfaceBase* grab = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    ASSERT_NE(grab, nullptr);
    // The 4 x 4 rectangle at (2, 2) ends at (6, 6), inside the 16 x 8 back buffer, so each grabbed
    // texel has a source pixel.
    device->GrabIntoRenderTexture(grab, nullptr, 2, 2, 4, 4);
    const std::vector<uint8_t> pixels = scene.ReadTexture(grab->textureID, 4, 4);
    for (size_t at = 0; at < pixels.size(); at += 4)
        ASSERT_EQ((std::vector<uint8_t>(pixels.begin() + at, pixels.begin() + at + 4)), (std::vector<uint8_t>{32, 255, 0, 255})) << at;
    device->EndFrame();
    // The surface's texture is not in the scene's list, so the surface is destroyed here, while
    // the scene's device still exists.
    device->DestroyRenderSurface(grab);
}

TEST_F(GfxDeviceGLESMesaTest, ReadbackOfACornerKeepsTheRowOrder)
{
    TextureScene scene;
    ASSERT_NE(scene.device, nullptr);
    GfxDeviceGLES* device = scene.device;
    RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    ASSERT_NE(target, nullptr);
    const std::vector<uint8_t> bytes = TextureScene::Pattern(4, 4);
    // Fills the surface's texture by an upload instead of a draw, so that the content and order of
    // its rows are known byte by byte.
    device->UploadTexture2D(target->textureID, kTexDim2D, bytes.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = target;
    binding.colorCount = 1;
    device->SetRenderTargets(binding);
    std::vector<uint8_t> corner(2 * 2 * 4, 0);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 2, 2, corner.data()));
    // Row 0 is the texture's first row (bottom first, as uploaded).
    std::vector<uint8_t> expected;
    // A source row is 16 bytes long and the corner takes 8 of them: bytes 0 to 7, then 16 to 23. A
    // vertically flipped read would start at byte 48.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 8; ++i)
            expected.push_back(bytes[row * 16 + i]);
    EXPECT_EQ(corner, expected);

    // Into a wider image at (1, 1): the rest of the image stays as it was.
    std::vector<uint8_t> image(3 * 3 * 4, 0xEE);
    // Rows of this image are 12 bytes long, three RGBA pixels without padding.
    ImageView view(3, 3, 12, kTexFormatRGBA32, image.data());
    ASSERT_TRUE(device->ReadPixels(&view, 0, 0, 2, 2, 1, 1));
    // Pixel (1, 1) begins at byte 12 + 4 = 16 and pixel (1, 2) at 24 + 4 = 28. Each row takes 8
    // bytes, and the first row read lands in the lower-numbered image row.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 16, image.begin() + 24), std::vector<uint8_t>(expected.begin(), expected.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 28, image.begin() + 36), std::vector<uint8_t>(expected.begin() + 8, expected.end()));
    // The first byte of each image row still holds the filler; a copy that ignored the x offset
    // would have overwritten those of rows 1 and 2.
    EXPECT_EQ(image[0], 0xEE);
    EXPECT_EQ(image[12], 0xEE);
    EXPECT_EQ(image[24], 0xEE);
    device->DestroyRenderSurface(target);
}

} // namespace
