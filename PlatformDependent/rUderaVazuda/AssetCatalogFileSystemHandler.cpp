/*
 * Turns a path under the root into an asset name, looks the asset up by that name and serves its
 * bytes as a read-only file. Open hangs a heap-allocated record (asset, length, position) on the
 * file entry; reads, Seek and Close work on that record and fail while the entry has none. Both
 * kinds of read pass through one copy routine, which limits the count and moves the position they
 * share. Size and Exists also answer for an entry that is not open, by a fresh lookup. The handler
 * itself keeps only the root, so the state of each open file lives in its entry until Close frees
 * it.
 */
#include "PlatformDependent/rUderaVazuda/AssetCatalogFileSystemHandler.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Host/iOS/DataAsset.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct AssetCatalogOpenFile
{
    // The reference is held for as long as the record lives, since each read copies straight from
    // this asset's data.
    ios::Ref<ios::DataAsset> asset;
    uint64_t length = 0;
    uint64_t position = 0;
};

AssetCatalogOpenFile* AssetCatalogOpenFileOf(FileEntry& entry)
{
    return static_cast<AssetCatalogOpenFile*>(entry.GetFileData());
}

// Gives null both when data assets are unavailable and when the lookup finds none; callers treat
// the two alike, and only the first prints a message.
ios::Ref<ios::DataAsset> FindCatalogAsset(const core::string& name)
{
    if (!ios::DataAsset::IsAvailable())
    {
        PrintConsole("Asset catalog file system is available since iOS9 (path: \"%s\")", name.c_str());
        return nullptr;
    }
    return ios::DataAsset::WithName(std::string(name.c_str(), name.size()));
}

// Copies at most size bytes from the given position and leaves the file position just behind them.
// With a length of 10, a request for 5 bytes at position 8 copies 2 and leaves the position at 10;
// the next request there copies 0.
uint64_t CopyCatalogBytes(AssetCatalogOpenFile& file, uint64_t position, uint64_t size, void* buffer)
{
    // The comparison comes first because the values are unsigned: with a position beyond the
    // length, the subtraction would wrap to a huge count.
    const uint64_t count = position < file.length ? std::min(size, file.length - position) : 0;
    if (count > 0)
        std::memcpy(buffer, file.asset->Data() + position, static_cast<size_t>(count));
    file.position = position + count;
    return count;
}
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* root) : m_Root(root != nullptr ? root : "")
{
}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler() = default;

core::string AssetCatalogFileSystemHandler::AssetNameOf(const char* path) const
{
    if (path == nullptr)
        return core::string();
    const char* root = m_Root.c_str();
    while (*root != '\0' && *path == *root)
    {
        ++root;
        ++path;
    }
    while (*path == '/')
        ++path;
    return core::string(path);
}

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, FileMode mode, uint32_t)
{
    // An entry that already carries a record is refused, because replacing the pointer would lose
    // the earlier record and its asset reference.
    if (mode != kFileModeRead || entry.GetFileData() != nullptr)
        return false;
    ios::Ref<ios::DataAsset> asset = FindCatalogAsset(AssetNameOf(entry.GetPath()));
    if (!asset)
        return false;
    AssetCatalogOpenFile* file = new AssetCatalogOpenFile;
    file->length = asset->Length();
    file->asset = asset;
    // From here the entry carries the only pointer to the record, and Close is what deletes it.
    entry.SetFileData(file);
    entry.SetHandlers(this, this);
    return true;
}

// Reading at or past the end still answers true, with a count of 0, so callers must look at
// bytesRead to notice the end. The call also moves the position, so a following Read continues
// behind these bytes.
bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogOpenFile* file = AssetCatalogOpenFileOf(entry);
    if (file == nullptr)
        return false;
    const uint64_t count = CopyCatalogBytes(*file, position, size, buffer);
    if (bytesRead != nullptr)
        *bytesRead = count;
    return true;
}

// Reads from the current position; ReadAt does the copying and moves the position on.
bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogOpenFile* file = AssetCatalogOpenFileOf(entry);
    if (file == nullptr)
        return false;
    return ReadAt(entry, file->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntry&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    AssetCatalogOpenFile* file = AssetCatalogOpenFileOf(entry);
    if (file == nullptr)
        return false;
    delete file;
    // Clearing the pointer lets the entry be opened again and makes a second Close answer false
    // instead of deleting twice.
    entry.SetFileData(nullptr);
    return true;
}

// A target equal to the length is accepted, and reads there give 0 bytes. A refused target leaves
// the position as it was.
bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    AssetCatalogOpenFile* file = AssetCatalogOpenFileOf(entry);
    if (file == nullptr)
        return false;
    uint64_t target = 0;
    if (!ComputeSeekTarget(offset, origin, file->position, file->length, target))
        target = 0;
    // A target before the start wraps past the length and fails here too.
    if (target > file->length)
        return false;
    file->position = target;
    return true;
}

int64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    AssetCatalogOpenFile* file = AssetCatalogOpenFileOf(entry);
    return file != nullptr ? static_cast<int64_t>(file->position) : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileEntry&, uint64_t)
{
    return false;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    // An open entry answers from its record, which saves the lookup.
    if (AssetCatalogOpenFile* file = AssetCatalogOpenFileOf(entry))
        return file->length;
    ios::Ref<ios::DataAsset> asset = FindCatalogAsset(AssetNameOf(entry.GetPath()));
    return asset ? asset->Length() : 0;
}

// Compares only the root's length of characters, and case counts: with the root "res:", "res:a"
// matches and "RES:a" does not.
bool AssetCatalogFileSystemHandler::CanHandle(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root.c_str(), path != nullptr ? path : "");
}

bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path)
{
    return CanHandle(path);
}

bool AssetCatalogFileSystemHandler::IsDirectory(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::CreateAsDirectory(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Delete(FileEntry&, bool)
{
    return false;
}

// Answers success without recording anything, so a lock taken here excludes nobody.
bool AssetCatalogFileSystemHandler::Lock(FileEntry&, FileLockMode)
{
    return true;
}

bool AssetCatalogFileSystemHandler::Enumerate(const char*, DirectoryListing&, bool, uint64_t&, uint32_t)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    return static_cast<bool>(FindCatalogAsset(AssetNameOf(entry.GetPath())));
}

// Leaves the path, offset and size arguments untouched; the reason for the failure is put on the
// entry.
bool AssetCatalogFileSystemHandler::GetBackingFile(FileEntry& entry, core::string&, uint64_t&, uint64_t&)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

FileSystemHandler* CreateAssetCatalogFileSystemHandler()
{
    return new AssetCatalogFileSystemHandler("res:");
}
