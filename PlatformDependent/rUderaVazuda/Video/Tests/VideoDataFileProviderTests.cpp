/*
 * Tests VideoDataFileProvider and VideoOpenablePathFromURL against a real 100-byte file that the
 * fixture writes before each test. Byte i of that file holds the value i, so a byte read back
 * tells which file offset it came from. The provider tests open a region with Init, then check the
 * length, position and bytes relative to the region's start. The URL test compares its results
 * with what the file system itself resolves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Video/VideoDataProvider.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/Tests/FileTestSupport.h"

namespace
{
class VideoDataFileProviderTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        m_File = Path("movies.bin");
        std::string bytes;
        for (int i = 0; i < 100; ++i)
            bytes.push_back(static_cast<char>(i));
        WriteText(m_File, bytes);
    }

    std::string m_File;
};

TEST_F(VideoDataFileProviderTest, TheRegionIsClippedToTheFile)
{
    struct Case
    {
        uint64_t offset;
        uint64_t length;
        uint64_t expectedLength;
        uint8_t firstByte;
    };
    const Case kCases[] = {
        {0, 0, 100, 0},     // length 0 runs to the end
        {10, 0, 90, 10},    // from the offset to the end
        {10, 20, 20, 10},   // inside the file
        {90, 20, 10, 90},   // past the end: the remaining bytes
        {100, 5, 0, 0},     // at the end
        {250, 0, 0, 0},     // offset past the end
        {250, 7, 0, 0},
    };
    for (const Case& c : kCases)
    {
        VideoDataFileProvider provider;
        ASSERT_TRUE(provider.Init(m_File.c_str(), c.offset, c.length)) << c.offset << "," << c.length;
        EXPECT_EQ(provider.GetLength(), c.expectedLength) << c.offset << "," << c.length;
        EXPECT_EQ(provider.GetPosition(), 0u);
        // 0xEE is above the file's highest value, 99, so it can't be mistaken for a byte that was
        // read.
        uint8_t byte = 0xEE;
        EXPECT_EQ(provider.ReadAt(0, 1, &byte), c.expectedLength == 0 ? 0u : 1u);
        if (c.expectedLength != 0)
        {
            EXPECT_EQ(byte, c.firstByte);
        }
    }
}

TEST_F(VideoDataFileProviderTest, ReadsStayInsideTheRegion)
{
    VideoDataFileProvider provider;
    // The region covers file bytes 40 to 49, so region position p holds the value 40 + p.
    ASSERT_TRUE(provider.Init(m_File.c_str(), 40, 10));
    std::vector<uint8_t> buffer(64, 0xEE);

    EXPECT_EQ(provider.ReadAt(10, 4, buffer.data()), 0u) << "at exactly the region's length";
    EXPECT_EQ(provider.ReadAt(11, 4, buffer.data()), 0u);
    // Only 10 - 6 = 4 bytes are left, the values 46 to 49, and buffer[4] must keep its 0xEE
    // filler.
    EXPECT_EQ(provider.ReadAt(6, 64, buffer.data()), 4u) << "clipped to the region";
    EXPECT_EQ(buffer[0], 46);
    EXPECT_EQ(buffer[3], 49);
    EXPECT_EQ(buffer[4], 0xEE);

    EXPECT_TRUE(provider.Seek(7));
    EXPECT_EQ(provider.GetPosition(), 7u);
    // Three bytes remain after position 7; reading them moves the position to 10, so the next read
    // answers 0.
    EXPECT_EQ(provider.Read(64, buffer.data()), 3u);
    EXPECT_EQ(buffer[0], 47);
    EXPECT_EQ(provider.Read(64, buffer.data()), 0u) << "at the region's end";
    EXPECT_TRUE(provider.Seek(500));
    EXPECT_EQ(provider.GetPosition(), 10u) << "a seek past the end stops at it";
}

TEST_F(VideoDataFileProviderTest, AMissingFileFailsAndReadsNothing)
{
    VideoDataFileProvider provider;
    // A successful open comes first, so that the failing one has an open file and a length of 100
    // to clear.
    ASSERT_TRUE(provider.Init(m_File.c_str(), 0, 0));
    EXPECT_FALSE(provider.Init(Path("missing.mp4").c_str(), 0, 0)) << "the earlier file is closed first";
    EXPECT_EQ(provider.GetLength(), 0u);
    EXPECT_EQ(provider.GetPosition(), 0u);
    uint8_t byte = 0;
    EXPECT_EQ(provider.ReadAt(0, 1, &byte), 0u);
    EXPECT_EQ(provider.Read(1, &byte), 0u);
    EXPECT_FALSE(provider.Seek(0));
}

TEST_F(VideoDataFileProviderTest, VideoURLsBecomeOpenablePaths)
{
    // Copied into a std::string because the string the call returns dies at the end of this
    // statement.
    const std::string resolved = ResolvePathThroughFileSystem(m_File.c_str()).c_str();
    EXPECT_EQ(VideoOpenablePathFromURL(("file://" + m_File).c_str()).c_str(), resolved);
    EXPECT_EQ(VideoOpenablePathFromURL(("FILE://" + m_File).c_str()).c_str(), resolved);
    EXPECT_EQ(VideoOpenablePathFromURL(("FiLe://" + m_File).c_str()).c_str(), resolved);
    EXPECT_EQ(VideoOpenablePathFromURL(m_File.c_str()).c_str(), resolved);
    // A relative path has no scheme and is resolved like a plain path, while the two URLs below
    // must come back unchanged.
    EXPECT_EQ(std::string(VideoOpenablePathFromURL("clips/intro.mp4").c_str()), std::string(ResolvePathThroughFileSystem("clips/intro.mp4").c_str()));
    EXPECT_EQ(std::string(VideoOpenablePathFromURL("https://example.test/a.mp4").c_str()), "https://example.test/a.mp4");
    EXPECT_EQ(std::string(VideoOpenablePathFromURL("veltovideo://movie").c_str()), "veltovideo://movie");
}
}
