#pragma once

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Utilities/CoreString.h"

// The app's asset catalog as read-only files under a root prefix: "res:" and
// an asset name (optionally after "/" characters) reach the platform's data
// asset of that name (Host/iOS DataAsset). Reading, seeking, size and
// existence work; everything that would change files fails, and the assets
// have no location in the file system (error kFileErrorNotSupported).
class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* root);
    ~AssetCatalogFileSystemHandler() override;

    // The path with the root's characters skipped while they match, then any
    // leading "/" removed.
    core::string AssetNameOf(const char* path) const;

    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    // Origins other than begin, current and end put the position at 0.
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    int64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    // Not open: the data length of the entry's asset, 0 when missing.
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* Name() override { return "AssetCatalog"; }
    bool IsDirectory(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags) override;
    bool Exists(FileEntry& entry) override;
    bool GetBackingFile(FileEntry& entry, core::string& path, uint64_t& offset, uint64_t& size) override;

private:
    core::string m_Root;
};

// The shell's handler: root "res:". Owned by the caller.
FileSystemHandler* CreateAssetCatalogFileSystemHandler();
