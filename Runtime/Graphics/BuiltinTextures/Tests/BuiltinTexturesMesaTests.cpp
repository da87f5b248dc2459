/*
 * Compares the built-in textures' GL texels with their CPU bytes on a real device and runs
 * readback requests against four of them. The fixture lists the textures alive before
 * CreateBuiltinTextures, so Made() finds the new 2D ones by difference. The first test walks that
 * list, the second goes through the public getters. Clean-up deletes the textures itself, because
 * ResetBuiltinTextures only forgets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/BuiltinTextures/Tests/BuiltinTexturesTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequest.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

// The built-in textures made on the OpenGL ES device over Mesa's software
// driver, surfaceless: their GL textures hold their CPU bytes, and readback
// requests against them reach the device.
namespace
{
class BuiltinTexturesMesaTest : public GLESDeviceSuite<BuiltinTexturesMesaTest>
{
protected:
    void BeforeDevice() override { EnsureBuiltinTextureClassesForTests(); }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        // A set that already exists would make CreateBuiltinTextures do nothing, so it is
        // forgotten first. The snapshot has to come before the creation, or the new textures would
        // count as old ones.
        ResetBuiltinTextures();
        Object::FindAllObjectsOfType(TypeOf<Texture>(), before);
        CreateBuiltinTextures();
    }
    void TearDown() override
    {
        // The set is dropped before its textures are deleted, so the getters never hand out a
        // deleted one. Made() still works afterwards because it searches the live objects, not the
        // set.
        ResetBuiltinTextures();
        for (Texture2D* texture : Made())
            Object::DeleteInstance(texture);
        GLESDeviceSuite::TearDown();
    }
    std::vector<Texture2D*> Made() const
    {
        dynamic_array<Object*> now;
        Object::FindAllObjectsOfType(TypeOf<Texture2D>(), now);
        std::vector<Texture2D*> made;
        for (Object* object : now)
            if (std::find(before.begin(), before.end(), object) == before.end())
                made.push_back(static_cast<Texture2D*>(object));
        return made;
    }

    dynamic_array<Object*> before;
    Seam<DefaultTextureIDServices>::ScopedOverride m_DefaultTextureIDServicesSeam;
};

TEST_F(BuiltinTexturesMesaTest, EveryRGBA32TextureHoldsItsBytesOnTheGPU)
{
    int checked = 0;
    for (Texture2D* texture : Made())
    {
        // The byte count below assumes 4 bytes per pixel, so the Alpha8 and R16 textures are
        // passed over.
        if (texture->GetDataFormat() != kTexFormatRGBA32)
            continue;
        const SharedTextureData& data = *texture->GetSharedTextureData();
        ASSERT_TRUE(texture->IsUploaded()) << texture->GetName();
        for (int level = 0; level < data.mipCount; ++level)
        {
            const int width = data.GetMipWidth(level), height = data.GetMipHeight(level);
            const uint8_t* cpu = data.GetData() + data.GetMipOffset(level);
            const std::vector<uint8_t> expected(cpu, cpu + static_cast<size_t>(width) * height * 4);
            EXPECT_EQ(ReadGLTextureLevel(*m_Session.device, texture->GetTextureID(), level, width, height), expected) << texture->GetName() << " level " << level;
        }
        ++checked;
        // This one has a mip chain (4 x 4, 2 x 2, 1 x 1), so the level loop above also compares
        // levels beyond 0.
        if (std::string(texture->GetName()) == "VeltoRed")
        {
            EXPECT_EQ(data.mipCount, 3);
        }
    }
    // Normal map, white, black, rotations, red, the greys, the ramp, the 2D default.
    EXPECT_EQ(checked, 9);
    // GL keeps an error until it is read, so this check can still see one raised by the reads in
    // the loop.
    EXPECT_EQ(m_Session.device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BuiltinTexturesMesaTest, ReadbackRequestsOfTheBuiltInTexturesArriveFromTheDevice)
{
    const Texture* textures[] = {GetBuiltinWhiteTexture(), GetBuiltinBlackTexture(), GetBuiltinHaloTexture(), GetBuiltinAttenuationTexture()};
    for (const Texture* texture : textures)
    {
        ASSERT_NE(texture, nullptr);
        AsyncReadbackRequest request;
        request.Create(4096, true);
        // The region is 4 pixels of one row and the output is RGBA32, so 4 x 4 = 16 bytes whatever
        // format the source is stored in.
        const uint64_t bytes = ValidateTextureReadback(texture, 0, 0, 4, 0, 1, 0, 1, kTexFormatRGBA32);
        EXPECT_EQ(bytes, 16u) << texture->GetName();
        LogCapture log;
        EXPECT_EQ(request.RequestTexture(texture, 0, 0, 4, 0, 1, 0, 1, kTexFormatRGBA32), AsyncReadbackRequest::kStatusInFlight)
            << texture->GetName();
        EXPECT_EQ(request.Update(true), AsyncReadbackRequest::kStatusDone) << texture->GetName();
        EXPECT_TRUE(log.Messages().empty()) << texture->GetName();
        // The RGBA textures' first row, as the CPU holds it.
        const Texture2D* rgba = static_cast<const Texture2D*>(texture);
        // The halo and the attenuation ramp are stored in other formats, so their converted output
        // cannot be compared with the CPU bytes directly.
        if (rgba->GetDataFormat() == kTexFormatRGBA32)
        {
            const uint8_t* cpu = rgba->GetSharedTextureData()->GetData();
            EXPECT_EQ(std::vector<uint8_t>(request.GetData(), request.GetData() + 16), std::vector<uint8_t>(cpu, cpu + 16))
                << texture->GetName();
        }
        // The data has to be read before this call: both pointers are null after it.
        request.Release();
        EXPECT_EQ(request.GetReadbackData(), nullptr);
        EXPECT_EQ(request.GetData(), nullptr);
    }
}
} // namespace
