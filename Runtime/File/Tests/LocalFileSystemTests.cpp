/*
 * Checks the local file handler against real files in a test folder and compares its answers with
 * what the disk shows. The tests prepare the disk with mkdir, symlink, chmod and plain text
 * writes, act through the handler, a FileEntry or a FileAccessor, and then look at the result by
 * separate helpers, so that the handler does not vouch for itself. Shared fixture helpers turn a
 * listing into a set of relative names and build a tree too deep to list. Inside a test the order
 * of steps matters, because later steps reuse the files and entries that earlier ones left behind.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/xattr.h>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/File/Tests/FileTestSupport.h"

namespace
{
// The helpers that return a value report with EXPECT, because googletest allows its ASSERT macros
// only in functions returning void. A failed helper therefore carries on and still returns
// something.
class LocalFileSystemTest : public FileTestFolder
{
protected:
    // The cast is not checked at run time. It holds only as long as the installed local handler
    // derives from LocalFileSystemPosix.
    LocalFileSystemPosix& Local() { return static_cast<LocalFileSystemPosix&>(GetFileSystem().GetLocal()); }

    // Gives names relative to the folder and as a set, so that tests do not depend on the order in
    // which the system hands out directory entries. A recursive listing yields names with slashes,
    // such as "link/inside".
    std::set<std::string> ListedNames(const std::string& folder, uint32_t flags, bool recursive = false)
    {
        DirectoryListing listing;
        uint64_t total = 0;
        EXPECT_TRUE(Local().Enumerate(folder.c_str(), listing, recursive, total, flags));
        std::set<std::string> names;
        // The one extra character cut off is the slash after the folder: with folder "/r/list",
        // the path "/r/list/sub" becomes "sub". The folder must therefore be passed without a
        // trailing slash.
        for (size_t i = 0; i < listing.size(); ++i)
            names.insert(std::string(listing[i].path).substr(folder.size() + 1));
        return names;
    }

    // A folder holding a file whose full path is longer than an entry can
    // hold, so that no listing can name it.
    std::string MakeFolderWithUnlistableFile(const std::string& name)
    {
        std::string folder = Path(name);
        EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::string deep = folder;
        // Each round adds 201 characters, one slash and a 200-character name, until the directory
        // path itself reaches the limit. A single long name would not do, since common file
        // systems cap one name at 255 bytes.
        while (deep.size() < kMaxPathLength)
        {
            deep += "/" + std::string(200, 'n');
            EXPECT_EQ(mkdir(deep.c_str(), 0755), 0);
        }
        // The file makes the deepest directory non-empty, so that a plain rmdir of it would fail
        // too.
        WriteText(deep + "/file", "x");
        return folder;
    }
};
} // namespace

// Needs no folder on disk, hence TEST and not TEST_F. EPERM and EACCES share one result, and codes
// without a counterpart of their own, here ENOSPC and EISDIR, end up as kFileErrorOther.
TEST(LocalFileErrors, SystemErrorsMapToFileErrors)
{
    const struct
    {
        int error;
        FileError expected;
    } cases[] = {
        {0, kFileErrorNone},           {EPERM, kFileErrorAccessDenied}, {EACCES, kFileErrorAccessDenied},
        {ENOENT, kFileErrorNotFound},  {EEXIST, kFileErrorAlreadyExists}, {EXDEV, kFileErrorCrossDevice},
        {ENOSPC, kFileErrorOther},     {EISDIR, kFileErrorOther},
    };
    // The errno value is streamed into the failure message, because the loop would otherwise not
    // tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(FileErrorFromErrno(c.error), c.expected) << c.error;
}

TEST_F(LocalFileSystemTest, ModificationTimesAreTicksSinceYearOne)
{
    const std::string path = Path("dated");
    WriteText(path, "x");
    // utimes takes the access time first and the modification time second. Both are set to the
    // same whole second, so no fraction has to survive the file system's time resolution.
    const timeval times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);

    // One second is 10,000,000 ticks of 100 nanoseconds, and the added constant is the tick count
    // from year one to 1970. The sum here is 637355968000000000.
    const uint64_t expected = 1600000000ull * 10000000ull + 621355968000000000ull;
    FileEntry entry(path.c_str());
    EXPECT_EQ(Local().GetModificationTime(entry), expected);
    DirectoryListing listing;
    uint64_t total = 0;
    ASSERT_TRUE(Local().Enumerate(m_Root.c_str(), listing, false, total, 0));
    bool listed = false;
    // The root may hold other entries besides this file, so the loop looks for it by full path.
    // The flag makes the test fail if the file is not listed at all, where the loop alone would
    // pass silently.
    for (size_t i = 0; i < listing.size(); ++i)
    {
        if (std::string(listing[i].path) != path)
            continue;
        listed = true;
        EXPECT_EQ(listing[i].modificationTime, expected);
    }
    EXPECT_TRUE(listed);
    FileEntry missing(Path("missing").c_str());
    // A missing file answers 0, a value no existing file of this era can have, since even 1970
    // lies far above zero on this scale.
    EXPECT_EQ(Local().GetModificationTime(missing), 0u);

    // Touch comes last because it replaces the fixed time the checks above rely on. The current
    // time is later than the 2020 date set above, so a plain greater-than is enough.
    EXPECT_TRUE(Local().Touch(entry));
    EXPECT_GT(Local().GetModificationTime(entry), expected);
}

TEST_F(LocalFileSystemTest, AbsolutePathsFromTildeCurrentDirectoryAndSlash)
{
    // The test does not create this directory. Relative names are joined to it as text, so "name"
    // becomes "/work/current/name", while a leading slash or tilde bypasses it.
    GetFileSystem().SetCurrentDirectory("/work/current");
    EXPECT_EQ(std::string(Local().ToAbsolute("~/docs/a").c_str()), m_Home + "/docs/a");
    EXPECT_EQ(Local().ToAbsolute("name"), "/work/current/name");
    EXPECT_EQ(Local().ToAbsolute("/abs/path"), "/abs/path");
    EXPECT_TRUE(Local().IsAbsolute("/x"));
    EXPECT_FALSE(Local().IsAbsolute("x"));
    // A null path counts as not absolute, so callers may ask without checking first.
    EXPECT_FALSE(Local().IsAbsolute(nullptr));
    EXPECT_EQ(std::string(Local().GetHomeFolder().c_str()), m_Home);
}

TEST_F(LocalFileSystemTest, ParentDirectoriesAndLastComponents)
{
    // Trailing slashes are dropped before the last component is cut, so "/first/second//" gives
    // "/first" and "dir/" has no parent. Backslashes separate too and come back as slashes. "/top"
    // succeeds with an empty parent, so callers must look at the return value and not at the
    // string to tell it from a failure.
    const struct
    {
        const char* path;
        bool found;
        const char* parent;
    } parents[] = {
        {"/first/second//", true, "/first"}, {"a\\b\\c", true, "a/b"}, {"/top", true, ""},
        {"/", false, ""},                     {"name", false, ""},      {"dir/", false, ""},
    };
    for (const auto& c : parents)
    {
        core::string parent;
        EXPECT_EQ(Local().GetParentDirectory(c.path, parent), c.found) << c.path;
        // The parent is compared only on success, which leaves its content after a failure
        // unspecified.
        if (c.found)
        {
            EXPECT_EQ(parent, c.parent) << c.path;
        }
    }

    EXPECT_STREQ(Local().GetLastComponent("/a/b.txt"), "b.txt");
    EXPECT_STREQ(Local().GetLastComponent("a\\b\\c.txt"), "c.txt");
    EXPECT_STREQ(Local().GetLastComponent("name"), "name");
    // Unlike the parent query, this one does not skip a trailing slash: what follows the last
    // separator is empty.
    EXPECT_STREQ(Local().GetLastComponent("dir/"), "");
}

TEST_F(LocalFileSystemTest, ListingFiltersLeaveOutWhatTheirFlagsName)
{
    const std::string folder = Path("list");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Seven files of five bytes each, covering hidden, version control, backup and temporary
    // names. "CVS" and "cvs" must be two files, so the test needs a file system that tells case
    // apart.
    for (const char* file : {".hidden", "CVS", "cvs", "backup~", "keep.txt", "a.TMP", "b.tmp"})
        WriteText(folder + "/" + file, "12345");
    // "dir.tmp" is a directory with a temporary file's suffix; it shows below that the filter for
    // such files leaves directories alone.
    for (const char* directory : {"dir.tmp", "sub", ".git"})
        ASSERT_EQ(mkdir((folder + "/" + directory).c_str(), 0755), 0);

    // Without flags nothing is held back: seven files and three directories.
    EXPECT_EQ(ListedNames(folder, 0).size(), 10u);
    // This flag works on files and directories alike: it drops ".git" as well as ".hidden", both
    // spellings of CVS and "backup~".
    EXPECT_EQ(ListedNames(folder, kListingSkipDotCvsAndBackupNames),
              (std::set<std::string>{"keep.txt", "a.TMP", "b.tmp", "dir.tmp", "sub"}));
    // The suffix is matched without regard to case, so both "a.TMP" and "b.tmp" go.
    EXPECT_EQ(ListedNames(folder, kListingSkipTmpFiles),
              (std::set<std::string>{".hidden", "CVS", "cvs", "backup~", "keep.txt", "dir.tmp", "sub", ".git"}));
    EXPECT_EQ(ListedNames(folder, kListingSkipHiddenFiles | kListingSkipHiddenDirectories).count(".hidden"), 0u);
    // Visibility is judged separately for files and directories: the hidden file stays, and so do
    // all three directories.
    EXPECT_EQ(ListedNames(folder, kListingSkipVisibleFiles), (std::set<std::string>{".hidden", "dir.tmp", "sub", ".git"}));
    EXPECT_EQ(ListedNames(folder, kListingSkipVisibleDirectories | kListingSkipHiddenFiles).count("sub"), 0u);

    DirectoryListing listing;
    uint64_t total = 0;
    ASSERT_TRUE(Local().Enumerate(folder.c_str(), listing, false, total, kListingCountOnly | kListingSkipDotCvsAndBackupNames));
    EXPECT_TRUE(listing.empty());
    // Count-only mode adds up file sizes and fills in no entries: three files of five bytes give
    // 15. The two directories that pass the filter, "dir.tmp" and "sub", add nothing.
    EXPECT_EQ(total, 15u); // keep.txt, a.TMP, b.tmp

    DirectoryListing all;
    ASSERT_TRUE(Local().Enumerate(folder.c_str(), all, false, total, 0));
    // The hidden mark must follow the first character of the name itself, found just past the
    // folder and its slash, so a dot elsewhere in the path does not count.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].isHidden, all[i].path[folder.size() + 1] == '.') << all[i].path;
}

TEST_F(LocalFileSystemTest, SymbolicLinksToFoldersAreEnteredAndMarked)
{
    const std::string target = Path("target");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    WriteText(target + "/inside", "x");
    const std::string folder = Path("links");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(symlink(target.c_str(), (folder + "/link").c_str()), 0);
    // A link back to the folder being listed is listed but not entered again.
    ASSERT_EQ(symlink(folder.c_str(), (folder + "/loop").c_str()), 0);

    DirectoryListing listing;
    uint64_t total = 0;
    // The recursive walk follows links to folders, so it must notice when a link leads back to
    // where it already is; otherwise "loop" would be entered again and again.
    ASSERT_TRUE(Local().Enumerate(folder.c_str(), listing, true, total, 0));
    std::set<std::string> names;
    for (size_t i = 0; i < listing.size(); ++i)
    {
        const std::string name = std::string(listing[i].path).substr(folder.size() + 1);
        names.insert(name);
        // Both marks are set together: the entry is a link, and it counts as a directory because
        // of what it points at. Code that deletes has to look at the link mark first.
        if (name == "link" || name == "loop")
        {
            EXPECT_TRUE(listing[i].isSymbolicLink);
            EXPECT_TRUE(listing[i].isDirectory);
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"link", "link/inside", "loop"}));

    // A recursive delete of the link removes the link, not what it points at.
    FileEntry link((folder + "/link").c_str());
    EXPECT_TRUE(Local().DeleteRecursive(link));
    EXPECT_FALSE(Exists(folder + "/link"));
    // The content is read through the real folder, since the link that led to it is gone by now.
    EXPECT_EQ(ReadText(target + "/inside"), "x");
}

TEST_F(LocalFileSystemTest, OpenReadWriteAndCloseEdgeCases)
{
    const std::string path = Path("file");
    WriteText(path, "hello");

    FileAccessor reader;
    // The value 7 is outside the named modes used here, and the local handler falls back to
    // reading. The memory handler refuses the same value.
    ASSERT_TRUE(reader.Open(path.c_str(), static_cast<FileMode>(7)));
    char buffer[16] = {};
    // Both counters start at a value no call here would produce, so a later 0 proves that the call
    // wrote it.
    uint64_t count = 99;
    uint64_t written = 99;
    EXPECT_FALSE(reader.Write(1, "x", &written)); // mode 7 opened for reading
    // Asking for 16 bytes of a 5-byte file succeeds with a count of 5. A short read is not an
    // error.
    ASSERT_TRUE(reader.Read(sizeof(buffer), buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "hello");
    // At the end of the file the read answers false with a count of 0 and no error on the entry.
    // That missing error is how a caller tells the end from a real failure.
    EXPECT_FALSE(reader.Read(sizeof(buffer), buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(reader.GetEntry().GetError(), kFileErrorNone);
    // The offset is added to the size: 5 - 2 = 3. The memory handler subtracts it instead, so the
    // same call means different things on the two.
    EXPECT_TRUE(reader.Seek(-2, kSeekEnd)); // the local rule: size + offset
    EXPECT_EQ(reader.Position(), 3);
    EXPECT_TRUE(reader.Seek(1, kSeekCurrent));
    EXPECT_EQ(reader.Position(), 4);
    EXPECT_TRUE(reader.Seek(1, static_cast<SeekOrigin>(9))); // any other origin counts from the start
    EXPECT_EQ(reader.Position(), 1);
    // A position before the start is refused.
    EXPECT_FALSE(reader.Seek(-1, kSeekBegin));
    EXPECT_TRUE(reader.Close());
    // Closing twice is allowed, and a closed accessor reports position 0.
    EXPECT_TRUE(reader.Close());
    EXPECT_EQ(reader.Position(), 0);

    FileAccessor writer;
    ASSERT_TRUE(writer.Open(path.c_str(), kFileModeAppend));
    // Writing zero bytes is a success, not a failure to write.
    EXPECT_TRUE(writer.Write(0, "", &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(writer.Write(6, " world", &written));
    // Appending starts at the old end, so the position is 5 + 6 = 11.
    EXPECT_EQ(writer.Position(), 11);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadText(path), "hello world");

    // Read-write keeps what is there and creates what is missing.
    FileAccessor both;
    ASSERT_TRUE(both.Open(path.c_str(), kFileModeReadWrite));
    // Only the first byte is replaced, which shows that opening for read-write did not truncate
    // the file.
    EXPECT_TRUE(both.WriteAt(0, 1, "J", &written));
    EXPECT_TRUE(both.Close());
    EXPECT_EQ(ReadText(path), "Jello world");
    FileAccessor created;
    ASSERT_TRUE(created.Open(Path("new").c_str(), kFileModeReadWrite));
    EXPECT_EQ(created.Size(), 0u);
    // Growing a file by its length alone fills the new part with zero bytes.
    EXPECT_TRUE(created.SetLength(3));
    EXPECT_EQ(created.Size(), 3u);
    EXPECT_TRUE(created.Close());
    EXPECT_EQ(ReadText(Path("new")), std::string(3, '\0'));

    FileAccessor truncating;
    ASSERT_TRUE(truncating.Open(path.c_str(), kFileModeWrite));
    // Nothing is written in between, so the empty file below comes from opening in write mode
    // alone.
    EXPECT_TRUE(truncating.Close());
    EXPECT_EQ(ReadText(path), "");
}

// The answer tells whether the path is gone afterwards, not whether this call removed it. Callers
// may repeat the delete without treating the second answer as an error.
TEST_F(LocalFileSystemTest, RecursiveDeleteAnswersWhetherThePathIsGone)
{
    const std::string tree = Path("tree");
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0755), 0);
    WriteText(tree + "/sub/a", "a");
    // A hidden file is included because a delete that went by a filtered listing would miss it and
    // then fail on the non-empty folder.
    WriteText(tree + "/.b", "b");

    FileEntry entry(tree.c_str());
    EXPECT_TRUE(Local().DeleteRecursive(entry));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(Local().DeleteRecursive(entry)); // already absent

    const std::string stuck = MakeFolderWithUnlistableFile("stuck");
    FileEntry stuckEntry(stuck.c_str());
    // The deepest file cannot be named in a listing, so the delete cannot empty the tree and has
    // to answer false, with the top folder still there.
    EXPECT_FALSE(Local().DeleteRecursive(stuckEntry));
    EXPECT_TRUE(Exists(stuck));

    // Without the recursive flag a folder with content stays.
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    WriteText(tree + "/a", "a");
    // The entry only names the path, so it can be used again for the folder made anew.
    EXPECT_FALSE(Local().Delete(entry, false));
    EXPECT_TRUE(Exists(tree + "/a"));
}

// The entries live in one process and still exclude one another, so a lock belongs to the opened
// file and not to the process.
TEST_F(LocalFileSystemTest, LocksAreSeenByOtherEntries)
{
    const std::string folder = Path("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/file";
    WriteText(path, "x");

    FileEntry entry(path.c_str());
    FileEntry other(path.c_str());
    FileEntry directory(folder.c_str());
    EXPECT_FALSE(other.IsLocked());
    {
        // The owner receives the opened file, which is why the locking entry has no file data
        // afterwards. The inner scope ends the owner's life before the checks that follow.
        FileAccessor owner;
        ASSERT_TRUE(entry.Lock(kFileLockExclusive, &owner));
        EXPECT_EQ(entry.GetFileData(), nullptr);
        EXPECT_TRUE(other.IsLocked());
        // A folder counts as locked while a file in it is.
        EXPECT_TRUE(directory.IsLocked());
        // Even a shared lock is refused while another holds the exclusive one, and the failed try
        // must not leave a file open on the entry.
        EXPECT_FALSE(Local().Lock(other, kFileLockShared));
        EXPECT_EQ(other.GetFileData(), nullptr);
        // Unlocking goes through the owner's entry, because that is where the open file is.
        EXPECT_TRUE(Local().Lock(owner.GetEntry(), kFileLockUnlock));
        EXPECT_FALSE(other.IsLocked());
    }
    EXPECT_FALSE(Local().Lock(other, kFileLockUnlock)); // nothing open
    FileEntry missing(Path("missing-dir/file").c_str());
    EXPECT_FALSE(missing.IsLocked());
    EXPECT_FALSE(Local().Lock(missing, kFileLockExclusive));
}

TEST_F(LocalFileSystemTest, CopyKeepsBytesAndPermissionsAndNeverEmptiesItsSource)
{
    const std::string empty = Path("empty");
    WriteText(empty, "");
    // chmod is not subject to the umask, so the mode is exactly 0640. It differs from the usual
    // 0644 of a new file, which makes a copy that ignores permissions show up.
    ASSERT_EQ(chmod(empty.c_str(), 0640), 0);
    FileEntry from(empty.c_str());
    FileEntry to(Path("empty-copy").c_str());
    ASSERT_TRUE(Local().Copy(from, to));
    EXPECT_EQ(ReadText(Path("empty-copy")), "");
    EXPECT_EQ(ModeOf(Path("empty-copy")), 0640u);

    // Multiplying by 7 runs through all 256 byte values, zero included, before the pattern
    // repeats, so a copy that stopped at a zero byte would be caught.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    WriteText(Path("big"), big);
    FileEntry bigFrom(Path("big").c_str());
    FileEntry bigTo(Path("big-copy").c_str());
    ASSERT_TRUE(Local().Copy(bigFrom, bigTo));
    EXPECT_EQ(ReadText(Path("big-copy")), big);

    // Onto itself (also through a link): refused, nothing lost.
    ASSERT_EQ(symlink(Path("big").c_str(), Path("big-link").c_str()), 0);
    FileEntry self(Path("big-link").c_str());
    // Opening the target for writing would empty the source, as both names lead to one file.
    // Comparing path text would not notice that here.
    EXPECT_FALSE(Local().Copy(bigFrom, self));
    EXPECT_EQ(ReadText(Path("big")), big);

    FileEntry missing(Path("missing").c_str());
    EXPECT_FALSE(Local().Copy(missing, to));
}

TEST_F(LocalFileSystemTest, ReadOnlyFlagAndOtherEntryOperations)
{
    const std::string path = Path("ro");
    WriteText(path, "x");
    // Starting from 0666 shows that the old mode is not restored: read-only drops every write bit
    // to 0444, and clearing it gives write back to the owner alone, 0644.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    FileEntry entry(path.c_str());
    EXPECT_FALSE(Local().IsReadOnly(entry));
    ASSERT_TRUE(Local().SetReadOnly(entry, true));
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_TRUE(Local().IsReadOnly(entry));
    ASSERT_TRUE(Local().SetReadOnly(entry, false));
    EXPECT_EQ(ModeOf(path), 0644u);
    FileEntry missing(Path("missing").c_str());
    EXPECT_FALSE(Local().SetReadOnly(missing, true));

    // Creating a file is refused when one exists, so existing content is not lost.
    EXPECT_FALSE(Local().CreateAsFile(entry));
    FileEntry fresh(Path("fresh").c_str());
    EXPECT_TRUE(Local().CreateAsFile(fresh));
    EXPECT_EQ(ReadText(Path("fresh")), "");
    FileEntry directory(Path("dir").c_str());
    EXPECT_TRUE(Local().CreateAsDirectory(directory));
    // Only the owner bits are compared, because the umask may take away some of the others.
    EXPECT_EQ(ModeOf(Path("dir")) & 0700u, 0700u);
    EXPECT_FALSE(Local().CreateAsDirectory(directory));
    EXPECT_EQ(directory.GetError(), kFileErrorAlreadyExists);

    core::string backing;
    // The start value 9 proves that the call sets the offset itself. A local file backs itself
    // from offset 0 over its full size, here one byte.
    uint64_t offset = 9;
    uint64_t size = 0;
    ASSERT_TRUE(entry.GetBackingFile(backing, offset, size));
    EXPECT_EQ(std::string(backing.c_str()), path);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 1u);
    EXPECT_FALSE(missing.GetBackingFile(backing, offset, size));

    // A non-zero second argument makes the answer false even though the file is there.
    EXPECT_FALSE(Local().ExistsUnlessSkipped(entry, 1));
    EXPECT_TRUE(Local().ExistsUnlessSkipped(entry, 0));
    EXPECT_FALSE(Local().UnsupportedOperation(entry));
    EXPECT_EQ(entry.GetError(), kFileErrorNotSupported);

    ASSERT_EQ(symlink(path.c_str(), Path("ro-link").c_str()), 0);
    FileEntry link(Path("ro-link").c_str());
    FileEntry canonical;
    ASSERT_TRUE(Local().Canonicalize(link, canonical));
    char resolved[PATH_MAX];
    // The expected path comes from realpath and not from the test's own string, since the test
    // folder may itself lie behind a link.
    ASSERT_NE(realpath(path.c_str(), resolved), nullptr);
    EXPECT_STREQ(canonical.GetPath(), resolved);

    FileEntry moved(Path("moved").c_str());
    EXPECT_TRUE(Local().Move(entry, moved));
    EXPECT_EQ(ReadText(Path("moved")), "x");
    // The first move took the source away, so the same call now fails with not-found on the source
    // entry.
    EXPECT_FALSE(Local().Move(entry, moved));
    EXPECT_EQ(entry.GetError(), kFileErrorNotFound);
}

TEST_F(LocalFileSystemTest, UserConfigFolderIsCreatedPrivateWithItsMessage)
{
    // The parent folder is made beforehand, leaving the handler just the last level to create.
    ASSERT_EQ(mkdir((m_Home + "/.config").c_str(), 0755), 0);
    const std::string expected = m_Home + "/.config/velto3d";
    {
        // Each capture has its own scope, so the second starts empty and can show that an existing
        // folder brings no message.
        ConsoleCapture console;
        EXPECT_EQ(std::string(Local().GetUserConfigFolder().c_str()), expected);
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_EQ(console.Lines()[0], "Creating user config folder: " + expected + "\n");
    }
    EXPECT_EQ(ModeOf(expected), 0700u);
    {
        ConsoleCapture console;
        EXPECT_EQ(std::string(Local().GetUserConfigFolder().c_str()), expected);
        EXPECT_TRUE(console.Lines().empty());
    }
    // Comes last, as the checks above need HOME. Without it the answer is an empty path and not a
    // guess.
    unsetenv("HOME");
    EXPECT_TRUE(Local().GetUserConfigFolder().empty());
}

TEST_F(LocalFileSystemTest, FolderQueriesFollowThePlatformFolders)
{
    const std::string app = m_Root + "/app";
    // Asked through the base type, so the calls reach the overrides of the installed handler,
    // unlike the plain handler built further down.
    LocalFileSystemHandler& local = GetFileSystem().GetLocal();
    EXPECT_EQ(std::string(local.GetApplicationPath().c_str()), app + "/Bundle");
    EXPECT_EQ(local.GetApplicationFolder(), local.GetApplicationPath());
    EXPECT_EQ(std::string(local.GetDataFolder().c_str()), app + "/Bundle/Data");
    EXPECT_EQ(std::string(local.GetManagedFolder().c_str()), app + "/Bundle/Data/Managed");
    EXPECT_EQ(std::string(local.GetLibraryFolder().c_str()), app + "/Library");
    EXPECT_EQ(std::string(local.GetCachesFolder().c_str()), app + "/Library/Caches");
    EXPECT_TRUE(local.GetSpareFolder().empty());
    EXPECT_TRUE(local.GetLastErrorText().empty());
    EXPECT_EQ(local.GetSpareValue(), 0);

    // The plain POSIX handler keeps its library in the user config folder
    // and makes the caches folder there.
    ASSERT_EQ(mkdir((m_Home + "/.config").c_str(), 0755), 0);
    // A separate object, not the installed handler. It has no application path, so its data folder
    // stays the relative name "Data".
    LocalFileSystemPosix posix;
    ConsoleCapture console;
    EXPECT_TRUE(posix.GetApplicationPath().empty());
    EXPECT_EQ(posix.GetDataFolder(), "Data");
    // The query has a side effect: it creates the folder it names, which the next check looks for
    // on disk.
    EXPECT_EQ(std::string(posix.GetCachesFolder().c_str()), m_Home + "/.config/velto3d/Caches");
    EXPECT_TRUE(DirectoryExists((m_Home + "/.config/velto3d/Caches").c_str()));
}

TEST_F(LocalFileSystemTest, AvailableDiskSpaceAndItsFailureMessage)
{
    uint64_t bytes = 0;
    EXPECT_TRUE(GetFileSystem().GetLocal().GetAvailableDiskSpace(m_Root.c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    ConsoleCapture console;
    const std::string missing = Path("missing");
    EXPECT_FALSE(GetFileSystem().GetLocal().GetAvailableDiskSpace(missing.c_str(), bytes));
    ASSERT_EQ(console.Lines().size(), 1u);
    // The errno is printed as a number, so the expected text is built from ENOENT. One failure
    // prints exactly one line.
    EXPECT_EQ(console.Lines()[0], "statvfs failed with errno=" + std::to_string(ENOENT) + "; path was " + missing + "\n");
}

TEST_F(LocalFileSystemTest, BackupAttributesSetAndRemoveTheExclusionMark)
{
    const std::string path = Path("photo.png");
    WriteText(path, "png");
    const char* attribute = "user.com.apple.MobileBackup";
    // Zeroed and larger than the mark, so a returned length of 1 and a first byte of 1 must both
    // come from the attribute.
    char value[4] = {};

    EXPECT_TRUE(SetFileFlags(path.c_str(), kFileAttributeExcludeFromBackup, 0)); // nothing asked: nothing done
    // getxattr gives a negative result when the attribute is absent, which is how the test sees
    // that no mark was set.
    EXPECT_LT(getxattr(path.c_str(), attribute, value, sizeof(value)), 0);
    ASSERT_TRUE(SetFileFlags(path.c_str(), 10, 10));
    ASSERT_EQ(getxattr(path.c_str(), attribute, value, sizeof(value)), 1);
    EXPECT_EQ(value[0], 1);
    // Naming the flag with a zero value removes the mark. Doing so again still succeeds, so
    // callers need not check for it first.
    EXPECT_TRUE(SetFileFlags(path.c_str(), kFileAttributeDoNotBackup, 0));
    EXPECT_LT(getxattr(path.c_str(), attribute, value, sizeof(value)), 0);
    EXPECT_TRUE(SetFileFlags(path.c_str(), kFileAttributeDoNotBackup, 0)); // removing an absent mark

    // Where no extended attributes are kept the answer is false.
    EXPECT_FALSE(ApplyBackupAttribute("/proc/self/status", kFileAttributeDoNotBackup, kFileAttributeDoNotBackup));
}
