/*
 * Runs the manager on a recording device and checks which passes it draws and clears, into which
 * target, face or slice, and in what order. A test queues work through a texture's requests, calls
 * the manager's Update, then reads two logs. The device hooks fill those logs during the update,
 * each entry taking its target from the fixture's target tracker and, for draws, its properties
 * from the watched material. Updates are forced except where the once-per-frame check itself is
 * tested, because the frame count does not move within a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture/RenderSurfaceOwners.h"
#include "Runtime/Graphics/RenderTexture/Custom/Tests/CustomRenderTextureTestSupport.h"

namespace
{
// What one zone draw saw: the texture that owns the bound colour surface,
// the face and slice bound, the vertex count and the update material's
// per-slice properties.
struct SeenDraw
{
    const RenderTexture* target;
    int face;
    int slice;
    int vertices;
    ColorRGBAf info;
    ColorRGBAf parameters;
    Texture* self2D;
};

// The manager on the recording device; every zone draw is written down with
// the state it saw.
class CustomRenderTextureManagerTest : public CustomRenderTextureTest
{
protected:
    void SetUp() override
    {
        CustomRenderTextureTest::SetUp();
        m_Device.SetHook(kGfxOpDrawNullGeometry, &SeeDraw, this);
        m_Device.SetHook(kGfxOpClear, &SeeClear, this);
    }
    void TearDown() override
    {
        // The hooks go first: the base tear-down destroys textures and the manager, and nothing
        // the device does then should reach this fixture's logs.
        m_Device.SetHook(kGfxOpDrawNullGeometry, nullptr, nullptr);
        m_Device.SetHook(kGfxOpClear, nullptr, nullptr);
        CustomRenderTextureTest::TearDown();
    }

    static const RenderTexture* BoundTexture(const RenderTargetSetup& setup)
    {
        // Null stands for the back buffer or for a target without a colour surface; DrawnNames
        // lists such draws under the back buffer's name.
        return setup.colorCount > 0 && setup.color[0] != nullptr ? RenderSurfaceOwners::Find(setup.color[0]) : nullptr;
    }
    static void SeeDraw(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        auto& test = *static_cast<CustomRenderTextureManagerTest*>(self);
        SeenDraw seen{BoundTexture(test.m_Targets.setup), test.m_Targets.setup.cubemapFace, test.m_Targets.setup.depthSlice, call.Get<int>(1),
                      {}, {}, nullptr};
        if (test.m_Watched != nullptr)
        {
            // Copied at the moment of the draw, since the manager sets these on the same material
            // again for the next slice; read after the update, they would show only the last one.
            seen.info = test.m_Watched->GetColor(FastPropertyName("_CustomRenderTextureInfo"));
            seen.parameters = test.m_Watched->GetColor(FastPropertyName("CustomRenderTextureParameters"));
            seen.self2D = test.m_Watched->GetTexture(FastPropertyName("_SelfTexture2D"));
        }
        test.m_Draws.push_back(seen);
    }
    static void SeeClear(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        auto& test = *static_cast<CustomRenderTextureManagerTest*>(self);
        test.m_Clears.push_back({BoundTexture(test.m_Targets.setup), test.m_Targets.setup.cubemapFace, call.Get<const ColorRGBAf&>(1)});
    }

    CustomRenderTexture& NewUpdated(const char* name, Material& material, int width = 16, int height = 16)
    {
        CustomRenderTexture& texture = NewCustom(name, width, height);
        texture.SetMaterial(&material);
        // Links are built from the material's textures, so this has to follow SetMaterial; a test
        // that changes those textures later refreshes again.
        texture.RefreshDependencies();
        return texture;
    }

    std::vector<std::string> DrawnNames() const
    {
        std::vector<std::string> names;
        for (const SeenDraw& draw : m_Draws)
            names.emplace_back(draw.target != nullptr ? draw.target->GetName() : "<back buffer>");
        return names;
    }

    struct SeenClear
    {
        const RenderTexture* target;
        int face;
        ColorRGBAf color;
    };
    Material* m_Watched = nullptr;
    std::vector<SeenDraw> m_Draws;
    std::vector<SeenClear> m_Clears;
};

TEST_F(CustomRenderTextureManagerTest, WorksOncePerFrameUnlessForced)
{
    Material& material = NewMaterial();
    CustomRenderTexture& texture = NewUpdated("T", material);
    texture.RequestUpdate(1);
    Manager().Update(false);
    EXPECT_EQ(m_Draws.size(), 1u);
    EXPECT_TRUE(Manager().GetUpdateQueue().empty());
    // The frame count has not moved, so this second request stays queued through the unforced
    // update and is drawn by the forced one: the draws go 1, 1, 2.
    texture.RequestUpdate(1);
    Manager().Update(false);
    EXPECT_EQ(m_Draws.size(), 1u);
    Manager().Update(true);
    EXPECT_EQ(m_Draws.size(), 2u);
    EXPECT_EQ(m_Draws[0].vertices, 6);
    EXPECT_EQ(texture.GetUpdateCount(), 2);
}

TEST_F(CustomRenderTextureManagerTest, QueuedUpdatesRunAsOftenAsAskedInDependencyOrder)
{
    Material& first = NewMaterial();
    Material& second = NewMaterial();
    CustomRenderTexture& source = NewUpdated("Source", first);
    CustomRenderTexture& reader = NewUpdated("Reader", second);
    second.SetTexture(FastPropertyName("_Input"), &source);
    reader.RefreshDependencies();
    Manager().Update(true);
    m_Draws.clear();

    // Reader is queued three times ahead of Source's single entry; sorting moves Source to the
    // front and keeps the repeats, which gives 1 + 3 draws.
    reader.RequestUpdate(3);
    source.RequestUpdate(1);
    Manager().Update(true);
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"Source", "Reader", "Reader", "Reader"}));
}

TEST_F(CustomRenderTextureManagerTest, PeriodicTexturesWaitForTheirPeriod)
{
    Material& material = NewMaterial();
    CustomRenderTexture& texture = NewUpdated("P", material);
    texture.SetUpdateMode(kCustomRenderTextureModeEveryFrame);
    texture.SetUpdatePeriod(0.5f);
    // The steps are exact in binary, so the sums are too: 0.25, 0.375, then 0.5, which reaches the
    // period, draws once and takes the time back to 0; the last step leaves 0.25.
    const float steps[] = {0.25f, 0.125f, 0.125f, 0.25f};
    const size_t drawsAfter[] = {0, 0, 1, 1};
    for (size_t i = 0; i < 4; ++i)
    {
        texture.SetAccumulatedTime(texture.GetAccumulatedTime() + steps[i]);
        Manager().Update(true);
        EXPECT_EQ(m_Draws.size(), drawsAfter[i]) << i;
    }
    EXPECT_EQ(texture.GetAccumulatedTime(), 0.25f);
}

TEST_F(CustomRenderTextureManagerTest, CubesUpdateTheirMaskedFacesAndInitialiseAll)
{
    Material& material = NewMaterial();
    CustomRenderTexture& cube = NewUpdated("Cube", material);
    cube.SetDimension(kTexDimCube);
    // Bits 0 and 2 are set, so the update draws faces 0 and 2; the clears ignore the mask and
    // cover all six faces.
    cube.SetCubemapFaceMask(0b000101);
    cube.SetInitializationColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    cube.RequestInitialize();
    cube.RequestUpdate(1);
    Manager().Update(true);
    ASSERT_EQ(m_Clears.size(), 6u);
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(m_Clears[face].target, &cube);
        EXPECT_EQ(m_Clears[face].face, face);
        EXPECT_EQ(m_Clears[face].color.b, 0.75f);
    }
    ASSERT_EQ(m_Draws.size(), 2u);
    EXPECT_EQ(m_Draws[0].face, 0);
    EXPECT_EQ(m_Draws[1].face, 2);
}

TEST_F(CustomRenderTextureManagerTest, DoubleBufferedTexturesInitialiseBothBuffersAndReadThemselves)
{
    Material& material = NewMaterial();
    m_Watched = &material;
    CustomRenderTexture& texture = NewUpdated("D", material);
    texture.SetDoubleBuffered(true);
    texture.EnsureDoubleBuffer();
    texture.RequestInitialize();
    texture.RequestUpdate(1);
    Manager().Update(true);
    ASSERT_EQ(m_Clears.size(), 2u);
    // Both buffers are cleared, the second one first; with one left out, a pass reading it would
    // not see the start colour.
    EXPECT_EQ(m_Clears[0].target, texture.GetSecondBuffer());
    EXPECT_EQ(m_Clears[1].target, &texture);
    ASSERT_EQ(m_Draws.size(), 1u);
    // The update renders into the second buffer while the material reads the texture itself, so no
    // surface is read and written in the same draw.
    EXPECT_EQ(m_Draws[0].target, texture.GetSecondBuffer());
    EXPECT_EQ(m_Draws[0].self2D, &texture);
}

TEST_F(CustomRenderTextureManagerTest, VolumesUpdateTheSlicesTheirZonesSpan)
{
    Material& material = NewMaterial();
    m_Watched = &material;
    CustomRenderTexture& volume = NewUpdated("V", material, 8, 4);
    volume.SetDimension(kTexDim3D);
    volume.SetDepthFormat(0);
    volume.SetVolumeDepth(16);
    CustomRenderTextureUpdateZone zone;
    zone.center = Vector3f(0.5f, 0.5f, 0.5f);
    zone.size = Vector3f(1.0f, 1.0f, 0.25f);
    struct Case
    {
        int space;
        float centerZ;
        float sizeZ;
        std::vector<int> slices;
    };
    // Slices run from centre minus half the size up to, but not including, centre plus half. As
    // fractions of depth 16, 0.5 and 0.25 are 8 and 4, so 8 - 2 to 8 + 2 gives 6 to 9; in pixels 4
    // - 1 to 4 + 1 gives 3 and 4; 15 - 2 to 15 + 2 would give 13 to 16, but the volume ends at
    // slice 15.
    const Case cases[] = {
        {0, 0.5f, 0.25f, {6, 7, 8, 9}},
        {kCustomRenderTextureZoneSpacePixel, 4.0f, 2.0f, {3, 4}},
        // Outside the volume: those slices are skipped.
        {kCustomRenderTextureZoneSpacePixel, 15.0f, 4.0f, {13, 14, 15}},
    };
    for (const Case& c : cases)
    {
        m_Draws.clear();
        zone.center.z = c.centerZ;
        zone.size.z = c.sizeZ;
        volume.SetUpdateZoneSpace(c.space);
        volume.SetUpdateZones(&zone, 1);
        volume.RequestUpdate(1);
        Manager().Update(true);
        std::vector<int> slices;
        for (const SeenDraw& draw : m_Draws)
        {
            EXPECT_EQ(draw.target, &volume);
            slices.push_back(draw.slice);
        }
        EXPECT_EQ(slices, c.slices) << c.centerZ;
    }
    // Per slice: size, depth and slice; zone space, slice over depth, 3D.
    const SeenDraw& last = m_Draws.back();
    EXPECT_EQ(last.info.r, 8.0f);
    EXPECT_EQ(last.info.g, 4.0f);
    EXPECT_EQ(last.info.b, 16.0f);
    EXPECT_EQ(last.info.a, 15.0f);
    EXPECT_EQ(last.parameters.r, 1.0f);
    EXPECT_FLOAT_EQ(last.parameters.g, 15.0f / 16.0f);
    EXPECT_EQ(last.parameters.b, 1.0f);
    EXPECT_EQ(last.parameters.a, 0.0f);
}

TEST_F(CustomRenderTextureManagerTest, ThePreviouslyActiveTargetIsActiveAgain)
{
    Material& material = NewMaterial();
    CustomRenderTexture& texture = NewUpdated("T", material);
    RenderTexture& outside = NewTexture<RenderTexture>("Outside");
    outside.SetWidth(8);
    outside.SetHeight(8);
    // Set before the update, which binds its own targets for the clear and the draw and has to put
    // this one back afterwards.
    RenderTexture::SetActive(&outside);
    texture.RequestInitialize();
    texture.RequestUpdate(1);
    Manager().Update(true);
    EXPECT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(RenderTexture::GetActive(0), &outside);
}

TEST_F(CustomRenderTextureManagerTest, InitialisesFromTheBlitMaterialOrItsOwnMaterial)
{
    // Listed before the update so that a lookup by this name finds a shader for the manager's copy
    // material.
    ListShader("Hidden/BlitCopy");
    Material& init = NewMaterial();
    m_Watched = &init;
    CustomRenderTexture& fromMaterial = NewCustom("M", 8, 8);
    fromMaterial.SetInitializationSource(kCustomRenderTextureInitFromMaterial);
    fromMaterial.SetInitializationMaterial(&init);
    fromMaterial.RequestInitialize();

    CustomRenderTexture& source = NewCustom("S", 8, 8);
    CustomRenderTexture& fromTexture = NewCustom("X", 8, 8);
    // The source mode stays at its default here, which draws the texture with the colour: the copy
    // material receives both.
    fromTexture.SetInitializationTexture(&source);
    fromTexture.SetInitializationColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    fromTexture.RequestInitialize();
    Manager().Update(true);

    EXPECT_TRUE(m_Clears.empty());
    Material* blit = Manager().GetBlitMaterial();
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->GetTexture(FastPropertyName("_MainTex")), &source);
    EXPECT_EQ(blit->GetColor(FastPropertyName("_Color")).r, 0.5f);
    EXPECT_EQ(init.GetColor(FastPropertyName("_CustomRenderTextureInfo")).r, 8.0f);
}

// The engine's clean-up deletes every object before the modules go: the
// manager's copy material may be gone when the manager is destroyed.
TEST_F(CustomRenderTextureManagerTest, AManagerOutlivingItsCopyMaterialNeitherUsesNorDeletesItAgain)
{
    ListShader("Hidden/BlitCopy");
    CustomRenderTexture& source = NewCustom("S", 8, 8);
    CustomRenderTexture& fromTexture = NewCustom("X", 8, 8);
    fromTexture.SetInitializationTexture(&source);
    fromTexture.RequestInitialize();
    Manager().Update(true);
    Material* blit = Manager().GetBlitMaterial();
    ASSERT_NE(blit, nullptr);

    // The manager keeps an instance ID and no pointer, so after this the lookup gives null where a
    // kept pointer would dangle.
    Object::DeleteInstance(blit);
    EXPECT_EQ(Manager().GetBlitMaterial(), nullptr);
    // Asks for the copy again with the material gone; there is no result to compare, the test
    // passes by finishing.
    fromTexture.RequestInitialize();
    Manager().Update(true);
    // The fixture's tear-down destroys the manager after this.
}

TEST_F(CustomRenderTextureManagerTest, RecreatedResourcesInitialiseAndUpdateEveryTexture)
{
    Material& material = NewMaterial();
    CustomRenderTexture& texture = NewUpdated("T", material);
    Manager().Update(true);
    m_Draws.clear();
    // Create put OnResourcesRecreated on this list; it queues the texture once for initialisation
    // and once for an update, which the next update turns into one clear and one draw.
    GetDeviceResourceCallbackLists().recreate.Invoke();
    EXPECT_EQ(Manager().GetInitializationQueue().size(), 1u);
    EXPECT_EQ(Manager().GetUpdateQueue().size(), 1u);
    Manager().Update(true);
    EXPECT_EQ(m_Clears.size(), 1u);
    EXPECT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Clears[0].target, &texture);
}
} // namespace
