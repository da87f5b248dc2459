/*
 * Drives DecompressCrunchTexture through a fake decoder that needs no real Crunch data. The
 * fixture installs the fake in the decoder seam, and a test sets up the container it reports, runs
 * Decompress and then checks the output, the log and the calls the fake recorded. The fixture's
 * size and format are passed on each call and may be overwritten by it, so tests that loop over
 * cases set again what the next case depends on. A buffer that is returned belongs to the test,
 * which frees it under kMemTexture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr const char* kInfoFailed = "Failed getting crunch texture info.";
constexpr const char* kLevelFailed = "Failed unpacking crunch mip level.";
constexpr const char* kEndFailed = "Failed crunch end.";
constexpr const char* kOlderVersion = "The texture could not be loaded because it has been encoded with an older version of Crunch.";

// A decoder that reports a configured container, records every unpack and
// fills each face's level with a byte naming the face and the level.
class RecordingCrunchDecoder : public CrunchDecoder
{
public:
    struct Unpack
    {
        uint32_t level;
        uint32_t rowPitch;
        uint32_t destinationSize;
        // One pointer per face, copied because the array handed to UnpackLevel belongs to the
        // caller and need not outlive the call.
        std::vector<void*> destinations;
    };

    // Copied whole over the caller's struct, so a test shapes the container by changing these
    // fields before the unpack.
    CrunchTextureInfo info;
    bool openFails = false;
    bool infoFails = false;
    // -1 matches no level, so by default each unpack succeeds.
    int failingLevel = -1;
    bool closeFails = false;

    // Counts successful opens, while closes also counts a close that reports failure.
    int opens = 0;
    int closes = 0;
    // The structSize the caller had filled in before asking for the info.
    uint32_t infoStructSize = 0;
    std::vector<Unpack> unpacks;

    // The default container is a full chain of five DXT1 levels: 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1
    // x 1. A userData0 of 1 is what gets it past the version check; the failure cases show 0 and 2
    // being refused.
    RecordingCrunchDecoder()
    {
        info.width = 16;
        info.height = 8;
        info.levels = 5;
        info.faces = 1;
        info.userData0 = 1;
        info.format = 0;
    }

    void* Open(const void*, uint32_t) override
    {
        if (openFails)
            return nullptr;
        ++opens;
        // The decoder serves as its own context, which lets the other calls check that they are
        // handed back what Open returned.
        return this;
    }
    bool GetTextureInfo(void* context, CrunchTextureInfo& out) override
    {
        EXPECT_EQ(context, this);
        // Has to be read before out is overwritten with info below.
        infoStructSize = out.structSize;
        if (infoFails)
            return false;
        out = info;
        return true;
    }
    bool UnpackLevel(void* context, void* const* destinations, uint32_t destinationSize, uint32_t rowPitch, uint32_t level) override
    {
        EXPECT_EQ(context, this);
        Unpack unpack{level, rowPitch, destinationSize, {}};
        // Reads info.faces pointers, so the caller's array must hold at least that many.
        for (uint32_t face = 0; face < info.faces; ++face)
            unpack.destinations.push_back(destinations[face]);
        unpacks.push_back(unpack);
        // Checked after recording, so the failing level still appears in unpacks, but its
        // destinations stay unwritten.
        if (static_cast<int>(level) == failingLevel)
            return false;
        // Face 1, level 2 is filled with 1 * 16 + 2 + 1 = 19. The values stay distinct while a
        // face has at most 16 levels, and the + 1 keeps face 0, level 0 from being zero. All
        // destinationSize bytes are written for each face, so too large a size would run into the
        // neighbouring level.
        for (uint32_t face = 0; face < info.faces; ++face)
            std::memset(destinations[face], static_cast<int>(face * 16 + level + 1), destinationSize);
        return true;
    }
    bool Close(void* context) override
    {
        EXPECT_EQ(context, this);
        ++closes;
        return !closeFails;
    }
};

class CrunchDecompressionTest : public ::testing::Test
{
protected:
    // The override is a member, so the fake stays installed for the whole test.
    void SetUp() override { m_CrunchDecoderSeam.Install(&decoder); }

    // Runs the unpack under a label whose allocations are counted.
    uint8_t* Decompress(int mipCount, int width, int height, int imageCount, int firstMip)
    {
        return DecompressCrunchTexture(m_Data, size, format, mipCount, width, height, imageCount, kMemTexture, firstMip);
    }

    // Declared before the override, hence destroyed after it: the seam does not outlive the
    // decoder it points to.
    RecordingCrunchDecoder decoder;
    // Goes in as the byte count of the compressed data and comes out as the byte count of the
    // unpacked chains.
    size_t size = sizeof(m_Data);
    TextureFormat format = kTexFormatDXT1Crunched;

private:
    Seam<CrunchDecoder>::ScopedOverride m_CrunchDecoderSeam;
    const uint8_t m_Data[32] = {};
};

// Uses no fixture, so nothing is installed in the seam and the default decoder answers. The
// failure must leave size and format as they were passed.
TEST(CrunchDecompression, DefaultDecoderCannotOpenAnything)
{
    LogCapture log;
    const uint8_t data[64] = {};
    size_t size = sizeof(data);
    TextureFormat format = kTexFormatDXT5Crunched;
    EXPECT_EQ(nullptr, DecompressCrunchTexture(data, size, format, 1, 4, 4, 1, kMemTexture, 0));
    EXPECT_EQ(std::vector<std::string>{kInfoFailed}, log.Messages(kLogTypeError));
    EXPECT_EQ(sizeof(data), size);
    EXPECT_EQ(kTexFormatDXT5Crunched, format);
}

TEST_F(CrunchDecompressionTest, EveryFailureFreesWhatItAllocatedAndLogs)
{
    struct Case
    {
        const char* name;
        void (*configure)(RecordingCrunchDecoder&);
        const char* message; // the whole text or its first sentence
        // Zero when Open fails, because there is no context to close; each later failure must
        // still close exactly once.
        int closes;
        // Failures after the container is accepted come when size already holds the output size.
        // For 16 x 8 DXT1 that is 64 + 16 + 8 + 8 + 8 = 104 bytes instead of the 32 passed in.
        bool sizeWritten;
    };
    const Case cases[] = {
        {"open", [](RecordingCrunchDecoder& d) { d.openFails = true; }, kInfoFailed, 0, false},
        {"info", [](RecordingCrunchDecoder& d) { d.infoFails = true; }, kInfoFailed, 1, false},
        {"old version", [](RecordingCrunchDecoder& d) { d.info.userData0 = 0; }, kOlderVersion, 1, false},
        {"newer word", [](RecordingCrunchDecoder& d) { d.info.userData0 = 2; }, kOlderVersion, 1, false},
        {"level", [](RecordingCrunchDecoder& d) { d.failingLevel = 2; }, kLevelFailed, 1, true},
        {"close", [](RecordingCrunchDecoder& d) { d.closeFails = true; }, kEndFailed, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Assigned in place because the seam was given this object's address; it also clears the
        // counters and the failure switches of the previous case.
        decoder = RecordingCrunchDecoder();
        c.configure(decoder);
        size = 32;
        // Taken per case, so a buffer left behind on one failure path is reported under that
        // case's name.
        const int64_t allocationsBefore = GetMemoryManager().GetAllocationCount(kMemTexture);
        LogCapture log;
        EXPECT_EQ(nullptr, Decompress(5, 16, 8, 1, 0));
        EXPECT_EQ(allocationsBefore, GetMemoryManager().GetAllocationCount(kMemTexture));
        const std::vector<std::string> errors = log.Messages(kLogTypeError);
        ASSERT_EQ(1u, errors.size());
        // rfind with position 0 can match at the very start alone, which makes this a prefix test.
        // The older version message goes on after the sentence compared here.
        EXPECT_EQ(0u, errors[0].rfind(c.message, 0)) << errors[0];
        EXPECT_EQ(c.closes, decoder.closes);
        EXPECT_EQ(c.sizeWritten ? CalculateFullMipChainDataSize(16, 8, kTexFormatDXT1) : 32u, size);
    }
}

TEST_F(CrunchDecompressionTest, OlderVersionMessageExplainsWhereSuchDataComesFrom)
{
    decoder.info.userData0 = 0;
    LogCapture log;
    EXPECT_EQ(nullptr, Decompress(1, 4, 4, 1, 0));
    ASSERT_EQ(1u, log.Count(kLogTypeError));
    const std::string message = log.Messages(kLogTypeError)[0];
    EXPECT_NE(std::string::npos, message.find("asset bundles")) << message;
    EXPECT_GT(message.size(), std::strlen(kOlderVersion) + 20);
}

TEST_F(CrunchDecompressionTest, UnpacksEveryLevelOfEveryImageIntoOneChainEach)
{
    decoder.info.faces = 2;
    decoder.info.format = 2; // DXT5: 16 bytes a block
    const uint8_t* output = Decompress(5, 16, 8, 2, 0);
    ASSERT_NE(nullptr, output);
    EXPECT_EQ(kTexFormatDXT5, format);
    // For DXT5 this is 128 + 32 + 16 + 16 + 16 = 208 bytes, so the second image starts at byte 208
    // and the output takes 416.
    const uint64_t chain = CalculateFullMipChainDataSize(16, 8, kTexFormatDXT5);
    EXPECT_EQ(2 * chain, size);
    EXPECT_EQ(sizeof(CrunchTextureInfo), decoder.infoStructSize);
    EXPECT_EQ(1, decoder.closes);
    ASSERT_EQ(5u, decoder.unpacks.size());
    uint64_t offset = 0;
    for (int level = 0; level < 5; ++level)
    {
        SCOPED_TRACE(level);
        const int w = std::max(16 >> level, 1), h = std::max(8 >> level, 1);
        const RecordingCrunchDecoder::Unpack& unpack = decoder.unpacks[level];
        EXPECT_EQ(static_cast<uint32_t>(level), unpack.level);
        // The pitch counts whole blocks: width 16 gives 4 blocks or 64 bytes, and width 2 still
        // takes one block, 16 bytes.
        EXPECT_EQ(static_cast<uint32_t>((w + 3) / 4 * 16), unpack.rowPitch);
        EXPECT_EQ(CalculateImageDataSize(w, h, kTexFormatDXT5), unpack.destinationSize);
        EXPECT_EQ(output + offset, unpack.destinations[0]);
        EXPECT_EQ(output + chain + offset, unpack.destinations[1]);
        EXPECT_EQ(level + 1, output[offset]);
        // The second face's fill lies one chain further on; at level 0 it is 17 where the first
        // face has 1.
        EXPECT_EQ(16 + level + 1, output[chain + offset]);
        offset += CalculateImageDataSize(w, h, kTexFormatDXT5);
    }
    // The five levels follow each other without gaps and fill the chain exactly.
    EXPECT_EQ(chain, offset);
    VELTO_FREE(kMemTexture, const_cast<uint8_t*>(output));
}

TEST_F(CrunchDecompressionTest, FirstMipBeyondTheChainStartsAtTheLastLevel)
{
    // First mip 3 with 2 levels: level 1 is the first unpacked, and the
    // output is a full chain of level 1's size.
    uint8_t* output = Decompress(2, 16, 8, 1, 3);
    ASSERT_NE(nullptr, output);
    ASSERT_EQ(1u, decoder.unpacks.size());
    EXPECT_EQ(1u, decoder.unpacks[0].level);
    EXPECT_EQ(16u, decoder.unpacks[0].rowPitch); // 8 pixels: 2 DXT1 blocks of 8 bytes
    EXPECT_EQ(output, decoder.unpacks[0].destinations[0]);
    // The levels 8 x 4, 4 x 2, 2 x 1 and 1 x 1 take 16 + 8 + 8 + 8 = 40 bytes, although one level
    // was unpacked.
    EXPECT_EQ(CalculateFullMipChainDataSize(8, 4, kTexFormatDXT1), size);
    VELTO_FREE(kMemTexture, output);

    // A negative first mip starts at level 0.
    decoder = RecordingCrunchDecoder();
    output = Decompress(2, 16, 8, 1, -4);
    ASSERT_NE(nullptr, output);
    ASSERT_EQ(2u, decoder.unpacks.size());
    EXPECT_EQ(0u, decoder.unpacks[0].level);
    VELTO_FREE(kMemTexture, output);
}

TEST_F(CrunchDecompressionTest, CrunchFormatsChooseTheTextureFormat)
{
    struct Case
    {
        int32_t crunchFormat;
        // The format the caller's variable holds after the call.
        TextureFormat expected;
        uint32_t bytesPerBlock;
    };
    const Case cases[] = {
        {0, kTexFormatDXT1, 8},
        {1, kTexFormatDXT3, 16},
        {2, kTexFormatDXT5, 16},
        {10, kTexFormatETC_RGB4, 8},
        {12, kTexFormatETC2_RGBA8, 16},
        // Other crunch formats keep what the caller passed.
        {9, kTexFormatDXT1Crunched, 8},
        {11, kTexFormatDXT1Crunched, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.crunchFormat);
        EXPECT_EQ(c.bytesPerBlock, GetCrunchFormatBytesPerBlock(c.crunchFormat));
        decoder = RecordingCrunchDecoder();
        decoder.info.format = c.crunchFormat;
        // The call writes through format, so without this a case would start from the previous
        // case's result.
        format = kTexFormatDXT1Crunched;
        LogCapture log; // the caller's crunched format has no level size: refused
        uint8_t* output = Decompress(1, 4, 4, 1, 0);
        EXPECT_EQ(c.expected, format);
        VELTO_FREE(kMemTexture, output);
    }
    for (int32_t crunchFormat = 3; crunchFormat <= 8; ++crunchFormat)
        EXPECT_EQ(16u, GetCrunchFormatBytesPerBlock(crunchFormat)) << crunchFormat;
}

TEST_F(CrunchDecompressionTest, ContainerThatDoesNotFitTheTextureIsRefusedBeforeUnpacking)
{
    struct Case
    {
        const char* name;
        int32_t crunchFormat;
        TextureFormat callerFormat;
        uint32_t faces;
        int mipCount;
    };
    const Case cases[] = {
        // 16-byte blocks into a texture sized for 8-byte DXT1 blocks.
        {"wider blocks", 4, kTexFormatDXT1, 1, 1},
        // A crunched format has no level size of its own.
        {"no level size", 5, kTexFormatDXT1Crunched, 1, 1},
        // More faces than the images the caller has room for.
        {"faces", 0, kTexFormatDXT1, 2, 1},
        // More levels than a full chain holds.
        {"levels", 0, kTexFormatDXT1, 1, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        decoder = RecordingCrunchDecoder();
        decoder.info.format = c.crunchFormat;
        decoder.info.faces = c.faces;
        format = c.callerFormat;
        const int64_t allocationsBefore = GetMemoryManager().GetAllocationCount(kMemTexture);
        LogCapture log;
        EXPECT_EQ(nullptr, Decompress(c.mipCount, 16, 8, 1, 0));
        // The message is the same as for a decoder that fails, so the unpack count below is what
        // tells a refusal from a failed unpack.
        EXPECT_EQ(std::vector<std::string>{kLevelFailed}, log.Messages(kLogTypeError));
        EXPECT_EQ(allocationsBefore, GetMemoryManager().GetAllocationCount(kMemTexture));
        EXPECT_EQ(1, decoder.closes);
        // Levels that fit are unpacked; the first that does not never reaches the decoder.
        EXPECT_EQ(c.mipCount == 7 ? 5u : 0u, decoder.unpacks.size());
    }
}
} // namespace
