#pragma once

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

// What the file layer asks of the platform shell: where the application's
// bundle, library, caches and documents folders are, and marking a file
// excluded from device backups. The shell installs its answers at start-up;
// until then (and in tests) the answers, the null default's, are folders
// under the application's home folder:
//   bundle     <home>/Bundle       (holds "Data", which holds "Managed")
//   library    <home>/Library
//   caches     <home>/Library/Caches
//   documents  <home>/Documents
// and the exclude-from-backup mark is the extended attribute
// "user.com.apple.MobileBackup" holding the single byte 1.
class PlatformFolders
{
public:
    virtual ~PlatformFolders() = default;
    virtual core::string GetBundlePath();
    virtual core::string GetLibraryDirectoryPath();
    virtual core::string GetCachesDirectoryPath();
    virtual core::string GetDocumentsDirectoryPath();
    // Sets (exclude) or removes the mark; true on success, also when the mark
    // to remove is not there. False where the file system keeps no extended
    // attributes.
    virtual bool SetExcludeFromBackup(const char* path, bool exclude);
};
// The shell's answers, installed by the platform layer at start-up; the
// object outlives its use.
VELTO_SEAM_SHARED(PlatformFolders, GetPlatformFolders, "")

// The home folder of the default answers. Until set, the user's data folder:
// $XDG_DATA_HOME/velto3d, else $HOME/.local/share/velto3d; empty when neither
// variable is set.
void SetApplicationHomeFolder(const char* path);
core::string GetApplicationHomeFolder();

// The platform's answers, as the engine asks them.
core::string GetBundlePath();
core::string GetLibraryDirectoryPath();
core::string GetCachesDirectoryPath();
core::string GetDocumentsDirectoryPath();
bool SetExcludeFromBackup(const char* path, bool exclude);
