#include "Runtime/File/PlatformFolders.h"

#include <atomic>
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
    static Mutex mutex;
    return mutex;
}

core::string& ApplicationHomeOverride()
{
    static core::string home(kMemFile);
    return home;
}

class HomePlatformFolders : public PlatformFolders
{
public:
    core::string GetBundlePath() override { return UnderHome("Bundle"); }
    core::string GetLibraryDirectoryPath() override { return UnderHome("Library"); }
    core::string GetCachesDirectoryPath() override { return UnderHome("Library/Caches"); }
    core::string GetDocumentsDirectoryPath() override { return UnderHome("Documents"); }

    bool SetExcludeFromBackup(const char* path, bool exclude) override
    {
        if (exclude)
        {
            const char one = 1;
            return setxattr(path, kExcludeFromBackupAttribute, &one, 1, 0) == 0;
        }
        return removexattr(path, kExcludeFromBackupAttribute) == 0 || errno == ENODATA;
    }

private:
    static core::string UnderHome(const char* name)
    {
        const core::string home = GetApplicationHomeFolder();
        return home.empty() ? core::string() : AppendPathName(home, name);
    }
};

HomePlatformFolders s_HomePlatformFolders;
std::atomic<PlatformFolders*> s_PlatformFolders{nullptr};
} // namespace

void SetPlatformFolders(PlatformFolders* folders)
{
    s_PlatformFolders.store(folders, std::memory_order_release);
}

PlatformFolders& GetPlatformFolders()
{
    PlatformFolders* folders = s_PlatformFolders.load(std::memory_order_acquire);
    return folders != nullptr ? *folders : s_HomePlatformFolders;
}

void SetApplicationHomeFolder(const char* path)
{
    Mutex::AutoUnlock lock(ApplicationHomeMutex());
    ApplicationHomeOverride() = path != nullptr ? path : "";
}

core::string GetApplicationHomeFolder()
{
    {
        Mutex::AutoUnlock lock(ApplicationHomeMutex());
        if (!ApplicationHomeOverride().empty())
            return ApplicationHomeOverride();
    }
    const char* dataHome = getenv("XDG_DATA_HOME");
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
