#pragma once

#include <string>

// File helpers of the platform stand-ins (the engine has its own file system;
// these serve only what the platform itself keeps: user defaults, the vendor
// identifier, captured frames).
namespace ios
{

// The extended attribute that keeps a file out of backups (Linux wants the
// "user." namespace in front of the platform's name).
extern const char* const kExcludedFromBackupAttribute;

bool ReadWholeFile(const std::string& path, std::string* contents);
// Writes through the engine's atomic file writer: a temporary file beside the
// path, flushed to the disk, then renamed over it, so a reader sees the old
// file or the new one, never a part. The temporary file is removed on failure.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size);
inline bool WriteFileReplacing(const std::string& path, const std::string& contents)
{
    return WriteFileReplacing(path, contents.data(), contents.size());
}
// Makes the folder and its missing parents (mode 0755); true when it exists afterwards.
bool MakeDirectories(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsFile(const std::string& path);
// The folder part of a path ("" for a bare name, "/" for a file at the root).
std::string ParentFolder(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace ios
