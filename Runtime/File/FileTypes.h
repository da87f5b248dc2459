#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

// Values shared by the file system, its handlers and their callers.

// A path buffer holds at most kMaxPathLength bytes and a NUL.
constexpr size_t kPathBufferSize = 1040;
constexpr size_t kMaxPathLength = kPathBufferSize - 1;

// The error of the last failed operation on a FileEntry.
enum FileError : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAlreadyExists = 7,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10,
    kFileErrorOther = 14,
    kFileErrorNotSupported = 15,
};

// How Open opens a file. Any other value opens for reading.
enum FileMode : int32_t
{
    kFileModeRead = 0,
    kFileModeWrite = 1,     // create, truncate
    kFileModeReadWrite = 2, // create when missing
    kFileModeAppend = 3,    // create when missing, position at the end
};

enum SeekOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

// The position a seek names in a file of `size` bytes read at `position`:
// the offset from the start, from the position, or back from the end.
// False for an origin of no such value. The caller checks the target
// against its file's bounds.
bool ComputeSeekTarget(int64_t offset, SeekOrigin origin, uint64_t position, uint64_t size, uint64_t& target);

// Lock modes of FileSystemHandler::Lock.
enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Attribute bits of SetAttributes. 0x1 and 0x8 mark a file excluded from
// device backups; IsAttributeSet tests 0x4.
enum FileAttribute : uint32_t
{
    kFileAttributeExcludeFromBackup = 0x1,
    kFileAttributeTested = 0x4,
    kFileAttributeDoNotBackup = 0x8,
};

// Listing flags of Enumerate; 0 skips nothing. A handler decides what is hidden.
enum ListingFlags : uint32_t
{
    kListingSkipHiddenFiles = 0x02,
    kListingSkipHiddenDirectories = 0x04,
    kListingSkipVisibleFiles = 0x08,
    kListingSkipVisibleDirectories = 0x10,
    // Names beginning with '.', "cvs" in any case, names ending in '~'.
    kListingSkipDotCvsAndBackupNames = 0x20,
    // Files (not directories) whose name ends in ".tmp" in any case.
    kListingSkipTmpFiles = 0x40,
    // Add the sizes of files to the running total instead of listing them.
    kListingCountOnly = 0x80,
};

// True when a listing with these flags leaves out the entry whose last path
// component is `name`.
bool IsSkippedByListingFlags(const char* name, bool isDirectory, bool isHidden, uint32_t flags);

// Identity of a file within its handler; every handler here leaves it zero.
struct FileIdentity
{
    uint32_t first = 0;
    uint32_t second = 0;
    uint64_t third = 0;

    bool IsZero() const { return first == 0 && second == 0 && third == 0; }
};

struct DirectoryListingEntry
{
    char path[kPathBufferSize];
    uint64_t modificationTime; // ticks; 0 when the handler has none
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;
};

// What Enumerate fills: records in blocks of kBlockSize, so appending never
// moves the records already there.
class DirectoryListing
{
public:
    static constexpr size_t kBlockSize = 32;

    explicit DirectoryListing(MemLabelId label = kMemFile);
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    const DirectoryListingEntry& operator[](size_t index) const { return m_Blocks[index / kBlockSize][index % kBlockSize]; }

    // A new record with the path (cut to kMaxPathLength bytes) and every other field zero.
    DirectoryListingEntry& Append(const char* path);
    void clear();

private:
    dynamic_array<DirectoryListingEntry*> m_Blocks;
    size_t m_Count = 0;
    MemLabelId m_Label;
};
