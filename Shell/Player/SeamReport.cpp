/*
 * Prints the seams whose probe reports the null default and counts the ones that should have been
 * filled.
 */
#include "Shell/Player/SeamReport.h"

size_t WriteSeamsAtDefault(std::FILE* out)
{
    size_t count = 0;
    const SeamReportRecord* records = GetSeamReportRecords(&count);
    size_t unexpected = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const SeamReportRecord& record = records[i];
        // A null probe must be tested before the call; such a seam is neither printed nor counted.
        if (record.atNullDefault == nullptr || !record.atNullDefault())
            continue;
        const bool expected = record.expectedAtDefault;
        unexpected += expected ? 0 : 1;
        std::fprintf(out, "velto-player: debug: seam %s at its default (waits: %s)%s\n", record.name, record.waits[0] != '\0' ? record.waits : "-",
                     expected ? "" : " unexpected");
    }
    return unexpected;
}
