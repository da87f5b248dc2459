/*
 * Checks the in-memory file system reached through "mem:/" paths, and the two kinds of byte
 * storage underneath it. Each fixture test mounts the handler, builds its own small tree with the
 * helpers, and then mixes calls through FileEntry and FileAccessor with direct calls on the
 * handler, both acting on the same nodes. Open accessors change the state of a node, so the order
 * of opening and closing decides which later calls succeed. The last two tests use the storage
 * objects directly, without a file system, and release them by hand.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileData.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/File/Tests/FileTestSupport.h"

namespace
{
class MemoryFileSystemTest : public FileTestFolder
{
protected:
    // The base set-up runs before the handler is mounted. A fatal failure here makes googletest
    // skip the test body, so no test runs against an unmounted handler.
    void SetUp() override
    {
        FileTestFolder::SetUp();
        ASSERT_TRUE(GetFileSystem().Mount(&Memory()));
    }

    MemoryFileSystem& Memory() { return GetFileSystem().GetMemory(); }

    // Replaces the whole content, since write mode truncates, and creates the file if needed. A
    // failed ASSERT leaves this helper but not the calling test, which goes on.
    static void Put(const char* path, const std::string& text)
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(path, kFileModeWrite));
        uint64_t written = 0;
        ASSERT_TRUE(accessor.Write(text.size(), text.data(), &written));
        ASSERT_EQ(written, text.size());
        ASSERT_TRUE(accessor.Close());
    }

    // A file that cannot be opened gives a marker text, so a test can tell it from an empty file.
    static std::string Get(const char* path)
    {
        FileAccessor accessor;
        if (!accessor.Open(path, kFileModeRead))
            return "<not opened>";
        std::string text(static_cast<size_t>(accessor.Size()), '\0');
        uint64_t read = 0;
        if (!text.empty())
            accessor.Read(text.size(), text.data(), &read);
        // Cut to the count really read, so a short read shows up as a shorter text and not as
        // trailing zeros.
        return text.substr(0, static_cast<size_t>(read));
    }

    static void MakeDirectory(const char* path)
    {
        FileEntry entry(path);
        ASSERT_TRUE(entry.CreateAsDirectory()) << path;
    }

    // Names stay full paths with their "mem:/" prefix, and the set makes the order of the listing
    // irrelevant.
    std::set<std::string> Listed(const char* path, bool recursive, uint32_t flags = 0)
    {
        DirectoryListing listing;
        EXPECT_TRUE(GetFileSystem().Enumerate(path, listing, recursive, flags));
        std::set<std::string> names;
        for (size_t i = 0; i < listing.size(); ++i)
            names.insert(listing[i].path);
        return names;
    }

    static bool Present(const char* path) { return FileEntry(path).Exists(); }
};
} // namespace

TEST_F(MemoryFileSystemTest, NamesIgnoreCaseAndListInTheirFirstSpelling)
{
    MakeDirectory("mem:/Data");
    Put("mem:/Data/File.txt", "contents");
    EXPECT_EQ(Get("mem:/data/file.TXT"), "contents");
    // The other spelling reaches the same file and replaces its content; no second file appears.
    Put("mem:/DATA/FILE.TXT", "again");
    EXPECT_EQ(Get("mem:/Data/File.txt"), "again");
    // The key loses the prefix, the doubled and the trailing slash, and its capitals, so all
    // spellings of a path meet in one key.
    EXPECT_EQ(Memory().KeyOfPath("mem://Data/File.txt/"), "data/file.txt");

    // The listing still shows "File.txt", although the latest write used capitals and the folder
    // was asked for in lower case.
    EXPECT_EQ(Listed("mem:/data", false), (std::set<std::string>{"mem:/Data/File.txt"}));
    DirectoryListing relative;
    uint64_t total = 0;
    // Asked directly and without the prefix, the handler also returns paths without it, yet with
    // the first spelling of the folder.
    ASSERT_TRUE(Memory().Enumerate("data", relative, false, total, 0));
    ASSERT_EQ(relative.size(), 1u);
    EXPECT_STREQ(relative[0].path, "Data/File.txt");
    EXPECT_EQ(Listed("mem:/", true), (std::set<std::string>{"mem:/Data", "mem:/Data/File.txt"}));
    EXPECT_EQ(Memory().ToAbsolute("x/y"), "mem:/x/y");
    EXPECT_TRUE(Memory().IsAbsolute("mem:/x"));
    EXPECT_FALSE(Memory().CanHandle("/tmp/x"));
}

TEST_F(MemoryFileSystemTest, SparseWritesLeaveBlocksUnallocatedAndReadAsZeros)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open("mem:/sparse", kFileModeReadWrite));
    uint64_t count = 0;
    // Bytes 20000 to 20009 are written into an empty file, so its size becomes 20010 although just
    // ten bytes were supplied.
    ASSERT_TRUE(accessor.WriteAt(20000, 10, "0123456789", &count));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(accessor.Size(), 20010u);

    // These pointers belong to the open file, so they are used before the accessor is closed.
    auto* file = static_cast<MemoryFile*>(accessor.GetEntry().GetFileData());
    auto* contents = static_cast<MultiBlocksMemoryFileData*>(file->GetContents());
    // The write falls into the third block. The two before it get no memory and must still read as
    // zeros.
    EXPECT_FALSE(contents->IsBlockAllocated(0));
    EXPECT_FALSE(contents->IsBlockAllocated(1));
    EXPECT_TRUE(contents->IsBlockAllocated(2));

    char buffer[20010];
    // Filling with 'x' first makes sure the zeros found below were written by the read and not
    // left there by chance.
    memset(buffer, 'x', sizeof(buffer));
    ASSERT_TRUE(accessor.ReadAt(0, sizeof(buffer), buffer, &count));
    EXPECT_EQ(count, sizeof(buffer));
    for (size_t i = 0; i < 20000; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(std::string(buffer + 20000, 10), "0123456789");

    void* whole = nullptr;
    // Locking gives the scattered blocks as one continuous run of bytes, gaps included. The
    // pointer has to be handed back through UnlockData.
    ASSERT_TRUE(contents->LockData(&whole));
    EXPECT_EQ(memcmp(whole, buffer, sizeof(buffer)), 0);
    contents->UnlockData(whole);
    EXPECT_TRUE(accessor.Close());
}

TEST_F(MemoryFileSystemTest, CopiesStayIndependentAfterAWrite)
{
    Put("mem:/a", "original");
    FileEntry from("mem:/a");
    FileEntry to("mem:/b");
    ASSERT_TRUE(Memory().Copy(from, to));
    EXPECT_EQ(Get("mem:/b"), "original");
    // Writing is tried on the copy first and then on the source, because shared bytes could leak
    // in either direction.
    Put("mem:/b", "changed b");
    EXPECT_EQ(Get("mem:/a"), "original");
    Put("mem:/a", "changed a");
    EXPECT_EQ(Get("mem:/b"), "changed b");

    // Onto a directory, or from a missing name: refused.
    MakeDirectory("mem:/dir");
    FileEntry directory("mem:/dir");
    // The target must still be a directory after the refusal, so the check comes before anything
    // is replaced.
    EXPECT_FALSE(Memory().Copy(from, directory));
    EXPECT_TRUE(directory.IsDirectory());
    FileEntry missing("mem:/missing");
    EXPECT_FALSE(Memory().Copy(missing, to));
}

TEST_F(MemoryFileSystemTest, SeekCountsBackFromTheEnd)
{
    Put("mem:/seek", "0123456789");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open("mem:/seek", kFileModeRead));
    EXPECT_TRUE(accessor.Seek(0, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 10);
    // The offset is taken away from the size: 10 - 3 = 7. A negative offset from the end therefore
    // points beyond the file, 10 + 1 = 11, and is refused below.
    EXPECT_TRUE(accessor.Seek(3, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 7);
    // 7 + 4 = 11 lies past the size of 10. Position 10 itself is allowed, as the first seek shows.
    EXPECT_FALSE(accessor.Seek(4, kSeekCurrent));
    EXPECT_FALSE(accessor.Seek(11, kSeekBegin));
    EXPECT_FALSE(accessor.Seek(-1, kSeekEnd));
    // An origin outside the known ones is refused here, where the local handler counts it from the
    // start.
    EXPECT_FALSE(accessor.Seek(0, static_cast<SeekOrigin>(0)));
    // None of the four refused seeks has moved the position.
    EXPECT_EQ(accessor.Position(), 7);
    EXPECT_TRUE(accessor.Seek(-2, kSeekCurrent));
    EXPECT_EQ(accessor.Position(), 5);

    char buffer[4];
    uint64_t count = 9;
    EXPECT_TRUE(accessor.ReadAt(10, 4, buffer, &count)); // at the end: nothing, but fine
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(accessor.ReadAt(11, 4, buffer, &count)); // beyond it: a failure
}

TEST_F(MemoryFileSystemTest, OpenModesAndTheReadWhileWriteRule)
{
    Put("mem:/f", "hello");
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/f", kFileModeAppend));
    EXPECT_EQ(writer.Position(), 5);
    // The state lives in the node and not in the accessor, so every other user of the path sees
    // it.
    EXPECT_EQ(Memory().GetNodeState("mem:/f"), MemoryFileSystem::kNodeOpenForWriting);
    EXPECT_TRUE(FileEntry("mem:/f").IsLocked());
    char buffer[8];
    uint64_t count = 0;
    EXPECT_FALSE(writer.Read(5, buffer, &count)); // a file opened to append is not read

    FileAccessor reader;
    // While a file is being written, both a reader and a second writer are turned away. The
    // reverse, a writer joining a reader, is allowed below.
    EXPECT_FALSE(reader.Open("mem:/f", kFileModeRead));
    FileAccessor secondWriter;
    EXPECT_FALSE(secondWriter.Open("mem:/f", kFileModeWrite));
    EXPECT_TRUE(writer.Write(6, " world", &count));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Memory().GetNodeState("mem:/f"), MemoryFileSystem::kNodeIdle);

    ASSERT_TRUE(reader.Open("mem:/f", kFileModeRead));
    EXPECT_EQ(Memory().GetNodeState("mem:/f"), MemoryFileSystem::kNodeOpenForReading);
    EXPECT_FALSE(reader.Write(1, "x", &count));
    FileAccessor truncating;
    ASSERT_TRUE(truncating.Open("mem:/f", kFileModeWrite)); // writing while it is read is allowed
    // Truncation happens at opening, while the reader still has the file open.
    EXPECT_EQ(truncating.Size(), 0u);
    EXPECT_FALSE(truncating.Read(1, buffer, &count));
    EXPECT_TRUE(truncating.Close());
    EXPECT_TRUE(reader.Close());
    // The node returns to idle once both the writer and the reader have closed.
    EXPECT_EQ(Memory().GetNodeState("mem:/f"), MemoryFileSystem::kNodeIdle);

    FileAccessor other;
    // The unknown mode is refused, unlike on the local handler, which reads.
    EXPECT_FALSE(other.Open("mem:/f", static_cast<FileMode>(7)));
    EXPECT_FALSE(other.Open("mem:/missing", kFileModeRead));
    EXPECT_TRUE(other.Open("mem:/created", kFileModeReadWrite));
    EXPECT_TRUE(Present("mem:/created"));
    MakeDirectory("mem:/dir");
    EXPECT_FALSE(other.Open("mem:/dir", kFileModeWrite));
    ASSERT_TRUE(other.Open("mem:/dir", kFileModeRead)); // a directory reads as an empty file
    EXPECT_EQ(other.Size(), 0u);
}

TEST_F(MemoryFileSystemTest, DeleteRulesForDirectories)
{
    MakeDirectory("mem:/dir");
    MakeDirectory("mem:/dir2");
    Put("mem:/dir2/x", "x");
    FileEntry dir("mem:/dir");
    // An empty directory can go without the recursive flag.
    EXPECT_TRUE(Memory().Delete(dir, false));
    // "dir2" begins with the same letters as "dir". Matching children by bare text prefix, without
    // the slash, would take it along.
    EXPECT_TRUE(Present("mem:/dir2/x"));

    MakeDirectory("mem:/dir");
    Put("mem:/dir/a", "a");
    // A refused delete must be complete: the file inside is still there.
    EXPECT_FALSE(Memory().Delete(dir, false));
    EXPECT_TRUE(Present("mem:/dir/a"));
    EXPECT_TRUE(Memory().Delete(dir, true));
    EXPECT_FALSE(Present("mem:/dir"));
    EXPECT_FALSE(Present("mem:/dir/a"));
    EXPECT_TRUE(Present("mem:/dir2"));

    // Deleting what is already gone is a failure here, while the local recursive delete calls it a
    // success.
    EXPECT_FALSE(Memory().Delete(dir, true));
    FileEntry root("mem:/");
    // The root cannot be deleted by either call, as every path needs it.
    EXPECT_FALSE(Memory().Delete(root, true));
    EXPECT_FALSE(Memory().DeleteRecursive(root));
}

TEST_F(MemoryFileSystemTest, MoveCarriesADirectoryWithItsFiles)
{
    MakeDirectory("mem:/Src");
    MakeDirectory("mem:/Src/sub");
    Put("mem:/Src/a", "A");
    Put("mem:/Src/sub/b", "B");
    MakeDirectory("mem:/existing");

    FileEntry from("mem:/Src");
    FileEntry onto("mem:/existing");
    // Moving onto an existing directory is refused and does not merge the two, so the source is
    // intact for the next try.
    EXPECT_FALSE(Memory().Move(from, onto));
    FileEntry to("mem:/Dst");
    // The files below have to move with the directory, since they are reached by full path:
    // "mem:/Src/sub/b" must answer as "mem:/Dst/sub/b" and no longer under the old name.
    ASSERT_TRUE(Memory().Move(from, to));
    EXPECT_FALSE(Present("mem:/Src"));
    EXPECT_FALSE(Present("mem:/Src/a"));
    EXPECT_EQ(Get("mem:/Dst/a"), "A");
    EXPECT_EQ(Get("mem:/Dst/sub/b"), "B");
    EXPECT_TRUE(FileEntry("mem:/Dst/sub").IsDirectory());

    // A file replaces another file, unless that one is being written.
    Put("mem:/one", "1");
    Put("mem:/two", "2");
    FileEntry one("mem:/one");
    FileEntry two("mem:/two");
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/two", kFileModeAppend));
    EXPECT_FALSE(Memory().Move(one, two));
    // The writer has to close first; the same move that was refused a moment ago then succeeds.
    writer.Close();
    ASSERT_TRUE(Memory().Move(one, two));
    EXPECT_EQ(Get("mem:/two"), "1");
    EXPECT_FALSE(Present("mem:/one"));
}

TEST_F(MemoryFileSystemTest, ListingsTakeDirectChildrenAndApplyFilters)
{
    MakeDirectory("mem:/d");
    MakeDirectory("mem:/d/x");
    Put("mem:/d/x/y", "y");
    Put("mem:/d/a.TMP", "t");
    Put("mem:/d/.dot", "t");
    // A sibling whose name starts with "d" as well; its file must not turn up in listings of
    // "mem:/d".
    MakeDirectory("mem:/d2");
    Put("mem:/d2/z", "z");

    EXPECT_EQ(Listed("mem:/d", false), (std::set<std::string>{"mem:/d/x", "mem:/d/a.TMP", "mem:/d/.dot"}));
    // The recursive listing adds just the deeper "x/y" to the direct children.
    EXPECT_EQ(Listed("mem:/d", true), (std::set<std::string>{"mem:/d/x", "mem:/d/x/y", "mem:/d/a.TMP", "mem:/d/.dot"}));
    EXPECT_EQ(Listed("mem:/d", false, kListingSkipTmpFiles), (std::set<std::string>{"mem:/d/x", "mem:/d/.dot"}));
    EXPECT_EQ(Listed("mem:/d", false, kListingSkipDotCvsAndBackupNames), (std::set<std::string>{"mem:/d/x", "mem:/d/a.TMP"}));
    // Both file filters together leave nothing but directories.
    EXPECT_EQ(Listed("mem:/d", false, kListingSkipVisibleFiles | kListingSkipHiddenFiles), (std::set<std::string>{"mem:/d/x"}));

    DirectoryListing none;
    EXPECT_FALSE(GetFileSystem().Enumerate("mem:/missing", none, false, 0));
}

TEST_F(MemoryFileSystemTest, NodeQueriesAndAttributes)
{
    MakeDirectory("mem:/dir");
    FileEntry dir("mem:/dir");
    EXPECT_FALSE(dir.CreateAsDirectory());
    EXPECT_EQ(dir.GetError(), kFileErrorAlreadyExists);
    EXPECT_TRUE(dir.IsDirectoryPresent());
    // A name taken by a directory cannot become a file either.
    EXPECT_FALSE(dir.CreateAsFile());

    FileEntry file("mem:/dir/file");
    EXPECT_TRUE(file.CreateAsFile());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_FALSE(Memory().IsAttributeSet(file));
    // The bit goes on when it is named in the second argument and off when it is named in the
    // first, with 0 leaving the other side alone.
    EXPECT_TRUE(file.SetAttributes(0, kFileAttributeTested));
    EXPECT_TRUE(Memory().IsAttributeSet(file));
    EXPECT_TRUE(file.SetAttributes(kFileAttributeTested, 0));
    EXPECT_FALSE(Memory().IsAttributeSet(file));
    // An existing file answers 0 here, the value the local handler gives for a missing one, so 0
    // does not mean absent.
    EXPECT_EQ(Memory().GetModificationTime(file), 0u);

    core::string parent;
    EXPECT_TRUE(Memory().GetParentDirectory("mem:/dir/file", parent));
    EXPECT_EQ(parent, "mem:/dir");
    // The parent must exist as a node. The local handler works on the text of the path alone.
    EXPECT_FALSE(Memory().GetParentDirectory("mem:/nothing/file", parent));
    EXPECT_FALSE(Memory().IsReadOnly(file));
    // The false above is not a real answer; the error on the entry tells that the question is not
    // supported.
    EXPECT_EQ(file.GetError(), kFileErrorNotSupported);
    EXPECT_STREQ(Memory().Name(), "Memory");
}

TEST(MemoryFileData, SingleBlockOverForeignMemoryIsCutAtItsCapacity)
{
    char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // Built in place in memory from AllocateMemory, so it is let go with Release and not with
    // delete. The bytes stay on the test's stack and the last argument marks them as not owned.
    SingleBlockMemoryFileData* data = new (AllocateMemory(sizeof(SingleBlockMemoryFileData), 16, kMemFile, 0, __FILE__, __LINE__))
        SingleBlockMemoryFileData(kMemFile, bytes, sizeof(bytes), false);
    // Eight bytes minus offset 6 leaves room for two, so "WX" is stored and "YZ" is dropped. The
    // return value is the caller's only hint of the cut.
    EXPECT_EQ(data->Write(6, 4, "WXYZ"), 2u);
    EXPECT_EQ(std::string(bytes, 8), "abcdefWX");
    EXPECT_EQ(data->Write(8, 1, "!"), 0u);
    char out[8];
    // 8 - 5 = 3 bytes remain. Reading past the end gives 0 and not an error.
    EXPECT_EQ(data->Read(5, 10, out), 3u);
    EXPECT_EQ(data->Read(9, 1, out), 0u);

    MemoryFileData* copy = data->Clone();
    // Writing at the old end extends the copy to 8 + 2 = 10 bytes, which the original over fixed
    // memory could not do.
    EXPECT_EQ(copy->Write(8, 2, "!!"), 2u); // the copy owns its bytes and grows
    EXPECT_EQ(copy->GetSize(), 10u);
    data->SetSize(12); // growing copies the foreign bytes into a block of its own
    // Bytes 10 and 11 now fit in the new size of 12, while the same kind of write at offset 8
    // stored nothing before.
    EXPECT_EQ(data->Write(10, 2, "yz"), 2u);
    EXPECT_EQ(std::string(bytes, 8), "abcdefWX");
    copy->Release();
    data->Release();
}

TEST(MemoryFileData, MultiBlockLockDataAlwaysGivesTheBytes)
{
    MultiBlocksMemoryFileData* data =
        new (AllocateMemory(sizeof(MultiBlocksMemoryFileData), 16, kMemFile, 0, __FILE__, __LINE__)) MultiBlocksMemoryFileData(kMemFile);
    // The odd start value makes sure that the null found below was set by LockData.
    void* bytes = reinterpret_cast<void*>(1);
    // Empty contents lock successfully with a null pointer, so callers must judge by the return
    // value. The null may be handed back to UnlockData.
    ASSERT_TRUE(data->LockData(&bytes));
    EXPECT_EQ(bytes, nullptr);
    data->UnlockData(bytes);

    data->SetSize(100); // never written: reads as zeros, locks as zeros
    // No block has been written, yet locking must supply 100 real zero bytes and not null, because
    // the size is no longer zero.
    ASSERT_TRUE(data->LockData(&bytes));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<char*>(bytes)[i], 0);
    data->UnlockData(bytes);
    data->Release();
}
