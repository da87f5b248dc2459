#pragma once

#include "Runtime/Utilities/CoreString.h"

// What the file layer asks of the platform shell: where the application's
// bundle, library, caches and documents folders are, and marking a file
// excluded from device backups. The shell installs its answers at start-up;
// until then (and in tests) the answers are folders under the application's
// home folder:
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
    virtual core::string GetBundlePath() = 0;
    virtual core::string GetLibraryDirectoryPath() = 0;
    virtual core::string GetCachesDirectoryPath() = 0;
    virtual core::string GetDocumentsDirectoryPath() = 0;
    // Sets (exclude) or removes the mark; true on success, also when the mark
    // to remove is not there. False where the file system keeps no extended
    // attributes.
    virtual bool SetExcludeFromBackup(const char* path, bool exclude) = 0;
};

// Installs the shell's answers; null restores the home-folder answers. The
// object must outlive its use; install before other threads ask.
void SetPlatformFolders(PlatformFolders* folders);
PlatformFolders& GetPlatformFolders();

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
