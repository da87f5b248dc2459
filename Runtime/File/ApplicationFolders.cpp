/*
 * Hands out the platform's documents and caches folders, passing both through one helper that
 * creates a missing folder first.
 */
#include "Runtime/File/ApplicationFolders.h"

#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/PlatformFolders.h"

namespace
{
core::string ExistingApplicationFolder(const core::string& folder)
{
    // The empty test comes first, so neither file call is given an empty path.
    if (folder.empty() || DirectoryExists(folder.c_str()) || CreateDirectoryRecursive(folder.c_str()))
        return folder;
    return core::string();
}
} // namespace

namespace Application
{
core::string GetPersistentDataPath()
{
    return ExistingApplicationFolder(GetDocumentsDirectoryPath());
}

core::string GetTemporaryCachePath()
{
    return ExistingApplicationFolder(GetCachesDirectoryPath());
}
} // namespace Application
