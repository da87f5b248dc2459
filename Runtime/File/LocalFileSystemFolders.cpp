// The local handler's folder queries and the home folder.

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

core::string LocalFileSystemPosix::GetHomeFolder()
{
    Mutex::AutoUnlock lock(m_HomeFolderMutex);
    // Only a non-empty result ends the search, so a failed lookup is tried again on the next call.
    // Once a folder is cached, later changes to HOME have no effect here.
    if (m_HomeFolder.empty())
    {
        const char* home = getenv("HOME");
        if (home == nullptr)
        {
            // getpwuid answers in storage that a later call may overwrite, so the path is copied
            // into the member below.
            const passwd* user = getpwuid(getuid());
            if (user != nullptr)
                home = user->pw_dir;
        }
        if (home != nullptr)
            m_HomeFolder = home;
    }
    return m_HomeFolder;
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    // There is no general way here to find the application, so the path is empty. Derived handlers
    // override this, and the folder queries below reach their version through the virtual call.
    return core::string();
}

core::string LocalFileSystemPosix::GetApplicationFolder()
{
    return ParentPath(GetApplicationPath());
}

core::string LocalFileSystemPosix::GetManagedFolder()
{
    return AppendPathName(GetDataFolder(), "Managed");
}

core::string LocalFileSystemPosix::GetDataFolder()
{
    // Built on the virtual GetApplicationFolder, so overriding that one moves this folder and the
    // managed one too: "/opt/app" gives "/opt/app/Data" and "/opt/app/Data/Managed".
    return AppendPathName(GetApplicationFolder(), "Data");
}

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return GetApplicationPath();
}

core::string LocalFileSystemPosix::GetCachesFolder()
{
    const core::string base = GetLibraryFolder();
    core::string folder = AppendPathName(base, "Caches");
    // Without a library folder there is no place to put the caches, so no directory is made.
    if (!base.empty())
        CreateDirectory(folder.c_str());
    return folder;
}

core::string LocalFileSystemPosix::GetLibraryFolder()
{
    return GetUserConfigFolder();
}

core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    // HOME is read afresh, without the cache or the password database that GetHomeFolder uses;
    // unset or empty gives an empty path.
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return core::string();
    core::string folder = AppendPathName(home, ".config/velto3d");
    if (!DirectoryExists(folder.c_str()))
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        // Mode 0700 keeps the folder private to the user. The path is returned whether or not the
        // directory could be made.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

core::string LocalFileSystemPosix::GetSpareFolder()
{
    return core::string();
}

core::string LocalFileSystemPosix::GetLastErrorText()
{
    return core::string();
}

int32_t LocalFileSystemPosix::GetSpareValue()
{
    return 0;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs status;
    if (statvfs(path, &status) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // The free count is in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes. Both are
    // widened before multiplying so that the product does not overflow a narrower type. On
    // failure, bytes is left unchanged.
    bytes = static_cast<uint64_t>(status.f_bavail) * static_cast<uint64_t>(status.f_frsize);
    return true;
}

bool LocalFileSystemLinux::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value)
{
    return ApplyBackupAttribute(entry.GetPath(), mask, value);
}

core::string LocalFileSystemLinux::GetApplicationPath()
{
    return GetBundlePath();
}

core::string LocalFileSystemLinux::GetApplicationFolder()
{
    // The bundle path is itself the folder here, so the base version's step up to the parent is
    // left out.
    return GetApplicationPath();
}

core::string LocalFileSystemLinux::GetCachesFolder()
{
    return GetCachesDirectoryPath();
}

core::string LocalFileSystemLinux::GetLibraryFolder()
{
    return GetLibraryDirectoryPath();
}

bool ApplyBackupAttribute(const char* path, uint32_t mask, uint32_t value)
{
    const uint32_t backupBits = kFileAttributeExcludeFromBackup | kFileAttributeDoNotBackup;
    // The two bits differ when the value is 0: mask 0x8 then removes the mark, while mask 0x1
    // changes nothing. With mask 0x1 and value 0x1, the mark is set.
    if ((mask & kFileAttributeDoNotBackup) || ((mask & kFileAttributeExcludeFromBackup) && (value & backupBits)))
        return SetExcludeFromBackup(path, (value & backupBits) != 0);
    return true;
}
