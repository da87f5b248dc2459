#pragma once

#include <cstddef>
#include <cstdio>

// The seams the player links (Runtime/Utilities/Seam.h), each with the
// modules it waits for and whether the seam check expects it at its null
// default in the player: the table is written from the seam declarations at
// build time (cmake/GenerateSeamReport.py).
struct SeamReportRecord
{
    const char* name;
    const char* waits;
    const char* header;
    // Its modules are unbuilt or have not kept the promise yet, or only tests
    // fill it.
    bool expectedAtDefault;
    // Null for a seam whose default is its module's own work.
    bool (*atNullDefault)();
};
const SeamReportRecord* GetSeamReportRecords(size_t* count);

// The debug report: one line to `out` for each seam still at its null
// default, "velto-player: debug: seam <name> at its default (waits: <waits>)"
// and " unexpected" at the end when the seam check expects it filled. Returns
// how many lines were unexpected.
size_t WriteSeamsAtDefault(std::FILE* out);
