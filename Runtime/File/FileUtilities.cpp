#include "Runtime/File/FileUtilities.h"

#include <cstring>

#include "Runtime/File/AtomicFileWriter.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
FileEntry ResolvedFileEntry(const char* path)
{
    return FileEntry(GetFileSystem().ResolvePath(path != nullptr ? path : ""));
}
} // namespace

bool DirectoryExists(const char* path)
{
    return ResolvedFileEntry(path).IsDirectoryPresent();
}

bool IsFile(const char* path)
{
    FileEntry entry = ResolvedFileEntry(path);
    return entry.Exists() && !entry.IsDirectory();
}

bool PathExists(const char* path)
{
    return path != nullptr && path[0] != '\0' && ResolvedFileEntry(path).Exists();
}

bool CreateDirectory(const char* path)
{
    FileEntry entry = ResolvedFileEntry(path);
    if (entry.IsDirectoryPresent())
        return true;
    if (entry.CreateAsDirectory())
        return true;
    if (entry.GetError() == kFileErrorAlreadyExists && entry.IsDirectoryPresent())
        return true;
    FileSystem& fileSystem = GetFileSystem();
    PrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", path, fileSystem.GetLocalErrorText().c_str(),
                 fileSystem.GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryRecursive(const char* path)
{
    const core::string resolved = GetFileSystem().ResolvePath(path != nullptr ? path : "");
    FileEntry entry(resolved);
    if (entry.IsDirectoryPresent())
        return true;
    if (entry.GetHandler() == nullptr || entry.Exists())
        return false;
    const core::string parent = ParentPath(resolved);
    if (!parent.empty() && parent != resolved)
        CreateDirectoryRecursive(parent.c_str());
    entry.CreateAsDirectory();
    return entry.IsDirectoryPresent();
}

bool CreateFileIfMissing(const char* path)
{
    FileEntry entry = ResolvedFileEntry(path);
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteFileOrDirectory(const char* path, bool recursive)
{
    FileEntry entry = ResolvedFileEntry(path);
    if (entry.GetHandler() == nullptr || !entry.Exists())
        return false;
    return entry.GetHandler()->Delete(entry, recursive) && !entry.Exists();
}

uint64_t GetFileSizeAtPath(const char* path)
{
    return ResolvedFileEntry(path).Size();
}

bool ReadFileAtPath(const char* path, void* buffer, uint64_t position, uint64_t size)
{
    File file;
    if (!file.Open(path, kFileModeRead))
        return false;
    const bool complete = file.Read(position, buffer, size) == size;
    file.Close();
    return complete;
}

bool WriteFileAtPath(const char* path, const void* data, uint64_t size)
{
    AtomicFileWriter writer;
    return writer.Begin(path) && writer.Write(data, size) && writer.Commit();
}

bool SetFileFlags(const char* path, uint32_t mask, uint32_t values)
{
    return ResolvedFileEntry(path).SetAttributes(mask, values);
}

bool ListFolderContents(const char* path, uint32_t flags, PathSet& paths, ListFolderPathForm form, const char* base)
{
    FileSystem& fileSystem = GetFileSystem();
    const core::string resolved = fileSystem.ResolvePath(path != nullptr ? path : "");
    DirectoryListing listing(kMemFile);
    if (!fileSystem.Enumerate(resolved.c_str(), listing, false, flags))
        return false;

    core::string prefix(kMemFile);
    if (form == kListFolderRelativeToCurrentDirectory)
        prefix = fileSystem.GetCurrentDirectory();
    else if (form == kListFolderRelativeToBase && base != nullptr)
        prefix = fileSystem.ResolvePath(base);
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';

    for (size_t i = 0; i < listing.size(); ++i)
    {
        const char* listed = listing[i].path;
        const bool under = form != kListFolderAbsolute && !prefix.empty() && strncmp(listed, prefix.c_str(), prefix.size()) == 0;
        paths.insert(core::string(under ? listed + prefix.size() : listed, kMemFile));
    }
    return true;
}
