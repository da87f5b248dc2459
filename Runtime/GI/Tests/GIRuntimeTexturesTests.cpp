/*
 * Checks how GI textures are made, sized and filled, and that the kit's half-float conversion
 * agrees with the engine's. The first fixture installs a recording device and format caps, so a
 * build can be judged by the texture's fields and the uploads recorded. The second adds loaded
 * systems with recognisable texels and a mapping; a job goes from the mapping's record to the
 * loaded data, gets its size and copies pixels, stopping with a fill code when a step fails. The
 * last tests cover the kit's texture wrapper and compare half floats bit by bit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "Host/GIKit/GIDataObjects.h"
#include "Host/GIKit/GeoHalf.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIRuntimeTextures.h"
#include "Runtime/GI/Tests/GITestAllocator.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Image/TexturePixelAccess.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Half.h"

namespace
{
constexpr const char* kUnhandledKindMessage = "Explicitly handle all the GI texture types in BuildSystemTexture.";

// A recording device and the caps restored when the test ends; the textures
// made are destroyed by the settings fixture.
class GIRuntimeTexturesTest : public LightmapSettingsTest
{
    Seam<ImagePixelBlockServices>::ScopedOverride m_PixelBlockSeam;

protected:
    void SetUp() override
    {
        LightmapSettingsTest::SetUp();
        SetGfxDevice(&m_Device);
        InstallTexturePixelAccess();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Both values of the second argument are covered for each format, so that no build fails
        // for a missing cap unless a test clears it.
        for (TextureFormat format : {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatRGBAHalf, kTexFormatRGB9E5Float})
        {
            caps.formatCaps[GetGraphicsFormat(format, false)] = ~0u;
            caps.formatCaps[GetGraphicsFormat(format, true)] = ~0u;
        }
        // Comes after the loop, so that a test starts without RGB9e5 whatever the loop has set.
        SetRGB9e5(false);
    }
    void TearDown() override
    {
        // The base goes first because it destroys the textures, and they were made while this
        // device was installed. The device is a member of the fixture, so the global pointer to it
        // has to be cleared before the fixture dies.
        LightmapSettingsTest::TearDown();
        SetGfxDevice(nullptr);
    }
    // Switches between the two forms of irradiance texture: with the cap a kind 3 texture is
    // RGB9e5, without it RGBM.
    static void SetRGB9e5(bool supported) { GetGraphicsCaps().formatCaps[kFormatRGB9E5_UFloat] = supported ? ~0u : 0u; }

    // Built and destroyed with the test.
    Texture2D* Build(int32_t width, int32_t height, int32_t kind, std::optional<MemLabelId> label = std::nullopt)
    {
        return BuildSystemTexture(width, height, kind, label);
    }
    // The device's log grows through the whole test, so a test with several builds compares the
    // count before and after.
    int UploadCount() const
    {
        return static_cast<int>(std::count_if(m_Device.GetLog().begin(), m_Device.GetLog().end(), [](const GfxRecordedCall& call)
                                              { return call.GetOperation() == kGfxOpUploadTexture2D; }));
    }
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;

    // Counts the Texture2D objects of the whole program, including ones that other code made, so
    // tests compare it with an earlier count.
    static int CountTextures()
    {
        dynamic_array<Object*> textures;
        Object::FindAllObjectsOfType(TypeOf<Texture2D>(), textures);
        return static_cast<int>(textures.size());
    }
};

// One row of expectations. `usage` is compared with GetLightmapFormat and `colorSpace` with
// GetStoredColorSpace; `point` means filter mode 0, otherwise the engine's default filter.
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
    // Kind 3 is listed twice because the RGB9e5 cap changes its row: RGBA32 with usage 9 when off,
    // RGB9E5Float with usage 0 when on. The other kinds are tried with the cap off.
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
        // A new capture for each row, so the zero count below speaks of this build alone.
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
        // The pixels start as zero and reach the device in one upload, so a texture that is not
        // filled yet has defined contents.
        EXPECT_TRUE(std::all_of(data->data.begin(), data->data.end(), [](uint8_t byte) { return byte == 0; }));
        EXPECT_EQ(UploadCount(), uploadsBefore + 1);
    }
}

TEST_F(GIRuntimeTexturesTest, AKindWithoutARowIsReportedAndMadeAsTheUnhandledRow)
{
    // The build still succeeds for a kind without a row, a negative one included: the texture is
    // plain RGBA32 with the default filter, and its name carries the size but no kind.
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
    // Too wide for a texture: the build gives null and logs one message.
    EXPECT_EQ(Build(20000, 4, 3), nullptr);
    EXPECT_EQ(log.Count(), 1u);
    SetRGB9e5(false);
    GetGraphicsCaps().formatCaps[GetGraphicsFormat(kTexFormatRGBAHalf, false)] = 0;
    // Kind 2 wants RGBAHalf, which the line above has just made unsupported.
    EXPECT_EQ(Build(4, 4, 2), nullptr);
    // Neither refusal leaves an object behind, so a caller that gets null has nothing to free.
    EXPECT_EQ(CountTextures(), before);
}

TEST_F(GIRuntimeTexturesTest, ALabelledTextureKeepsItsPixelsUnderTheLabel)
{
    Texture2D* texture = Build(16, 8, 1, kMemTexture);
    ASSERT_NE(texture, nullptr);
    const SharedTextureData* data = texture->GetSharedTextureData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->memLabel, kMemTexture);
    // The texture is the sole holder of its pixel data after the build.
    EXPECT_EQ(data->GetRefCount(), 1);
    // 16 x 8 texels of 4 bytes are 512, and the storage holds 4 bytes more; code that takes a size
    // from it has to allow for them.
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
    // The sizes agree with a width of floor(sqrt(points)) and a height of points / width + 1 in
    // whole numbers: 10 points give 3 and 10 / 3 + 1 = 4. The extra row covers the remainder, and
    // an exact square such as 16 gets one too, 4 x 5.
    for (const Case& c : {Case{10, 3, 4}, Case{16, 4, 5}, Case{1, 1, 2}, Case{3, 1, 4}})
    {
        int32_t width = 0, height = 0;
        ASSERT_TRUE(GetGIInputWorkspaceTextureSize(c.points, width, height)) << c.points;
        EXPECT_EQ(width, c.width) << c.points;
        EXPECT_EQ(height, c.height) << c.points;
        EXPECT_GE(width * height, c.points);
    }
    // Having no points is a failure, and the width keeps its -7 to show that it was not written.
    int32_t width = -7, height = -7;
    EXPECT_FALSE(GetGIInputWorkspaceTextureSize(0, width, height));
    EXPECT_EQ(width, -7);
}

TEST(GIRuntimeTextureSizes, AnAtlasOfSystemsSharesTheOutputBorders)
{
    int32_t width = 16, height = 16;
    // The kind comes first, then columns and rows. Kinds 3 and 4 let neighbours share one border
    // texel: 2 x 16 - 1 = 31 wide and, for kind 3, 3 x 16 - 2 = 46 high. Kind 1 shares nothing and
    // gives 32 x 48.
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
    // The order matters, for the chunk record names its first system by index: `alone` is 0,
    // `first` is 1 and `second` is 2.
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
    // `second` follows the atlas's first system and `alone` stands before it. Both get false and
    // keep their 16 x 16, so a caller can go on with the system's own size.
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
    // 5 x 2 = 10 points, which makes the 3 x 4 of kind 7 below.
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
    // Without albedo or emission texels, kinds 0, 3 and 4 still take the output size from the
    // core, and kind 7 takes its size from the workspace. Kinds 1 and 2 have no size until their
    // own data is there. The zeros of unsized rows are not compared.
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
    // A non-null pointer is enough to give kind 1 a size, half of the 16 x 8 output on each side.
    // Kind 2 stays unsized below, as the albedo does not stand in for the emission.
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
    // `system` holds addresses of locals, so these are dropped before it is destroyed, as ~System
    // does below.
    system = GISystemData();
}

// Systems of an output size whose albedo and emission texels tell which
// system and texel they are, known to the mapping in order.
class GIRuntimeTextureJobTest : public GIRuntimeTexturesTest
{
protected:
    // Owns the memory that `data` points into. It is held by unique_ptr, so the core keeps its
    // address when the map takes it over, and the destructor clears the borrowed pointers before
    // the members go.
    struct System
    {
        Enlighten::RadSystemCore core{};
        std::vector<uint8_t> albedo;
        std::vector<uint16_t> emission;
        GISystemData data;
        ~System() { data = GISystemData(); }
    };

    // Albedo texel i is (id, i, 0, 255) and emission texel i is (id, i / 2, 0, 1), at half the
    // output size on each side: an 8 x 4 output has 4 x 2 texels. The result is the input hash,
    // which jobs carry, while the loaded data is filed under the radiosity hash.
    Hash128 AddSystem(uint8_t id, int32_t outputWidth, int32_t outputHeight, int32_t atlasX = 0, int32_t atlasY = 0)
    {
        auto system = std::make_unique<System>();
        Enlighten::InitRadSystemCore(system->core);
        system->core.m_OutputWidth = outputWidth;
        system->core.m_OutputHeight = outputHeight;
        const int32_t texels = (outputWidth / 2) * (outputHeight / 2);
        for (int32_t i = 0; i < texels; ++i)
        {
            system->albedo.insert(system->albedo.end(), {id, static_cast<uint8_t>(i), 0, 255});
            system->emission.insert(system->emission.end(), {FloatToHalf(id), FloatToHalf(static_cast<float>(i) * 0.5f), 0, FloatToHalf(1)});
        }
        // The pointers are taken once the vectors are complete, since growing them could move
        // their storage.
        system->data.radSystemCore = &system->core;
        system->data.albedoTextureData = system->albedo.data();
        system->data.emissiveTextureData = system->emission.data();
        EnlightenSystemInformation record;
        record.inputSystemHash = Hash128(id, 1);
        record.radiositySystemHash = Hash128(id, 2);
        record.atlasOffsetX = atlasX;
        record.atlasOffsetY = atlasY;
        m_Mapping.GetSystems().push_back(record);
        m_Systems[record.radiositySystemHash] = std::move(system);
        return record.inputSystemHash;
    }
    // The callbacks hold `this` and look up their answers when called, so later changes to
    // m_Systems or m_Irradiance are seen by sources made earlier. They must not outlive the
    // fixture.
    GIRuntimeTextureSources Sources()
    {
        GIRuntimeTextureSources sources;
        sources.findSystem = [this](const Hash128& hash) -> GISystemData*
        {
            auto found = m_Systems.find(hash);
            return found != m_Systems.end() ? &found->second->data : nullptr;
        };
        sources.mapping = &m_Mapping;
        sources.outputTexture = [this](const Hash128&, int32_t index) { return index == 0 ? m_Irradiance : nullptr; };
        return sources;
    }
    // Reads mip 0 as 8-bit colours, row after row, so texel (x, y) is at y x width + x.
    static std::vector<ColorRGBA32> Pixels(const Texture2D& texture)
    {
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(texture.GetDataWidth()) * texture.GetDataHeight());
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())));
        return pixels;
    }

    EnlightenSceneMapping m_Mapping;
    std::map<Hash128, std::unique_ptr<System>> m_Systems;
    Texture2D* m_Irradiance = nullptr;
};

TEST_F(GIRuntimeTextureJobTest, AJobForAnUnmappedSystemOrAKindWithoutSizeGivesNothing)
{
    AddSystem(1, 8, 4);
    const GIRuntimeTextureSources sources = Sources();
    // BuildRuntimeTexture gives an empty reference whatever went wrong, so FillRuntimeTexture is
    // called as well for the code that tells why.
    CreateEnlightenRuntimeTextureJob unmapped;
    unmapped.kind = 1;
    unmapped.systemHash = Hash128(9, 9);
    EXPECT_FALSE(BuildRuntimeTexture(sources, unmapped));
    EXPECT_FALSE(unmapped.result);
    EXPECT_EQ(FillRuntimeTexture(sources, unmapped, unmapped.systemHash, 1), kGIFillNotMapped);

    // This system is mapped and loaded, but kind 5 has no size to take from the loaded data, hence
    // the different code.
    CreateEnlightenRuntimeTextureJob baked;
    baked.kind = 5;
    baked.systemHash = Hash128(1, 1);
    EXPECT_FALSE(BuildRuntimeTexture(sources, baked));
    EXPECT_EQ(FillRuntimeTexture(sources, baked, baked.systemHash, 5), kGIFillNoSize);
}

TEST_F(GIRuntimeTextureJobTest, AlbedoOfOneSystemIsCopiedAndTheTextureLivesWhileReferenced)
{
    const Hash128 system = AddSystem(1, 8, 4);
    CreateEnlightenRuntimeTextureJob job;
    job.kind = 1;
    job.systemHash = system;
    const int before = CountTextures();
    GITextureReference texture = BuildRuntimeTexture(Sources(), job);
    ASSERT_TRUE(texture);
    EXPECT_EQ(std::string(texture.Get()->GetName()), "Velto GI (4x2) Albedo");
    const std::vector<ColorRGBA32> pixels = Pixels(*texture.Get());
    ASSERT_EQ(pixels.size(), 8u);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        EXPECT_EQ(pixels[i].r, 1);
        EXPECT_EQ(pixels[i].g, i);
    }
    // One use is held by the job and one by `texture`. Dropping the job's leaves the texture
    // alive, and dropping the last destroys it.
    EXPECT_EQ(texture.Get()->GetSharedUseCount(), 2);
    job.result.Reset();
    EXPECT_EQ(CountTextures(), before + 1);
    texture.Reset();
    EXPECT_EQ(CountTextures(), before);
}

TEST_F(GIRuntimeTextureJobTest, AReferenceOutlivingItsDeletedTextureLetsItGo)
{
    // The engine's shut-down deletes every object, also a texture a
    // reference still counts; the reference then answers null and its
    // release touches nothing.
    CreateEnlightenRuntimeTextureJob job;
    job.kind = 1;
    job.systemHash = AddSystem(1, 8, 4);
    GITextureReference texture = BuildRuntimeTexture(Sources(), job);
    job.result.Reset();
    ASSERT_TRUE(texture);
    // With the job's reference gone, `texture` and this copy are the two that outlive the object.
    GITextureReference copy = texture;
    Object::DeleteInstance(texture.Get());
    EXPECT_FALSE(texture);
    EXPECT_EQ(copy.Get(), nullptr);
    // Both releases run after the object is gone; one that still used the old pointer would write
    // to freed memory.
    texture.Reset();
    copy = GITextureReference();
}

TEST_F(GIRuntimeTextureJobTest, AnAtlasOfSystemsPlacesEachAtItsCell)
{
    const Hash128 first = AddSystem(1, 4, 4);
    AddSystem(2, 4, 4);
    AddSystem(3, 4, 4);
    AddSystem(4, 4, 4);
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 2;
    m_Mapping.GetTerrainChunks().push_back(chunks);

    CreateEnlightenRuntimeTextureJob job;
    job.kind = 1;
    job.systemHash = first;
    GITextureReference texture = BuildRuntimeTexture(Sources(), job);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture.Get()->GetDataWidth(), 4);
    ASSERT_EQ(texture.Get()->GetDataHeight(), 4);
    const std::vector<ColorRGBA32> pixels = Pixels(*texture.Get());
    // Each system is 2 x 2; system k sits at column k % 2, row k / 2.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // For example, (3, 1) lies in column 1, row 0 and so shows system 2, at its local
            // texel (1, 1), which is index 3.
            const ColorRGBA32& pixel = pixels[static_cast<size_t>(y * 4 + x)];
            EXPECT_EQ(pixel.r, 1 + x / 2 + 2 * (y / 2)) << x << "," << y;
            EXPECT_EQ(pixel.g, (y % 2) * 2 + x % 2) << x << "," << y;
        }

    // The mapping still lists system 3, but its data is no longer loaded. One absent cell refuses
    // the whole atlas, so no half-filled texture is handed out.
    m_Systems.erase(Hash128(3, 2));
    CreateEnlightenRuntimeTextureJob missing;
    missing.kind = 1;
    missing.systemHash = first;
    EXPECT_FALSE(BuildRuntimeTexture(Sources(), missing));
    EXPECT_EQ(FillRuntimeTexture(Sources(), missing, first, 1), kGIFillNoData);
}

TEST_F(GIRuntimeTextureJobTest, IrradianceIsReadFromTheAtlasOutputAtTheSystemsOffset)
{
    // A 2 x 2 output placed at column 1, row 2 of the atlas.
    const Hash128 system = AddSystem(1, 2, 2, 1, 2);
    // m_Irradiance is still null here, so the job has nothing to read from although the system
    // itself is loaded.
    CreateEnlightenRuntimeTextureJob withoutSource;
    withoutSource.kind = 3;
    withoutSource.systemHash = system;
    EXPECT_FALSE(BuildRuntimeTexture(Sources(), withoutSource));
    EXPECT_EQ(FillRuntimeTexture(Sources(), withoutSource, system, 3), kGIFillNoSource);

    // RGB9e5 is off in this fixture, so the atlas is RGBA32 and can hold the byte values below
    // exactly.
    m_Irradiance = BuildSystemTexture(4, 4, 3);
    ASSERT_NE(m_Irradiance, nullptr);
    std::vector<ColorRGBA32> atlas(16);
    for (int i = 0; i < 16; ++i)
        atlas[static_cast<size_t>(i)] = ColorRGBA32(static_cast<uint8_t>(i), 0, 0, 255);
    m_Irradiance->SetPixels32(0, atlas.data(), 16);
    CreateEnlightenRuntimeTextureJob job;
    job.kind = 3;
    job.systemHash = system;
    GITextureReference texture = BuildRuntimeTexture(Sources(), job);
    ASSERT_TRUE(texture);
    EXPECT_EQ(job.sourceTexture, m_Irradiance);
    const std::vector<ColorRGBA32> pixels = Pixels(*texture.Get());
    ASSERT_EQ(pixels.size(), 4u);
    // Red holds the atlas index y x 4 + x, so the region starting at (1, 2) reads 9 and 10 and,
    // one row on, 13 and 14.
    EXPECT_EQ(pixels[0].r, 9);
    EXPECT_EQ(pixels[1].r, 10);
    EXPECT_EQ(pixels[2].r, 13);
    EXPECT_EQ(pixels[3].r, 14);
}

TEST_F(GIRuntimeTextureJobTest, EmissionIsWidenedFromItsHalfFloats)
{
    // The id 3 and the steps of 0.5 are exact in half floats, so the results can be compared for
    // equality.
    const Hash128 system = AddSystem(3, 4, 4);
    CreateEnlightenRuntimeTextureJob job;
    job.kind = 2;
    job.systemHash = system;
    GITextureReference texture = BuildRuntimeTexture(Sources(), job);
    ASSERT_TRUE(texture);
    std::vector<ColorRGBAf> colors(4);
    ASSERT_TRUE(texture.Get()->GetPixels(0, 0, 2, 2, 0, 0, colors.data()));
    for (size_t i = 0; i < colors.size(); ++i)
    {
        EXPECT_EQ(colors[i].r, 3.0f);
        EXPECT_EQ(colors[i].g, static_cast<float>(i) * 0.5f);
        EXPECT_EQ(colors[i].a, 1.0f);
    }
}

TEST_F(GIRuntimeTextureJobTest, FetchingNeverCopiesMoreThanTheDestinationHolds)
{
    AddSystem(1, 8, 8);
    // An 8 x 8 output has 4 x 4 = 16 albedo texels, so room for 15 is one too few and the call
    // fails. The hash passed here is the radiosity one, (id, 2), and not the input hash that jobs
    // carry.
    std::vector<ColorRGBA32> small(15);
    EXPECT_FALSE(FetchSystemTextureData(Sources(), Hash128(1, 2), 1, small.data(), 15));
    std::vector<ColorRGBA32> enough(16);
    EXPECT_TRUE(FetchSystemTextureData(Sources(), Hash128(1, 2), 1, enough.data(), 16));
    EXPECT_FALSE(FetchSystemTextureData(Sources(), Hash128(1, 2), 3, enough.data(), 16));
    EXPECT_FALSE(FetchSystemTextureData(Sources(), Hash128(7, 2), 1, enough.data(), 16));
}

// Stands in for the kit's texture updater. Release just counts and does not delete, so the object
// can live on the stack and be asked afterwards.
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
    // Declared after the allocator, so the override ends before the allocator is destroyed.
    Seam<Geo::GeoAllocator>::ScopedOverride seam(&allocator);
    // A null updater gives no texture, and the live count of 0 shows that no memory stays
    // allocated for it.
    EXPECT_EQ(CreateVeltoGPUTexture(nullptr), nullptr);
    EXPECT_EQ(allocator.live, 0);
    Enlighten::IGpuTexture* texture = CreateVeltoGPUTexture(&updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(allocator.live, 1);
    EXPECT_EQ(texture->GetUpdater(), &updater);
    // Creating the texture releases nothing; its own Release passes one release on to the updater
    // and gives its memory back.
    EXPECT_EQ(updater.releases, 0);
    texture->Release();
    EXPECT_EQ(updater.releases, 1);
    EXPECT_EQ(allocator.live, 0);
}
// The kit writes and reads its emissive texels with its own half floats; the
// engine reads and writes the same texels with its own, so both give the same
// bits: every half widened, and floats over every exponent with mantissas
// whose dropped bits take every value (a stride prime to 2^13), the rounding
// ties, the edges of the subnormal and overflow ranges and NaNs among them.
TEST(GIKitHalfFloats, GiveTheEnginesHalfFloatBitsBothWays)
{
    // The counter is wider than 16 bits because a uint16_t could not pass 0xFFFF and the loop
    // would not end.
    for (uint32_t half = 0; half <= 0xFFFFu; ++half)
    {
        // Bits are compared, not floats: a NaN is unequal to itself and 0 equals -0, so == would
        // fail on the one and miss the other.
        const uint32_t kit = std::bit_cast<uint32_t>(Geo::GeoHalfToFloat(static_cast<uint16_t>(half)));
        const uint32_t engine = std::bit_cast<uint32_t>(HalfToFloat(static_cast<uint16_t>(half)));
        ASSERT_EQ(kit, engine) << "half 0x" << std::hex << half;
    }
    // 0x3F801000 is 1 + 2^-11, halfway between two neighbouring halves. 0x33000000 is 2^-25,
    // halfway between 0 and the smallest subnormal half, and the two entries after it fall on
    // either side of that tie.
    const uint32_t edges[] = {0x00000000u, 0x80000000u, 0x33000000u, 0x32FFFFFFu, 0x33000001u, 0x387FFFFFu, 0x38800000u,
                              0x3F801000u, 0x3F803000u, 0x477FEFFFu, 0x477FF000u, 0x7F800000u, 0x7F800001u, 0x7FC00000u,
                              0xFFFFFFFFu, 0xC77FF000u};
    for (uint32_t bits : edges)
        ASSERT_EQ(Geo::GeoFloatToHalf(std::bit_cast<float>(bits)), FloatToHalf(std::bit_cast<float>(bits))) << "float 0x" << std::hex << bits;
    // About a million values. The 64-bit counter can go past 0xFFFFFFFF and end the loop, where a
    // 32-bit one would wrap around.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4099)
    {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        ASSERT_EQ(Geo::GeoFloatToHalf(value), FloatToHalf(value)) << "float 0x" << std::hex << bits;
    }
}
} // namespace
