#pragma once

#include <cstdint>
#include <set>

#include "Runtime/File/FileTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/stl_allocator.h"

// Path-level helpers over the global file system. Each resolves the path
// (FileSystem::ResolvePath) and works through the handler that claims it, so
// they serve device files and memory files ("mem:/") alike.

// True when the path names a directory.
bool DirectoryExists(const char* path);
// True when the path names an existing entry that is not a directory.
bool IsFile(const char* path);
// True when the path is not empty and something exists there.
bool PathExists(const char* path);

// True when the directory exists or is created (one level). Otherwise prints
// "CreateDirectory '%s' failed: %s (current dir: %s)\n" and answers false.
bool CreateDirectory(const char* path);
// Creates the directory and every missing parent; true when it exists afterwards.
bool CreateDirectoryRecursive(const char* path);
// True when the path is a file; creates an empty file when nothing is there.
bool CreateFileIfMissing(const char* path);
// Deletes the file, or the directory (with its content when recursive); false
// when nothing exists at the path or something is left.
bool DeleteFileOrDirectory(const char* path, bool recursive);

// The file's length; 0 when it cannot be found.
uint64_t GetFileSizeAtPath(const char* path);
// Reads size bytes at position; true only when every byte was read.
bool ReadFileAtPath(const char* path, void* buffer, uint64_t position, uint64_t size);
// Replaces the file's content with the bytes so that a failure at any point
// leaves the old file as it was (AtomicFileWriter).
bool WriteFileAtPath(const char* path, const void* data, uint64_t size);

// Sets attribute bits (FileAttribute): value | (attributes & ~mask).
bool SetFileFlags(const char* path, uint32_t mask, uint32_t values);

// How ListFolderContents gives its paths.
enum ListFolderPathForm
{
    kListFolderRelativeToCurrentDirectory = 0,
    kListFolderRelativeToBase = 1,
    kListFolderAbsolute = 2,
};

typedef std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemFileId>> PathSet;

// Adds the paths in the folder (not recursive; ListingFlags) to the set, in
// the form asked. A path that does not lie under the current directory or the
// base is given absolute.
bool ListFolderContents(const char* path, uint32_t flags, PathSet& paths, ListFolderPathForm form = kListFolderAbsolute,
                        const char* base = nullptr);
