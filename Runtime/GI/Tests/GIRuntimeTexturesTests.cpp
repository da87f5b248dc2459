#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Host/GIKit/GIDataObjects.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIRuntimeTextures.h"
#include "Runtime/GI/Tests/GITestAllocator.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr const char* kUnhandledKindMessage = "Explicitly handle all the GI texture types in BuildSystemTexture.";

// A recording device and the caps restored when the test ends; the textures
// made are destroyed by the settings fixture.
class GIRuntimeTexturesTest : public LightmapSettingsTest
{
protected:
    void SetUp() override
    {
        LightmapSettingsTest::SetUp();
        SetGfxDevice(&m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        for (TextureFormat format : {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatRGBAHalf, kTexFormatRGB9E5Float})
        {
            caps.formatCaps[GetGraphicsFormat(format, false)] = ~0u;
            caps.formatCaps[GetGraphicsFormat(format, true)] = ~0u;
        }
        SetRGB9e5(false);
    }
    void TearDown() override
    {
        LightmapSettingsTest::TearDown();
        SetGfxDevice(nullptr);
    }
    static void SetRGB9e5(bool supported) { GetGraphicsCaps().formatCaps[kFormatRGB9E5_UFloat] = supported ? ~0u : 0u; }

    // Built and destroyed with the test.
    Texture2D* Build(int32_t width, int32_t height, int32_t kind, std::optional<MemLabelId> label = std::nullopt)
    {
        return BuildSystemTexture(width, height, kind, label);
    }
    int UploadCount() const
    {
        return static_cast<int>(std::count_if(m_Device.GetLog().begin(), m_Device.GetLog().end(), [](const GfxRecordedCall& call)
                                              { return call.GetOperation() == kGfxOpUploadTexture2D; }));
    }
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;

    static int CountTextures()
    {
        dynamic_array<Object*> textures;
        Object::FindAllObjectsOfType(TypeOf<Texture2D>(), textures);
        return static_cast<int>(textures.size());
    }
};

struct KindCase
{
    int32_t kind;
    bool rgb9e5;
    const char* name;
    TextureFormat format;
    int32_t usage;
    int32_t colorSpace;
    bool point;
};

TEST_F(GIRuntimeTexturesTest, EachKindIsMadeWithItsRow)
{
    const int32_t defaultFilter = GLTextureSettings().m_FilterMode;
    const KindCase cases[] = {
        {3, false, "Velto GI (128x64) Irradiance RGBM", kTexFormatRGBA32, 9, 0, false},
        {3, true, "Velto GI (128x64) Irradiance RGB9e5", kTexFormatRGB9E5Float, 0, 0, false},
        {0, false, "Velto GI (128x64) Charting", kTexFormatRGBA32, 0, 1, true},
        {1, false, "Velto GI (128x64) Albedo", kTexFormatRGBA32, 0, 1, true},
        {2, false, "Velto GI (128x64) Emissive fp16", kTexFormatRGBAHalf, 0, 0, true},
        {4, false, "Velto GI (128x64) Realtime Directionality", kTexFormatRGBA32, 0, 0, false},
        {5, false, "Velto GI (128x64) Baked", kTexFormatRGBA32, 2, 1, false},
        {6, false, "Velto GI (128x64) Baked Dir", kTexFormatRGBA32, 0, 1, false},
        {7, false, "Velto GI (128x64) Input Workspace", kTexFormatRGBA32, 0, 1, true},
        {9, false, "Velto GI (128x64) Baked Albedo", kTexFormatARGB32, 0, 1, true},
        {10, false, "Velto GI (128x64) Baked Emissive fp16", kTexFormatRGBAHalf, 0, 0, true},
        {14, false, "Velto GI (128x64) Baked Lightmap Culling", kTexFormatRGBA32, 0, 1, true},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetRGB9e5(c.rgb9e5);
        LogCapture log;
        const int uploadsBefore = UploadCount();
        Texture2D* texture = Build(128, 64, c.kind);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(std::string(texture->GetName()), c.name);
        EXPECT_EQ(texture->GetTextureFormat(), c.format);
        EXPECT_EQ(texture->GetLightmapFormat(), c.usage);
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace);
        EXPECT_EQ(texture->GetFilterMode(), c.point ? 0 : defaultFilter);
        EXPECT_EQ(texture->GetDataWidth(), 128);
        EXPECT_EQ(texture->GetDataHeight(), 64);
        EXPECT_EQ(texture->CountMipmaps(), 1);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
        EXPECT_EQ(texture->GetSettings().m_WrapV, 1);
        EXPECT_EQ(texture->GetSettings().m_WrapW, 1);
        const SharedTextureData* data = texture->GetSharedTextureData();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->HasData());
        EXPECT_TRUE(std::all_of(data->data.begin(), data->data.end(), [](uint8_t byte) { return byte == 0; }));
        EXPECT_EQ(UploadCount(), uploadsBefore + 1);
    }
}

TEST_F(GIRuntimeTexturesTest, AKindWithoutARowIsReportedAndMadeAsTheUnhandledRow)
{
    for (int32_t kind : {8, 15, -1})
    {
        SCOPED_TRACE(kind);
        LogCapture log;
        Texture2D* texture = Build(8, 4, kind);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kUnhandledKindMessage});
        EXPECT_EQ(std::string(texture->GetName()), "Velto GI (8x4)");
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(texture->GetStoredColorSpace(), 1);
        EXPECT_EQ(texture->GetFilterMode(), GLTextureSettings().m_FilterMode);
    }
}

TEST_F(GIRuntimeTexturesTest, ARefusedTextureIsDestroyed)
{
    const int before = CountTextures();
    LogCapture log;
    EXPECT_EQ(Build(20000, 4, 3), nullptr);
    EXPECT_EQ(log.Count(), 1u);
    SetRGB9e5(false);
    GetGraphicsCaps().formatCaps[GetGraphicsFormat(kTexFormatRGBAHalf, false)] = 0;
    EXPECT_EQ(Build(4, 4, 2), nullptr);
    EXPECT_EQ(CountTextures(), before);
}

TEST_F(GIRuntimeTexturesTest, ALabelledTextureKeepsItsPixelsUnderTheLabel)
{
    Texture2D* texture = Build(16, 8, 1, kMemTexture);
    ASSERT_NE(texture, nullptr);
    const SharedTextureData* data = texture->GetSharedTextureData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->memLabel, kMemTexture);
    EXPECT_EQ(data->GetRefCount(), 1);
    ASSERT_EQ(data->data.size(), 16u * 8u * 4u + 4u);
    EXPECT_TRUE(std::all_of(data->data.begin(), data->data.end(), [](uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(UploadCount(), 1);
}

TEST(GIRuntimeTextureSizes, InputWorkspaceTexturesHoldEveryPoint)
{
    struct Case
    {
        int32_t points, width, height;
    };
    for (const Case& c : {Case{10, 3, 4}, Case{16, 4, 5}, Case{1, 1, 2}, Case{3, 1, 4}})
    {
        int32_t width = 0, height = 0;
        ASSERT_TRUE(GetGIInputWorkspaceTextureSize(c.points, width, height)) << c.points;
        EXPECT_EQ(width, c.width) << c.points;
        EXPECT_EQ(height, c.height) << c.points;
        EXPECT_GE(width * height, c.points);
    }
    int32_t width = -7, height = -7;
    EXPECT_FALSE(GetGIInputWorkspaceTextureSize(0, width, height));
    EXPECT_EQ(width, -7);
}

TEST(GIRuntimeTextureSizes, AnAtlasOfSystemsSharesTheOutputBorders)
{
    int32_t width = 16, height = 16;
    GetGIAtlasTextureSize(3, 2, 3, width, height);
    EXPECT_EQ(width, 31);
    EXPECT_EQ(height, 46);
    width = height = 16;
    GetGIAtlasTextureSize(4, 2, 3, width, height);
    EXPECT_EQ(width, 31);
    width = height = 16;
    GetGIAtlasTextureSize(1, 2, 3, width, height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 48);
}

TEST(GIRuntimeTextureSizes, TheMappingPlacesOnlyTheFirstSystemOfAnAtlas)
{
    EnlightenSceneMapping mapping;
    const Hash128 first(1, 1), second(2, 2), alone(3, 3);
    for (const Hash128& hash : {alone, first, second})
    {
        EnlightenSystemInformation system;
        system.inputSystemHash = hash;
        mapping.GetSystems().push_back(system);
    }
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 1;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 3;
    mapping.GetTerrainChunks().push_back(chunks);

    int32_t width = 16, height = 16;
    EXPECT_TRUE(ApplyGIAtlasTextureSize(mapping, first, 3, width, height));
    EXPECT_EQ(width, 31);
    EXPECT_EQ(height, 46);
    for (const Hash128& hash : {second, alone})
    {
        width = height = 16;
        EXPECT_FALSE(ApplyGIAtlasTextureSize(mapping, hash, 1, width, height));
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 16);
    }
}

TEST(GIRuntimeTextureSizes, EachKindTakesItsSizeFromTheLoadedData)
{
    Enlighten::RadSystemCore core{};
    Enlighten::InitRadSystemCore(core);
    core.m_OutputWidth = 16;
    core.m_OutputHeight = 8;
    const int32_t workspaceSize[2] = {5, 2};
    Enlighten::InputWorkspace workspace{};
    workspace.m_MainBlock.m_DataStart = const_cast<int32_t*>(workspaceSize);
    workspace.m_MainBlock.m_Length = sizeof(workspaceSize);
    int albedoData = 0;

    GISystemData system;
    system.radSystemCore = &core;
    system.inputWorkspace = &workspace;
    struct Case
    {
        int32_t kind;
        bool sized;
        int32_t width, height;
    };
    const Case withoutTextureData[] = {{0, true, 16, 8}, {1, false, 0, 0}, {2, false, 0, 0}, {3, true, 16, 8},
                                       {4, true, 16, 8}, {5, false, 0, 0}, {7, true, 3, 4},  {9, false, 0, 0}};
    for (const Case& c : withoutTextureData)
    {
        int32_t width = 0, height = 0;
        EXPECT_EQ(GetGITextureSize(&system, c.kind, width, height), c.sized) << c.kind;
        if (c.sized)
        {
            EXPECT_EQ(width, c.width) << c.kind;
            EXPECT_EQ(height, c.height) << c.kind;
        }
    }
    system.albedoTextureData = &albedoData;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(GetGITextureSize(&system, 1, width, height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_FALSE(GetGITextureSize(&system, 2, width, height));
    EXPECT_FALSE(GetGITextureSize(nullptr, 3, width, height));
    system.radSystemCore = nullptr;
    EXPECT_FALSE(GetGITextureSize(&system, 3, width, height));
    system.inputWorkspace = nullptr;
    EXPECT_FALSE(GetGITextureSize(&system, 7, width, height));
    system = GISystemData();
}

class CountingUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    void Release() override { ++releases; }
    void* GetTexturePointer() override { return nullptr; }
    int32_t GetRowBytes() override { return 0; }
    int32_t GetLockFlags() override { return 0; }
    int32_t GetSliceCount() override { return 1; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}
    void Flush() override {}
    bool IsFormatCompatible(int32_t) override { return true; }
    int releases = 0;
};

TEST(VeltoGPUTexture, StandsForItsUpdaterAndReleasesItWithItself)
{
    CountingUpdater updater;
    EXPECT_EQ(CreateVeltoGPUTexture(&updater), nullptr); // the kit has no memory to give
    GITestAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride seam(&allocator);
    EXPECT_EQ(CreateVeltoGPUTexture(nullptr), nullptr);
    EXPECT_EQ(allocator.live, 0);
    Enlighten::IGpuTexture* texture = CreateVeltoGPUTexture(&updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(allocator.live, 1);
    EXPECT_EQ(texture->GetUpdater(), &updater);
    EXPECT_EQ(updater.releases, 0);
    texture->Release();
    EXPECT_EQ(updater.releases, 1);
    EXPECT_EQ(allocator.live, 0);
}
} // namespace
