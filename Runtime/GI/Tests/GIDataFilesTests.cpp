/*
 * Checks how GI data files are named, streamed and opened. The stream tests run over a file with a
 * known byte pattern and follow which 4096-byte page is held, since small reads inside one page
 * are served from it while longer or crossing reads bypass it. The opening tests cover the failure
 * message, the silent mode and the second place searched when an asset-bundle module is installed.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/GI/GIDataFiles.h"

TEST(GIDataFileNames, FolderOfTheFirstTwoCharactersThenTheHashAndExtension)
{
    // Each word is printed from its lowest byte up: 0x3f gives the leading \"3f\", and 0xc1
    // shifted into the top byte of the second word gives the trailing \"c1\". The folder is then
    // the first two characters of that text.
    const Hash128 hash(0x3f, 0xc1ull << 56);
    EXPECT_EQ(MakeGIDataFilePath(hash, "iws.neo"), core::string("3f/3f0000000000000000000000000000c1.iws.neo"));
    EXPECT_EQ(MakeGIDataFilePath(hash, "pos"), core::string("3f/3f0000000000000000000000000000c1.pos"));
}

TEST(GIDataFileNames, PlatformNames)
{
    struct Case
    {
        int index;
        const char* name;
    };
    // Both -1 and 5 give \"neo\". The values -2 and 6 lie just outside the range on either side
    // and fall to \"nil\", as do the unused indices within it.
    for (const Case& c : {Case{-1, "neo"}, Case{0, "ref"}, Case{1, "sse"}, Case{2, "nil"}, Case{3, "nil"}, Case{4, "nil"}, Case{5, "neo"},
                          Case{6, "nil"}, Case{-2, "nil"}})
        EXPECT_STREQ(GetGIPlatformName(c.index), c.name) << c.index;
}

namespace
{
// Provides a file of 10000 bytes that count up and wrap at 251. The period does not divide the
// page size (4096 leaves 80), so bytes taken from the same place in a wrong page do not match.
class VeltoGeoStreamTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        std::string bytes(10000, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 251);
        m_Path = Path("data.bin");
        WriteText(m_Path, bytes);
    }
    // True if the bytes read equal the file's content starting at offset from. An empty vector
    // passes too, so callers check the size or the read count separately.
    static bool Holds(const std::vector<uint8_t>& read, uint64_t from)
    {
        for (size_t i = 0; i < read.size(); ++i)
            if (read[i] != static_cast<uint8_t>((from + i) % 251))
                return false;
        return true;
    }
    std::string m_Path;
};
} // namespace

TEST_F(VeltoGeoStreamTest, ReadsOutsideOnePageGoStraightToTheFile)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open(m_Path.c_str(), kFileModeRead));
    VeltoGeoStream stream(file);

    std::vector<uint8_t> small(16);
    // The first small read loads the page at 0, bytes 0 to 4095, and copies 16 bytes out of it.
    // The return value counts elements, here 4 of 4 bytes.
    ASSERT_EQ(stream.Read(small.data(), 4, 4), 4u);
    EXPECT_TRUE(Holds(small, 0));
    EXPECT_EQ(stream.GetPageStart(), 0u);
    EXPECT_EQ(stream.GetPageLength(), 4096u);
    EXPECT_FALSE(stream.IsEof());

    std::vector<uint8_t> large(5000);
    // Bytes 4000 to 8999 are more than a page can hold, so they are read directly from the file.
    stream.Seek(4000);
    ASSERT_EQ(stream.Read(large.data(), 1, large.size()), large.size());
    EXPECT_TRUE(Holds(large, 4000));
    EXPECT_EQ(stream.GetPageStart(), 0u); // the page is left as it was
    // The position is 9000 of 10000 here, yet the flag is set: after a direct read it does not
    // mean that the file is used up.
    EXPECT_TRUE(stream.IsEof());

    std::vector<uint8_t> crossing(100);
    // Only 100 bytes, but 4050 to 4149 straddle the boundary at 4096, which is enough to make the
    // read a direct one.
    stream.Seek(4050);
    ASSERT_EQ(stream.Read(crossing.data(), 100, 1), 1u);
    EXPECT_TRUE(Holds(crossing, 4050));
    EXPECT_EQ(stream.GetPageStart(), 0u);
    EXPECT_EQ(stream.GetPosition(), 4150u);

    // Bytes 4200 to 4299 lie within one page that is not the one held, so a new page is loaded.
    // Its start is rounded down to a multiple of the page size, 4096.
    stream.Seek(4200);
    ASSERT_EQ(stream.Read(crossing.data(), 1, 100), 100u);
    EXPECT_TRUE(Holds(crossing, 4200));
    EXPECT_EQ(stream.GetPageStart(), 4096u);
    EXPECT_EQ(stream.GetPageLength(), 4096u);
    EXPECT_TRUE(stream.IsOk());
}

TEST_F(VeltoGeoStreamTest, AReadPastTheEndFailsTheStream)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open(m_Path.c_str(), kFileModeRead));
    VeltoGeoStream stream(file);
    std::vector<uint8_t> bytes(100);
    // Reading nothing returns 0 without failing the stream, so a result of 0 has to be told from
    // an error by IsOk.
    EXPECT_EQ(stream.Read(bytes.data(), 1, 0), 0u);
    EXPECT_TRUE(stream.IsOk());
    // Bytes 9950 to 10049 run 50 past the end. The read returns 0 and not the 50 bytes available,
    // and the stream stays marked as failed.
    stream.Seek(9950);
    EXPECT_EQ(stream.Read(bytes.data(), 1, 100), 0u);
    EXPECT_FALSE(stream.IsOk());
}

// Pieces that cross a page boundary are direct reads, which set the end
// flag mid-file: reading everything goes on to the last byte all the same,
// and stops there.
TEST_F(VeltoGeoStreamTest, ReadingEverythingTakesTheRestOfTheFile)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open(m_Path.c_str(), kFileModeRead));
    VeltoGeoStream stream(file);
    // Starts away from a page boundary, so that pieces of the read cross pages; 10000 - 3500
    // leaves 6500 bytes.
    stream.Seek(3500);
    std::vector<uint8_t> rest;
    ASSERT_TRUE(stream.ReadAll(rest));
    EXPECT_EQ(rest.size(), 6500u);
    EXPECT_TRUE(Holds(rest, 3500));
    EXPECT_EQ(stream.GetRemaining(), 0u);
    // At the end of the file there is nothing left to read, which counts as success with an empty
    // result.
    std::vector<uint8_t> none;
    EXPECT_TRUE(stream.ReadAll(none));
    EXPECT_TRUE(none.empty());
}

TEST_F(VeltoGeoStreamTest, WritesGoThroughThePage)
{
    const std::string path = Path("out.bin");
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), kFileModeWrite));
        VeltoGeoStream stream(file);
        const uint32_t values[3] = {1, 2, 3};
        // These 12 bytes fit in the page, while the 5000 that follow do not. The checks on the
        // written file show that the order is kept when small and large writes mix.
        ASSERT_EQ(stream.Write(values, 4, 3), 3u);
        std::vector<uint8_t> large(5000, 7);
        ASSERT_EQ(stream.Write(large.data(), 1, large.size()), large.size());
        EXPECT_EQ(stream.GetPosition(), 5012u);
        // Flushed while the file is still open, and the scope then closes it, so the read below
        // sees all 5012 bytes.
        ASSERT_TRUE(stream.Flush());
    }
    const std::string written = ReadText(path);
    ASSERT_EQ(written.size(), 5012u);
    // Byte 4 is the low byte of the second 32-bit value, 2, on a little-endian machine.
    EXPECT_EQ(written[4], 2);
    EXPECT_EQ(written[5011], 7);
}

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"

namespace
{
// An asset-bundle module whose archives live under a prefix.
class PrefixBundles : public IAssetBundle
{
public:
    explicit PrefixBundles(std::string prefix) : m_Prefix(std::move(prefix)) {}
    // The pointer refers to m_Prefix and stays good for as long as this object lives, since
    // nothing changes the string after construction.
    const char* GetArchivePrefix() override { return m_Prefix.c_str(); }
    bool GetScenePaths(const char*, core::string&, core::string&, core::string&) override { return false; }
    void CollectPreloadDependencies(const std::vector<SharedString>&, dynamic_array<InstanceID>&, bool) override {}
    void CollectLoadedBundleObjects(dynamic_array<InstanceID>&) override {}
    bool IsAssetBundleType(const Type*) override { return false; }
    bool FindObjectsByName(Object*, const char*, dynamic_array<InstanceID>&) override { return false; }

private:
    std::string m_Prefix;
};

// Adds nothing to the folder fixture; it gives the opening tests a suite of their own.
class OpenGIDataFileTest : public FileTestFolder
{
};
} // namespace

TEST_F(OpenGIDataFileTest, OpensTheFileOrNamesBothPaths)
{
    ASSERT_EQ(mkdir(Path("GI").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("GI/3f").c_str(), 0755), 0);
    WriteText(Path("GI/3f/a.iws.neo"), "data");
    LogCapture log;
    {
        FileAccessor file;
        EXPECT_TRUE(OpenGIDataFile(file, Path("GI").c_str(), "3f/a.iws.neo", false));
        EXPECT_EQ(file.Size(), 4u);
    }
    {
        FileAccessor file;
        // The last argument turns off the message for a missing file, so the log is still empty
        // after this failure and the success before it.
        EXPECT_FALSE(OpenGIDataFile(file, Path("GI").c_str(), "3f/b.rsc.neo", true));
    }
    EXPECT_TRUE(log.Messages().empty());
    {
        FileAccessor file;
        EXPECT_FALSE(OpenGIDataFile(file, Path("GI").c_str(), "3f/b.rsc.neo", false));
    }
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Failed opening GI file at relative path: '3f/b.rsc.neo'. Absolute path: '" + Path("GI/3f/b.rsc.neo") + "'.\n");
}

TEST_F(OpenGIDataFileTest, ABundlesSceneFallsBackToItsLightmapsFolder)
{
    ASSERT_EQ(mkdir(Path("Lightmaps").c_str(), 0755), 0);
    WriteText(Path("Lightmaps/x.vis"), "vis");
    // The prefix is the test folder itself, so the scene path below starts with it. The scene
    // folder is never created, and x.vis exists only under Lightmaps.
    PrefixBundles bundles(Path(""));
    {
        Seam<IAssetBundle>::ScopedOverride bundlesSeam(&bundles);
        FileAccessor file;
        EXPECT_TRUE(OpenGIDataFile(file, Path("bundle/scene").c_str(), "x.vis", false));
        EXPECT_EQ(file.Size(), 3u);
    }
    // The override ended with the scope above. Without a bundle module the same call has no second
    // place to look, so it fails and logs once.
    FileAccessor other;
    LogCapture log;
    EXPECT_FALSE(OpenGIDataFile(other, Path("bundle/scene").c_str(), "x.vis", false));
    EXPECT_EQ(log.Messages().size(), 1u);
}
