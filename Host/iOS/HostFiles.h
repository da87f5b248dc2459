#pragma once

#include <cstddef>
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
// Reads a file that outside hands give (the event feed): a regular file only,
// opened without waiting, so a FIFO, a device or a folder is refused unread,
// and at most limit bytes of it. False with why, a phrase after the path:
// "cannot be read", "is a FIFO, not a regular file" (a device, a folder, a
// socket), "is larger than the <limitName> limit of N bytes".
bool ReadRegularFile(const std::string& path, size_t limit, const char* limitName, std::string* contents, std::string* why);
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
