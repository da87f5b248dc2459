// The local handler's operations over whole files and directories: listing,
// deleting, locking and copying.

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/LocalFileSystemInternal.h"
#include "Runtime/Threads/Time.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// A directory being listed: a recursive listing does not enter it again
// through a link below it, which would never end.
struct LocalDirectoryIdentity
{
    // An inode number is unique only within its device, so both are needed to recognise a
    // directory.
    dev_t device;
    ino_t inode;
};

bool IsDirectoryBeingListed(const dynamic_array<LocalDirectoryIdentity>& entered, const struct stat& status)
{
    // The array holds just the chain from the starting folder down to the current one. A directory
    // reached by two separate links is therefore listed twice, and only a link back to a folder in
    // the chain is stopped.
    for (const LocalDirectoryIdentity& identity : entered)
        if (identity.device == status.st_dev && identity.inode == status.st_ino)
            return true;
    return false;
}

// Names longer than this are cut before they are joined to the folder.
constexpr size_t kLocalMaxListedNameLength = 1024;

bool EnumerateLocalDirectory(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags,
                             dynamic_array<LocalDirectoryIdentity>& entered)
{
    // The stream stays open while subfolders are listed, so a deep tree holds one descriptor per
    // level.
    DIR* directory = opendir(path);
    if (directory == nullptr)
        return false;
    struct stat directoryStatus;
    // The identity is taken from the open stream, not from the path, so it describes the directory
    // really being read even if the path is replaced meanwhile.
    const bool known = fstat(dirfd(directory), &directoryStatus) == 0;
    if (known)
        entered.push_back(LocalDirectoryIdentity{directoryStatus.st_dev, directoryStatus.st_ino});

    core::string base(path, kMemFile);
    if (base.empty() || base.back() != '/')
        base += '/';
    // One string serves all entries: each name is added after this length and cut off again before
    // the next. For "/a" the base is "/a/" with length 3, becomes "/a/b.txt", then returns to 3.
    const size_t baseLength = base.size();
    bool result = true;
    while (const dirent* item = readdir(directory))
    {
        const char* name = item->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        const size_t nameLength = strlen(name);
        base.append(name, nameLength < kLocalMaxListedNameLength ? nameLength : kLocalMaxListedNameLength);
        // A listing names entries by their full path; one that does not fit
        // would be listed under another file's name.
        if (base.size() > kMaxPathLength)
        {
            base.resize(baseLength);
            continue;
        }

        struct stat status;
        // stat follows links, so a link to a folder counts as a directory. A link without a target
        // fails here but is still listed, as a non-directory.
        const bool haveStatus = stat(base.c_str(), &status) == 0;
        const bool isDirectory = haveStatus && S_ISDIR(status.st_mode);
        const bool isHidden = name[0] == '.';
        // The test also covers the descent below, so a folder skipped by the flags hides
        // everything under it.
        if (!IsSkippedByListingFlags(name, isDirectory, isHidden, flags))
        {
            if (flags & kListingCountOnly)
            {
                // Sizes are added to the caller's total, which is not reset here; folders add
                // nothing themselves but are still entered when recursive.
                if (!isDirectory && haveStatus)
                    runningTotal += static_cast<uint64_t>(status.st_size);
            }
            else
            {
                DirectoryListingEntry& entry = listing.Append(base.c_str());
                if (haveStatus)
                    UnixSecondsToTicks(status.st_mtime, &entry.modificationTime);
                struct stat linkStatus;
                entry.isDirectory = isDirectory;
                // Only lstat can tell a link, as the status above describes its target.
                entry.isSymbolicLink = lstat(base.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
                entry.isHidden = isHidden;
            }
            // A subfolder that cannot be listed ends the whole listing with false. The entries
            // appended so far stay in the listing.
            if (isDirectory && recursive && !IsDirectoryBeingListed(entered, status) &&
                !EnumerateLocalDirectory(base.c_str(), listing, true, runningTotal, flags, entered))
            {
                result = false;
                break;
            }
        }
        base.resize(baseLength);
    }
    // Removed only if it was added; otherwise the parent's identity would be lost and a loop back
    // to the parent could be entered.
    if (known)
        entered.pop_back();
    closedir(directory);
    return result;
}
} // namespace

bool LocalFileSystemPosix::Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags)
{
    dynamic_array<LocalDirectoryIdentity> entered(kMemFile);
    return EnumerateLocalDirectory(path, listing, recursive, runningTotal, flags, entered);
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    const char* path = entry.GetPath();
    if (IsDirectory(entry))
    {
        const bool isLink = IsSymbolicLink(entry);
        // A link to a folder is only unlinked, so the files in the folder it points to are kept.
        if (recursive && !isLink)
        {
            DirectoryListing listing(kMemFile);
            uint64_t unusedTotal = 0;
            // One level is listed in full before anything is deleted, so the directory is not read
            // while its entries disappear. Deeper levels are handled by the Delete of each child.
            Enumerate(path, listing, false, unusedTotal, 0);
            for (size_t i = 0; i < listing.size(); ++i)
            {
                // Each child goes to the handler that claims it.
                FileEntry child(listing[i].path);
                if (child.GetHandler() != nullptr)
                    child.GetHandler()->Delete(child, true);
            }
        }
        // rmdir removes only an empty directory. A child that could not be deleted therefore makes
        // this fail, although the children's own answers are not looked at.
        if (!isLink)
            return rmdir(path) == 0;
    }
    return unlink(path) == 0;
}

bool LocalFileSystemPosix::Lock(FileEntry& entry, FileLockMode mode)
{
    if (mode == kFileLockUnlock)
    {
        const int fd = LocalDescriptorOf(entry, this);
        if (fd < 0)
            return false;
        if (RetryWhileInterrupted([&] { return flock(fd, LOCK_UN); }) != 0)
            return false;
        // Unlocking also closes the file, because the lock belongs to the descriptor that Lock
        // opened or found.
        return Close(entry);
    }

    // An entry already open keeps its descriptor. Otherwise read-write mode is used, which creates
    // a missing file without emptying an existing one. A failed open still leaves a cell, which
    // the Close below frees.
    if (LocalDescriptorOf(entry, this) < 0 && !Open(entry, kFileModeReadWrite, 0))
    {
        Close(entry);
        return false;
    }
    const int fd = LocalDescriptorOf(entry, this);
    const int operation = mode == kFileLockShared ? LOCK_SH : mode == kFileLockExclusive ? LOCK_EX : -1;
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. An unknown mode gives
    // -1 and is treated as a refusal; either way the entry is closed, even if it was open before
    // the call.
    if (operation != -1 && RetryWhileInterrupted([&] { return flock(fd, operation | LOCK_NB); }) == 0)
        return true;
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    FileEntry resolved(entry.GetPath());
    // A folder counts as locked when something in it is. The children ask the same question, so
    // the search goes down the tree and stops at the first locked file.
    if (resolved.IsDirectoryPresent())
    {
        DirectoryListing listing(kMemFile);
        uint64_t unusedTotal = 0;
        Enumerate(entry.GetPath(), listing, false, unusedTotal, 0);
        for (size_t i = 0; i < listing.size(); ++i)
        {
            FileEntry child(listing[i].path);
            if (child.IsLocked())
                return true;
        }
        return false;
    }
    if (!resolved.Exists())
        return false;

    const int fd = RetryWhileInterrupted([&] { return open(entry.GetPath(), O_RDONLY | O_CLOEXEC); });
    // A file that exists but cannot be opened is reported as locked.
    if (fd < 0)
        return true;
    // An exclusive lock is tried because it conflicts with shared and exclusive ones alike. flock
    // ties locks to the open file, so this new descriptor also meets a lock held by this same
    // process.
    const bool refused = RetryWhileInterrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0;
    if (!refused)
        RetryWhileInterrupted([&] { return flock(fd, LOCK_UN); });
    close(fd);
    return refused;
}

bool LocalFileSystemPosix::Copy(FileEntry& from, FileEntry& to)
{
    // Opening the destination for writing empties it: when it is the source
    // itself, the source would be lost.
    struct stat fromStatus;
    struct stat toStatus;
    // Device and inode are compared rather than paths, so the same file is recognised through a
    // link or a differently written path. A missing destination fails stat and goes on to be
    // created.
    if (stat(from.GetPath(), &fromStatus) == 0 && stat(to.GetPath(), &toStatus) == 0 && fromStatus.st_dev == toStatus.st_dev &&
        fromStatus.st_ino == toStatus.st_ino)
    {
        to.SetError(kFileErrorAlreadyExists);
        return false;
    }

    FileAccessor source;
    FileAccessor destination;
    if (!source.Open(from, kFileModeRead) || !destination.Open(to, kFileModeWrite))
        return false;

    const uint64_t size = source.Size();
    // The buffer is no larger than the file: 100000 bytes are copied as 65536 and then 34464. An
    // empty file needs no buffer, but its destination has been created by the open above.
    const uint64_t chunk = size < 65536 ? size : 65536;
    if (size != 0)
    {
        void* buffer = AllocateMemory(chunk, kDefaultMemoryAlignment, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        uint64_t written = 0;
        bool ok = true;
        while (ok && written < size)
        {
            uint64_t readCount = 0;
            // If the source shrinks during the copy, the read finds no more bytes and fails, which
            // ends the loop instead of waiting for a size that will not be reached.
            ok = source.Read(chunk, buffer, &readCount);
            for (uint64_t done = 0; ok && done < readCount;)
            {
                uint64_t writeCount = 0;
                // A write may take only part of the bytes, so the rest is sent again from done. A
                // count of 0 is treated as failure, since the loop would otherwise not advance.
                ok = destination.Write(readCount - done, static_cast<char*>(buffer) + done, &writeCount) && writeCount != 0;
                done += writeCount;
                written += writeCount;
            }
        }
        FreeMemory(buffer, kMemTempAlloc, __FILE__, __LINE__);
        if (!ok)
            return false;
    }

    // The source is examined again after copying, so the permissions given to the copy are its
    // current ones. They come last because a read-only mode is then no obstacle to opening the
    // destination for writing.
    if (stat(from.GetPath(), &fromStatus) != 0)
    {
        from.SetError(FileErrorFromErrno(errno));
        return false;
    }
    if (chmod(to.GetPath(), fromStatus.st_mode & 07777) != 0)
    {
        to.SetError(FileErrorFromErrno(errno));
        return false;
    }
    return true;
}
