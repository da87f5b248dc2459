/*
 * Gives the default answers for operations that a concrete handler need not support. Most of them
 * refuse with false, 0 or an empty value and leave the entry and output arguments untouched. A few
 * also record kFileErrorNotSupported in the entry, which lets a caller tell a missing operation
 * from a plain no.
 */
#include "Runtime/File/FileSystemHandler.h"

#include <cstring>

#include "Runtime/File/FileEntry.h"

void FileSystemHandler::Attach(FileEntry& entry)
{
    // The handler serves as its own accessor handler, so path operations and open-file operations
    // both reach this object.
    entry.SetHandlers(this, this);
}

// Leaves the entry's handler pointers in place; FileEntry replaces or clears them itself after
// detaching.
void FileSystemHandler::Detach(FileEntry&)
{
}

bool FileSystemHandler::GetParentDirectory(const char*, core::string&)
{
    return false;
}

const char* FileSystemHandler::GetLastComponent(const char*)
{
    return nullptr;
}

bool FileSystemHandler::IsDirectory(FileEntry&)
{
    return false;
}

bool FileSystemHandler::IsAttributeSet(FileEntry&)
{
    return false;
}

bool FileSystemHandler::IsSymbolicLink(FileEntry&)
{
    return false;
}

bool FileSystemHandler::IsReadOnly(FileEntry& entry)
{
    // false alone would read as "writable"; the error shows that the question was not answered.
    SetNotSupported(entry);
    return false;
}

uint64_t FileSystemHandler::GetModificationTime(FileEntry&)
{
    return 0;
}

bool FileSystemHandler::IsLocked(FileEntry&)
{
    return false;
}

bool FileSystemHandler::SetAttributeValue(FileEntry&, uint32_t)
{
    return false;
}

bool FileSystemHandler::SetAttributes(FileEntry&, uint32_t, uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateAsFile(FileEntry&)
{
    return false;
}

bool FileSystemHandler::CreateAsDirectory(FileEntry&)
{
    return false;
}

bool FileSystemHandler::Delete(FileEntry&, bool)
{
    return false;
}

bool FileSystemHandler::DeleteRecursive(FileEntry&)
{
    return false;
}

bool FileSystemHandler::Canonicalize(FileEntry&, FileEntry&)
{
    return false;
}

bool FileSystemHandler::Lock(FileEntry&, FileLockMode)
{
    return false;
}

bool FileSystemHandler::SetReadOnly(FileEntry& entry, bool)
{
    SetNotSupported(entry);
    return false;
}

bool FileSystemHandler::Copy(FileEntry&, FileEntry&)
{
    return false;
}

bool FileSystemHandler::Move(FileEntry&, FileEntry&)
{
    return false;
}

FileIdentity FileSystemHandler::GetIdentity(FileEntry&)
{
    return FileIdentity();
}

bool FileSystemHandler::ExistsUnlessSkipped(FileEntry&, uint32_t)
{
    return false;
}

bool FileSystemHandler::GetBackingFile(FileEntry&, core::string&, uint64_t&, uint64_t&)
{
    return false;
}

bool FileSystemHandler::Enumerate(const char*, DirectoryListing&, bool, uint64_t&, uint32_t)
{
    return false;
}

bool FileSystemHandler::Touch(FileEntry&)
{
    return false;
}

bool FileSystemHandler::UnsupportedOperation(FileEntry& entry)
{
    SetNotSupported(entry);
    return false;
}

bool FileSystemHandler::ResolvesRelativePaths(const char*)
{
    return false;
}

core::string FileSystemHandler::ToNativePath(const char*)
{
    return core::string();
}

void FileSystemHandler::SetNotSupported(FileEntry& entry)
{
    // Replaces whatever error the entry held before.
    entry.SetError(kFileErrorNotSupported);
}

// The result points into path, so it lives no longer than that text. "a/b.txt" gives "b.txt",
// "a/b/" gives an empty string, and a name without separators comes back whole.
const char* LastPathComponentOf(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* slash = strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    // Backslashes count only when there is no slash at all: "a\b" gives "b", but "a/b\c" has
    // already given "b\c" above.
    const char* backslash = strrchr(path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return path;
}
