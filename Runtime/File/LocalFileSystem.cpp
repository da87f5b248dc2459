/*
 * Carries out file calls on the device's own files with POSIX system calls. Open stores the
 * descriptor in a heap cell attached to the entry, and the read, write, seek and position calls
 * look it up there until Close frees it. The queries, creation, moves and permission changes work
 * from the entry's path instead, so they need no open file. System error numbers are turned into a
 * FileError, which several of the calls leave on the entry for the caller to read after a false
 * result.
 */
#include "Runtime/File/LocalFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystemInternal.h"
#include "Runtime/Threads/Time.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// One read or write call moves at most this much (the most Linux moves at once).
constexpr uint64_t kLocalMaxTransfer = 0x7FFFF000;

// The file data is an untyped pointer whose layout depends on the handler that set it. Checking
// the handler first keeps another handler's data from being read as an int, or freed as one by
// Close.
int* LocalDescriptorCellOf(FileEntry& entry, const FileAccessorHandler* handler)
{
    if (entry.GetAccessorHandler() != handler)
        return nullptr;
    return static_cast<int*>(entry.GetFileData());
}

int LocalOpenFlagsFor(FileMode mode)
{
    switch (mode)
    {
    // Write empties an existing file, while read-write and append keep its contents; these three
    // create a missing file. Any other mode opens read-only without O_CREAT, so a missing file
    // fails with ENOENT.
    case kFileModeWrite:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case kFileModeReadWrite:
        return O_RDWR | O_CREAT;
    case kFileModeAppend:
        return O_WRONLY | O_APPEND | O_CREAT;
    default:
        return O_RDONLY;
    }
}
} // namespace

int LocalDescriptorOf(FileEntry& entry, const FileAccessorHandler* handler)
{
    // Gives -1 both for an entry without a cell and for one whose open failed, so callers need
    // just one test, fd < 0.
    const int* cell = LocalDescriptorCellOf(entry, handler);
    return cell != nullptr ? *cell : -1;
}

FileError FileErrorFromErrno(int error)
{
    switch (error)
    {
    case 0:
        return kFileErrorNone;
    case EPERM:
    case EACCES:
        return kFileErrorAccessDenied;
    case ENOENT:
        return kFileErrorNotFound;
    case EEXIST:
        return kFileErrorAlreadyExists;
    case EXDEV:
        return kFileErrorCrossDevice;
    default:
        return kFileErrorOther;
    }
}

bool LocalFileSystemPosix::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    // An entry opened again first gives up its old cell and descriptor; overwriting the file data
    // below would leak both.
    if (LocalDescriptorCellOf(entry, this) != nullptr)
        Close(entry);

    // One open that creates a missing file: a second, truncating open after a
    // failure could empty a file another process has just created.
    const int fd = RetryWhileInterrupted([&] { return open(entry.GetPath(), LocalOpenFlagsFor(mode) | O_CLOEXEC, 0666); });
    // errno is saved at once, because the allocation and the entry calls below may change it
    // before it is translated.
    const int error = fd < 0 ? errno : 0;
    // O_APPEND moves to the end only when a write happens. Seeking now makes Position right before
    // the first write: for a 500-byte file it answers 500 instead of 0.
    if (fd >= 0 && mode == kFileModeAppend)
        lseek(fd, 0, SEEK_END);

    int* cell = static_cast<int*>(AllocateMemory(sizeof(int), alignof(int), kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
    *cell = fd;
    // The handlers and the cell are set even when the open failed, with -1 in the cell. That lets
    // the next Close or Open find the cell and free it.
    entry.SetHandlers(this, this);
    entry.SetFileData(cell);
    entry.SetError(FileErrorFromErrno(error));
    return error == 0;
}

bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    // A position above INT64_MAX would turn negative in the cast, so it is refused before seeking.
    // The seek moves the descriptor's one file offset, so a later Read continues after the bytes
    // read here, and concurrent users of the same entry would disturb each other.
    if (position > static_cast<uint64_t>(INT64_MAX) || !Seek(entry, static_cast<int64_t>(position), kSeekBegin))
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    return Read(entry, size, buffer, bytesRead);
}

bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    const int fd = LocalDescriptorOf(entry, this);
    if (fd < 0)
        return false;
    // A larger request is shortened, not refused: asking for 3221225472 bytes reads at most
    // 2147479552. Callers must go by bytesRead and call again for the rest.
    const size_t count = static_cast<size_t>(size < kLocalMaxTransfer ? size : kLocalMaxTransfer);
    const ssize_t n = RetryWhileInterrupted([&] { return read(fd, buffer, count); });
    // A short read counts as success; only zero bytes or an error gives false.
    if (n > 0)
    {
        if (bytesRead != nullptr)
            *bytesRead = static_cast<uint64_t>(n);
        return true;
    }
    if (bytesRead != nullptr)
        *bytesRead = 0;
    // End of file and failure both return false. The entry's error tells them apart:
    // kFileErrorNone means that no bytes were left, or that none were asked for.
    entry.SetError(n < 0 ? FileErrorFromErrno(errno) : kFileErrorNone);
    return false;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    // The same range check as in ReadAt. On an entry opened for append, Linux puts the bytes at
    // the end of the file whatever offset was sought.
    if (position > static_cast<uint64_t>(INT64_MAX) || !Seek(entry, static_cast<int64_t>(position), kSeekBegin))
    {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return false;
    }
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    const int fd = LocalDescriptorOf(entry, this);
    if (fd < 0)
        return false;
    const size_t count = static_cast<size_t>(size < kLocalMaxTransfer ? size : kLocalMaxTransfer);
    const ssize_t n = RetryWhileInterrupted([&] { return write(fd, data, count); });
    // Writing nothing succeeds when nothing was asked for. Zero bytes written for a non-empty
    // request is a failure, which stops a caller's loop from spinning without progress. A partial
    // write succeeds, with its count in bytesWritten.
    if (n > 0 || (n == 0 && size == 0))
    {
        if (bytesWritten != nullptr)
            *bytesWritten = static_cast<uint64_t>(n);
        return true;
    }
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    entry.SetError(n < 0 ? FileErrorFromErrno(errno) : kFileErrorNone);
    return false;
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    int* cell = LocalDescriptorCellOf(entry, this);
    // Closing an entry that has no cell is harmless and succeeds, so failure paths can call Close
    // without checking first.
    if (cell == nullptr)
        return true;
    const int fd = *cell;
    FreeMemory(cell, kMemFile, __FILE__, __LINE__);
    // Clearing the pointer makes a second Close stop at the null test instead of freeing the cell
    // twice.
    entry.SetFileData(nullptr);
    if (fd < 0)
        return true;
    // Not retried: on Linux the descriptor is released even when close is
    // interrupted, and a second close could close a file another thread has
    // just opened under the same number.
    const int result = close(fd);
    // An interrupted close counts as success because the descriptor is already gone. Other errors,
    // such as a delayed write failure, are reported, though the entry is closed either way.
    const int error = result != 0 && errno != EINTR ? errno : 0;
    entry.SetError(FileErrorFromErrno(error));
    return error == 0;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    const int fd = LocalDescriptorOf(entry, this);
    if (fd < 0)
        return false;
    // An origin other than current or end counts from the beginning of the file.
    const int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    const off_t position = RetryWhileInterrupted([&] { return lseek(fd, static_cast<off_t>(offset), whence); });
    return position >= 0;
}

int64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    // Answers 0 when no file is open, but -1 when the descriptor has no position, as with a pipe.
    const int fd = LocalDescriptorOf(entry, this);
    if (fd < 0)
        return 0;
    const off_t position = RetryWhileInterrupted([&] { return lseek(fd, 0, SEEK_CUR); });
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t length)
{
    // The length is set through the path, so the file need not be open, but it must exist. Growing
    // a file fills the new part with zeros, and an open descriptor keeps its offset.
    if (length > static_cast<uint64_t>(INT64_MAX))
        return false;
    return truncate(entry.GetPath(), static_cast<off_t>(length)) == 0;
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    struct stat status;
    // A missing file and an empty one both give 0; callers that must tell them apart need Exists.
    if (stat(entry.GetPath(), &status) != 0)
        return 0;
    return static_cast<uint64_t>(status.st_size);
}

bool LocalFileSystemPosix::CanHandle(const char*)
{
    return true;
}

core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (path == nullptr)
        return core::string();
    if (path[0] == '/')
        return core::string(path);
    // The text after '~' is joined as it stands: with the home folder "/home/u", "~/a.txt" becomes
    // "/home/u/a.txt".
    if (path[0] == '~')
        return GetHomeFolder() + (path + 1);
    return AppendPathName(GetFileSystem().GetCurrentDirectory(), path);
}

bool LocalFileSystemPosix::IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

bool LocalFileSystemPosix::GetParentDirectory(const char* path, core::string& parent)
{
    if (path == nullptr)
        return false;
    core::string text(path);
    ConvertBackslashesToSlashes(text);
    size_t end = text.size();
    // Trailing slashes are dropped first, so that "a/b/" gives "a" and not "a/b". "/a" gives an
    // empty parent and true, while "a" and "/" have no slash left and give false, with parent
    // unchanged.
    while (end > 0 && text[end - 1] == '/')
        --end;
    text.resize(end);
    const size_t slash = text.rfind('/');
    if (slash == core::string::npos)
        return false;
    parent = text.substr(0, slash);
    return true;
}

const char* LocalFileSystemPosix::GetLastComponent(const char* path)
{
    return LastPathComponentOf(path);
}

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat status;
    return stat(entry.GetPath(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FileEntry& entry)
{
    struct stat status;
    // lstat looks at the link itself; stat would follow it and see the target's type.
    return lstat(entry.GetPath(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool LocalFileSystemPosix::IsReadOnly(FileEntry& entry)
{
    struct stat status;
    return lstat(entry.GetPath(), &status) == 0 && (status.st_mode & S_IWUSR) == 0;
}

uint64_t LocalFileSystemPosix::GetModificationTime(FileEntry& entry)
{
    struct stat status;
    // The time stays 0 when the path cannot be examined.
    uint64_t ticks = 0;
    if (stat(entry.GetPath(), &status) == 0)
        UnixSecondsToTicks(status.st_mtime, &ticks);
    return ticks;
}

bool LocalFileSystemPosix::SetAttributes(FileEntry&, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntry& entry)
{
    if (Exists(entry))
        return false;
    // O_EXCL makes the call fail if another process creates the file after the check above, so
    // true means that this call made it.
    const int fd = RetryWhileInterrupted([&] { return open(entry.GetPath(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool LocalFileSystemPosix::CreateAsDirectory(FileEntry& entry)
{
    // Makes one level only; the parent must exist. An existing path fails with
    // kFileErrorAlreadyExists.
    const int result = mkdir(entry.GetPath(), 0755);
    entry.SetError(FileErrorFromErrno(result == 0 ? 0 : errno));
    return result == 0;
}

bool LocalFileSystemPosix::DeleteRecursive(FileEntry& entry)
{
    // Delete's own answer is ignored, since it is false for a path that was absent from the start.
    // lstat is used so that a link left behind still counts, even when its target is gone.
    Delete(entry, true);
    struct stat status;
    return lstat(entry.GetPath(), &status) != 0 && errno == ENOENT;
}

bool LocalFileSystemPosix::Canonicalize(FileEntry& entry, FileEntry& canonical)
{
    // Resolved into a buffer of the system's own size: a fixed smaller buffer
    // could be overrun by a long resolved path.
    char* resolved = realpath(entry.GetPath(), nullptr);
    if (resolved == nullptr)
        return false;
    canonical.SetPath(resolved);
    // realpath allocated this buffer with malloc, so it goes back through free and not FreeMemory.
    free(resolved);
    return !canonical.IsPathTooLong();
}

bool LocalFileSystemPosix::SetReadOnly(FileEntry& entry, bool readOnly)
{
    struct stat status;
    if (lstat(entry.GetPath(), &status) != 0)
        return false;
    // The mask drops the file type bits and keeps the permissions. Mode 0664 becomes 0444 when
    // made read-only, and 0644 when made writable again, because only the owner's write bit is put
    // back.
    mode_t mode = status.st_mode & 07777;
    if (readOnly)
        mode &= ~static_cast<mode_t>(0222);
    else
        mode |= S_IWUSR;
    return chmod(entry.GetPath(), mode) == 0;
}

bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to)
{
    const core::string fromPath = ToAbsolute(from.GetPath());
    const core::string toPath = ToAbsolute(to.GetPath());
    // rename replaces an existing destination file in one step. It cannot cross file systems; the
    // entry then holds kFileErrorCrossDevice, which tells the caller that a copy is needed.
    const int result = rename(fromPath.c_str(), toPath.c_str());
    from.SetError(FileErrorFromErrno(result == 0 ? 0 : errno));
    return result == 0;
}

bool LocalFileSystemPosix::ExistsUnlessSkipped(FileEntry& entry, uint32_t flags)
{
    return (flags & 1) == 0 && Exists(entry);
}

bool LocalFileSystemPosix::GetBackingFile(FileEntry& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    if (!Exists(entry))
        return false;
    path = entry.GetPath();
    offset = 0;
    // The size comes from the handler that claims the entry, if there is one. The offset is 0
    // because a local file is its own backing file from the first byte.
    size = entry.GetHandler() != nullptr ? entry.GetHandler()->Size(entry) : Size(entry);
    return true;
}

bool LocalFileSystemPosix::Touch(FileEntry& entry)
{
    // Null times set both access and modification time to now. A missing file is not created.
    return utimensat(AT_FDCWD, entry.GetPath(), nullptr, 0) == 0;
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    // access follows links, so a link whose target is gone counts as absent.
    return access(entry.GetPath(), F_OK) == 0;
}

bool LocalFileSystemPosix::ResolvesRelativePaths(const char*)
{
    return true;
}

core::string LocalFileSystemPosix::ToNativePath(const char* path)
{
    return core::string(path != nullptr ? path : "");
}
