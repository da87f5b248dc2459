/*
 * Mounts small archives written on the spot and checks what ArchiveFileSystem then serves. The
 * fixture builds one set of nodes and writes it to disk with the compression a test asks for; a
 * test mounts that file under m_Mount and opens, reads or lists nodes by path. The last two tests
 * go a level higher: they install the archive into the global file system and read through a
 * FileAccessor or the async read manager. An archive has to be mounted or installed before its
 * nodes can be found.
 */
#include <gtest/gtest.h>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ArchiveFileSystemTest : public ArchiveTestFolder
{
protected:
    void SetUp() override
    {
        ArchiveTestFolder::SetUp();
        m_Managers = CompressibleBytes(5000, 21);
        m_Level = RandomBytes(3000, 22);
        // The files take 5000 + 100 + 3000 + 2 = 8102 bytes, which blocks of 4096 split in two:
        // globalgamemanagers crosses the boundary, while level0, at 5100 to 8099, lies inside the
        // second block.
        m_Writer.AddFile("globalgamemanagers", m_Managers.data(), m_Managers.size());
        m_Writer.AddDirectory("Managed");
        m_Writer.AddFile("Managed/Core.dll", m_Level.data(), 100);
        m_Writer.AddFile("level0", m_Level.data(), m_Level.size());
        // A name that begins with another node's whole name, which tells prefix matches from exact
        // ones.
        m_Writer.AddFile("level0b", "xy", 2);
        m_Mount = Path("Data");
    }

    std::string Write(const std::string& name, uint32_t blockCompression = kArchiveCompressionNone)
    {
        ArchiveWriter::Options options;
        options.blockCompression = blockCompression;
        options.blockSize = 4096;
        return WriteArchiveFile(name, WriteArchive(m_Writer, options));
    }

    std::vector<uint8_t> m_Managers;
    std::vector<uint8_t> m_Level;
    ArchiveWriter m_Writer;
    std::string m_Mount;
};

TEST_F(ArchiveFileSystemTest, FilesOpenUnderTheMountPointAndTheArchiveFolder)
{
    // The slash at the end of the mount point is dropped, so paths joined to it with a slash still
    // match.
    ArchiveFileSystem archive((m_Mount + "/").c_str());
    EXPECT_EQ(archive.GetMountPoint(), m_Mount.c_str());
    const std::string path = Write("data.velto3d", kArchiveCompressionLz4);
    ASSERT_TRUE(archive.MountArchive(path.c_str()));

    // The same node answers to two paths: one below the mount point and one below the folder that
    // holds the archive file.
    for (const std::string& name : {m_Mount + "/globalgamemanagers", Path("globalgamemanagers")})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(archive.CanHandle(name.c_str()));
        FileEntry entry;
        entry.SetPath(name.c_str());
        entry.SetHandlers(&archive, &archive);
        EXPECT_TRUE(archive.Exists(entry));
        EXPECT_EQ(archive.Size(entry), m_Managers.size());
        ASSERT_TRUE(archive.Open(entry, kFileModeRead, 0));
        std::vector<uint8_t> bytes(m_Managers.size());
        uint64_t read = 0;
        ASSERT_TRUE(archive.Read(entry, bytes.size(), bytes.data(), &read));
        EXPECT_EQ(bytes, m_Managers);
        EXPECT_TRUE(archive.Close(entry));
        // The first Close ended the open, so a second one on the same entry has to report failure.
        EXPECT_FALSE(archive.Close(entry));
    }
    EXPECT_FALSE(archive.CanHandle("/elsewhere/globalgamemanagers"));
    FileEntry folder;
    folder.SetPath((m_Mount + "/Managed").c_str());
    EXPECT_TRUE(archive.IsDirectory(folder));
    core::string parent;
    EXPECT_TRUE(archive.GetParentDirectory((m_Mount + "/Managed/Core.dll").c_str(), parent));
    EXPECT_EQ(parent, (m_Mount + "/Managed").c_str());
}

TEST_F(ArchiveFileSystemTest, OpenFilesAreReadOnlyAndStayInsideTheirNode)
{
    ArchiveFileSystem archive(m_Mount.c_str());
    ASSERT_TRUE(archive.MountArchive(Write("data.velto3d", kArchiveCompressionLzma).c_str()));
    FileEntry entry;
    entry.SetPath((m_Mount + "/level0").c_str());
    EXPECT_FALSE(archive.Open(entry, kFileModeWrite, 0));
    EXPECT_FALSE(archive.Open(entry, kFileModeReadWrite, 0));
    ASSERT_TRUE(archive.Open(entry, kFileModeRead, 0));
    uint64_t count = 0;
    EXPECT_FALSE(archive.Write(entry, 1, "x", &count));
    EXPECT_FALSE(archive.SetLength(entry, 1));

    const uint64_t size = m_Level.size();
    // Seek refuses the end position itself, and kSeekEnd counts backwards. With 3000 bytes, 0 from
    // the end and 3000 from the start both name position 3000 and fail, while 1 from the end gives
    // 2999.
    EXPECT_FALSE(archive.Seek(entry, 0, kSeekEnd));
    EXPECT_FALSE(archive.Seek(entry, static_cast<int64_t>(size), kSeekBegin));
    EXPECT_FALSE(archive.Seek(entry, 0, static_cast<SeekOrigin>(7)));
    ASSERT_TRUE(archive.Seek(entry, 1, kSeekEnd));
    EXPECT_EQ(archive.Position(entry), static_cast<int64_t>(size - 1));
    uint8_t bytes[8] = {};
    // Eight bytes are asked for with one left: the read succeeds with a count of 1 and moves the
    // position to 3000, which Seek would refuse.
    ASSERT_TRUE(archive.Read(entry, 8, bytes, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(bytes[0], m_Level.back());
    EXPECT_EQ(archive.Position(entry), static_cast<int64_t>(size));

    // ReadAt is looser than Seek: an offset equal to the size succeeds with no bytes, and one past
    // it fails. The count is 0 in both cases.
    EXPECT_TRUE(archive.ReadAt(entry, size, 4, bytes, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(archive.ReadAt(entry, size + 1, 4, bytes, &count));
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(archive.ReadAt(entry, 10, 4, bytes, &count));
    EXPECT_TRUE(std::equal(bytes, bytes + 4, m_Level.begin() + 10));
    EXPECT_TRUE(archive.Close(entry));
}

TEST_F(ArchiveFileSystemTest, SecondMountOfOnePathIsRefused)
{
    ArchiveFileSystem archive(m_Mount.c_str());
    const std::string path = Write("data.velto3d");
    ASSERT_TRUE(archive.MountArchive(path.c_str()));
    // The file on disk is replaced by one whose level0 has 5 bytes. Size still gives 3000
    // afterwards, which shows that the refused mount left the first one's nodes in place.
    ArchiveWriter other;
    other.AddFile("level0", "other", 5);
    ArchiveWriter::Options options;
    WriteArchiveFile("data.velto3d", WriteArchive(other, options));
    EXPECT_FALSE(archive.MountArchive(path.c_str()));
    FileEntry entry;
    entry.SetPath((m_Mount + "/level0").c_str());
    EXPECT_EQ(archive.Size(entry), m_Level.size());
}

TEST_F(ArchiveFileSystemTest, OpenFailsWhenTheArchiveCannotBeReopened)
{
    ArchiveFileSystem archive(m_Mount.c_str());
    const std::string path = Write("data.velto3d");
    ASSERT_TRUE(archive.MountArchive(path.c_str()));
    // Open goes back to the file by its path, so deleting it after a successful mount makes Open
    // fail. The entry must then carry no file data.
    ASSERT_EQ(remove(path.c_str()), 0);
    LogCapture log;
    FileEntry entry;
    entry.SetPath((m_Mount + "/level0").c_str());
    EXPECT_FALSE(archive.Open(entry, kFileModeRead, 0));
    EXPECT_EQ(entry.GetFileData(), nullptr);
    EXPECT_TRUE(log.Contains("Unable to open archive file: " + path));
}

TEST_F(ArchiveFileSystemTest, StoredNodesHaveABackingFile)
{
    ArchiveFileSystem archive(m_Mount.c_str());
    const std::string stored = Write("stored.velto3d");
    // The prefixes put the nodes of the two archives under s/ and p/, which keeps equal names
    // apart within one mount point.
    ASSERT_TRUE(archive.MountArchive(stored.c_str(), "s/"));
    ASSERT_TRUE(archive.MountArchive(Write("packed.velto3d", kArchiveCompressionLz4).c_str(), "p/"));

    FileEntry entry;
    entry.SetPath((m_Mount + "/s/level0").c_str());
    core::string backing;
    uint64_t offset = 0, size = 0;
    // With stored blocks a node's bytes lie in the archive file as they are, so an offset and a
    // size are enough to find them; the substr below checks that range against the file itself.
    ASSERT_TRUE(archive.GetBackingFile(entry, backing, offset, size));
    EXPECT_EQ(backing, stored.c_str());
    EXPECT_EQ(size, m_Level.size());
    const std::string text = ReadText(stored);
    EXPECT_EQ(text.substr(offset, size), std::string(m_Level.begin(), m_Level.end()));

    // This is the compressible node, so its blocks really are packed and the file holds no plain
    // range to hand out. Random bytes could end up in a block kept as stored.
    entry.SetPath((m_Mount + "/p/globalgamemanagers").c_str());
    EXPECT_FALSE(archive.GetBackingFile(entry, backing, offset, size));
}

TEST_F(ArchiveFileSystemTest, EnumerateListsNodesUnderAKey)
{
    ArchiveFileSystem archive(m_Mount.c_str());
    ASSERT_TRUE(archive.MountArchive(Write("data.velto3d").c_str()));
    // Returns just the paths and passes Enumerate's own result out through ok, because an empty
    // list alone does not tell whether the call failed.
    auto list = [&](const std::string& path, bool recursive, bool* ok) {
        DirectoryListing listing;
        uint64_t total = 0;
        *ok = archive.Enumerate(path.c_str(), listing, recursive, total, 0);
        std::vector<std::string> names;
        for (size_t i = 0; i < listing.size(); ++i)
            names.push_back(listing[i].path);
        return names;
    };
    bool ok = false;
    const std::string folder = m_Root;
    // Listed paths start with the archive's folder, m_Root, although the query names the mount
    // point. Without recursion Managed appears as one entry and Core.dll beneath it does not.
    EXPECT_EQ(list(m_Mount + "/", false, &ok), (std::vector<std::string>{folder + "/Managed", folder + "/globalgamemanagers", folder + "/level0",
                                                                           folder + "/level0b"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(list(m_Mount + "/Managed/", true, &ok), (std::vector<std::string>{folder + "/Managed/Core.dll"}));
    // The key works as a text prefix: level0 finds level0b, but not the node whose path equals the
    // key.
    EXPECT_EQ(list(m_Mount + "/level0", false, &ok), (std::vector<std::string>{folder + "/level0b"}));
    EXPECT_TRUE(list(m_Mount + "/Other", false, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(ArchiveFileSystemTest, ArchiveWithoutDirectoryMountsWithNoFiles)
{
    ArchiveWriter::Options options;
    options.withDirectory = false;
    ArchiveFileSystem archive(m_Mount.c_str());
    // A missing directory is no error at mount time. The archive just adds no names, so a lookup
    // fails, and so does listing the mount point itself.
    ASSERT_TRUE(archive.MountArchive(WriteArchiveFile("bare.velto3d", WriteArchive(m_Writer, options)).c_str()));
    FileEntry entry;
    entry.SetPath((m_Mount + "/level0").c_str());
    EXPECT_FALSE(archive.Exists(entry));
    DirectoryListing listing;
    uint64_t total = 0;
    EXPECT_FALSE(archive.Enumerate(m_Mount.c_str(), listing, true, total, 0));
}

TEST_F(ArchiveFileSystemTest, InstalledArchiveWinsOverDeviceFiles)
{
    Seam<ArchiveHandlerServices>::ScopedOverride archiveHandlerServicesSeam;
    InstallArchiveFileSystemFactory();
    ASSERT_EQ(mkdir(m_Mount.c_str(), 0755), 0);
    // level0 exists on the device with 11 bytes and in the archive with 3000, so the read below
    // cannot mix them up. loose.txt is not in the archive and must still be found on the device.
    WriteText(m_Mount + "/level0", "device copy");
    WriteText(m_Mount + "/loose.txt", "loose");
    const std::string archivePath = Write("Data/data.velto3d", kArchiveCompressionLz4);
    ConsoleCapture console;
    ASSERT_TRUE(GetFileSystem().InstallPlayerDataArchive(m_Mount.c_str(), archivePath.c_str()));
    FileAccessor file;
    ASSERT_TRUE(file.Open((m_Mount + "/level0").c_str(), kFileModeRead));
    std::vector<uint8_t> bytes(m_Level.size());
    uint64_t read = 0;
    ASSERT_TRUE(file.Read(bytes.size(), bytes.data(), &read));
    EXPECT_EQ(bytes, m_Level);
    file.Close();
    FileAccessor loose;
    ASSERT_TRUE(loose.Open((m_Mount + "/loose.txt").c_str(), kFileModeRead));
    char text[5];
    ASSERT_TRUE(loose.Read(5, text, &read));
    EXPECT_EQ(std::string(text, 5), "loose");
    loose.Close();
}

// Serialized files are read through the read manager; after the install its
// reads of the data folder come from the archive.
TEST_F(ArchiveFileSystemTest, ReadManagerReadsFilesOfTheInstalledArchive)
{
    Seam<ArchiveHandlerServices>::ScopedOverride archiveHandlerServicesSeam;
    InstallArchiveFileSystemFactory();
    ASSERT_EQ(mkdir(m_Mount.c_str(), 0755), 0);
    const std::string archivePath = Write("Data/data.velto3d", kArchiveCompressionLzma);
    ConsoleCapture console;
    ASSERT_TRUE(GetFileSystem().InstallPlayerDataArchive(m_Mount.c_str(), archivePath.c_str()));
    InitializeAsyncReadManager();
    std::vector<uint8_t> bytes(1000);
    AsyncReadCommand command;
    command.path = (m_Mount + "/globalgamemanagers").c_str();
    command.buffer = bytes.data();
    command.size = bytes.size();
    // Bytes 4000 to 4999 cross the block boundary at 4096 and stop exactly at the end of the file.
    command.offset = 4000;
    GetAsyncReadManagerPtr()->SyncRequest(command);
    EXPECT_EQ(command.status.load(), kAsyncReadDone);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), m_Managers.begin() + 4000));

    std::vector<uint8_t> level(m_Level.size());
    AsyncReadCommand background;
    background.path = (m_Mount + "/level0").c_str();
    background.buffer = level.data();
    background.size = level.size();
    // The read fills level after this call has returned, so the command and its buffer must both
    // stay alive until the status leaves kAsyncReadQueued.
    GetAsyncReadManagerPtr()->Request(background);
    // The loop ends on any status other than queued, so the check after it is what tells a
    // finished read from a failed one.
    while (background.status.load() == kAsyncReadQueued)
        Thread::Sleep(0.001);
    EXPECT_EQ(background.status.load(), kAsyncReadDone);
    EXPECT_EQ(level, m_Level);
    CleanupAsyncReadManager();
}
} // namespace
