/*
 * Drives single AsyncReadbackRequest objects, without the engine-wide lists, against a fake device
 * that records its calls and finishes a copy at the second update. Table-driven tests compare
 * status, exact log text, the number of device requests and the stored description for accepted
 * and refused input. Others follow a request from Create through copy, reissue and Release, check
 * where its storage comes from, and call the validation functions directly. The fixture owns the
 * device, and requests are locals of the test bodies, so they are released while the device still
 * exists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequest.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"

namespace
{
// A texture of any dimension, size, depth and mip count.
class ReadbackTestTexture : public TestTexture
{
    VELTO_DECLARE_OBJECT_CLASS(ReadbackTestTexture, TestTexture)

public:
    ReadbackTestTexture(MemLabelId label, ObjectCreationMode mode) : TestTexture(label, mode) {}
    // The depth serves as 3D depth, array slices or cube faces, depending on the dimension: a cube
    // is made with 6, a cube array with 12.
    int GetImageCount() const override { return depth; }
    int depth = 1;
};

// A source of 16 x 4 = 64 bytes. The id only has to be non-zero to count as a GPU buffer; a test
// sets it to 0 for the opposite case.
struct TestBuffer : AsyncReadbackBufferSource
{
    uint32_t count = 16, stride = 4, id = 7;
    uint32_t GetElementCount() const override { return count; }
    uint32_t GetElementStride() const override { return stride; }
    uint32_t GetGpuBufferID() const override { return id; }
};

// A device whose copies finish at their second update (or at a waiting one):
// the region is copied from `source`, rows of sourceRowBytes, 4-byte pixels
// (buffers: bytes from x).
class ReadbackTestDevice : public RecordingGfxDevice
{
public:
    struct Data : GfxAsyncReadbackData
    {
        AsyncReadbackRequestDesc desc;
        int updates = 0;
    };

    GfxAsyncReadbackData* CreateAsyncReadbackData() override
    {
        ++created;
        return new Data();
    }
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        events.push_back("delete");
        // Deleted through the type it was created as, so the base needs no virtual destructor.
        delete static_cast<Data*>(data);
    }
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequestDesc* desc) override
    {
        Data& d = *static_cast<Data*>(data);
        // Copies the description but not the storage its destination points to, so that storage
        // must outlive the copy.
        d.desc = *desc;
        // Restarting the count lets one record serve several requests in turn, each again needing
        // two updates.
        d.updates = 0;
        d.status = 1;
        ++requests;
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override
    {
        Data& d = *static_cast<Data*>(data);
        events.push_back(wait ? "update wait" : "update");
        // The first plain update raises the count to 1 and returns, the second reaches 2 and
        // copies; a waiting update copies whatever the count. A record not in flight returns
        // before counting, so updating after completion changes nothing.
        if (d.status != 1 || (++d.updates < 2 && !wait))
            return;
        uint8_t* out = static_cast<uint8_t*>(d.desc.destination);
        // With no source set the copy still completes but writes nothing, which is enough for
        // tests that look only at status or description.
        if (source.empty())
            ; // nothing to copy from
        else if (d.desc.kind == kAsyncReadbackBuffer)
            std::memcpy(out, source.data() + d.desc.x, d.desc.width);
        else
            for (uint32_t row = 0; row < d.desc.height; ++row)
                std::memcpy(out + row * d.desc.width * 4, source.data() + (d.desc.y + row) * sourceRowBytes + d.desc.x * 4, d.desc.width * 4);
        d.status = 0;
        events.push_back("copied");
    }

    std::vector<uint8_t> source;
    size_t sourceRowBytes = 0;
    int created = 0;
    int requests = 0;
    // Updates, copies and deletions in call order, which lets a test prove that a release waits
    // before it deletes.
    std::vector<std::string> events;
};

class AsyncReadbackTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureRenderTextureClassForTests();
        // The static's initializer runs once per process, so the class is registered a single time
        // however many tests use the fixture.
        static const bool registered = []
        {
            RegisterObjectClass<ReadbackTestTexture>(900871, "ReadbackTestTexture", "", "Tests");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The active colour space is global and some tests switch it to linear; resetting it keeps
        // that from leaking into the next test.
        SetActiveColorSpace(kGammaColorSpace);
        TextureTest::TearDown();
    }
    // Sets the shape directly, with no texture format. GetReadbackTextureFormat therefore reports
    // kTexFormatNone for these textures, and the tests name the destination format themselves.
    ReadbackTestTexture& Make(TextureDimension dimension, int width, int height, int depth, int mips)
    {
        ReadbackTestTexture& t = NewTexture<ReadbackTestTexture>("readback");
        t.dimension = dimension;
        t.width = width;
        t.height = height;
        t.depth = depth;
        t.SetMips(mips);
        return t;
    }

    ReadbackTestDevice device;
    // The hook a test sets to make storage allocation fail.
    Seam<AsyncReadbackStorageServices>::ScopedOverride m_AsyncReadbackStorageServicesSeam;
};

struct RefusalCase
{
    const char* what;
    std::string message;
};

// Every row gets a fresh request. A refusal must give the failed status, exactly one message and
// no device call; an accepted row must reach the device once and log nothing.
TEST_F(AsyncReadbackTest, TextureRefusalsLogTheirMessageAndIssueNothing)
{
    // Five levels: 16, 8, 4, 2 and 1 pixels wide. Mip 4 is the last, so 5 is the first index
    // refused.
    ReadbackTestTexture& flat = Make(kTexDim2D, 16, 16, 1, 5);
    ReadbackTestTexture& volume = Make(kTexDim3D, 8, 8, 8, 4);
    ReadbackTestTexture& slices = Make(kTexDim2DArray, 4, 4, 8, 3);
    // A dimension that has no readback kind, for the last row of the table.
    ReadbackTestTexture& odd = Make(kTexDimAny, 4, 4, 1, 1);
    // The zero ID is answered only while this one texture is made, then cleared so that later
    // textures are not affected.
    device.SetAnswer(kGfxOpCreateTextureID, TextureID(0));
    ReadbackTestTexture& noID = Make(kTexDim2D, 4, 4, 1, 1);
    device.ClearAnswer(kGfxOpCreateTextureID);
    ASSERT_FALSE(noID.GetTextureID().IsValid());
    Texture2D& dxt1 = NewTexture<Texture2D>("dxt1");
    ASSERT_TRUE(dxt1.InitTexture(32, 8, kTexFormatDXT1, 0, 1, -1, nullptr, 2));
    Texture2D& wide = NewTexture<Texture2D>("wide");
    ASSERT_TRUE(wide.InitTexture(32, 8, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 2));
    // The longer side sets the count: 32, 16, 8, 4, 2, 1. The height reaches 1 at mip 3 and stays
    // there, so mip 5 is 1 x 1 and not 1 x 0.
    ASSERT_EQ(wide.CountMipmaps(), 6);
    struct Case
    {
        const Texture* texture;
        uint32_t mip, x, width, y, height, z, depth;
        uint32_t storage;
        std::string message; // empty: accepted
    };
    const std::string bounds = "AsyncGPUReadback - Out of bounds arguments - src offset:";
    // Accepted rows sit right beside refused ones: at mip 2 the 16 x 16 texture is 4 x 4, so width
    // 4 passes and 5 does not. In the wrapping rows a 32-bit sum would look valid, as 0xFFFFFFFF +
    // 2 gives 1 and 0xFFFFFFF0 + 17 gives 1. The 1 x 17 row needs 68 bytes, so it gets 128 bytes
    // of storage and only its bounds can refuse it.
    const Case cases[] = {
        {nullptr, 0, 0, 1, 0, 1, 0, 1, 64, "AsyncGPUReadback - Texture is NULL"},
        {&noID, 0, 0, 1, 0, 1, 0, 1, 64, "AsyncGPUReadback - TextureID is invalid"},
        // Compressed is refused before the mip is looked at.
        {&dxt1, 99, 0, 4, 0, 4, 0, 1, 64, "AsyncGPUReadback - Compressed texture format is not supported"},
        {&flat, 5, 0, 1, 0, 1, 0, 1, 64, "AsyncGPUReadback - Invalid mipIndex: 5"},
        {&flat, 0xFFFFFFFFu, 0, 1, 0, 1, 0, 1, 64, "AsyncGPUReadback - Invalid mipIndex: 4294967295"},
        {&flat, 0, 0, 0, 0, 1, 0, 1, 64, "AsyncGPUReadback - width, height and depth cannot be 0"},
        {&flat, 0, 0, 1, 0, 1, 0, 0, 64, "AsyncGPUReadback - width, height and depth cannot be 0"},
        {&flat, 2, 0, 4, 0, 4, 0, 1, 64, ""},
        {&flat, 2, 0, 5, 0, 1, 0, 1, 64, bounds + "(0,0,0) dst dim:(5,1,1) src dim:(4,4,1)"},
        // A 32 x 8 texture at mip 3 is 4 x 1.
        {&wide, 3, 0, 4, 0, 1, 0, 1, 64, ""},
        {&wide, 3, 0, 4, 0, 2, 0, 1, 64, bounds + "(0,0,0) dst dim:(4,2,1) src dim:(4,1,1)"},
        {&wide, 5, 0, 1, 0, 1, 0, 1, 64, ""},
        // Offsets near 2^32 do not wrap into the level.
        {&flat, 0, 0xFFFFFFFFu, 2, 0, 1, 0, 1, 64, bounds + "(4294967295,0,0) dst dim:(2,1,1) src dim:(16,16,1)"},
        {&flat, 0, 0, 1, 0xFFFFFFF0u, 17, 0, 1, 128, bounds + "(0,4294967280,0) dst dim:(1,17,1) src dim:(16,16,1)"},
        {&flat, 0, 0, 1, 0, 1, 0xFFFFFFFFu, 1, 64, bounds + "(0,0,4294967295) dst dim:(1,1,1) src dim:(16,16,1)"},
        // A 3D texture of depth 8 at mip 1 takes z + depth up to 4; array
        // slices do not shrink.
        {&volume, 1, 0, 1, 0, 1, 0, 4, 64, ""},
        {&volume, 1, 0, 1, 0, 1, 1, 4, 64, bounds + "(0,0,1) dst dim:(1,1,4) src dim:(4,4,4)"},
        {&slices, 2, 0, 1, 0, 1, 0, 8, 64, ""},
        {&slices, 2, 0, 1, 0, 1, 1, 8, 64, bounds + "(0,0,1) dst dim:(1,1,8) src dim:(1,1,8)"},
        // 4 x 4 RGBA32 of depth 2 is 128 bytes.
        {&slices, 0, 0, 4, 0, 4, 0, 2, 64, "AsyncGPUReadback - Not enough space in the destination buffer: 128/64"},
        {&odd, 0, 0, 1, 0, 1, 0, 1, 64, "AsyncGPUReadback - Invalid texture dimension: 1"},
    };
    for (const Case& c : cases)
    {
        AsyncReadbackRequest request;
        request.Create(c.storage, true);
        device.requests = 0;
        // Starts after Create, so the messages compared below come from the request call alone.
        LogCapture log;
        const int32_t status = request.RequestTexture(c.texture, c.mip, c.x, c.width, c.y, c.height, c.z, c.depth, kTexFormatRGBA32);
        if (c.message.empty())
        {
            EXPECT_EQ(status, 1) << c.mip << " " << c.width;
            EXPECT_EQ(device.requests, 1);
            EXPECT_TRUE(log.Messages().empty());
        }
        else
        {
            EXPECT_EQ(status, AsyncReadbackRequest::kStatusFailed) << c.message;
            EXPECT_EQ(device.requests, 0) << c.message;
            EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
            // A refused request leaves the description at its defaults; no half-filled one
            // remains.
            EXPECT_EQ(request.GetDesc().sourceID, 0u);
        }
    }
}

TEST_F(AsyncReadbackTest, ARequestRefusedByTheDescriptionCheckLogsNothing)
{
    // A block-compressed destination passes the size checks (8 bytes for a
    // 4 x 4 DXT1 block) but no device copies into it.
    ReadbackTestTexture& flat = Make(kTexDim2D, 4, 4, 1, 1);
    AsyncReadbackRequest request;
    request.Create(64, true);
    LogCapture log;
    // Validation alone accepts this region, so AsyncReadbackRequests::RequestTexture would take a
    // node for it even though the copy itself is refused.
    EXPECT_EQ(ValidateTextureReadback(&flat, 0, 0, 4, 0, 4, 0, 1, kTexFormatDXT1), 8u);
    EXPECT_EQ(request.RequestTexture(&flat, 0, 0, 4, 0, 4, 0, 1, kTexFormatDXT1), AsyncReadbackRequest::kStatusFailed);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(device.requests, 0);
    EXPECT_EQ(request.GetDesc().sourceID, 0u);
}

// The first table varies the source range against storage that is large enough; the calls after it
// use a valid range with storage that is too small or was never created.
TEST_F(AsyncReadbackTest, BufferRefusalsAndTheDisposedRequest)
{
    TestBuffer buffer; // 16 elements of 4 bytes
    TestBuffer noGpu;
    noGpu.id = 0;
    const std::string bounds = "AsyncGPUReadback - Out of bounds arguments - src offset:";
    struct Case
    {
        const AsyncReadbackBufferSource* buffer;
        uint32_t size, offset;
        std::string message;
    };
    // The buffer ends at byte 64: 16 bytes from 48 end exactly there, from 49 one byte past.
    // 0xFFFFFFF8 + 16 would wrap to 8 and 0xFFFFFFFF + 1 to 0 in 32 bits, both seemingly inside.
    // Size 0 has no message of its own and is reported as out of bounds.
    const Case cases[] = {
        {nullptr, 4, 0, "AsyncGPUReadback - ComputeBuffer is NULL"},
        {&noGpu, 4, 0, "AsyncGPUReadback - ComputeBufferID is invalid"},
        {&buffer, 0, 0, bounds + "0 dst size:0 src size:64"},
        {&buffer, 16, 48, ""},
        {&buffer, 16, 49, bounds + "49 dst size:16 src size:64"},
        // A negative offset from a script arrives near 2^32.
        {&buffer, 16, 0xFFFFFFF8u, bounds + "4294967288 dst size:16 src size:64"},
        {&buffer, 0xFFFFFFFFu, 1, bounds + "1 dst size:4294967295 src size:64"},
        {&buffer, 64, 0, ""},
    };
    for (const Case& c : cases)
    {
        AsyncReadbackRequest request;
        request.Create(64, true);
        device.requests = 0;
        LogCapture log;
        const int32_t status = request.RequestBuffer(c.buffer, c.size, c.offset);
        EXPECT_EQ(status, c.message.empty() ? 1 : AsyncReadbackRequest::kStatusFailed) << c.size << " " << c.offset;
        EXPECT_EQ(device.requests, c.message.empty() ? 1 : 0);
        EXPECT_EQ(log.Messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        if (c.message.empty())
        {
            // For a buffer the description's x is the byte offset and its width the byte count,
            // and the whole range counts as one layer.
            EXPECT_EQ(request.GetDesc().sourceID, 7u);
            EXPECT_EQ(request.GetDesc().x, c.offset);
            EXPECT_EQ(request.GetDesc().width, c.size);
            EXPECT_EQ(request.GetLayerSize(), c.size);
        }
    }
    device.requests = 0;
    LogCapture log;
    // 16 bytes fit the 64-byte source but not the 8 bytes of storage, so the message gives
    // needed/available as 16/8.
    AsyncReadbackRequest small;
    small.Create(8, true);
    EXPECT_EQ(small.RequestBuffer(&buffer, 16, 0), AsyncReadbackRequest::kStatusFailed);
    // Create is not called on this one. Both kinds of request report it as disposed rather than as
    // short of space.
    AsyncReadbackRequest empty;
    EXPECT_EQ(empty.RequestBuffer(&buffer, 16, 0), AsyncReadbackRequest::kStatusFailed);
    ReadbackTestTexture& flat = Make(kTexDim2D, 4, 4, 1, 1);
    EXPECT_EQ(empty.RequestTexture(&flat, 0, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32), AsyncReadbackRequest::kStatusFailed);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"AsyncGPUReadback - Not enough space in the destination buffer: 16/8",
                                                        "AsyncGPUReadback - Buffer has been disposed",
                                                        "AsyncGPUReadback - Buffer has been disposed"}));
    EXPECT_EQ(device.requests, 0);
}

TEST_F(AsyncReadbackTest, KindsAndDestinationFormats)
{
    struct Case
    {
        TextureDimension dimension;
        int depth;
        uint32_t kind;
    };
    // The last column is the kind expected in the description for each texture dimension.
    const Case cases[] = {{kTexDim2D, 1, 1}, {kTexDim3D, 2, 2}, {kTexDimCube, 6, 3}, {kTexDim2DArray, 3, 4}, {kTexDimCubeArray, 12, 5}};
    for (const Case& c : cases)
    {
        ReadbackTestTexture& t = Make(c.dimension, 2, 2, c.depth, 1);
        AsyncReadbackRequest request;
        request.Create(256, true);
        // Layered textures are read two layers deep, to show that the layer size does not grow
        // with depth: 2 x 2 RGBA32 is 16 bytes per layer, 32 in total, well within the 256 bytes
        // of storage.
        const uint32_t depth = c.depth == 1 ? 1 : 2;
        ASSERT_EQ(request.RequestTexture(&t, 0, 0, 2, 0, 2, 0, depth, kTexFormatRGBA32), 1) << c.dimension;
        EXPECT_EQ(request.GetDesc().kind, c.kind);
        EXPECT_EQ(request.GetDesc().depth, depth);
        EXPECT_EQ(request.GetLayerSize(), 16u);
    }
    // The sRGB entry only in linear colour space for a texture read as sRGB.
    struct FormatCase
    {
        ColorSpace space;
        int32_t storedColorSpace;
        bool sRGB;
    };
    // Both conditions are needed for the sRGB entry: a stored colour space of 1 in gamma space
    // gives the plain format, and so does 0 in linear space.
    const FormatCase formats[] = {{kGammaColorSpace, 1, false}, {kLinearColorSpace, 1, true}, {kLinearColorSpace, 0, false}};
    for (const FormatCase& f : formats)
    {
        SetActiveColorSpace(f.space);
        ReadbackTestTexture& t = Make(kTexDim2D, 2, 2, 1, 1);
        t.SetStoredColorSpaceNoApply(f.storedColorSpace);
        AsyncReadbackRequest request;
        request.Create(64, true);
        ASSERT_EQ(request.RequestTexture(&t, 0, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32), 1);
        EXPECT_EQ(request.GetDesc().graphicsFormat, static_cast<uint32_t>(GetGraphicsFormat(kTexFormatRGBA32, f.sRGB)));
        // A format without an sRGB entry keeps its plain one.
        ASSERT_EQ(request.RequestTexture(&t, 0, 0, 1, 0, 1, 0, 1, kTexFormatRGBAFloat), 1);
        EXPECT_EQ(request.GetDesc().graphicsFormat, static_cast<uint32_t>(GetGraphicsFormat(kTexFormatRGBAFloat, false)));
    }
    // Keeps the comparisons above meaningful: were the two entries equal, picking the wrong one
    // would go unnoticed.
    EXPECT_NE(GetGraphicsFormat(kTexFormatRGBA32, true), GetGraphicsFormat(kTexFormatRGBA32, false));
}

// The expected format is worked out from the render texture's colour format in both colour spaces.
// The sRGB flag changes the result only in linear space; the plain texture uses the non-sRGB entry
// in both.
TEST_F(AsyncReadbackTest, RenderTexturesReadAsTheFormatOfTheirGraphicsFormat)
{
    RenderTexture& plain = NewTexture<RenderTexture>("rt");
    RenderTexture& srgb = NewTexture<RenderTexture>("rt srgb");
    srgb.SetSRGBReadWrite(true);
    plain.SetSRGBReadWrite(false);
    for (ColorSpace space : {kGammaColorSpace, kLinearColorSpace})
    {
        SetActiveColorSpace(space);
        const RenderTextureFormat format = static_cast<RenderTextureFormat>(plain.GetColorFormat());
        EXPECT_EQ(GetReadbackTextureFormat(&plain), GetTextureFormatOfGraphicsFormat(GetGraphicsFormat(format, false)));
        EXPECT_EQ(GetReadbackTextureFormat(&srgb),
                  GetTextureFormatOfGraphicsFormat(GetGraphicsFormat(format, space == kLinearColorSpace)));
    }
    Texture2D& rgb = NewTexture<Texture2D>("rgb");
    ASSERT_TRUE(rgb.InitTexture(4, 4, kTexFormatRGB24, 0, 1, -1, nullptr, 2));
    EXPECT_EQ(GetReadbackTextureFormat(&rgb), kTexFormatRGB24);
    // A texture that is not a render texture reports its own format, and this test class sets
    // none.
    EXPECT_EQ(GetReadbackTextureFormat(&Make(kTexDim2D, 4, 4, 1, 1)), kTexFormatNone);
    EXPECT_EQ(GetReadbackTextureFormat(nullptr), kTexFormatNone);
}

// Follows one request through a polled copy, a waited copy and a release in flight, using the same
// record and storage until the release.
TEST_F(AsyncReadbackTest, ARequestsLifeOnADeviceThatCopiesAtTheSecondUpdate)
{
    const int kWidth = 8, kHeight = 4;
    device.sourceRowBytes = kWidth * 4;
    device.source.resize(kWidth * kHeight * 4);
    // 7 shares no factor with 256, so the 128 bytes all differ and a region read from a wrong
    // offset cannot match by chance.
    for (size_t i = 0; i < device.source.size(); ++i)
        device.source[i] = static_cast<uint8_t>(i * 7 + 1);
    ReadbackTestTexture& t = Make(kTexDim2D, kWidth, kHeight, 1, 1);
    AsyncReadbackRequest request;
    // 3 x 2 pixels of 4 bytes are 24 bytes, below the 64-byte inline limit.
    request.Create(3 * 2 * 4, true);
    EXPECT_TRUE(request.UsesInlineStorage());
    ASSERT_EQ(request.RequestTexture(&t, 0, 2, 3, 1, 2, 0, 1, kTexFormatRGBA32), 1);
    EXPECT_EQ(request.Update(false), 1);
    EXPECT_EQ(request.Update(false), 0);
    std::vector<uint8_t> expected;
    // The region starts at x 2, y 1. Each row is 32 bytes and x 2 is byte 8, so the two rows are
    // bytes 40 to 51 and 72 to 83 of the source, joined without a gap.
    for (int row = 1; row < 3; ++row)
        expected.insert(expected.end(), device.source.begin() + row * kWidth * 4 + 8, device.source.begin() + row * kWidth * 4 + 20);
    EXPECT_EQ(std::vector<uint8_t>(request.GetData(), request.GetData() + 24), expected);
    EXPECT_EQ(request.GetStatus(), 0);

    // Issued again after completion; a waiting update finishes it at once.
    ASSERT_EQ(request.RequestTexture(&t, 0, 0, 3, 0, 2, 0, 1, kTexFormatRGBA32), 1);
    EXPECT_EQ(request.Update(true), 0);
    // 12 bytes are the first row of the region, 3 pixels starting at byte 0, where source and
    // destination still line up.
    EXPECT_EQ(std::memcmp(request.GetData(), device.source.data(), 12), 0);

    // A release in flight waits for the copy before deleting the record.
    ASSERT_EQ(request.RequestTexture(&t, 0, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32), 1);
    // Cleared after the request, so only what Release itself causes is compared.
    device.events.clear();
    request.Release();
    // The order matters: the device writes into the request's storage, so the copy has to finish
    // before the record is deleted and the storage goes away.
    EXPECT_EQ(device.events, (std::vector<std::string>{"update wait", "copied", "delete"}));
    EXPECT_EQ(request.GetStatus(), AsyncReadbackRequest::kStatusFailed);
    EXPECT_EQ(request.GetStorageSize(), 0u);
    EXPECT_EQ(request.GetData(), nullptr);

    // Without a readback record neither update nor release calls the device.
    device.events.clear();
    // Even a waiting update returns at once, since there is no record left to wait for. A second
    // Release does nothing either.
    EXPECT_EQ(request.Update(true), AsyncReadbackRequest::kStatusFailed);
    request.Release();
    EXPECT_TRUE(device.events.empty());
}

TEST_F(AsyncReadbackTest, StorageIsInlineUpTo64BytesAndAllocatedAboveUnderItsLabel)
{
    struct Case
    {
        uint32_t size;
        bool flag;
        MemLabelId label;
        int64_t allocations;
    };
    // 64 and 65 bytes are the two sides of the inline limit. Size 0 also uses the inline storage,
    // so its data pointer is not null. The flag picks the label even when nothing is allocated.
    const Case cases[] = {{0, true, kMemAsyncReadback, 0}, {64, true, kMemAsyncReadback, 0}, {65, true, kMemAsyncReadback, 1},
                          {64, false, kMemDefault, 0},     {65, false, kMemDefault, 1}};
    for (const Case& c : cases)
    {
        // Counts are taken relative to this value, because other code may hold allocations under
        // the same label.
        const int64_t before = GetMemoryManager().GetAllocationCount(c.label);
        {
            AsyncReadbackRequest request;
            request.Create(c.size, c.flag);
            EXPECT_EQ(GetMemoryManager().GetAllocationCount(c.label) - before, c.allocations) << c.size << " " << c.flag;
            EXPECT_EQ(request.UsesInlineStorage(), c.allocations == 0);
            EXPECT_EQ(request.GetStorageSize(), c.size);
            EXPECT_EQ(request.GetStorageLabel(), c.label);
            // Holds for both kinds of storage: the inline array is declared with 16-byte alignment
            // and allocations ask for the same.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(request.GetData()) % 16, 0u);
        }
        EXPECT_EQ(GetMemoryManager().GetAllocationCount(c.label), before) << "freed on destruction";
    }
}

TEST_F(AsyncReadbackTest, StorageThatCannotBeAllocatedLeavesNoneAndIssuingFails)
{
    // Fails for every size, but it is reached only above 64 bytes, hence the 4096 requested below.
    m_AsyncReadbackStorageServicesSeam->allocate = [](size_t, MemLabelId) -> void* { return nullptr; };
    AsyncReadbackRequest request;
    request.Create(4096, true);
    EXPECT_EQ(request.GetStorageSize(), 0u);
    EXPECT_EQ(request.GetData(), nullptr);
    TestBuffer buffer;
    ReadbackTestTexture& t = Make(kTexDim2D, 16, 16, 1, 1);
    LogCapture log;
    EXPECT_EQ(request.RequestBuffer(&buffer, 64, 0), AsyncReadbackRequest::kStatusFailed);
    EXPECT_EQ(request.RequestTexture(&t, 0, 0, 16, 0, 16, 0, 1, kTexFormatRGBA32), AsyncReadbackRequest::kStatusFailed);
    // The refusal speaks of space, not of a disposed buffer as for a request that was never
    // created. The sizes are 64 bytes for the buffer and 16 x 16 x 4 = 1024 for the texture,
    // against 0 available.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"AsyncGPUReadback - Not enough space in the destination buffer: 64/0",
                                                        "AsyncGPUReadback - Not enough space in the destination buffer: 1024/0"}));
    EXPECT_EQ(device.requests, 0);
}

// Starts from a description that passes and changes a copy of it for each row, so a refusal can be
// traced to that row's change.
TEST_F(AsyncReadbackTest, TheDescriptionCheckRefusesSilently)
{
    // Only the address is used. Nothing is copied here, so the array can be smaller than the 64
    // bytes the region describes.
    uint8_t out[16];
    AsyncReadbackRequestDesc good;
    good.sourceID = 3;
    good.destination = out;
    good.graphicsFormat = static_cast<uint32_t>(GetGraphicsFormat(kTexFormatRGBA32, false));
    good.kind = kAsyncReadbackTexture2D;
    good.width = 4;
    good.height = 4;
    good.depth = 1;
    struct Case
    {
        const char* what;
        void (*change)(AsyncReadbackRequestDesc&);
        bool accepted;
    };
    // A kind and a format must come together; either one at 0 is refused. The wrapping rows would
    // sum to 3, 1 and 0 in 32 bits. At mip 1 a 3D depth of 6 halves to 3, so 4 layers are too
    // many, while an array keeps its 6 slices.
    const Case cases[] = {
        {"as given", [](AsyncReadbackRequestDesc&) {}, true},
        {"no source", [](AsyncReadbackRequestDesc& d) { d.sourceID = 0; }, false},
        {"no destination", [](AsyncReadbackRequestDesc& d) { d.destination = nullptr; }, false},
        {"kind without format", [](AsyncReadbackRequestDesc& d) { d.graphicsFormat = 0; }, false},
        {"format without kind", [](AsyncReadbackRequestDesc& d) { d.kind = 0; }, false},
        {"compressed", [](AsyncReadbackRequestDesc& d) { d.graphicsFormat = static_cast<uint32_t>(GetGraphicsFormat(kTexFormatDXT5, false)); },
         false},
        {"format past the table", [](AsyncReadbackRequestDesc& d) { d.graphicsFormat = 100000; }, false},
        {"mip", [](AsyncReadbackRequestDesc& d) { d.mip = 3; }, false},
        {"wrapping x", [](AsyncReadbackRequestDesc& d) { d.x = 0xFFFFFFFFu; }, false},
        {"wrapping y", [](AsyncReadbackRequestDesc& d) { d.y = 0xFFFFFFFDu; }, false},
        {"wrapping z", [](AsyncReadbackRequestDesc& d) { d.z = 0xFFFFFFFFu; }, false},
        {"3D depth at mip 1", [](AsyncReadbackRequestDesc& d) { d.kind = kAsyncReadbackTexture3D, d.mip = 1, d.width = 2, d.height = 2, d.depth = 4; },
         false},
        {"array depth at mip 1", [](AsyncReadbackRequestDesc& d) { d.kind = kAsyncReadbackTexture2DArray, d.mip = 1, d.width = 2, d.height = 2, d.depth = 6; },
         true},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        AsyncReadbackRequestDesc desc = good;
        c.change(desc);
        // The source is described as 4 x 4 with depth or slice count 6 and 3 mips, so mip 3 is the
        // first one past the end.
        EXPECT_EQ(ValidateAsyncReadbackDesc(desc, 4, 4, 6, 3), c.accepted) << c.what;
    }
    EXPECT_TRUE(log.Messages().empty());
}

// Checks a property instead of fixed results: whatever validation accepts must lie inside the
// level when its ends are added in 64 bits, and the byte count must match the region.
TEST_F(AsyncReadbackTest, RandomRegionsNearZeroAndNearTwoToThe32StayInside)
{
    // A fixed seed gives the same 4000 regions on each run, so a failure can be repeated.
    std::mt19937 random(20261219);
    // About one value in eight is 0xFFFFFFFF minus 0 to 9, the others are 0 to 9. Small values
    // include 0 and sizes just past a level; large ones make a 32-bit sum wrap.
    auto near = [&random]()
    {
        const uint32_t small = random() % 10;
        return random() % 8 != 0 ? small : 0xFFFFFFFFu - small;
    };
    ReadbackTestTexture& volume = Make(kTexDim3D, 16, 8, 8, 4);
    ReadbackTestTexture& slices = Make(kTexDim2DArray, 16, 8, 6, 4);
    TestBuffer buffer;
    // Takes in the many refusal messages; they are not compared.
    LogCapture quiet;
    int accepted = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const ReadbackTestTexture& t = i % 2 == 0 ? volume : slices;
        // Mip 4 can come up although the textures have four levels, 0 to 3, so an invalid index is
        // tried as well. The variables are initialized from left to right, which keeps the
        // sequence tied to the seed.
        const uint32_t mip = random() % 5, x = near(), width = near(), y = near(), height = near(), z = near(), depth = near();
        const uint64_t bytes = ValidateTextureReadback(&t, mip, x, width, y, height, z, depth, kTexFormatRGBA32);
        if (bytes != 0)
        {
            ++accepted;
            // The expected level is computed here independently: each side is halved per mip and
            // kept at 1 or more, so a height of 8 at mip 3 is 1.
            const uint64_t levelWidth = std::max(16 >> mip, 1), levelHeight = std::max(8 >> mip, 1);
            // Only the 3D texture loses depth with the mip; the array has 6 slices at every level.
            const uint64_t levelDepth = t.dimension == kTexDim3D ? std::max(8 >> mip, 1) : 6;
            EXPECT_LT(mip, 4u);
            EXPECT_LE(uint64_t{x} + width, levelWidth);
            EXPECT_LE(uint64_t{y} + height, levelHeight);
            EXPECT_LE(uint64_t{z} + depth, levelDepth);
            // The result covers all layers: one layer's image size times the depth.
            EXPECT_EQ(bytes, CalculateImageDataSize(static_cast<int>(width), static_cast<int>(height), kTexFormatRGBA32) * depth);
        }
        const uint32_t size = near(), offset = near();
        const uint32_t count = ValidateBufferReadback(&buffer, size, offset);
        if (count != 0)
        {
            EXPECT_EQ(count, size);
            // Widened before adding, since a 32-bit sum could wrap and hide the very error looked
            // for.
            EXPECT_LE(uint64_t{offset} + size, 64u);
        }
    }
    // If every region were refused, the checks inside the loop would never run and the test would
    // pass without proving anything.
    EXPECT_GT(accepted, 0);
}
} // namespace
