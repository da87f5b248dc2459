/*
 * Tests how materials are copied for renderers, what a copy carries over, what the content
 * checksum reacts to and when the built-in materials are made. The fixture adds to MaterialTest a
 * switch back to edit mode after each test and a way to put materials made by the code under test
 * on the fixture's created list. Whether the world is playing is global state that decides if an
 * instantiation logs an error, so tests that are not about that error turn it on before they
 * instantiate for a renderer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"

namespace
{
class MaterialInstancesTest : public MaterialTest
{
protected:
    void TearDown() override
    {
        // The playing flag outlives the fixture; left on, it would keep a later edit-mode test
        // from seeing its error.
        SetIsWorldPlaying(false);
        MaterialTest::TearDown();
    }
    // Any object stands for a renderer: only its instance id and name count.
    Object* NewRenderer(const char* name) { return NewTexture(name); }
    // Returns its argument so that a creating call can be wrapped in place.
    Material* Track(Material* material)
    {
        created.push_back(material);
        return material;
    }
    // Compared with the whole logged message, so a change of wording or spacing in the engine has
    // to be repeated here.
    const char* kEditModeError = "Instantiating material due to calling renderer.material during edit mode. This will leak materials into the "
                                 "scene. You most likely want to use renderer.sharedMaterial instead.";
};

TEST_F(MaterialInstancesTest, EachRendererGetsOneCopyOfItsOwn)
{
    Material* source = NewMaterial(BuildPropertyShader());
    source->SetName("Shiny");
    source->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    Object* first = NewRenderer("A");
    Object* second = NewRenderer("B");
    SetIsWorldPlaying(true);

    Material* copy = Track(Material::GetInstantiatedMaterial(source, *first, 0));
    EXPECT_NE(copy, source);
    EXPECT_EQ(std::string(copy->GetName()), "Shiny (Instance)");
    EXPECT_EQ(copy->GetOwnerRendererID(), first->GetInstanceID());
    // The shared data names the copy itself as owner, which shows that the copy does not go on
    // using the source's data.
    EXPECT_EQ(copy->PeekSharedMaterialData()->ownerInstanceID, copy->GetInstanceID());
    EXPECT_EQ(copy->GetColor(FastPropertyName("_Color")), ColorRGBAf(1, 0, 0, 1));
    // Asking again with the copy and the same renderer must give the copy back. Otherwise each
    // access would make another material and lengthen the name by one more " (Instance)".
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, *first, 0), copy);
    // Starts from the source again but with another renderer, so a separate copy is due.
    Material* other = Track(Material::GetInstantiatedMaterial(source, *second, 0));
    EXPECT_NE(other, copy);

    // Changing the copy leaves the source alone.
    copy->SetColor(FastPropertyName("_Color"), ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(source->GetColor(FastPropertyName("_Color")), ColorRGBAf(1, 0, 0, 1));
}

TEST_F(MaterialInstancesTest, EditModeCopyIsAnErrorUnlessAskedQuietly)
{
    Material* source = NewMaterial(BuildPropertyShader());
    Object* renderer = NewRenderer("R");
    {
        // The inner scope ends this capture before the second one starts, so the error expected
        // here cannot count towards the quiet case.
        LogCapture log;
        Track(Material::GetInstantiatedMaterial(source, *renderer, 0));
        ASSERT_EQ(log.Count(kLogTypeError), 1u);
        EXPECT_EQ(log.Records()[0].message, kEditModeError);
        EXPECT_EQ(log.Records()[0].instanceID, renderer->GetInstanceID());
    }
    Object* quiet = NewRenderer("Q");
    LogCapture log;
    // The last argument is the only relevant difference from the call above: 1 asks for silence, 0
    // does not. Playing stays off for both, and a fresh renderer rules out an instance made
    // earlier.
    Track(Material::GetInstantiatedMaterial(source, *quiet, 1));
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(MaterialInstancesTest, RendererWithoutMaterialCopiesTheDefault)
{
    Object* renderer = NewRenderer("R");
    SetIsWorldPlaying(true);
    Material* copy = Track(Material::GetInstantiatedMaterial(nullptr, *renderer, 0));
    // Fetched after the copy was made from a null source; the name comparison then shows that the
    // default material served as the source.
    Material* defaultMaterial = Material::GetDefaultMaterial();
    created.push_back(defaultMaterial);
    EXPECT_EQ(std::string(copy->GetName()), std::string(defaultMaterial->GetName()) + " (Instance)");
    EXPECT_EQ(Material::GetDefaultRendererMaterial(), defaultMaterial);
}

TEST_F(MaterialInstancesTest, CopyKeepsOverridesDisabledPassesKeywordsAndSettings)
{
    Material* source = NewMaterial(BuildPropertyShader());
    source->SetName("Source");
    source->SetTagOverride(GetShaderTagID("RenderType"), GetShaderTagID("Cutout"));
    // Written straight into the shared data, so the copy is tested against the stored list itself.
    source->PeekSharedMaterialData()->disabledPassTags.push_back(GetShaderTagID("ShadowCaster"));
    source->EnableKeyword("_EMISSION");
    source->SetCustomRenderQueue(2450);
    source->SetDoubleSidedGI(true);
    source->SetLightmapFlags(2);
    source->SetFloat(FastPropertyName("_Glossiness"), 0.9f);

    Material* copy = Track(Material::CreateCopy(*source, 0));
    // CreateCopy keeps the name as it is, whereas GetInstantiatedMaterial appends " (Instance)".
    EXPECT_EQ(std::string(copy->GetName()), "Source");
    const SharedMaterialData& a = *source->PeekSharedMaterialData();
    const SharedMaterialData& b = *copy->PeekSharedMaterialData();
    ASSERT_EQ(b.tagOverrides.size(), 1u);
    EXPECT_EQ(b.tagOverrides[0].value, GetShaderTagID("Cutout"));
    // Both lists are put into plain vectors, so the check compares the tags in order whatever
    // container holds them.
    EXPECT_EQ(std::vector<ShaderTagID>(b.disabledPassTags.begin(), b.disabledPassTags.end()),
              std::vector<ShaderTagID>(a.disabledPassTags.begin(), a.disabledPassTags.end()));
    EXPECT_EQ(b.keywords, a.keywords);
    EXPECT_EQ(copy->GetShaderKeywords(), "_EMISSION");
    EXPECT_EQ(copy->GetCustomRenderQueue(), 2450);
    EXPECT_TRUE(copy->GetDoubleSidedGI());
    EXPECT_EQ(copy->GetLightmapFlags(), 2u);
    EXPECT_EQ(copy->GetFloat(FastPropertyName("_Glossiness")), 0.9f);
}

TEST_F(MaterialInstancesTest, ChecksumFollowsTheContentOnly)
{
    Material* material = NewMaterial(BuildPropertyShader());
    TestTexture* texture = NewTexture();
    Shader* otherShader = BuildPropertyShader("Test/Other");
    uint32_t crc = material->ComputeCRC();
    // Compares the checksum with the one from the step before and then moves the baseline on. Each
    // step is thus judged alone: after the float changes the value, the texture step has to change
    // it once more. The text names the failing step.
    const auto changes = [&](const char* what, bool expected)
    {
        const uint32_t now = material->ComputeCRC();
        EXPECT_EQ(now != crc, expected) << what;
        crc = now;
    };
    // The queue, the tag override and the name must leave the checksum as it was; the value,
    // texture, keyword and shader steps further down must each change it.
    material->SetCustomRenderQueue(3000);
    changes("queue", false);
    material->SetTagOverride(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    changes("tag override", false);
    material->SetName("Renamed");
    changes("name", false);
    material->SetFloat(FastPropertyName("_Glossiness"), 0.1f);
    changes("value", true);
    material->SetTexture(FastPropertyName("_MainTex"), texture);
    changes("texture", true);
    material->EnableKeyword("_ANY");
    changes("keyword", true);
    material->SetShader(otherShader);
    changes("shader", true);
}

TEST_F(MaterialInstancesTest, DefaultMaterialsAreMadeOnceAndTheMissingOneAtGraphicsStart)
{
    Material::InitializeClass();
    // Raised by hand in place of a real graphics start, and after InitializeClass, so that a
    // handler registered there would be reached. The missing material is expected to exist from
    // here on.
    GetGlobalCallbacks().graphicsInitialized.Invoke();
    Material* missing = Material::GetMissingMaterial();
    ASSERT_NE(missing, nullptr);
    created.push_back(missing);
    EXPECT_EQ(missing->GetHideFlags(), 61u);
    // Instance id 0 means that no shader is assigned: the missing material is made without one.
    EXPECT_EQ(missing->GetShaderPPtr().GetInstanceID(), 0);
    EXPECT_EQ(missing->GetCustomRenderQueue(), -1);
    EXPECT_EQ(Material::GetMissingMaterial(), missing);

    Material* defaultMaterial = Material::GetDefaultMaterial();
    created.push_back(defaultMaterial);
    // The repeated call must return the same object, so the material is kept and not made anew for
    // each request.
    EXPECT_EQ(Material::GetDefaultMaterial(), defaultMaterial);
    EXPECT_EQ(defaultMaterial->GetHideFlags(), 61u);
    Material* stencil = Material::GetStencilWriteMaterial();
    created.push_back(stencil);
    EXPECT_EQ(Material::GetStencilWriteMaterial(), stencil);
    // The two built-in materials must be distinct objects, not one shared under two getters.
    EXPECT_NE(stencil, defaultMaterial);
}
} // namespace
