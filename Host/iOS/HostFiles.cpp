/*
 * Reads, writes and creates files and folders with plain C and POSIX calls, leaving replacement
 * writes to AtomicFileWriter. ReadWholeFile takes what it can open, without a size limit, while
 * ReadRegularFile checks kind and size first and explains a refusal. MakeDirectories works its way
 * up with ParentFolder until it meets a folder that exists, then creates the missing ones on the
 * way back.
 */
#include "Host/iOS/HostFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/File/AtomicFileWriter.h"

namespace ios
{

const char* const kExcludedFromBackupAttribute = "user.com.apple.MobileBackup";

bool ReadWholeFile(const std::string& path, std::string* contents)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // A failed open leaves contents as they were, but a read error later on leaves the part read
    // so far.
    contents->clear();
    char buffer[16384];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        contents->append(buffer, count);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

namespace
{
// Called once the mode is known not to be a regular file; the last phrase covers whatever kinds
// remain.
const char* FileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder, not a regular file";
    if (S_ISFIFO(mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}
} // namespace

bool ReadRegularFile(const std::string& path, size_t limit, const char* limitName, std::string* contents, std::string* why)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
    {
        *why = "cannot be read";
        return false;
    }
    // Asking the open descriptor, not the path, ensures that the file checked is the one read,
    // even if the path is replaced meanwhile.
    struct stat info;
    const bool known = ::fstat(descriptor, &info) == 0;
    if (!known || !S_ISREG(info.st_mode))
    {
        *why = known ? FileKind(info.st_mode) : "cannot be read";
        ::close(descriptor);
        return false;
    }
    const std::string tooLarge = std::string("is larger than the ") + limitName + " limit of " + std::to_string(limit) + " bytes";
    // Refuses an oversized file before reading any of it; a file of exactly limit bytes passes.
    if (static_cast<uint64_t>(info.st_size) > limit)
    {
        *why = tooLarge;
        ::close(descriptor);
        return false;
    }
    std::string text;
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[16384];
    bool ok = true;
    for (;;)
    {
        const ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
        {
            *why = "cannot be read";
            ok = false;
            break;
        }
        if (count == 0)
            break;
        // The file may grow while it is read.
        if (text.size() + static_cast<size_t>(count) > limit)
        {
            *why = tooLarge;
            ok = false;
            break;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(descriptor);
    // The caller's string is touched only on success.
    if (ok)
        *contents = std::move(text);
    return ok;
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size)
{
    AtomicFileWriter writer;
    // The chain stops at the first failure, so Commit runs only after all the data was written.
    return writer.Begin(path.c_str()) && writer.Write(data, size) && writer.Commit();
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MakeDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    const std::string parent = ParentFolder(path);
    if (!parent.empty() && parent != path && !MakeDirectories(parent))
        return false;
    // EEXIST can mean that another process made the folder since the check above, which is fine,
    // or that a file has the name, which fails. The process's umask may narrow the mode.
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && IsDirectory(path));
}

// Trailing slashes do not count: "/a/b/" gives "/a". The root is its own parent, which is why
// MakeDirectories compares parent with path before recursing.
std::string ParentFolder(const std::string& path)
{
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Only the end of folder is examined, so a name starting with a slash does not replace it: "/a"
// and "/b" give "/a//b".
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace ios
