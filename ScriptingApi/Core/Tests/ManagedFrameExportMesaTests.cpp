#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <png.h>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

// A frame exported from managed code on the OpenGL ES device over Mesa's
// software driver: a temporary render texture made active and cleared, read
// into a Texture2D, its pixels and its PNG compared with the render target.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

constexpr int kExportWidth = 40;
constexpr int kExportHeight = 24;

// The managed API with a script manager (this program's test environment),
// so that engine textures get their managed wrappers, and the texture
// classes' hooks run. The manager's type tables are built again each time,
// since suites that ran since may have joined classes to the registry (which
// renumbers the types the tables are indexed by).
void EnsureManagedTexturesOverMesa()
{
    apitest::EnsureScriptingApiTestEnvironment();
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    GetScriptingManager()->BuildScriptingTypeTables();
}

bool DecodePng(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba, int& width, int& height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    // Rows bottom first, as the texture keeps them.
    const bool read =
        png_image_finish_read(&image, nullptr, rgba.data(), -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image)), nullptr) != 0;
    png_image_free(&image);
    return read;
}

class ManagedFrameExportMesaTest : public GLESDeviceSuite<ManagedFrameExportMesaTest>
{
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_ScriptingGraphicsCapsQueriesSeam;

protected:
    void BeforeDevice() override { EnsureManagedTexturesOverMesa(); }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        InstallGraphicsFormatSupportQueries();
        CreateRenderBufferManager();
    }
    void TearDown() override
    {
        if (m_Session.device != nullptr)
        {
            ve::RenderTexture::SetActive(nullptr);
            for (const Ref<ve::Texture2D>& texture : m_Textures)
                if (Object* native = GetCachedNativePointer(texture.Get()))
                    Object::DeleteInstance(native);
            m_Textures.clear();
            DestroyRenderBufferManager();
            m_ScriptingGraphicsCapsQueriesSeam.Install(nullptr);
        }
        GLESDeviceSuite::TearDown();
    }
    Ref<ve::Texture2D> NewTexture()
    {
        Ref<ve::Texture2D> texture = managed::New<ve::Texture2D>();
        texture->ConstructWithFormat(kExportWidth, kExportHeight, ve::TextureFormat::RGBA32, false);
        m_Textures.push_back(texture);
        return texture;
    }
    static std::vector<uint8_t> Bytes(managed::Array<ve::Color32>* pixels)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(pixels->GetLength()) * 4);
        std::memcpy(bytes.data(), pixels->Data(), bytes.size());
        return bytes;
    }

    std::vector<Ref<ve::Texture2D>> m_Textures;
};

TEST_F(ManagedFrameExportMesaTest, ATemporaryTargetReadIntoATextureAndItsPngHoldTheClearColour)
{
    if (Stopped())
        return;
    GfxDeviceGLES& device = *m_Session.device;
    LogCapture log;
    device.BeginFrame();
    Ref<ve::RenderTexture> target = ve::RenderTexture::GetTemporaryWithAntiAliasing(
        kExportWidth, kExportHeight, 0, ve::RenderTextureFormat::ARGB32, ve::RenderTextureReadWrite::Linear, 1);
    ASSERT_NE(target.Get(), nullptr);
    ve::RenderTexture::set_active(target.Get());
    ASSERT_EQ(ve::RenderTexture::get_active().Get(), target.Get());
    // Exact in 8 bits: 51, 102, 204, 255.
    device.Clear(1, ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f), 1.0f, 0);

    Ref<ve::Texture2D> frame = NewTexture();
    frame->ReadPixels(ve::Rect(0, 0, kExportWidth, kExportHeight), 0, 0);
    frame->Apply();
    std::vector<uint8_t> screen(static_cast<size_t>(kExportWidth) * kExportHeight * 4, 0);
    device.GetApi().glReadPixels(0, 0, kExportWidth, kExportHeight, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
    device.EndFrame();

    Ref<managed::Array<ve::Color32>> pixels = frame->GetPixels32();
    ASSERT_EQ(pixels->GetLength(), kExportWidth * kExportHeight);
    const std::vector<uint8_t> read = Bytes(pixels.Get());
    EXPECT_EQ(read, screen);
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 4), (std::vector<uint8_t>{51, 102, 204, 255}));

    Ref<managed::Array<uint8_t>> png = ve::ImageConversion::EncodeToPNG(frame.Get());
    ASSERT_NE(png.Get(), nullptr);
    std::vector<uint8_t> decoded;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(DecodePng(std::vector<uint8_t>(png->begin(), png->end()), decoded, width, height));
    EXPECT_EQ(width, kExportWidth);
    EXPECT_EQ(height, kExportHeight);
    EXPECT_EQ(decoded, read);

    EXPECT_EQ(0u, log.Count(kLogTypeError)) << (log.Count() != 0 ? log.Messages()[0] : std::string());

    // The created target refuses a new size or format and keeps its own.
    target->set_width(8);
    target->set_format(ve::RenderTextureFormat::ARGBHalf);
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Setting width of already created render texture is not supported!"));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Setting color format of already created render texture is not supported!"));
    EXPECT_EQ(target->get_width(), kExportWidth);

    ve::RenderTexture::set_active(nullptr);
    EXPECT_EQ(ve::RenderTexture::get_active().Get(), nullptr);
    ve::RenderTexture::ReleaseTemporary(target.Get());
}
} // namespace
