/*
 * Exercises the asset catalog handler against a small bundle folder that is created for each test
 * and deleted after it. Most tests drive the handler directly through entries from CatalogEntry,
 * which attaches them without any mounting; the last one mounts a handler from the factory and
 * reads through File. The host configuration and the main bundle path are shared by the whole
 * process, so the fixture resets them both before and after each test.
 */
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/DataAsset.h"
#include "Host/iOS/HostConfiguration.h"
#include "PlatformDependent/rUderaVazuda/AssetCatalogFileSystemHandler.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// A bundle whose catalog holds "pose" (256 bytes, byte i = i) and
// "nested/clip" (3 bytes), beside a folder "folder" and a file "secret"
// outside the catalog.
class AssetCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velto-asset-catalog-XXXXXX";
        // mkdtemp writes the unique suffix into the array itself, so the pattern cannot be a
        // string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Bundle = pattern;
        std::filesystem::create_directories(m_Bundle + "/DataAssets/nested");
        std::filesystem::create_directories(m_Bundle + "/DataAssets/folder");
        // Each byte equals its own offset, so the first byte of a read tells where the read began.
        std::string pose(256, '\0');
        for (size_t i = 0; i < pose.size(); ++i)
            pose[i] = static_cast<char>(i);
        WriteFile("DataAssets/pose", pose);
        WriteFile("DataAssets/nested/clip", "abc");
        WriteFile("secret", "outside");
        // Drops settings an earlier test may have left, such as another system version.
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        ios::Bundle::SetMainPath(m_Bundle);
    }
    void TearDown() override
    {
        // The bundle path is cleared before the folder goes, so the main bundle never names a
        // deleted folder.
        ios::Bundle::SetMainPath("");
        ios::CurrentHostConfiguration() = ios::HostConfiguration();
        std::filesystem::remove_all(m_Bundle);
    }
    void WriteFile(const std::string& name, const std::string& contents)
    {
        // The stream is a temporary: it is flushed and closed at the end of the statement, so the
        // file is complete when the next step reads it. The parent folder must already exist.
        std::ofstream(m_Bundle + "/" + name, std::ios::binary) << contents;
    }

    std::string m_Bundle;
    AssetCatalogFileSystemHandler m_Handler{"res:"};
};

// An entry set to the handler directly, without the file system's chain.
FileEntry CatalogEntry(AssetCatalogFileSystemHandler& handler, const char* path)
{
    FileEntry entry;
    entry.SetPath(path);
    handler.Attach(entry);
    return entry;
}

TEST_F(AssetCatalogTest, AssetNamesSkipTheRootAndLeadingSlashes)
{
    // The root "res:" and any slashes right after it are dropped, so one asset answers to several
    // spellings. A slash inside the name stays.
    EXPECT_STREQ(m_Handler.AssetNameOf("res:pose").c_str(), "pose");
    EXPECT_STREQ(m_Handler.AssetNameOf("res:///pose").c_str(), "pose");
    EXPECT_STREQ(m_Handler.AssetNameOf("res:nested/clip").c_str(), "nested/clip");
    EXPECT_TRUE(m_Handler.CanHandle("res:pose"));
    EXPECT_TRUE(m_Handler.IsAbsolute("res:"));
    EXPECT_FALSE(m_Handler.CanHandle("/data/pose"));
    EXPECT_STREQ(m_Handler.Name(), "AssetCatalog");

    for (const char* path : {"res:pose", "res:///pose"})
    {
        FileEntry entry = CatalogEntry(m_Handler, path);
        EXPECT_TRUE(m_Handler.Exists(entry)) << path;
        EXPECT_EQ(m_Handler.Size(entry), 256u) << path;
    }
}

TEST_F(AssetCatalogTest, ReadsClampAtTheEnd)
{
    FileEntry entry = CatalogEntry(m_Handler, "res:pose");
    uint8_t buffer[64] = {};
    uint64_t read = 99;
    // Exists and Size work on an entry that is not open, but reading needs Open first; the refused
    // read leaves the position at 0.
    EXPECT_FALSE(m_Handler.ReadAt(entry, 0, 8, buffer, &read));
    EXPECT_EQ(m_Handler.Position(entry), 0);
    ASSERT_TRUE(m_Handler.Open(entry, kFileModeRead, 0));
    EXPECT_EQ(m_Handler.Size(entry), 256u);

    // Only 256 - 200 = 56 bytes remain, so the read succeeds with a short count and its last byte
    // is 200 + 55 = 255. ReadAt also moves the position, here to 256.
    ASSERT_TRUE(m_Handler.ReadAt(entry, 200, 64, buffer, &read));
    EXPECT_EQ(read, 56u);
    EXPECT_EQ(buffer[0], 200);
    EXPECT_EQ(buffer[55], 255);
    EXPECT_EQ(m_Handler.Position(entry), 256);
    // Reading at or past the end is a success with 0 bytes, not an error; callers must look at the
    // count.
    ASSERT_TRUE(m_Handler.Read(entry, 64, buffer, &read));
    EXPECT_EQ(read, 0u);
    ASSERT_TRUE(m_Handler.ReadAt(entry, 1000, 64, buffer, &read));
    EXPECT_EQ(read, 0u);

    ASSERT_TRUE(m_Handler.Seek(entry, 10, kSeekBegin));
    ASSERT_TRUE(m_Handler.Read(entry, 4, buffer, &read));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(m_Handler.Position(entry), 14);

    // Close releases the entry's file data, which is why a second Close and a later Read both
    // fail.
    EXPECT_TRUE(m_Handler.Close(entry));
    EXPECT_EQ(entry.GetFileData(), nullptr);
    EXPECT_FALSE(m_Handler.Close(entry));
    EXPECT_FALSE(m_Handler.Read(entry, 4, buffer, &read));
}

TEST_F(AssetCatalogTest, SeeksOverEveryOrigin)
{
    struct Case
    {
        uint64_t from;
        int64_t offset;
        int origin;
        bool succeeds;
        int64_t position;
    };
    // Positions 0 to 256 are valid, the end included. kSeekEnd counts backwards: offset 6 gives
    // 256 - 6 = 250, and -1 would give 257 and is refused. A refused seek leaves the position at
    // 50, while an unknown origin (0 or 9) succeeds and goes to 0.
    const Case cases[] = {
        {50, 20, kSeekBegin, true, 20},   {50, 20, kSeekCurrent, true, 70},  {50, -20, kSeekCurrent, true, 30},
        {50, 0, kSeekEnd, true, 256},     {50, 6, kSeekEnd, true, 250},      {50, 256, kSeekBegin, true, 256},
        {50, 257, kSeekBegin, false, 50}, {50, -51, kSeekCurrent, false, 50}, {50, 257, kSeekEnd, false, 50},
        {50, -1, kSeekEnd, false, 50},    {50, 20, 0, true, 0},              {50, 20, 9, true, 0},
    };
    for (const Case& c : cases)
    {
        FileEntry entry = CatalogEntry(m_Handler, "res:pose");
        ASSERT_TRUE(m_Handler.Open(entry, kFileModeRead, 0));
        // Puts the entry at the starting position, so a refused seek can be told from one that
        // went to 0.
        ASSERT_TRUE(m_Handler.Seek(entry, static_cast<int64_t>(c.from), kSeekBegin));
        EXPECT_EQ(m_Handler.Seek(entry, c.offset, static_cast<SeekOrigin>(c.origin)), c.succeeds) << c.offset << " " << c.origin;
        EXPECT_EQ(m_Handler.Position(entry), c.position) << c.offset << " " << c.origin;
        m_Handler.Close(entry);
    }
    FileEntry closed = CatalogEntry(m_Handler, "res:pose");
    EXPECT_FALSE(m_Handler.Seek(closed, 0, kSeekBegin));
}

TEST_F(AssetCatalogTest, NothingChanges)
{
    FileEntry entry = CatalogEntry(m_Handler, "res:pose");
    for (FileMode mode : {kFileModeWrite, kFileModeReadWrite, kFileModeAppend})
        EXPECT_FALSE(m_Handler.Open(entry, mode, 0)) << mode;
    // The entry is opened for reading so that the write calls below are refused on an open file,
    // not merely for want of one.
    ASSERT_TRUE(m_Handler.Open(entry, kFileModeRead, 0));
    uint64_t written = 0;
    EXPECT_FALSE(m_Handler.Write(entry, 1, "x", &written));
    EXPECT_FALSE(m_Handler.WriteAt(entry, 0, 1, "x", &written));
    EXPECT_FALSE(m_Handler.SetLength(entry, 0));
    EXPECT_TRUE(m_Handler.Close(entry));

    EXPECT_FALSE(m_Handler.Delete(entry, true));
    EXPECT_FALSE(m_Handler.CreateAsDirectory(entry));
    EXPECT_FALSE(m_Handler.IsDirectory(entry));
    // Locking reports success although nothing can be written, unlike the other calls around it.
    EXPECT_TRUE(m_Handler.Lock(entry, static_cast<FileLockMode>(0)));
    DirectoryListing listing;
    uint64_t total = 0;
    EXPECT_FALSE(m_Handler.Enumerate("res:", listing, true, total, 0));
    EXPECT_TRUE(std::filesystem::exists(m_Bundle + "/DataAssets/pose"));

    core::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    // An asset has no plain file to offer, and the reason is left on the entry as its error.
    EXPECT_FALSE(m_Handler.GetBackingFile(entry, path, offset, size));
    EXPECT_EQ(entry.GetError(), kFileErrorNotSupported);
}

TEST_F(AssetCatalogTest, NamesOutsideTheCatalogAreMissing)
{
    // Names are matched as written, not resolved as disk paths: "nested/../pose" and
    // "nested//clip" would both reach real files, yet are missing. Folders and the empty name are
    // not assets either.
    for (const char* path : {"res:missing", "res:../secret", "res:nested/../pose", "res:nested//clip", "res:folder",
                             "res:nested", "res:", "res:pose/"})
    {
        FileEntry entry = CatalogEntry(m_Handler, path);
        EXPECT_FALSE(m_Handler.Exists(entry)) << path;
        EXPECT_EQ(m_Handler.Size(entry), 0u) << path;
        EXPECT_FALSE(m_Handler.Open(entry, kFileModeRead, 0)) << path;
    }
    FileEntry nested = CatalogEntry(m_Handler, "res:nested/clip");
    EXPECT_EQ(m_Handler.Size(nested), 3u);
    // File entries turn a backslash into "/"; the catalog itself refuses it.
    EXPECT_FALSE(ios::DataAsset::WithName("nested\\clip"));
    // The catalog refuses a leading slash; "res:/pose" works only because the handler strips it
    // first.
    EXPECT_FALSE(ios::DataAsset::WithName("/pose"));
    EXPECT_TRUE(ios::DataAsset::WithName("nested/clip"));
}

// Collects each console message as formatted text, cut at 511 characters; userData must point to a
// vector of strings that outlives the hook.
bool RecordAssetCatalogConsole(void* userData, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    static_cast<std::vector<std::string>*>(userData)->push_back(text);
    return true;
}

TEST_F(AssetCatalogTest, SystemsBeforeNineHaveNoCatalog)
{
    ios::CurrentHostConfiguration().systemVersion = "8.4";
    std::vector<std::string> console;
    SetConsoleHook(&RecordAssetCatalogConsole, &console);
    FileEntry entry = CatalogEntry(m_Handler, "res:/pose");
    const bool exists = m_Handler.Exists(entry);
    // The hook is removed before anything is asserted, because a failing ASSERT returns at once
    // and would leave the hook pointing at the local vector.
    SetConsoleHook(nullptr, nullptr);
    EXPECT_FALSE(exists);
    ASSERT_EQ(console.size(), 1u);
    // The message carries the asset name, "pose", not the path "res:/pose" that was asked for.
    EXPECT_EQ(console[0], "Asset catalog file system is available since iOS9 (path: \"pose\")");
}

TEST_F(AssetCatalogTest, TheFileSystemReadsThroughTheMountedHandler)
{
    FileSystemHandler* handler = CreateAssetCatalogFileSystemHandler();
    ASSERT_TRUE(GetFileSystem().Mount(handler));
    {
        // The inner block destroys the File before its handler is unmounted and deleted.
        File file;
        ASSERT_TRUE(file.Open("res:nested/clip"));
        EXPECT_EQ(file.GetSize(), 3u);
        // The fourth byte stays zero and ends the string after the three bytes read.
        char text[4] = {};
        EXPECT_EQ(file.Read(0, text, 3), 3u);
        EXPECT_STREQ(text, "abc");
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.Open("res:missing"));
    }
    EXPECT_TRUE(GetFileSystem().Unmount(handler));
    // Unmounting does not end the handler's life here: the test deletes it, and only once the file
    // system no longer lists it.
    delete handler;
}
}
