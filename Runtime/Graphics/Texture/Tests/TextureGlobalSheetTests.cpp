/*
 * Checks that a texture set through the device's service table appears in the global shader
 * property sheet as its id, and that destroying the texture sets a remaining binding back to 0.
 * The fixture builds the global pass context on top of the texture fixture, and GlobalTextureID
 * reads the sheet back by property name.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
int32_t GlobalTextureID(const char* name)
{
    const ShaderPropertySheet& sheet = *GetGlobalShaderProperties();
    const int32_t offset = sheet.FindTextureProperty(FastPropertyName(name));
    // A property the sheet does not hold gives -1, which keeps it apart from 0, a property with no
    // texture bound.
    return offset < 0 ? -1 : sheet.GetTextureRecordAtOffset(offset).textureID;
}

class TextureGlobalSheetTest : public TextureTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::ResetShaderRegistries();
        TextureTest::SetUp();
        CreateGlobalShaderPassContext();
    }
    void TearDown() override
    {
        // The context goes first, so the base fixture deletes its textures with no global sheet in
        // place.
        DestroyGlobalShaderPassContext();
        TextureTest::TearDown();
    }
};
} // namespace

TEST_F(TextureGlobalSheetTest, TheDevicesTextureSetterAndADestroyedTextureReachTheGlobalSheet)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    GfxDeviceServices& services = *gfxDeviceServicesSeam;
    ASSERT_NE(services.setGlobalShaderTexture, nullptr);
    TestTexture& texture = NewTexture();
    const int32_t id = static_cast<int32_t>(texture.GetTextureID().m_ID);
    services.setGlobalShaderTexture(FastPropertyName("_FrameInput0").index, &texture, 0);
    // This second binding outlives the clearing of the first, which gives the destruction below
    // something to remove.
    services.setGlobalShaderTexture(FastPropertyName("_FrameInput1").index, &texture, 0);
    EXPECT_EQ(GlobalTextureID("_FrameInput0"), id);
    services.setGlobalShaderTexture(FastPropertyName("_FrameInput0").index, nullptr, 0);
    EXPECT_EQ(GlobalTextureID("_FrameInput0"), 0);

    Destroy(texture);
    EXPECT_EQ(GlobalTextureID("_FrameInput1"), 0);

    // Setting and destroying a texture must both work without a context. TearDown then calls this
    // function again, so it has to accept an absent context too.
    DestroyGlobalShaderPassContext();
    TestTexture& later = NewTexture();
    services.setGlobalShaderTexture(FastPropertyName("_FrameInput0").index, &later, 0);
    Destroy(later);
}
