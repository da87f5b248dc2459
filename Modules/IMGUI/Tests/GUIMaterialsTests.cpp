/*
 * Checks the getters that create the GUI's materials and its clip texture on first use and hand
 * out the same cached object afterwards. The fixture supplies what they look up: a global shader
 * context for the clip texture's binding and, on request, shaders listed by name. At the end it
 * collects the cached objects and resets the caches, so each test starts with none.
 */
#include <gtest/gtest.h>

#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/Tests/GUITextTestSupport.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
class GUIMaterialsTest : public GUITextTest
{
protected:
    // The base fixture is set up first and torn down last, with the shader context living inside
    // its span.
    void SetUp() override
    {
        GUITextTest::SetUp();
        CreateGlobalShaderPassContext();
    }
    void TearDown() override
    {
        // The getters return whatever the test cached, or make it now, so the list holds no null.
        // This must precede the reset, after which they would return new objects and the old ones
        // would be lost.
        for (Material* material : {GetGUIBlendMaterial(), GetGUIBlitMaterial(), GetGUIRoundedRectMaterial(), GetGUITextMaterial()})
            m_Objects.push_back(material);
        m_Objects.push_back(GetGUIClipTexture());
        ResetGUIMaterialCaches();
        DestroyGlobalShaderPassContext();
        // One test switches to linear. The setting is global, so it is put back for those that
        // follow.
        SetActiveColorSpace(kGammaColorSpace);
        GUITextTest::TearDown();
    }

    // A built shader listed in the project's shader map under its name.
    Shader& ListShader(const char* name)
    {
        // Made with the first listed shader, so a test that lists none also runs without a mapper.
        if (m_Mapper == nullptr)
            m_Mapper = &Make<ScriptMapper>("Mapper");
        Shader& shader = Make<Shader>(name);
        shader.GetParsedForm()->m_SubShaders.emplace_back();
        shader.EnsureBuilt();
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(&shader)] = name;
        // The map entry is written directly, so the index used to find shaders by name has to be
        // rebuilt after each addition.
        m_Mapper->GetShaders().RebuildNameIndex();
        return shader;
    }

    ScriptMapper* m_Mapper = nullptr;
    // The listed shaders have no passes; their "unsupported" notes stay out of
    // the console.
    LogCapture m_Log;
};

TEST_F(GUIMaterialsTest, TheClipTextureIsOpaqueInsideAndClearOnItsBorderRing)
{
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), core::string("VeltoGUIClip"));
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetFilterMode(), 0);
    EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
    EXPECT_EQ(texture->GetSettings().m_WrapV, 1);
    EXPECT_EQ(texture->GetHideFlags(), 125u);

    // Alpha8 stores one byte per texel, so the texel at (x, y) is byte y * 16 + x.
    const uint8_t* pixels = texture->GetSharedTextureData()->GetData();
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Inside means 1 to 14 on both axes, which leaves a ring one texel wide and 14 * 14 =
            // 196 opaque texels.
            const bool inside = x > 0 && x < 15 && y > 0 && y < 15;
            ASSERT_EQ(pixels[y * 16 + x], inside ? 255 : 0) << x << ", " << y;
            opaque += inside;
        }
    EXPECT_EQ(opaque, 14 * 14);
    struct Texel
    {
        int x, y, value;
    };
    // These expectations are written out as numbers, so a mistake in the formula for inside above
    // cannot hide a wrong ring.
    for (const Texel& t : {Texel{0, 0, 0}, Texel{15, 7, 0}, Texel{7, 15, 0}, Texel{1, 1, 255}, Texel{14, 14, 255}})
        EXPECT_EQ(pixels[t.y * 16 + t.x], t.value) << t.x << ", " << t.y;

    EXPECT_EQ(GetGUIClipTexture(), texture);
}

TEST_F(GUIMaterialsTest, TheClipTextureIsTheGlobalClipTexture)
{
    // The getter runs before the property sheet is read, so that the texture exists and is bound
    // by then.
    Texture2D* texture = GetGUIClipTexture();
    const ShaderPropertySheet* sheet = GetGlobalShaderProperties();
    ASSERT_NE(sheet, nullptr);
    const int32_t offset = sheet->FindTextureProperty(FastPropertyName("_GUIClipTexture"));
    // A negative offset means the property is not in the sheet; the assertion stops the test
    // before it is used to read a record.
    ASSERT_GE(offset, 0);
    EXPECT_EQ(static_cast<uint32_t>(sheet->GetTextureRecordAtOffset(offset).textureID), texture->GetTextureID().m_ID);
}

TEST_F(GUIMaterialsTest, EachGetterMakesItsMaterialOnceOnItsShader)
{
    struct Case
    {
        Material* (*getter)();
        const char* shader;
        bool manualSRGB;
    };
    const Case cases[] = {
        {&GetGUIBlendMaterial, "Hidden/Internal-GUITextureClip", true},
        {&GetGUIBlitMaterial, "Hidden/Internal-GUITextureBlit", true},
        {&GetGUIRoundedRectMaterial, "Hidden/Internal-GUIRoundedRect", true},
        {&GetGUITextMaterial, "Hidden/Internal-GUITextureClipText", false},
    };
    // The shaders are listed before the first getter runs, because a material made without its
    // shader would stay cached that way.
    for (const Case& c : cases)
        ListShader(c.shader);
    // Set before the materials are made: linear must give the property the value 1, gamma 0.
    SetActiveColorSpace(kLinearColorSpace);
    const FastPropertyName manual("_ManualTex2SRGB");
    for (const Case& c : cases)
    {
        Material* material = c.getter();
        ASSERT_NE(material, nullptr) << c.shader;
        EXPECT_EQ(material->GetShader()->GetName(), core::string(c.shader));
        EXPECT_EQ(material->GetHideFlags(), 61u) << c.shader;
        // ListShader declares no properties, so a material has this one because its getter set it.
        // The text material must be left without it.
        EXPECT_EQ(material->HasProperty(manual), c.manualSRGB) << c.shader;
        if (c.manualSRGB)
        {
            EXPECT_EQ(material->GetFloat(manual), 1.0f) << c.shader;
        }
        EXPECT_EQ(c.getter(), material) << c.shader;
    }
}

TEST_F(GUIMaterialsTest, GammaColourSpaceLeavesTheShadersSamplingUnconverted)
{
    ListShader("Hidden/Internal-GUITextureClip");
    // The test sets no colour space itself and relies on gamma being active, which TearDown
    // restores after each test.
    EXPECT_EQ(GetGUIBlendMaterial()->GetFloat(FastPropertyName("_ManualTex2SRGB")), 0.0f);
}

TEST_F(GUIMaterialsTest, AMissingShaderGivesAMaterialWithoutOneAndTheClipTexture)
{
    // With no shader listed the getter still returns a material, so callers must look at its
    // shader, not at the material pointer, to notice the failure.
    Material* material = GetGUIBlitMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_NE(GetGUIClipTexture(), nullptr);
}

TEST_F(GUIMaterialsTest, ResetForgetsTheCachedObjects)
{
    Material* first = GetGUITextMaterial();
    Texture2D* texture = GetGUIClipTexture();
    // The reset drops the cached pointers without handing the objects on, and TearDown will
    // collect just the new ones, so the old pair is recorded here.
    m_Objects.push_back(first);
    m_Objects.push_back(texture);
    ResetGUIMaterialCaches();
    // The old objects are still alive, so a new one cannot reuse their address, and a different
    // pointer proves a new object.
    EXPECT_NE(GetGUITextMaterial(), first);
    EXPECT_NE(GetGUIClipTexture(), texture);
}
} // namespace
