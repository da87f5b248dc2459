/*
 * Checks how a proxy volume's probe grid is turned into 3D coefficient textures. The fixture ties
 * the lighting data to four scene probes of which just the last has any influence, so a grid
 * probe's value is known without interpolation. The tests set a grid by hand, have the textures
 * made for it, run the fill and compare the texels of the texture that textureIndex picks. The
 * manager is created before a volume is added, and the textures before a fill.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/LightProbes/ProxyVolumes/LightProbeProxyVolume.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderLoops/SceneLighting/SceneLighting.h"
#include "Runtime/Camera/LightProbes/ProxyVolumes/Tests/ProxyVolumeTestSupport.h"
#include "Runtime/Transform/Transform.h"

// The proxy volumes' coefficient textures: made for the grid, filled from
// the scene's probes and uploaded.
namespace
{
// Coefficient i becomes scale * (i + 1), so for a non-zero scale a swapped index shows. Ramps also
// add up exactly in floats: RampSH(1) plus RampSH(0.25) is RampSH(1.25), which the real-time test
// relies on.
SphericalHarmonicsL2 RampSH(float scale)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = scale * static_cast<float>(i + 1);
    return sh;
}

// Four probes in one cell whose barycentric map is zero: every position
// takes the coefficients of the cell's last probe.
LightProbeData LastProbeEverywhere()
{
    LightProbeData probes;
    for (int i = 0; i < 4; ++i)
        probes.positions.push_back(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
    LightProbeTetrahedron cell = {};
    for (int i = 0; i < 4; ++i)
    {
        cell.indices[i] = i;
        cell.neighbors[i] = -1;
    }
    // The first three weights are the matrix times an offset and the fourth is 1 minus their sum,
    // so a zero matrix gives (0, 0, 0, 1). No weight is negative, and the search has no reason to
    // leave the cell.
    cell.matrix.SetZero();
    probes.tetrahedra.push_back(cell);
    return probes;
}

class LightProbeProxyVolumeCoefficientTest : public TextureTest
{
protected:
    void SetUp() override
    {
        EnsureProxyVolumeClassesForTests();
        TextureTest::SetUp();
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().npotSupport = 2;
        CreateLightProbeProxyVolumeManager();
        // The lighting data keeps pointers to the fixture's own members, so a test changes the
        // scene's light by writing to m_Baked and filling again.
        m_Lighting.lightProbes = &m_Probes;
        m_Lighting.bakedCoefficients = m_Baked;
        m_Lighting.bakedCoefficientCount = 4;
        for (int i = 0; i < 4; ++i)
            m_Baked[i] = RampSH(0.0f);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        DestroyLightProbeProxyVolumeManager();
        TextureTest::TearDown();
    }
    LightProbeProxyVolume& MakeVolume(int rx, int ry, int rz)
    {
        GameObject& gameObject = MakeTestGameObject("Volume");
        m_GameObjects.push_back(&gameObject);
        LightProbeProxyVolume& volume = AddTestComponent<LightProbeProxyVolume>(gameObject);
        volume.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
        volume.resolution[0] = rx;
        volume.resolution[1] = ry;
        volume.resolution[2] = rz;
        return volume;
    }
    // The four texels of probe (x, y, z) of the current combined texture.
    static std::vector<float> ProbeTexels(const LightProbeProxyVolume& volume, int x, int y, int z)
    {
        const Texture3D& texture = *volume.combinedTextures[volume.textureIndex];
        const int rx = volume.resolution[0];
        const int ry = volume.resolution[1];
        const float* texels = reinterpret_cast<const float*>(texture.GetImageData());
        std::vector<float> out;
        for (int k = 0; k < 4; ++k)
        {
            // A row holds four blocks of rx texels, one block per vector. In a 2 x 3 x 2 grid the
            // fourth texel of probe (1, 2, 1) is (1 * 3 + 2) * 8 + 3 * 2 + 1 = 47, the last of 48.
            const size_t texel = static_cast<size_t>((z * ry + y) * 4 * rx + k * rx + x);
            out.insert(out.end(), texels + 4 * texel, texels + 4 * texel + 4);
        }
        return out;
    }
    static std::vector<float> Expected(const SphericalHarmonicsL2& sh)
    {
        Vector4f vectors[SphericalHarmonicsL2::kShaderVectorCount];
        sh.GetShaderConstants(vectors);
        // The three vectors, then no probe occlusion data (1 on every channel).
        std::vector<float> out(16, 1.0f);
        for (size_t k = 0; k < 3; ++k)
            for (size_t c = 0; c < 4; ++c)
                out[4 * k + c] = vectors[k][static_cast<int>(c)];
        return out;
    }

    LightProbeData m_Probes = LastProbeEverywhere();
    SphericalHarmonicsL2 m_Baked[4];
    RendererLightingData m_Lighting;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(LightProbeProxyVolumeCoefficientTest, ThePairIsMadeForTheGridAndMadeAgainWhenItChanges)
{
    // Four texels per probe along x turn the 2 x 4 x 1 grid into a texture of 8 x 4 x 1.
    LightProbeProxyVolume& volume = MakeVolume(2, 4, 1);
    ASSERT_TRUE(UpdateLightProbeProxyVolumeTextures(volume, false));
    for (Texture3D* texture : volume.combinedTextures)
    {
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(std::vector<int>({texture->GetDataWidth(), texture->GetDataHeight(), texture->GetDepth()}), std::vector<int>({8, 4, 1}));
        EXPECT_EQ(texture->GetFormat(), kTexFormatRGBAFloat);
        EXPECT_EQ(texture->CountMipmaps(), 1);
        EXPECT_STREQ(texture->GetName(), "LPPV_CombinedSHCoefficients");
        EXPECT_EQ(texture->GetHideFlags(), kHideFlagsHiddenObject);
        EXPECT_EQ(texture->GetSettings().m_FilterMode, 1);
        EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
    }
    EXPECT_EQ(volume.realtimeTextures[0], nullptr);
    Texture3D* first = volume.combinedTextures[0];
    // The second argument asks for the real-time pair. Adding that pair must leave the combined
    // one alone, so the old pointer still has to match.
    ASSERT_TRUE(UpdateLightProbeProxyVolumeTextures(volume, true));
    EXPECT_EQ(volume.combinedTextures[0], first) << "the grid did not change";
    ASSERT_NE(volume.realtimeTextures[1], nullptr);
    EXPECT_STREQ(volume.realtimeTextures[1]->GetName(), "LPPV_RealtimeSHCoefficients");
    volume.resolution[2] = 2;
    ASSERT_TRUE(UpdateLightProbeProxyVolumeTextures(volume, false));
    EXPECT_EQ(volume.combinedTextures[0]->GetDepth(), 2);
    EXPECT_EQ(volume.realtimeTextures[0], nullptr);
}

// Every probe of the grid holds the coefficients of the scene's probes at its
// cell; when a probe's light changes, the next fill (into the other texture
// of the pair) holds the new coefficients and is uploaded, and the record
// names it.
TEST_F(LightProbeProxyVolumeCoefficientTest, AProbesLightChangeChangesTheCoefficients)
{
    LightProbeProxyVolume& volume = MakeVolume(2, 3, 2);
    ASSERT_TRUE(UpdateLightProbeProxyVolumeTextures(volume, false));
    // Probe 3 is the one that counts; the others stay at zero and would pull the values down if
    // they had any weight.
    m_Baked[3] = RampSH(0.5f);
    ComputeLightProbeProxyVolumeCoefficients(volume, m_Lighting);
    const int before = volume.textureIndex;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(ProbeTexels(volume, x, y, z), Expected(m_Baked[3])) << x << y << z;

    m_Baked[3] = RampSH(-2.0f);
    // Counted before the second fill, so the difference is that fill's uploads alone: one, as this
    // volume has no real-time pair.
    const size_t uploads = RecordedCalls(kGfxOpUploadTexture3D).size();
    ComputeLightProbeProxyVolumeCoefficients(volume, m_Lighting);
    EXPECT_NE(volume.textureIndex, before) << "the other texture of the pair";
    // If both ramps gave the same vectors, stale texels would pass the comparison below.
    EXPECT_NE(Expected(RampSH(0.5f)), Expected(RampSH(-2.0f)));
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(ProbeTexels(volume, x, y, z), Expected(m_Baked[3])) << x << y << z;
    EXPECT_EQ(RecordedCalls(kGfxOpUploadTexture3D).size(), uploads + 1);

    UpdateLightProbeProxyVolumes(*GetLightProbeProxyVolumeManager());
    ASSERT_EQ(GetLightProbeProxyVolumeManager()->records.size(), 1u);
    const LightProbeProxyVolumeRecord& record = GetLightProbeProxyVolumeManager()->records[0];
    // Read after the frame pass, so the record is compared with whichever texture of the pair is
    // current by then.
    const Texture3D& current = *volume.combinedTextures[volume.textureIndex];
    EXPECT_EQ(record.texture, static_cast<int32_t>(current.GetTextureID().m_ID));
    EXPECT_EQ(record.parameter, current.GetTexelSize().x);
}

// The real-time texture holds only the real-time part.
TEST_F(LightProbeProxyVolumeCoefficientTest, TheRealtimeTextureHoldsTheRealtimePart)
{
    LightProbeProxyVolume& volume = MakeVolume(1, 1, 1);
    ASSERT_TRUE(UpdateLightProbeProxyVolumeTextures(volume, true));
    SphericalHarmonicsL2 realtime[4] = {RampSH(0.0f), RampSH(0.0f), RampSH(0.0f), RampSH(0.25f)};
    // The array lives on the test's stack and the lighting data keeps a bare pointer to it;
    // TearDown does not follow that pointer.
    m_Lighting.realtimeCoefficients = realtime;
    m_Lighting.realtimeCoefficientCount = 4;
    m_Lighting.realtimeGIWeight = 1.0f;
    m_Baked[3] = RampSH(1.0f);
    ComputeLightProbeProxyVolumeCoefficients(volume, m_Lighting);
    // With weight 1 the combined texture holds baked plus real-time light: 1 + 0.25 = 1.25 on the
    // ramp.
    EXPECT_EQ(ProbeTexels(volume, 0, 0, 0), Expected(RampSH(1.25f)));
    // Both pairs share textureIndex. In a grid of one probe the row is four texels wide, so texel
    // k is simply vector k, and the fourth is 1 here too.
    const float* texels = reinterpret_cast<const float*>(volume.realtimeTextures[volume.textureIndex]->GetImageData());
    const std::vector<float> expected = Expected(RampSH(0.25f));
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(texels[4 * k + c], expected[static_cast<size_t>(4 * k + c)]) << k << c;
}
} // namespace
