/*
 * Checks how renderers enter and leave the streaming manager and how their texture references are
 * measured. The tests build a renderer on an inactive game object, activate it to put it in the
 * scene, and run an update so that the manager collects references. Results are read from the
 * manager's own records, either directly or through RecordOf and IndexOf. The expected metrics
 * follow one rule: mesh density times object scale, divided by the texture or lightmap scale.
 * Toggling a renderer off and on is the way these tests force its references to be collected
 * again.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Streaming/Engine/Tests/TextureStreamingModuleTestSupport.h"

TEST_F(TextureStreamingModuleTest, RenderersJoinOnEnteringTheSceneAndLeaveOnLeavingIt)
{
    TextureStreamingManager& manager = *GetTextureStreamingManager();
    TestSceneRenderer& renderer = NewRenderer(&NewMesh(1.0f, 1.0f), nullptr);
    EXPECT_EQ(manager.GetData().renderers.size(), 0u) << "not in the scene";
    Activate(renderer);
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_EQ(manager.GetData().renderers.size(), 1u) << "registered whatever the activity";

    renderer.SetEnabled(false);
    EXPECT_EQ(manager.GetData().renderers.size(), 0u);
    renderer.SetEnabled(true);
    EXPECT_EQ(manager.GetData().renderers.size(), 1u);

    // A second renderer; destroying the first moves the second into its place.
    TestSceneRenderer& second = NewRenderer(&NewMesh(1.0f, 1.0f), nullptr);
    Activate(second);
    EXPECT_EQ(manager.GetData().renderers.size(), 2u);
    // The fixture destroys whatever is still in m_GameObjects at TearDown, so the object is taken
    // out of the list before it is destroyed here. Left in, it would be destroyed twice.
    GameObject* first = &renderer.GetGameObject();
    m_GameObjects.erase(std::find(m_GameObjects.begin(), m_GameObjects.end(), first));
    DestroyObjectChecked(first);
    EXPECT_EQ(manager.GetData().renderers.size(), 1u);
    ASSERT_NE(GetStreamingRendererClient(second), nullptr);
    // A record's index is not stable: second was added at index 1 and now reports 0, so an index
    // must be read from the client each time and not kept.
    EXPECT_EQ(GetStreamingRendererClient(second)->GetStreamingIndex(), 0) << "moved into the freed place";
    second.SetEnabled(false);
    EXPECT_EQ(manager.GetData().renderers.size(), 0u);
    // The lookup does not create clients for renderers, so null shows that removal also erased the
    // map entry.
    EXPECT_EQ(GetStreamingRendererClient(second), nullptr);
}

TEST_F(TextureStreamingModuleTest, ReferencesComeFromTheMaterialsAndTheLightmapByTheDensityMetric)
{
    Texture2D& albedo = NewStreamingTexture("Albedo");
    Texture2D& lightmap = NewStreamingTexture("Lightmap");
    Material* material = NewMaterial(BuildPropertyShader());
    material->SetTexture(FastPropertyName("_MainTex"), &albedo);
    // The divisor is the product of both axes, here 2 x 1 = 2.
    material->SetTextureScale(FastPropertyName("_MainTex"), Vector2f(2.0f, 1.0f));
    LightmapSettings* settings = MakeSettings();
    dynamic_array<LightmapData> lightmaps;
    lightmaps.push_back(Set(&lightmap, nullptr, nullptr));
    settings->SetLightmaps(lightmaps);
    MakeActive(settings);

    // The mesh has only a first UV channel, so its second density is not copied by
    // CollectStreamingTextures. The lightmap is still referenced, because either UV channel is
    // enough for that.
    TestSceneRenderer& renderer = NewRenderer(&NewMesh(3.0f, 1.0f), material);
    renderer.GetRendererData().lightmapIndex = 0;
    // The first two components are the lightmap scale, and 0.5 x 0.5 gives the 0.25 used as
    // divisor below.
    renderer.GetRendererData().lightmapST = Vector4f(0.5f, 0.5f, 0.0f, 0.0f);
    // The three axis scales are multiplied, so 2 on each axis counts as 2 x 2 x 2 = 8.
    renderer.GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    SwitchOn();
    Activate(renderer);
    UpdateTextureStreamingManager();

    const StreamingRenderer& record = RecordOf(renderer);
    EXPECT_TRUE(record.active);
    ASSERT_EQ(record.textures.size(), 2u);
    // Density 3 x scale 8 over the texture scale 2; density 1 x 8 over the
    // lightmap scale 0.25.
    EXPECT_EQ(record.textures[0].texture, IndexOf(albedo));
    EXPECT_FLOAT_EQ(record.textures[0].metric, 12.0f);
    EXPECT_EQ(record.textures[1].texture, IndexOf(lightmap));
    EXPECT_FLOAT_EQ(record.textures[1].metric, 32.0f);
    EXPECT_TRUE(GetTextureStreamingManager()->GetData().textures[static_cast<size_t>(IndexOf(albedo))].referenced);

    // Outside the lightmaps only the material texture is referenced.
    settings->SetLightmaps(dynamic_array<LightmapData>());
    // Leaving and entering the scene drops the old record and makes a new one. Its lightmap index
    // is still 0, which is no longer below the list's size of 0, so the lightmap is skipped.
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    UpdateTextureStreamingManager();
    EXPECT_EQ(RecordOf(renderer).textures.size(), 1u);
}

TEST_F(TextureStreamingModuleTest, AnOwnedMaterialsNewTextureRebuildsItsRenderersReferences)
{
    Texture2D& first = NewStreamingTexture("First");
    Texture2D& second = NewStreamingTexture("Second");
    Material* shared = NewMaterial(BuildPropertyShader());
    shared->SetTexture(FastPropertyName("_MainTex"), &first);
    TestSceneRenderer& renderer = NewRenderer(&NewMesh(1.0f, 1.0f), shared);
    SwitchOn();
    Activate(renderer);
    UpdateTextureStreamingManager();
    ASSERT_EQ(RecordOf(renderer).textures.size(), 1u);
    EXPECT_EQ(RecordOf(renderer).textures[0].texture, IndexOf(first));

    // The copy belongs to this renderer. Only a material with an owner can lead
    // MaterialTextureChanged back to a renderer; a change to the shared one returns early there.
    Material* owned = renderer.GetInstantiatedMaterial(0, 0);
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(owned, shared);
    // The fixture deletes what is in m_Made, so the copy is handed over to it here.
    m_Made.push_back(owned);
    owned->SetTexture(FastPropertyName("_MainTex"), &second);
    // The change has two stages: the notification empties the references and marks them dirty, and
    // the next update collects them from the material again.
    EXPECT_TRUE(RecordOf(renderer).textures.empty()) << "freed at once";
    EXPECT_TRUE(RecordOf(renderer).refsDirty);
    UpdateTextureStreamingManager();
    ASSERT_EQ(RecordOf(renderer).textures.size(), 1u);
    EXPECT_EQ(RecordOf(renderer).textures[0].texture, IndexOf(second));
}

TEST_F(TextureStreamingModuleTest, RenderersInTheSceneBeforeStreamingStartedJoinWhenItSwitchesOn)
{
    // SetUp has already started the module. Stopping it empties the renderer seam, so the
    // activation below registers nothing.
    StopTextureStreaming();
    TestSceneRenderer& renderer = NewRenderer(&NewMesh(1.0f, 1.0f), nullptr);
    Activate(renderer);
    StartTextureStreaming();
    TextureStreamingManager& manager = *GetTextureStreamingManager();
    // Starting does not look through the scene by itself; the renderers already there are picked
    // up when streaming is switched on.
    EXPECT_EQ(manager.GetData().renderers.size(), 0u);
    SwitchOn();
    EXPECT_EQ(manager.GetData().renderers.size(), 1u);
    // Off and on again: registered once.
    GetQualitySettingsServices().applyStreamingSettings(false, 512ull * 1024 * 1024, 512);
    SwitchOn();
    EXPECT_EQ(manager.GetData().renderers.size(), 1u);
}

// A skinned renderer measures its textures by the mesh it skins, even beside
// a mesh filter showing another; without a mesh of its own it references
// nothing.
TEST_F(TextureStreamingModuleTest, ASkinnedRendererIsMeasuredByItsOwnMeshNotAMeshFilters)
{
    // The static initialiser runs once per process, so the class is not registered again if the
    // test is repeated.
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(SkinnedMeshRenderer, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    Texture2D& albedo = NewStreamingTexture("Albedo");
    Material* material = NewMaterial(BuildPropertyShader());
    material->SetTexture(FastPropertyName("_MainTex"), &albedo);
    GameObject& gameObject = MakeGameObject("Skinned", false);
    // The filter's density of 7 differs from the skinned mesh's 3, so the metric below tells which
    // mesh was measured.
    AddTestComponent<MeshFilter>(gameObject).SetMesh(&NewMesh(7.0f, 1.0f));
    SkinnedMeshRenderer& renderer = AddTestComponent<SkinnedMeshRenderer>(gameObject);
    renderer.SetMesh(&NewMesh(3.0f, 1.0f));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    SwitchOn();
    Activate(renderer);
    UpdateTextureStreamingManager();

    ASSERT_EQ(RecordOf(renderer).textures.size(), 1u);
    EXPECT_EQ(RecordOf(renderer).textures[0].texture, IndexOf(albedo));
    // Neither the object nor the texture is scaled, so the metric is the density itself: 3 x 1 / 1
    // = 3.
    EXPECT_FLOAT_EQ(RecordOf(renderer).textures[0].metric, 3.0f) << "the skinned mesh's density, not the filter's 7";

    // With a null mesh the client returns before adding any texture, and it does not fall back to
    // the filter's mesh, which is still there.
    renderer.SetMesh(nullptr);
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    UpdateTextureStreamingManager();
    EXPECT_TRUE(RecordOf(renderer).textures.empty());
}
