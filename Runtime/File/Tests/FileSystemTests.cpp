/*
 * Checks how paths find their handler and what files, entries and chains then do. An entry picks
 * its handler from its path, with mounted handlers asked before the root, and an accessor opens
 * the entry and passes reads and writes to whatever handler the open settled on. The later tests
 * install a small fake archive in front of the local files and check which of the two answers.
 * Handlers are mounted by pointer and many are locals of a test, so they are unmounted before the
 * test body ends, ahead of the fixture's clean-up.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/IFile.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/File/Tests/FileTestSupport.h"

namespace
{
class FileSystemTest : public FileTestFolder
{
};

// Failures come back as marker texts, so a failed comparison shows whether the open or the read
// went wrong. An empty file gives an empty string without any read.
std::string ReadAllThroughFileSystem(const std::string& path)
{
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kFileModeRead))
        return "<not opened>";
    std::string text(static_cast<size_t>(accessor.Size()), '\0');
    uint64_t read = 0;
    if (!text.empty() && (!accessor.ReadAt(0, text.size(), text.data(), &read) || read != text.size()))
        return "<short read>";
    return text;
}

// An entry for the path that belongs to the given handler.
FileEntry EntryFor(FileSystemHandler& handler, const char* path)
{
    FileEntry entry(path);
    // The constructor has already chosen a handler from the path. Attach replaces that choice,
    // which lets a test address a handler or chain that was never mounted.
    handler.Attach(entry);
    return entry;
}
} // namespace

TEST_F(FileSystemTest, MountedHandlersAreAskedLastMountedFirstThenTheRoot)
{
    FileSystem& fileSystem = GetFileSystem();
    MemoryFileSystem first("mem:/");
    MemoryFileSystem second("mem:/");

    // The root answers for whatever no mounted handler claims, even a path with a foreign prefix,
    // so the result here is not null.
    EXPECT_EQ(fileSystem.FindHandler("mem:/a"), fileSystem.GetRoot());
    ASSERT_TRUE(fileSystem.Mount(&first));
    ASSERT_TRUE(fileSystem.Mount(&second));
    EXPECT_EQ(fileSystem.FindHandler("mem:/a"), &second);
    EXPECT_EQ(fileSystem.FindHandler(Path("a").c_str()), fileSystem.GetRoot());
    EXPECT_STREQ(fileSystem.GetRoot()->Name(), "Local");
    // This asks about mounted handlers only: the path that falls through to the root gives false,
    // although the root can serve it.
    EXPECT_TRUE(FileSystemHandlesPath("mem:/a"));
    EXPECT_FALSE(FileSystemHandlesPath(Path("a").c_str()));

    EXPECT_TRUE(fileSystem.Unmount(&second));
    // Removing the newer handler uncovers the older one, which stayed mounted beneath it.
    EXPECT_EQ(fileSystem.FindHandler("mem:/a"), &first);
    EXPECT_TRUE(fileSystem.Unmount(&first));
}

TEST_F(FileSystemTest, MountRefusesNullAndRepeatsAndUnmountRefusesStrangers)
{
    FileSystem& fileSystem = GetFileSystem();
    MemoryFileSystem a("a:/");
    MemoryFileSystem b("b:/");
    MemoryFileSystem c("c:/");

    EXPECT_FALSE(fileSystem.Mount(nullptr));
    EXPECT_TRUE(fileSystem.Mount(&a));
    EXPECT_FALSE(fileSystem.Mount(&a));
    EXPECT_FALSE(fileSystem.Unmount(&b));
    EXPECT_TRUE(fileSystem.Mount(&b));
    EXPECT_TRUE(fileSystem.Mount(&c));
    // b is the middle one of three, so its removal must close the gap without losing a neighbour
    // on either side.
    EXPECT_TRUE(fileSystem.Unmount(&b));
    EXPECT_FALSE(fileSystem.Unmount(&b));
    // The rest keep their order: both still claim their own paths.
    EXPECT_EQ(fileSystem.FindHandler("a:/x"), &a);
    EXPECT_EQ(fileSystem.FindHandler("c:/x"), &c);
    fileSystem.Unmount(&a);
    fileSystem.Unmount(&c);
}

TEST_F(FileSystemTest, EntryPathsTurnBackslashesIntoSlashes)
{
    FileEntry entry("dir\\sub\\file.txt");
    EXPECT_STREQ(entry.GetPath(), "dir/sub/file.txt");
    EXPECT_EQ(entry.GetHandler(), GetFileSystem().GetRoot());
}

TEST_F(FileSystemTest, APathTooLongIsCutButActsOnNothing)
{
    // Build a real file whose path is exactly the first kMaxPathLength bytes of
    // a longer path, so that a cut path would name it.
    std::string prefix = m_Root;
    // Every round adds 201 bytes, a slash and 200 letters. The loop ends once another 201 would
    // reach the limit, so the last name needs at most 200 letters and stays below the usual
    // 255-byte limit for one name.
    while (prefix.size() + 201 < kMaxPathLength)
    {
        prefix += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(prefix.c_str(), 0755), 0);
    }
    const std::string cutPath = prefix + "/" + std::string(kMaxPathLength - prefix.size() - 1, 'f');
    ASSERT_EQ(cutPath.size(), kMaxPathLength);
    WriteText(cutPath, "keep me");
    // The long path is 2000 bytes in all. The subtraction is unsigned, so this needs
    // kMaxPathLength to be below 2000.
    const std::string longPath = cutPath + std::string(2000 - cutPath.size(), 'x');

    FileEntry entry(longPath.c_str());
    EXPECT_EQ(strlen(entry.GetPath()), kMaxPathLength);
    EXPECT_EQ(std::string(entry.GetPath()), cutPath);
    EXPECT_TRUE(entry.IsPathTooLong());
    // With no handler the entry has nothing to act through, so the queries below give false or 0
    // even though a file with the cut path exists.
    EXPECT_EQ(entry.GetHandler(), nullptr);
    EXPECT_FALSE(entry.Exists());
    EXPECT_EQ(entry.Size(), 0u);
    EXPECT_FALSE(entry.Delete());

    FileAccessor accessor;
    // Write mode makes this strict: an open that went by the cut path would empty the real file,
    // and the text read back below would differ.
    EXPECT_FALSE(accessor.Open(entry, kFileModeWrite));
    EXPECT_FALSE(accessor.Open(longPath.c_str(), kFileModeWrite));
    EXPECT_FALSE(DeleteFileOrDirectory(longPath.c_str(), true));
    EXPECT_EQ(ReadText(cutPath), "keep me");

    // The mark has to travel with the copy. The cut path alone looks like a valid name, and a copy
    // without the mark would act on the wrong file.
    FileEntry copy(entry);
    EXPECT_TRUE(copy.IsPathTooLong());
    EXPECT_FALSE(copy.Exists());
}

TEST_F(FileSystemTest, RelativePathsResolveThroughTheLocalHandler)
{
    FileSystem& fileSystem = GetFileSystem();
    MemoryFileSystem& memory = fileSystem.GetMemory();
    // While the memory handler is mounted its paths count as absolute and resolve to themselves;
    // otherwise the local handler would be the one to resolve them.
    ASSERT_TRUE(fileSystem.Mount(&memory));

    const core::string previous = fileSystem.SetCurrentDirectory(m_Root.c_str());
    EXPECT_FALSE(previous.empty());
    EXPECT_EQ(std::string(fileSystem.ResolvePath("rel/file").c_str()), m_Root + "/rel/file");
    EXPECT_EQ(fileSystem.ResolvePath("mem:/Data/x"), "mem:/Data/x");
    EXPECT_EQ(fileSystem.ResolvePath("/abs"), "/abs");
    EXPECT_TRUE(fileSystem.IsAbsolute("mem:/x"));
    EXPECT_FALSE(fileSystem.IsAbsolute("rel"));

    // A current directory too long to hold is refused; the old one stays.
    const std::string tooLong(kMaxPathLength + 1, 'a');
    // The call returns the directory that was current before it, so this line gives m_Root whether
    // or not the change was refused. The next line is the one that shows the refusal.
    EXPECT_EQ(std::string(fileSystem.SetCurrentDirectory(("/" + tooLong).c_str()).c_str()), m_Root);
    EXPECT_EQ(std::string(fileSystem.GetCurrentDirectory().c_str()), m_Root);
    fileSystem.Unmount(&memory);
}

TEST_F(FileSystemTest, AccessorCloseAndFailedOpens)
{
    FileAccessor neverOpened;
    EXPECT_TRUE(neverOpened.Close());
    EXPECT_FALSE(neverOpened.IsOpen());

    FileAccessor failed;
    EXPECT_FALSE(failed.Open(Path("missing").c_str(), kFileModeRead));
    // IsOpen stays true after a failed open until Close is called, so callers must go by the
    // result of Open and not by IsOpen.
    EXPECT_TRUE(failed.IsOpen());
    EXPECT_EQ(failed.GetEntry().GetError(), kFileErrorNotFound);
    EXPECT_TRUE(failed.Close());
    // Closing twice, like closing an accessor that was never opened, counts as success.
    EXPECT_TRUE(failed.Close());
}

TEST_F(FileSystemTest, AnEmptyChainAnswersNothing)
{
    HandlerChain chain;
    FileEntry entry;
    // The chain takes both roles, the handler for the path and the one for the open file, so every
    // call below reaches the chain itself.
    entry.SetHandlers(&chain, &chain);
    EXPECT_STREQ(chain.Name(), "Chain");
    EXPECT_FALSE(chain.Open(entry, kFileModeRead, 0));
    EXPECT_FALSE(chain.Exists(entry));
    EXPECT_FALSE(chain.CanHandle("x"));
    EXPECT_FALSE(chain.IsDirectory(entry));
    EXPECT_EQ(chain.Size(entry), 0u);
    // With no handler to ask, the path comes back unchanged, while the last component is null and
    // not an empty string.
    EXPECT_EQ(chain.ToAbsolute("rel"), "rel");
    EXPECT_EQ(chain.GetLastComponent("a/b"), nullptr);
    // Close succeeds where the other operations fail, because there is nothing left to close.
    EXPECT_TRUE(chain.Close(entry));
    EXPECT_FALSE(chain.Touch(entry));
    EXPECT_TRUE(chain.GetIdentity(entry).IsZero());
    EXPECT_FALSE(chain.IsReadOnly(entry));
    // A refused operation leaves its reason in the entry, where the caller can read it afterwards.
    EXPECT_EQ(entry.GetError(), kFileErrorNotSupported);
    DirectoryListing listing;
    uint64_t total = 0;
    EXPECT_FALSE(chain.Enumerate("x", listing, false, total, 0));
    entry.SetHandlers(nullptr, nullptr);
}

TEST_F(FileSystemTest, AChainAsksItsHandlersLastAddedFirst)
{
    MemoryFileSystem older("mem:/");
    MemoryFileSystem newer("mem:/");
    // The chain is declared after the handlers it points to, so it is destroyed before them.
    HandlerChain chain;
    chain.Add(&older);
    chain.Add(&newer);

    FileEntry directory = EntryFor(older, "mem:/dir");
    // The folder is made in the older handler only, so the chain has to go on past the newer one
    // to find it.
    ASSERT_TRUE(older.CreateAsDirectory(directory));
    FileEntry asked = EntryFor(chain, "mem:/dir");
    EXPECT_TRUE(chain.Exists(asked));
    EXPECT_TRUE(chain.IsDirectory(asked));

    // Open goes to the first handler that opens; the entry then belongs to it.
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(EntryFor(chain, "mem:/f"), kFileModeWrite));
    // The entry started out attached to the chain. Later calls go straight to the handler that
    // opened the file and do not search again.
    EXPECT_EQ(accessor.GetEntry().GetHandler(), &newer);
    EXPECT_TRUE(accessor.Close());
    // The path is still unknown to the newer handler: asking through the chain created nothing
    // there.
    EXPECT_FALSE(newer.Exists(asked));

    // Listings gather every handler's entries.
    DirectoryListing listing;
    uint64_t total = 0;
    EXPECT_TRUE(chain.Enumerate("mem:/", listing, false, total, 0));
    // One entry comes from each handler: "mem:/dir" from the older and "mem:/f" from the newer.
    EXPECT_EQ(listing.size(), 2u);
}

TEST_F(FileSystemTest, MemoryEntriesServeBytesAlreadyInMemory)
{
    static char bytes[] = "archive in memory";
    // The size leaves out the closing zero of the literal, which makes it 17 bytes.
    FileEntry entry = MakeMemoryFileEntry(kMemFile, kFileModeRead, bytes, sizeof(bytes) - 1, false);
    EXPECT_STREQ(entry.GetPath(), "");
    // Such an entry has neither path nor handler; only its accessor handler, the adapter over the
    // bytes, can serve it.
    EXPECT_EQ(entry.GetHandler(), nullptr);

    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileModeRead));
    char buffer[64] = {};
    uint64_t read = 0;
    // Offset 8 skips "archive " and the 9 bytes after it end exactly at byte 17, so this also
    // covers a read that reaches the end.
    ASSERT_TRUE(accessor.ReadAt(8, 9, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "in memory");
    EXPECT_EQ(accessor.Size(), sizeof(bytes) - 1);
    uint64_t written = 0;
    EXPECT_FALSE(accessor.Write(1, "x", &written));
    EXPECT_TRUE(accessor.Close());
    // The adapter served its one open and is gone from the accessor's entry.
    EXPECT_EQ(accessor.GetEntry().GetAccessorHandler(), nullptr);
    EXPECT_EQ(accessor.Size(), 0u);
}

TEST_F(FileSystemTest, EnumerateListsThroughTheHandlerOfThePath)
{
    WriteText(Path("one"), "1");
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    WriteText(Path("sub/two"), "2");

    DirectoryListing flat;
    ASSERT_TRUE(GetFileSystem().Enumerate(m_Root.c_str(), flat, false, 0));
    EXPECT_EQ(flat.size(), 3u); // home, one, sub
    DirectoryListing deep;
    ASSERT_TRUE(GetFileSystem().Enumerate(m_Root.c_str(), deep, true, 0));
    // The fourth entry is sub/two; the home folder made by the fixture is empty and adds nothing.
    EXPECT_EQ(deep.size(), 4u);
    DirectoryListing none;
    EXPECT_FALSE(GetFileSystem().Enumerate(Path("missing").c_str(), none, false, 0));
}

namespace
{
// An archive stand-in for the install tests: a file that begins with
// "ARCHIVE" mounts, and its one file "level0" lies under the mount point.
class TestArchiveHandler : public ArchiveHandler
{
public:
    explicit TestArchiveHandler(const char* mountPoint) : m_MountPoint(mountPoint) {}

    // The signature has to match ArchiveHandlerFactory, because the tests assign the address of
    // this function to the make member of the services.
    static ArchiveHandler* Create(const char* mountPoint) { return NewFileObject<TestArchiveHandler>(kMemFile, mountPoint); }

    bool MountArchive(const char* archivePath) override
    {
        // Seven bytes with no closing zero, so the comparison goes by length. A file shorter than
        // that fails on the count fread returns.
        char magic[7] = {};
        FILE* file = fopen(archivePath, "rb");
        if (file == nullptr)
            return false;
        m_Mounted = fread(magic, 1, sizeof(magic), file) == sizeof(magic) && memcmp(magic, "ARCHIVE", 7) == 0;
        fclose(file);
        return m_Mounted;
    }

    // Refuses everything but reading the one file it has. A false result lets the chain go on to
    // its next handler, which is how files outside the archive still open.
    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override
    {
        if (mode != kFileModeRead || !Exists(entry))
            return false;
        static char content[] = "from archive";
        FileEntry served = MakeMemoryFileEntry(kMemFile, kFileModeRead, content, sizeof(content) - 1, false);
        FileAccessorHandler* adapter = served.GetAccessorHandler();
        // The handler stays responsible for the path, while the adapter takes over the open file.
        // Reads therefore go to the adapter, and the refusing read methods below are not used for
        // it.
        entry.SetHandlers(this, adapter);
        return adapter->Open(entry, mode, options);
    }
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    int64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    // The 12 is the length of "from archive" and must change along with that text. It is answered
    // without an open.
    uint64_t Size(FileEntry& entry) override { return Exists(entry) ? 12 : 0; }
    // Claims every path that begins with the mount point, even for files the archive does not
    // have, so Open and Exists must turn those down themselves.
    bool CanHandle(const char* path) override { return strstr(path, m_MountPoint.c_str()) == path; }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override { return path[0] == '/'; }
    const char* Name() override { return "Archive"; }
    // False until MountArchive has accepted a file, so an unmounted handler neither opens nor
    // reports anything.
    bool Exists(FileEntry& entry) override { return m_Mounted && std::string(entry.GetPath()) == m_MountPoint + "/level0"; }

private:
    std::string m_MountPoint;
    bool m_Mounted = false;
};

class PlayerDataArchiveTest : public FileTestFolder
{
protected:
    void TearDown() override { FileTestFolder::TearDown(); }
    // Members are destroyed after TearDown has run, so the file system is taken down while this
    // override still exists.
    Seam<ArchiveHandlerServices>::ScopedOverride m_ArchiveHandlerServicesSeam;
};
} // namespace

TEST_F(PlayerDataArchiveTest, AMissingArchivePrintsNothingAndKeepsTheRoot)
{
    ConsoleCapture console;
    // Not even the Data folder exists here. The root keeps its name "Local", so a missing archive
    // is noticed before any chain is put in place.
    EXPECT_FALSE(GetFileSystem().InstallPlayerDataArchive(Path("Data").c_str(), Path("Data/data.velto3d").c_str()));
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_STREQ(GetFileSystem().GetRoot()->Name(), "Local");
}

TEST_F(PlayerDataArchiveTest, AFileThatIsNotAnArchiveFailsAndTheChainStaysTheRoot)
{
    ASSERT_EQ(mkdir(Path("Data").c_str(), 0755), 0);
    const std::string archive = Path("Data/data.velto3d");
    WriteText(archive, "not an archive");

    // Covers two ways to fail: no factory at all, and a factory whose handler rejects the bytes,
    // as "not an archive" does not begin with "ARCHIVE".
    for (ArchiveHandlerFactory factory : {static_cast<ArchiveHandlerFactory>(nullptr), &TestArchiveHandler::Create})
    {
        // The previous round leaves a chain as the root, so each round needs a new file system to
        // start from the plain one.
        DestroyFileSystem();
        m_ArchiveHandlerServicesSeam->make = factory;
        ConsoleCapture console;
        EXPECT_FALSE(GetFileSystem().InstallPlayerDataArchive(Path("Data").c_str(), archive.c_str()));
        ASSERT_EQ(console.Lines().size(), 2u);
        EXPECT_EQ(console.Lines()[0], "Loading player data from " + archive + "\n");
        EXPECT_EQ(console.Lines()[1], "Failed to install Player data archive: " + archive + "!\n");
        // Unlike the missing archive above, a failure this late has already replaced the root with
        // a chain.
        EXPECT_STREQ(GetFileSystem().GetRoot()->Name(), "Chain");
        // The device's files are still served through the chain.
        EXPECT_EQ(ReadAllThroughFileSystem(archive), "not an archive");
    }
}

TEST_F(PlayerDataArchiveTest, AfterTheInstallArchivePathsWinOverDeviceFiles)
{
    ASSERT_EQ(mkdir(Path("Data").c_str(), 0755), 0);
    WriteText(Path("Data/data.velto3d"), "ARCHIVE contents");
    WriteText(Path("Data/level0"), "from disk");
    WriteText(Path("Data/boot.config"), "disk only");
    m_ArchiveHandlerServicesSeam->make = &TestArchiveHandler::Create;

    // Read once before the install, so that the different text afterwards can only come from the
    // archive.
    EXPECT_EQ(ReadAllThroughFileSystem(Path("Data/level0")), "from disk");
    ConsoleCapture console;
    ASSERT_TRUE(GetFileSystem().InstallPlayerDataArchive(Path("Data").c_str(), Path("Data/data.velto3d").c_str()));
    // A failed install prints two lines; success leaves just one.
    EXPECT_EQ(console.Lines().size(), 1u);
    ASSERT_NE(GetFileSystem().GetPlayerDataArchive(), nullptr);
    EXPECT_STREQ(GetFileSystem().GetPlayerDataArchive()->Name(), "Archive");

    EXPECT_EQ(ReadAllThroughFileSystem(Path("Data/level0")), "from archive");
    // The archive handler claims this path too but does not have the file, so its open fails and
    // the local handler serves it.
    EXPECT_EQ(ReadAllThroughFileSystem(Path("Data/boot.config")), "disk only");
    FileEntry level(Path("Data/level0").c_str());
    // The size comes from the archive as well: the file on disk holds "from disk", which is 9
    // bytes.
    EXPECT_EQ(level.Size(), 12u);
}
