/*
 * Hands the path to the platform's backup exclusion and reports nothing back.
 */
#include "Modules/VeltoAnalytics/AnalyticsFiles.h"

#include "Runtime/File/PlatformFolders.h"

void ExcludeAnalyticsFileFromBackup(const char* path)
{
    SetExcludeFromBackup(path, true);
}
