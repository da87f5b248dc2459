/*
 * Folder queries reach this code by two routes. The free functions forward to whatever object
 * GetPlatformFolders() returns, and the default PlatformFolders methods append a fixed name to the
 * home folder. The home folder is a process-wide string behind a mutex; while it is empty, the
 * environment is consulted afresh on each call. With no home at all the default paths come back
 * empty.
 */
#include "Runtime/File/PlatformFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/xattr.h>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char* const kExcludeFromBackupAttribute = "user.com.apple.MobileBackup";

Mutex& ApplicationHomeMutex()
{
    // Built on first use, so calls made during static initialisation find it ready.
    static Mutex mutex;
    return mutex;
}

core::string& ApplicationHomeOverride()
{
    static core::string home(kMemFile);
    return home;
}

core::string UnderHome(const char* name)
{
    const core::string home = GetApplicationHomeFolder();
    return home.empty() ? core::string() : AppendPathName(home, name);
}
} // namespace

core::string PlatformFolders::GetBundlePath()
{
    return UnderHome("Bundle");
}

core::string PlatformFolders::GetLibraryDirectoryPath()
{
    return UnderHome("Library");
}

core::string PlatformFolders::GetCachesDirectoryPath()
{
    return UnderHome("Library/Caches");
}

core::string PlatformFolders::GetDocumentsDirectoryPath()
{
    return UnderHome("Documents");
}

bool PlatformFolders::SetExcludeFromBackup(const char* path, bool exclude)
{
    if (exclude)
    {
        const char one = 1;
        // Flags of 0 create or replace the attribute, so marking twice succeeds.
        return setxattr(path, kExcludeFromBackupAttribute, &one, 1, 0) == 0;
    }
    return removexattr(path, kExcludeFromBackupAttribute) == 0 || errno == ENODATA;
}

void SetApplicationHomeFolder(const char* path)
{
    Mutex::AutoUnlock lock(ApplicationHomeMutex());
    // Null or "" clears the override, and the environment applies again.
    ApplicationHomeOverride() = path != nullptr ? path : "";
}

core::string GetApplicationHomeFolder()
{
    {
        Mutex::AutoUnlock lock(ApplicationHomeMutex());
        // The return value is copied before the lock is released.
        if (!ApplicationHomeOverride().empty())
            return ApplicationHomeOverride();
    }
    const char* dataHome = getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over and HOME is tried.
    if (dataHome != nullptr && dataHome[0] == '/')
        return AppendPathName(dataHome, "velto3d");
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return AppendPathName(home, ".local/share/velto3d");
    return core::string();
}

core::string GetBundlePath()
{
    return GetPlatformFolders().GetBundlePath();
}

core::string GetLibraryDirectoryPath()
{
    return GetPlatformFolders().GetLibraryDirectoryPath();
}

core::string GetCachesDirectoryPath()
{
    return GetPlatformFolders().GetCachesDirectoryPath();
}

core::string GetDocumentsDirectoryPath()
{
    return GetPlatformFolders().GetDocumentsDirectoryPath();
}

bool SetExcludeFromBackup(const char* path, bool exclude)
{
    return GetPlatformFolders().SetExcludeFromBackup(path, exclude);
}
