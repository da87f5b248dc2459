/*
 * Exercises the path-based helpers that read, write, list, create and delete files, and the
 * folders an application gets for its data. Most tests prepare files with plain stdio, call a
 * helper and look at the disk again. The tests of atomic writing use a memory file system with a
 * limited write budget, mounted under its own prefix so that the helpers reach it by path alone.
 * Relative paths depend on the current directory of the file system, which tests set before using
 * them.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "Runtime/File/ApplicationFolders.h"
#include "Runtime/File/AtomicFileWriter.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/File/Tests/FileTestSupport.h"

namespace
{
class FileUtilitiesTest : public FileTestFolder
{
};

// Memory files under "fault:/" whose writes stop after a budget of bytes,
// as a full disk would stop them.
class FailingWritesFileSystem : public MemoryFileSystem
{
public:
    FailingWritesFileSystem() : MemoryFileSystem("fault:/") {}

    // The budget runs down across all later writes and files, and it is not refilled until this is
    // called again.
    void FailAfter(uint64_t bytes) { m_Budget = bytes; }

    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override
    {
        if (m_Budget == 0)
        {
            *bytesWritten = 0;
            return false;
        }
        // The write that crosses the limit is shortened, not refused: with 5000 left, a write of
        // 10000 stores 5000 and reports that count. Only the write after it returns false, so a
        // caller has to check the count as well.
        const uint64_t allowed = size < m_Budget ? size : m_Budget;
        m_Budget -= allowed;
        return MemoryFileSystem::WriteAt(entry, position, allowed, data, bytesWritten);
    }

    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override
    {
        // Goes through the override above, so that both kinds of write draw on the same budget.
        return WriteAt(entry, static_cast<uint64_t>(Position(entry)), size, data, bytesWritten);
    }

private:
    uint64_t m_Budget = UINT64_MAX;
};

std::string ReadWhole(const char* path)
{
    // A missing file has size 0 and so gives an empty string, the same as an empty file.
    const uint64_t size = GetFileSizeAtPath(path);
    std::string text(static_cast<size_t>(size), '\0');
    if (size != 0 && !ReadFileAtPath(path, text.data(), 0, size))
        return "<unreadable>";
    return text;
}
} // namespace

TEST_F(FileUtilitiesTest, PathQueries)
{
    WriteText(Path("file"), "abc");
    EXPECT_TRUE(DirectoryExists(m_Root.c_str()));
    EXPECT_FALSE(DirectoryExists(Path("file").c_str()));
    EXPECT_TRUE(IsFile(Path("file").c_str()));
    EXPECT_FALSE(IsFile(m_Root.c_str()));
    EXPECT_FALSE(IsFile(Path("missing").c_str()));
    EXPECT_TRUE(PathExists(Path("file").c_str()));
    // Empty and null paths are answered with false, so callers need not test for them first.
    EXPECT_FALSE(PathExists(""));
    EXPECT_FALSE(PathExists(nullptr));
    EXPECT_EQ(GetFileSizeAtPath(Path("file").c_str()), 3u);
    // Size 0 does not tell a missing file from an empty one; PathExists or IsFile does.
    EXPECT_EQ(GetFileSizeAtPath(Path("missing").c_str()), 0u);

    // Relative paths are taken against the file system's current directory.
    GetFileSystem().SetCurrentDirectory(m_Root.c_str());
    EXPECT_TRUE(IsFile("file"));
    EXPECT_EQ(std::string(ResolvePathThroughFileSystem("file").c_str()), Path("file"));
}

TEST_F(FileUtilitiesTest, CreatingAndDeletingFoldersAndFiles)
{
    EXPECT_TRUE(CreateDirectory(Path("one").c_str()));
    // A folder that already exists counts as success, here and in the recursive form.
    EXPECT_TRUE(CreateDirectory(Path("one").c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c").c_str()));
    EXPECT_TRUE(DirectoryExists(Path("a/b/c").c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c").c_str()));

    WriteText(Path("plain"), "x");
    {
        // The capture lives in its own block, so that lines printed by the later failures are not
        // collected.
        ConsoleCapture console;
        EXPECT_FALSE(CreateDirectory(Path("plain").c_str()));
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_EQ(console.Lines()[0], "CreateDirectory '" + Path("plain") + "' failed:  (current dir: " +
                                          GetFileSystem().GetCurrentDirectory().c_str() + ")\n");
    }
    // A plain file stands where a parent folder is needed, so nothing can be made below it.
    EXPECT_FALSE(CreateDirectoryRecursive(Path("plain/below").c_str()));

    EXPECT_TRUE(CreateFileIfMissing(Path("made").c_str()));
    EXPECT_EQ(ReadText(Path("made")), "");
    // An existing file is success and keeps its content, while a folder at that path is a failure.
    EXPECT_TRUE(CreateFileIfMissing(Path("plain").c_str()));
    EXPECT_EQ(ReadText(Path("plain")), "x");
    EXPECT_FALSE(CreateFileIfMissing(Path("one").c_str()));

    WriteText(Path("a/b/c/f"), "f");
    // Without the recursive flag a folder with content is refused before anything in it is
    // touched.
    EXPECT_FALSE(DeleteFileOrDirectory(Path("a").c_str(), false));
    EXPECT_TRUE(Exists(Path("a/b/c/f")));
    EXPECT_TRUE(DeleteFileOrDirectory(Path("a").c_str(), true));
    EXPECT_FALSE(Exists(Path("a")));
    // Deleting what is not there reports false, unlike creating what already exists.
    EXPECT_FALSE(DeleteFileOrDirectory(Path("a").c_str(), true));
    EXPECT_TRUE(DeleteFileOrDirectory(Path("plain").c_str(), false));
}

TEST_F(FileUtilitiesTest, FileReadsByPositionAndReportsItsSize)
{
    WriteText(Path("data"), "0123456789");
    File file;
    EXPECT_FALSE(file.Open(Path("missing").c_str()));
    EXPECT_FALSE(file.IsOpen());
    // An unopened file reads 0 bytes and leaves the null buffer alone.
    EXPECT_EQ(file.Read(0, nullptr, 4), 0u);

    ASSERT_TRUE(file.Open(Path("data").c_str(), kFileModeRead));
    EXPECT_EQ(file.GetSize(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(3, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // A read by position also moves the current one: 3 plus 4 bytes gives 7. The next read asks
    // for 16 and gets the remaining 3 bytes.
    EXPECT_EQ(file.GetPosition(), 7u);
    EXPECT_EQ(file.ReadCurrent(buffer, 16), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Read(2, buffer, 0), 0u); // only positions
    EXPECT_EQ(file.GetPosition(), 2u);
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close());

    char whole[10];
    EXPECT_TRUE(ReadFileAtPath(Path("data").c_str(), whole, 0, 10));
    EXPECT_FALSE(ReadFileAtPath(Path("data").c_str(), whole, 5, 6)); // one byte short
    EXPECT_FALSE(ReadFileAtPath(Path("missing").c_str(), whole, 0, 1));
}

TEST_F(FileUtilitiesTest, WriteFileReplacesTheFileWhole)
{
    const std::string path = Path("frames.dat");
    ASSERT_TRUE(WriteFileAtPath(path.c_str(), "first", 5));
    EXPECT_EQ(ReadText(path), "first");
    // The second text is longer than the first, and the file must then hold exactly the new one.
    ASSERT_TRUE(WriteFileAtPath(path.c_str(), "second version", 14));
    EXPECT_EQ(ReadText(path), "second version");

    // No temporary file is left beside it.
    PathSet names;
    // Flags of 0 list names with a leading dot too, so a forgotten temporary file, whose name
    // begins with one, would appear here. The home folder comes from the fixture.
    ASSERT_TRUE(ListFolderContents(m_Root.c_str(), 0, names, kListFolderRelativeToBase, m_Root.c_str()));
    EXPECT_EQ(names, (PathSet{core::string("frames.dat"), core::string("home")}));
    EXPECT_FALSE(WriteFileAtPath(Path("no-such-folder/x").c_str(), "x", 1));
}

TEST_F(FileUtilitiesTest, AWriteThatFailsHalfWayLeavesTheOldFileIntact)
{
    FailingWritesFileSystem faulty;
    ASSERT_TRUE(GetFileSystem().Mount(&faulty));
    const std::string saved(10000, 's');
    // The first save runs without a limit and provides the old content that must survive.
    ASSERT_TRUE(WriteFileAtPath("fault:/prefs", saved.data(), saved.size()));

    // Half of the 10000 bytes fit. They go to a temporary file and the target is replaced only
    // after a complete write, so the old text is still whole.
    faulty.FailAfter(5000);
    const std::string replacement(10000, 'r');
    EXPECT_FALSE(WriteFileAtPath("fault:/prefs", replacement.data(), replacement.size()));
    EXPECT_EQ(ReadWhole("fault:/prefs"), saved);

    // A writer dropped half-way leaves the old file too, and no temporary one.
    faulty.FailAfter(UINT64_MAX);
    {
        // The writer leaves this block without finishing, and its destructor has to clean up.
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Begin("fault:/prefs"));
        ASSERT_TRUE(writer.Write("half", 4));
        // Shows that the temporary file did exist, so that its absence from the listing below
        // means it was removed.
        EXPECT_TRUE(FileEntry(writer.GetTemporaryPath()).Exists());
    }
    EXPECT_EQ(ReadWhole("fault:/prefs"), saved);
    DirectoryListing listing;
    ASSERT_TRUE(GetFileSystem().Enumerate("fault:/", listing, false, 0));
    // The one remaining entry is the target, so neither the failed write nor the dropped writer
    // left anything behind.
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_STREQ(listing[0].path, "fault:/prefs");
    GetFileSystem().Unmount(&faulty);
}

// A killed writer leaves its temporary file; the next clean-up removes those
// of processes that are gone and keeps the others' and every other file.
TEST_F(FileUtilitiesTest, LeftoversOfGoneWritersAreRemovedAndNothingElse)
{
    ASSERT_EQ(mkdir(Path("left").c_str(), 0755), 0);
    // A temporary name is a dot, the target's name, a dot, the process id, a dash, a number and
    // ".tmp". This process and its parent are both running, so their files must stay.
    const std::string own = ".project.vprj." + std::to_string(getpid()) + "-3.tmp";
    const std::string parent = ".project.vprj." + std::to_string(getppid()) + "-0.tmp";
    // The other names each miss one part of the form: no dash and number, another target, a letter
    // for the number, or no leading dot. Ids such as 999999998 are above the highest Linux allows,
    // so no running process can have them.
    const std::string kept[] = {"project.vprj", own, parent, ".project.vprj.999999998.tmp", ".other.vprj.999999998-1.tmp",
                                ".project.vprj.999999998-x.tmp", "project.vprj.999999998-1.tmp"};
    for (const std::string& name : kept)
        WriteText(Path(("left/" + name).c_str()), "k");
    WriteText(Path("left/.project.vprj.999999998-1.tmp"), "gone");
    WriteText(Path("left/.project.vprj.999999997-12.tmp"), "gone");

    // The result is the number of files removed: the two well-formed names whose processes do not
    // exist.
    EXPECT_EQ(AtomicFileWriter::RemoveLeftovers(Path("left/project.vprj").c_str()), 2);
    for (const std::string& name : kept)
        EXPECT_TRUE(IsFile(Path(("left/" + name).c_str()).c_str())) << name;
    EXPECT_FALSE(IsFile(Path("left/.project.vprj.999999998-1.tmp").c_str()));
    EXPECT_TRUE(AtomicFileWriter::IsTemporaryNameOf(".a.12-0.tmp", "a"));
    EXPECT_FALSE(AtomicFileWriter::IsTemporaryNameOf(".a.12-0.tmp", "b"));
    EXPECT_FALSE(AtomicFileWriter::IsTemporaryNameOf("a.12-0.tmp", "a"));
}

TEST_F(FileUtilitiesTest, ListFolderContentsGivesThePathFormAsked)
{
    ASSERT_EQ(mkdir(Path("list").c_str(), 0755), 0);
    WriteText(Path("list/a"), "a");
    WriteText(Path("list/.b"), "b");
    GetFileSystem().SetCurrentDirectory(m_Root.c_str());

    PathSet absolute;
    // The folder is given as a relative path, yet the default form returns absolute ones, resolved
    // against the current directory.
    ASSERT_TRUE(ListFolderContents("list", 0, absolute));
    EXPECT_EQ(absolute, (PathSet{core::string(Path("list/.b").c_str()), core::string(Path("list/a").c_str())}));
    PathSet relative;
    // The skip flag drops ".b", which the listing with flags of 0 includes.
    ASSERT_TRUE(ListFolderContents("list", kListingSkipDotCvsAndBackupNames, relative, kListFolderRelativeToCurrentDirectory));
    EXPECT_EQ(relative, (PathSet{core::string("list/a")}));
    PathSet fromBase;
    ASSERT_TRUE(ListFolderContents(Path("list").c_str(), 0, fromBase, kListFolderRelativeToBase, Path("list").c_str()));
    // The base is removed together with the slash after it, so the names are bare.
    EXPECT_EQ(fromBase, (PathSet{core::string(".b"), core::string("a")}));
    PathSet missing;
    EXPECT_FALSE(ListFolderContents("nothing", 0, missing));
}

TEST_F(FileUtilitiesTest, ApplicationFoldersAreMadeOnFirstUse)
{
    const std::string app = m_Root + "/app";
    // Shows that the folder is made by the call that asks for it and not by setting the home
    // folder.
    EXPECT_FALSE(Exists(app + "/Documents"));
    EXPECT_EQ(std::string(Application::GetPersistentDataPath().c_str()), app + "/Documents");
    EXPECT_TRUE(DirectoryExists((app + "/Documents").c_str()));
    EXPECT_EQ(std::string(Application::GetTemporaryCachePath().c_str()), app + "/Library/Caches");
    EXPECT_TRUE(DirectoryExists((app + "/Library/Caches").c_str()));

    // A folder that cannot be made, or none at all: empty.
    WriteText(m_Root + "/blocked", "file");
    // The home is now a plain file, so no folder can be made below it and the answer is empty, not
    // a path that cannot be used.
    SetApplicationHomeFolder((m_Root + "/blocked").c_str());
    EXPECT_TRUE(Application::GetPersistentDataPath().empty());
    // With the application's folder cleared and both variables unset, no base is left to build a
    // path from. TearDown puts HOME back.
    SetApplicationHomeFolder(nullptr);
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(GetApplicationHomeFolder().empty());
    EXPECT_TRUE(Application::GetPersistentDataPath().empty());
    EXPECT_TRUE(Application::GetTemporaryCachePath().empty());
}

TEST_F(FileUtilitiesTest, ThePlatformMayAnswerForTheFolders)
{
    class ShellFolders : public PlatformFolders
    {
    public:
        explicit ShellFolders(std::string base) : m_Base(std::move(base)) {}
        core::string GetBundlePath() override { return core::string((m_Base + "/App.bundle").c_str()); }
        core::string GetLibraryDirectoryPath() override { return core::string((m_Base + "/Lib").c_str()); }
        // The empty answer is passed on as it is: the cache path below is empty too, and does not
        // fall back to the application's home folder.
        core::string GetCachesDirectoryPath() override { return core::string(); }
        core::string GetDocumentsDirectoryPath() override { return core::string((m_Base + "/Docs").c_str()); }
        bool SetExcludeFromBackup(const char*, bool) override { return false; }

    private:
        std::string m_Base;
    };
    ShellFolders shell(m_Root);
    // Held in an optional so that the override can end in the middle of the test. The shell is
    // declared first and so outlives it.
    std::optional<Seam<PlatformFolders>::ScopedOverride> platformFoldersSeam(std::in_place, &shell);
    // The data folder is built from the platform's bundle path with "/Data" added.
    EXPECT_EQ(std::string(GetFileSystem().GetLocal().GetDataFolder().c_str()), m_Root + "/App.bundle/Data");
    EXPECT_EQ(std::string(Application::GetPersistentDataPath().c_str()), m_Root + "/Docs");
    EXPECT_TRUE(Application::GetTemporaryCachePath().empty());
    WriteText(Path("f"), "x");
    EXPECT_FALSE(SetFileFlags(Path("f").c_str(), 10, 10));
    platformFoldersSeam.reset();
    // Once the override has ended, the bundle path comes from the application's home folder again.
    EXPECT_EQ(std::string(GetBundlePath().c_str()), m_Root + "/app/Bundle");
}
