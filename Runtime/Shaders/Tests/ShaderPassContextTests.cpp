/*
 * Covers the state a shader pass is set up from: the pass context, the single global context with
 * its property sheet, and the shared material data. Creating the global context also installs a
 * texture-clearing hook in the device services, and destroying it removes both, so sheet pointers
 * and the hook are valid only in between. The pass-state test follows a value from the global
 * sheet to the device call that uses it.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

class ShaderPassContextTest : public ShaderRegistriesTest
{
protected:
    void TearDown() override
    {
        // Some tests leave the global context alive. Destroying it here is harmless when there is
        // none and lets the next test start from null.
        DestroyGlobalShaderPassContext();
        ShaderRegistriesTest::TearDown();
    }
};

TEST_F(ShaderPassContextTest, StartsWithZeroWordEmptyKeywordsAndTheApplyStencilFlag)
{
    ShaderPassContext context(kMemShader);
    EXPECT_EQ(context.renderLoopWord, 0u);
    EXPECT_TRUE(context.keywords.IsEmpty());
    EXPECT_EQ(context.properties.GetPropertyCount(), 0);
    EXPECT_EQ(context.applyStencil, 1);
}

TEST_F(ShaderPassContextTest, CopyFromTakesTheWordKeywordsSheetAndFlag)
{
    ShaderPassContext source(kMemShader);
    source.renderLoopWord = 7;
    source.keywords.Enable(3);
    source.keywords.Enable(200);
    source.properties.SetFloat(FastPropertyName("_Glossiness"), 0, 0.25f);
    source.applyStencil = 0;

    ShaderPassContext copy(kMemShader);
    // Set so that the copy has something to lose: CopyFrom replaces the sheet and does not merge,
    // which leaves one property instead of two.
    copy.properties.SetFloat(FastPropertyName("_Other"), 0, 1.0f);
    copy.CopyFrom(source);
    EXPECT_EQ(copy.renderLoopWord, 7u);
    EXPECT_EQ(copy.keywords, source.keywords);
    EXPECT_EQ(copy.applyStencil, 0);
    EXPECT_EQ(copy.properties.GetPropertyCount(), 1);
    EXPECT_GE(copy.properties.FindFloatProperty(FastPropertyName("_Glossiness")), 0);
    // A negative result means the property is not in the sheet; 0 is a valid position.
    EXPECT_LT(copy.properties.FindFloatProperty(FastPropertyName("_Other")), 0);
}

TEST_F(ShaderPassContextTest, GlobalContextLivesFromCreateToDestroyAndIsMadeOnce)
{
    EXPECT_EQ(GetGlobalShaderPassContext(), nullptr);
    EXPECT_EQ(GetGlobalShaderProperties(), nullptr);
    CreateGlobalShaderPassContext();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(GetGlobalShaderProperties(), &context->properties);
    EXPECT_EQ(context->properties.GetMemoryLabel().identifier, kMemShader.identifier);
    // The second call keeps the existing context, so pointers to it or to its sheet stay valid.
    CreateGlobalShaderPassContext();
    EXPECT_EQ(GetGlobalShaderPassContext(), context);
    DestroyGlobalShaderPassContext();
    EXPECT_EQ(GetGlobalShaderPassContext(), nullptr);
    // Destroying again with no context left has to do nothing.
    DestroyGlobalShaderPassContext();
}

TEST_F(ShaderPassContextTest, ADestroyedTextureLeavesTheGlobalSheetOnlyWhileTheContextExists)
{
    // The hook is null while no global context exists, so a caller has to check it before calling.
    EXPECT_EQ(GetGfxDeviceServices().clearGlobalShaderTextureID, nullptr);
    CreateGlobalShaderPassContext();
    ShaderPropertySheet& sheet = *GetGlobalShaderProperties();
    sheet.SetTextureID(FastPropertyName("_MainTex"), 42, kTexDim2D, 0);
    sheet.SetTextureID(FastPropertyName("_Other"), 43, kTexDim2D, 0);
    ASSERT_NE(GetGfxDeviceServices().clearGlobalShaderTextureID, nullptr);
    GetGfxDeviceServices().clearGlobalShaderTextureID(TextureID(42));
    // The property keeps its place in the sheet and only its texture id becomes 0, so finding it
    // still works. The neighbour with id 43 is untouched.
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(FastPropertyName("_MainTex"))).textureID, 0);
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(FastPropertyName("_Other"))).textureID, 43);
    DestroyGlobalShaderPassContext();
    // Removed together with the context, because the hook works on the sheet that has just been
    // destroyed.
    EXPECT_EQ(GetGfxDeviceServices().clearGlobalShaderTextureID, nullptr);
}

TEST_F(ShaderPassContextTest, PassStateBuildResolvesKeyZeroFromTheGlobalSheet)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    CreateGlobalShaderPassContext();
    const FastPropertyName cull("_Cull");
    // Has to be in the sheet before Build runs, since Build reads the value from there.
    GetGlobalShaderProperties()->SetFloat(cull, 0, 1.0f);
    SerializedShaderState serialized;
    // The culling value refers to the property by its name index, so the mode comes from the
    // sheet: 1.0 there becomes cull mode 1 in the raster state.
    serialized.culling.name.index = cull.index;
    Prismal::PassState state;
    dynamic_array<int32_t> names(kMemTempAlloc);
    state.Build(serialized, names);
    ASSERT_FALSE(state.GetStateBlockCache().empty());
    EXPECT_EQ(state.GetStateBlockCache()[0].key, 0);
    // Stays -1 if no raster state was created, which the check below would report. With several,
    // the last one counts.
    int32_t cullMode = -1;
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpCreateRasterState)
            cullMode = call.Get<const GfxRasterState&>(0).cullMode;
    EXPECT_EQ(cullMode, 1);
    // The device is local to this test, so the global pointer is cleared before it goes out of
    // scope.
    SetGfxDevice(nullptr);
}

TEST(SharedMaterialData, CloneCopiesEveryFieldWithACountOfItsOwn)
{
    // Names made before the registry exists are left pending, and these are
    // temporaries: the registry comes first.
    InitializeShaderPropertyNames();
    SharedMaterialData* source = SharedMaterialData::Create(kMemMaterial);
    // An invented address that is copied and compared but must not be dereferenced.
    source->shader = reinterpret_cast<Shader*>(0x1000);
    source->properties.SetFloat(FastPropertyName("_Cutoff"), 0, 0.5f);
    source->keywords.Enable(9);
    source->shadowCasterHash = 11;
    source->stateHash = 12;
    source->flags = SharedMaterialData::kPropertiesBuilt | SharedMaterialData::kStateDirty;
    source->ownerInstanceID = 13;
    source->disabledPassTags.push_back(14);
    // The same tag twice on purpose: the copy has to keep both entries.
    source->disabledPassTags.push_back(14);
    source->tagOverrides.push_back({15, 16});
    // Raises the source's count to 2, so that a clone which copied the count would not show the
    // expected 1.
    source->AddRef();

    SharedMaterialData* copy = source->Clone();
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(source->GetRefCount(), 2);
    EXPECT_EQ(copy->GetMemoryLabel().identifier, kMemMaterial.identifier);
    EXPECT_EQ(copy->shader, source->shader);
    EXPECT_GE(copy->properties.FindFloatProperty(FastPropertyName("_Cutoff")), 0);
    // Different storage for the same values, so a later change to one sheet cannot appear in the
    // other.
    EXPECT_NE(copy->properties.GetData(), source->properties.GetData());
    EXPECT_EQ(copy->keywords, source->keywords);
    EXPECT_EQ(copy->shadowCasterHash, 11u);
    EXPECT_EQ(copy->stateHash, 12u);
    EXPECT_EQ(copy->flags, source->flags);
    EXPECT_EQ(copy->ownerInstanceID, 13);
    EXPECT_EQ(copy->disabledPassTags.size(), 2u);
    ASSERT_EQ(copy->tagOverrides.size(), 1u);
    EXPECT_EQ(copy->tagOverrides[0].value, 16);
    // One release for the clone and two for the source, matching Create and AddRef.
    copy->Release();
    source->Release();
    source->Release();
}
