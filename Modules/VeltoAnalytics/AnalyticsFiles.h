#pragma once

// Every file the analytics service creates is marked excluded from device
// backups through this one helper, so the rule has one place. The mark's
// failure is not an error of the caller's (file systems without extended
// attributes keep no mark).
void ExcludeAnalyticsFileFromBackup(const char* path);
