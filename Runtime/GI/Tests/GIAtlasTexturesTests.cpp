/*
 * Checks how the systems of one lighting atlas share a single record of textures, where in a
 * texture each system's output lands, and which output format the device's caps lead to. The
 * fixture builds a mapping of two systems with their cores and images, and a lookup that answers
 * by radiosity hash while the tests ask by input hash. A successful request for an address adds
 * one use to the shared record, and that count decides whether the record may be released.
 * Teardown therefore has to clear the counts before it releases the textures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/GIKit/GIDataObjects.h"
#include "Host/GIKit/GeoRGBXTexture.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIAtlasTextures.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/Tests/GITestAllocator.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr const char* kInUseMessage = "Attempting to release atlas texture that is in use. Cannot release texture.";

// Serves bytes held in memory through the stream interface, so that an image can be read without a
// file. The position never passes the size, because both Read and Seek refuse to move beyond it.
class BytesStream final : public Geo::IGeoInputStream
{
public:
    explicit BytesStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    size_t Read(void* destination, size_t elementSize, size_t count) override
    {
        const size_t bytes = elementSize * count;
        // All or nothing: a request for more than is left returns 0 and leaves the position where
        // it was, with no partial copy. The subtraction cannot wrap, since the position is at most
        // the size.
        if (bytes > m_Bytes.size() - m_Position)
            return 0;
        std::memcpy(destination, m_Bytes.data() + m_Position, bytes);
        m_Position += bytes;
        return count;
    }
    uint64_t GetPosition() const override { return m_Position; }
    // Seeking to exactly the size is accepted and leaves the stream at its end. Anything further
    // returns false and does not move the position.
    bool Seek(uint64_t position) override { return position <= m_Bytes.size() ? (m_Position = position, true) : false; }
    bool IsEof() const override { return m_Position == m_Bytes.size(); }
    bool IsOk() const override { return true; }
    uint64_t GetRemaining() const override { return m_Bytes.size() - m_Position; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};

// An atlas of 8 x 8 texels with two 4 x 4 systems side by side (the second
// at (4, 2)), each with a 2 x 1 RGBX image whose texels tell the system.
class GIAtlasTexturesTest : public LightmapSettingsTest
{
protected:
    void SetUp() override
    {
        LightmapSettingsTest::SetUp();
        SetGfxDevice(&m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        // With no capability bits for RGB9E5 the device counts as lacking it, which matches the
        // RGBA32 output set next. The texture name and the format code expected in the first test
        // depend on this pair.
        caps.formatCaps[kFormatRGB9E5_UFloat] = 0;
        SetGIIrradianceOutputFormat(kTexFormatRGBA32);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 8;
        atlas.atlasHash = Hash128(0xA7, 0xA7);
        m_Mapping.GetSystemAtlases().push_back(atlas);
        for (int i = 0; i < 2; ++i)
        {
            EnlightenSystemInformation system;
            // The two hashes differ on purpose: tests name a system by the input hash (1, 1) or
            // (2, 1), while m_Find knows only the radiosity hashes (1, 2) and (2, 2). A lookup
            // with the wrong one of them finds nothing.
            system.inputSystemHash = Hash128(i + 1, 1);
            system.radiositySystemHash = Hash128(i + 1, 2);
            system.atlasOffsetX = i * 4;
            system.atlasOffsetY = i * 2;
            m_Mapping.GetSystems().push_back(system);
            Enlighten::InitRadSystemCore(m_Cores[i]);
            m_Cores[i].m_OutputWidth = 4;
            m_Cores[i].m_OutputHeight = 4;
            m_Data[i].radSystemCore = &m_Cores[i];
            // The 2 x 1 size comes first, then four bytes per texel. The first byte of the texels
            // is 10 and 11 for the first system and 20 and 21 for the second, so a copied texel
            // shows which image and which column it came from.
            std::vector<uint8_t> file = {2, 0, 0, 0, 1, 0, 0, 0};
            for (int texel = 0; texel < 2; ++texel)
                file.insert(file.end(), {static_cast<uint8_t>(10 * (i + 1) + texel), 0, 0, 255});
            Geo::GeoRGBXTexture* image = Geo::GeoRGBXTexture::Create();
            ASSERT_NE(image, nullptr);
            BytesStream stream(file);
            ASSERT_TRUE(image->ReadFromStream(stream, -1));
            m_Data[i].rgbxTexture = image;
        }
        // Stands in for the data store. It hands out pointers into m_Data, so the fixture keeps
        // ownership, and answers null for an unknown hash.
        m_Find = [this](const Hash128& hash) -> GISystemData*
        {
            for (int i = 0; i < 2; ++i)
                if (hash == Hash128(i + 1, 2))
                    return &m_Data[i];
            return nullptr;
        };
    }
    void TearDown() override
    {
        // ReleaseAll keeps a record whose use count is not zero, and the tests leave counts
        // behind, so they are cleared first.
        for (auto& [hash, record] : m_Atlases.Records())
            record->useCount = 0;
        m_Atlases.ReleaseAll();
        for (GISystemData& data : m_Data)
        {
            // The image is the one part of the record created separately and needs a release of
            // its own. The core is a member of the fixture, so the record is simply blanked
            // afterwards.
            static_cast<Geo::GeoRGBXTexture*>(data.rgbxTexture)->Release();
            data = GISystemData();
        }
        // The output format is set through a free function and outlives the fixture, so it is put
        // back for later tests.
        SetGIIrradianceOutputFormat(kTexFormatRGB9E5Float);
        LightmapSettingsTest::TearDown();
        SetGfxDevice(nullptr);
    }

    GITestAllocator m_Allocator;
    // Declared after m_Allocator and so destroyed before it: the override ends while the allocator
    // still exists.
    Seam<Geo::GeoAllocator>::ScopedOverride m_AllocatorSeam{&m_Allocator};
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    EnlightenSceneMapping m_Mapping;
    Enlighten::RadSystemCore m_Cores[2]{};
    GISystemData m_Data[2];
    GIFindSystemData m_Find;
    GIAtlasTextureMap m_Atlases;
};

TEST_F(GIAtlasTexturesTest, TheSystemsOfAnAtlasShareOneRecordAndItsTextures)
{
    GIAtlasTextures* first = nullptr;
    GIAtlasTextures* second = nullptr;
    uint8_t* firstPixels = static_cast<uint8_t*>(GetSystemOutputPixels(m_Atlases, m_Find, Hash128(1, 1), 0, first, m_Mapping));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->useCount, 1);
    Texture2D* irradiance = first->GetTexture(0);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(std::string(irradiance->GetName()), "Velto GI (8x8) Irradiance RGBM");
    // Handing out an address for writing marks the texture dirty at once, but it does not count as
    // valid yet.
    EXPECT_TRUE(first->dirty[0]);
    EXPECT_FALSE(first->valid[0]);
    // A system at (0, 0) writes from the pixel base.
    EXPECT_EQ(firstPixels, irradiance->GetSharedTextureData()->GetData());

    uint8_t* secondPixels = static_cast<uint8_t*>(GetSystemOutputPixels(m_Atlases, m_Find, Hash128(2, 1), 0, second, m_Mapping));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->useCount, 2);
    EXPECT_EQ(first->GetTexture(0), irradiance);
    EXPECT_EQ(m_Atlases.Size(), 1u);
    // The second system sits at (4, 2): two rows of 8 texels at 4 bytes make 64, four more texels
    // make 16, so its first pixel is 80 bytes past the base.
    EXPECT_EQ(secondPixels, irradiance->GetSharedTextureData()->GetData() + 2 * 8 * 4 + 4 * 4);
    // The stride is that of the whole atlas, 8 texels x 4 bytes = 32, and not the 16 bytes of the
    // system's own 4 texels. Stepping by it moves down one row inside the shared texture.
    EXPECT_EQ(GetSystemOutputRowBytes(Hash128(2, 1), 0, m_Mapping), 32);
    EXPECT_EQ(GetGIOutputFormatCode(irradiance->GetTextureFormat()), 3);
}

TEST_F(GIAtlasTexturesTest, DirectionalityAlsoRefillsTheImagesTextureAtTheSystemsOffset)
{
    GIAtlasTextures* record = nullptr;
    // Both systems ask for output 1, since each request brings in only the image of the system it
    // names.
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(GetSystemOutputPixels(m_Atlases, m_Find, Hash128(i + 1, 1), 1, record, m_Mapping), nullptr);
    ASSERT_NE(record->GetTexture(1), nullptr);
    // Textures are made per output as they are asked for, so asking for directionality leaves
    // irradiance unmade.
    EXPECT_EQ(record->GetTexture(0), nullptr);
    Texture2D* images = record->GetTexture(2);
    ASSERT_NE(images, nullptr);
    EXPECT_TRUE(record->dirty[2]);
    // Unlike the irradiance texture in the test above, this one is filled from the stored images
    // during the request, so it is valid straight away.
    EXPECT_TRUE(record->valid[2]);
    const uint8_t* data = images->GetSharedTextureData()->GetData();
    EXPECT_EQ(data[0], 10);
    EXPECT_EQ(data[4], 11);
    // Texel (4, 2) has index 2 * 8 + 4 = 20 and starts at byte 80, where the second image begins.
    // Byte 8 below is texel (2, 0), just right of the first image, and must stay zero.
    EXPECT_EQ(data[(2 * 8 + 4) * 4], 20);
    EXPECT_EQ(data[(2 * 8 + 5) * 4], 21);
    EXPECT_EQ(data[8], 0);
}

TEST_F(GIAtlasTexturesTest, ARecordInUseIsNotReleased)
{
    GIAtlasTextures* record = nullptr;
    GetSystemOutputPixels(m_Atlases, m_Find, Hash128(1, 1), 0, record, m_Mapping);
    // The ID is kept because the record is gone by the end of the test, when the texture is looked
    // up once more.
    const InstanceID texture = record->textureIds[0];
    {
        LogCapture log;
        m_Atlases.ReleaseAll();
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kInUseMessage});
    }
    EXPECT_EQ(m_Atlases.Size(), 1u);
    EXPECT_NE(InstanceIDToObjectIfLoaded(texture), nullptr);
    // Gives back the single use taken by the request above, after which the same ReleaseAll call
    // goes through and destroys the texture as well.
    record->useCount.fetch_sub(1);
    m_Atlases.ReleaseAll();
    EXPECT_EQ(m_Atlases.Size(), 0u);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(texture), nullptr);
}

TEST_F(GIAtlasTexturesTest, ASystemOutsideTheAtlasOrTheMappingGetsNoAddress)
{
    // Starts as a non-null value that is never dereferenced, so the check below proves that a
    // failed request sets the pointer to null.
    GIAtlasTextures* record = reinterpret_cast<GIAtlasTextures*>(this);
    EXPECT_EQ(GetSystemOutputPixels(m_Atlases, m_Find, Hash128(9, 9), 0, record, m_Mapping), nullptr);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(GetSystemOutputRowBytes(Hash128(9, 9), 0, m_Mapping), 0);
    m_Cores[1].m_OutputWidth = 5; // 4 + 5 > 8
    EXPECT_EQ(GetSystemOutputPixels(m_Atlases, m_Find, Hash128(2, 1), 0, record, m_Mapping), nullptr);
}

TEST_F(GIAtlasTexturesTest, TheUpdaterAnswersForItsRegion)
{
    uint8_t pixels[4] = {};
    // The fixture may already hold allocations, so the updater is measured against this count and
    // not against zero.
    const int live = m_Allocator.live;
    // A row length of 256 is far more than four texels need, which shows that the updater reports
    // the value it was given and does not work one out from the width.
    VeltoGPUTextureUpdater* updater = CreateVeltoGPUTextureUpdater(11, 256, 4, 4, pixels, 0);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetTexturePointer(), pixels);
    EXPECT_EQ(updater->GetRowBytes(), 256);
    EXPECT_EQ(updater->GetLockFlags(), 0);
    EXPECT_EQ(updater->GetSliceCount(), 1);
    EXPECT_TRUE(updater->IsFormatCompatible(11));
    EXPECT_FALSE(updater->IsFormatCompatible(3));
    EXPECT_EQ(GetGIOutputFormatCode(kTexFormatRGB9E5Float), 11);
    EXPECT_EQ(m_Allocator.live, live + 1);
    updater->Release();
    EXPECT_EQ(m_Allocator.live, live);
}
TEST_F(GIAtlasTexturesTest, TheOutputFormatFollowsTheDevice)
{
    struct Case
    {
        bool rgb9e5;
        TextureFormat format;
        int32_t code, kitFormat;
    };
    for (const Case& c : {Case{false, kTexFormatRGBA32, 3, 6}, Case{true, kTexFormatRGB9E5Float, 11, 5}})
    {
        // Sets either all capability bits or none, so the result does not hang on which usage bit
        // is looked at. SetOutputTextureFormat has to run after this, as it makes the choice from
        // the caps.
        GetGraphicsCaps().formatCaps[kFormatRGB9E5_UFloat] = c.rgb9e5 ? ~0u : 0u;
        SetOutputTextureFormat();
        EXPECT_EQ(GetGIOutputFormat(0), c.format);
        EXPECT_EQ(GetGIOutputFormatIsRGB9E5(), c.rgb9e5);
        EXPECT_EQ(GetGIOutputFormatCode(GetGIOutputFormat(0)), c.code);
        EXPECT_EQ(GetGIKitIrradianceOutputFormat(GetGIOutputFormat(0)), c.kitFormat);
        // Output 1 stays RGBA32 in both cases; the device's caps change the format of output 0
        // alone.
        EXPECT_EQ(GetGIOutputFormat(1), kTexFormatRGBA32);
    }
}
} // namespace
