/*
 * Tests how GLTextureSettings turns its stored filter, anisotropy and wrap values into the sampler
 * state sent to a device, and how the settings are clamped, reset, written and read. The result
 * also depends on process-wide anisotropy limits and on the graphics caps, so tests set these
 * first and the fixture restores them. Reading is tried both directly from the bytes and through a
 * type tree, the latter also with a layout that has a single wrap mode.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Restores the global anisotropy limits and the caps.
class SamplerSettingsTest : public testing::Test
{
protected:
    // Whatever limits were in force are kept, not fixed defaults; the 1 and 16 the members start
    // with are replaced here before a test body runs.
    void SetUp() override { GetAnisoLimits(m_Min, m_Max); }
    void TearDown() override { SetAnisoLimits(m_Min, m_Max); }

    ScopedGfxDeviceEnvironment m_Environment;
    int32_t m_Min = 1;
    int32_t m_Max = 16;
};

// The stored form of version 1: one wrap mode for every axis.
struct StoredTextureSettingsV1
{
    int32_t m_FilterMode = 2;
    int32_t m_Aniso = 3;
    float m_MipBias = 0.5f;
    int32_t m_WrapMode = 1;

    // Carries the name of the current settings type, so a tree built from this struct describes an
    // older form of that type.
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version goes in before the fields, so the tree can tell a reader that this is the
        // layout with one wrap mode.
        transfer.SetVersion(1);
        TRANSFER(m_FilterMode);
        TRANSFER(m_Aniso);
        TRANSFER(m_MipBias);
        TRANSFER(m_WrapMode);
    }
};
} // namespace

TEST_F(SamplerSettingsTest, SamplerStateFollowsTheRulesOfEachStep)
{
    // Everything up to npotSupport is input, and the last row of fields is the state expected from
    // it.
    struct Case
    {
        const char* what;
        GLTextureSettings settings;
        int32_t minAniso, maxAniso;
        TextureDimension dimension;
        bool hasMips, npot;
        int32_t npotSupport;
        int32_t filter, aniso, wrapU, wrapV, wrapW;
    };
    auto with = [](int32_t filter, int32_t aniso, int32_t wrap)
    {
        GLTextureSettings settings;
        settings.m_FilterMode = filter;
        settings.m_Aniso = aniso;
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = wrap;
        return settings;
    };
    // Aniso is held within the limits only when it is above 0 and the filter is not point: 9 under
    // 1 to 4 gives 4, and 2 under 9 to 16 gives 9, but 0 gives 1 even with a minimum of 9. Wrap is
    // forced to 1 only when a 2D texture, a non-power-of-two size and partial support (1) come
    // together. Filter 2 drops to 1 without mips.
    const Case cases[] = {
        {"aniso 9 limited to the maximum 4", with(1, 9, 0), 1, 4, kTexDim2D, true, false, 2, 1, 4, 0, 0, 0},
        {"aniso 2 raised to the minimum 9", with(1, 2, 0), 9, 16, kTexDim2D, true, false, 2, 1, 9, 0, 0, 0},
        {"aniso 0 gives 1 whatever the minimum", with(1, 0, 0), 9, 16, kTexDim2D, true, false, 2, 1, 1, 0, 0, 0},
        {"point filtering gives aniso 1", with(0, 8, 0), 9, 16, kTexDim2D, true, false, 2, 0, 1, 0, 0, 0},
        {"npot 2D with partial support is clamped", with(1, 1, 0), 1, 16, kTexDim2D, true, true, 1, 1, 1, 1, 1, 1},
        {"npot cube is not forced", with(1, 1, 0), 1, 16, kTexDimCube, true, true, 1, 1, 1, 0, 0, 0},
        {"npot 2D with full support keeps repeat", with(1, 1, 0), 1, 16, kTexDim2D, true, true, 2, 1, 1, 0, 0, 0},
        {"trilinear without mips sends bilinear", with(2, 1, 0), 1, 16, kTexDim2D, false, false, 2, 1, 1, 0, 0, 0},
        {"trilinear with mips stays", with(2, 1, 0), 1, 16, kTexDim2D, true, false, 2, 2, 1, 0, 0, 0},
        {"wraps out of range are clamped on the copy", with(1, 1, 7), 1, 16, kTexDim2D, true, false, 2, 1, 1, 3, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetAnisoLimits(c.minAniso, c.maxAniso);
        GetGraphicsCaps().npotSupport = c.npotSupport;
        // c is const, so the rules act on the returned state and the settings keep their raw
        // values, such as the wrap of 7.
        const TextureSamplerState state = c.settings.MakeSamplerState(c.dimension, c.hasMips, 1, 2, c.npot);
        EXPECT_EQ(state.filterMode, c.filter);
        EXPECT_EQ(state.anisoLevel, c.aniso);
        EXPECT_EQ(state.wrapU, c.wrapU);
        EXPECT_EQ(state.wrapV, c.wrapV);
        EXPECT_EQ(state.wrapW, c.wrapW);
        EXPECT_EQ(state.dimension, c.dimension);
        EXPECT_EQ(state.hasMipMaps, c.hasMips ? 1 : 0);
        // These are the literal 1 and 2 passed above; they come through unchanged in every case.
        EXPECT_EQ(state.colorSpace, 1);
        EXPECT_EQ(state.shadowSamplingMode, 2);
    }
}

TEST_F(SamplerSettingsTest, ConsistencyClampsFilterAndWrapsButNotAniso)
{
    GLTextureSettings settings;
    settings.m_FilterMode = 5;
    settings.m_WrapU = 4;
    settings.m_WrapV = -1;
    // 40 lies above the upper limit of 16 but must survive the check. The limits act when a
    // sampler state is made, so the stored request can follow a later change of limits.
    settings.m_Aniso = 40;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_WrapU, 3);
    EXPECT_EQ(settings.m_WrapV, 0);
    EXPECT_EQ(settings.m_Aniso, 40);
    settings.Reset();
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapU + settings.m_WrapV + settings.m_WrapW, 0);
}

TEST_F(SamplerSettingsTest, MirrorOnceWithoutSupportWarnsOncePerCallAndSendsMirror)
{
    GetGraphicsCaps().hasMirrorOnceWrap = false;
    RecordingGfxDevice device;
    GLTextureSettings settings;
    // U and W both ask for the unsupported mode. One warning per axis would give four records over
    // the two calls below, while one per call gives two.
    settings.m_WrapU = 3;
    settings.m_WrapV = 0;
    settings.m_WrapW = 3;
    LogCapture log;
    settings.Apply(device, TextureID(12), kTexDim3D, true, 0, 2, false);
    settings.Apply(device, TextureID(12), kTexDim3D, true, 0, 2, false);
    ASSERT_EQ(log.Records().size(), 2u);
    EXPECT_EQ(log.Records()[0].message, "Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode "
                                        "instead, check SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
    EXPECT_EQ(log.Records()[0].type, kLogTypeWarning);
    ASSERT_EQ(device.CountCalls(kGfxOpSetTextureParams), 2);
    // Argument 0 of the recorded call is the texture id and argument 1 the sampler state. Only the
    // axes that held 3 become 2; V stays at 0.
    const TextureSamplerState state = device.GetCall(0).Get<const TextureSamplerState&>(1);
    EXPECT_EQ(device.GetCall(0).Get<TextureID>(0), TextureID(12));
    EXPECT_EQ(state.wrapU, 2);
    EXPECT_EQ(state.wrapV, 0);
    EXPECT_EQ(state.wrapW, 2);

    GetGraphicsCaps().hasMirrorOnceWrap = true;
    // The same settings now send 3 with no new warning, so the earlier replacement must not have
    // been written back into them.
    settings.Apply(device, TextureID(12), kTexDim3D, true, 0, 2, false);
    EXPECT_EQ(log.Records().size(), 2u);
    EXPECT_EQ(device.GetCall(2).Get<const TextureSamplerState&>(1).wrapU, 3);
}

TEST_F(SamplerSettingsTest, AnisoLimitsOutOfRangeAssertAndAreStoredAnyway)
{
    LogCapture log;
    // Each bound is checked by itself: 0 breaks the lower one and 17 the upper one, which gives
    // two asserts in that order. Both values still take effect, so the fixture has to undo them.
    SetAnisoLimits(0, 17);
    int32_t minimum = 0;
    int32_t maximum = 0;
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 17);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0], "gUserMinAniso < 1");
    EXPECT_EQ(log.Messages()[1], "gUserMaxAniso > 16");
    EXPECT_EQ(log.Records()[0].type, kLogTypeAssert);
}

TEST_F(SamplerSettingsTest, StoredFormWritesSixValuesInOrderAndReadsThemBack)
{
    GLTextureSettings settings;
    settings.m_FilterMode = 2;
    settings.m_Aniso = 5;
    settings.m_MipBias = -0.25f;
    settings.m_WrapU = 1;
    settings.m_WrapV = 2;
    settings.m_WrapW = 3;
    const std::vector<uint8_t> bytes = WriteBinary(settings);
    ByteWriter expected;
    // Six values of 4 bytes make 24 bytes, with no version or other header in the stream. Changing
    // the order or a type would make existing data read wrongly.
    expected.Put<int32_t>(2).Put<int32_t>(5).Put<float>(-0.25f).Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(3);
    EXPECT_EQ(bytes, expected.Bytes());

    GLTextureSettings read;
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    // Comparing raw bytes also covers a member that the stored form might leave out. It works only
    // while the struct has no padding.
    EXPECT_EQ(std::memcmp(&read, &settings, sizeof(settings)), 0);

    TypeTree tree;
    BuildTypeTree(settings, tree);
    GLTextureSettings safeRead;
    // This read finds the fields through the tree instead of relying on their position. The
    // layouts agree here, so the result must equal the direct read.
    SafeReadValue(bytes, tree, safeRead);
    EXPECT_EQ(std::memcmp(&safeRead, &settings, sizeof(settings)), 0);
}

TEST_F(SamplerSettingsTest, VersionOneWrapModeReadsIntoAllThreeAxes)
{
    StoredTextureSettingsV1 stored;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    GLTextureSettings read;
    // The 16 bytes hold a single wrap of 1 after the filter, aniso and bias. The tree says what
    // they are, and the read spreads that 1 over U, V and W.
    SafeReadValue(WriteBinary(stored), tree, read);
    EXPECT_EQ(read.m_FilterMode, 2);
    EXPECT_EQ(read.m_Aniso, 3);
    EXPECT_EQ(read.m_MipBias, 0.5f);
    EXPECT_EQ(read.m_WrapU, 1);
    EXPECT_EQ(read.m_WrapV, 1);
    EXPECT_EQ(read.m_WrapW, 1);
}

TEST_F(SamplerSettingsTest, UnfilterableFormatsFallBackToPointFiltering)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsFormat rgbaFloat = GetGraphicsFormat(kTexFormatRGBAFloat, false);
    // Assigned, not or-ed in, so sampling is the only use left for the format and linear filtering
    // is surely absent.
    caps.formatCaps[rgbaFloat] = 1u << kUsageSample;
    GLTextureSettings settings;
    settings.m_FilterMode = 2;
    // The call does more than answer: when it returns false it also sets the filter in the given
    // settings to 0. That is why mode 2 is set again before the next check.
    EXPECT_FALSE(IsFormatFilterableSRGB(settings, kTexFormatRGBAFloat));
    EXPECT_EQ(settings.m_FilterMode, 0);

    caps.formatCaps[rgbaFloat] |= 1u << kUsageLinear;
    settings.m_FilterMode = 2;
    EXPECT_TRUE(IsFormatFilterableSRGB(settings, kTexFormatRGBAFloat));
    EXPECT_EQ(settings.m_FilterMode, 2);

    const GraphicsFormat rtFormat = GetGraphicsFormat(kRTFormatARGBFloat, false);
    caps.formatCaps[rtFormat] = 1u << kUsageRender;
    // The filter is still 2 from the check above, so the 0 that follows comes from this call. The
    // same rule thus holds for render texture formats.
    EXPECT_FALSE(IsFilterModeSupported(settings, kRTFormatARGBFloat));
    EXPECT_EQ(settings.m_FilterMode, 0);
}
