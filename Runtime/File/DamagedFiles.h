#pragma once

#include <vector>

#include "Runtime/Utilities/CoreString.h"

// The data files a reader found damaged while the process runs: a cursor
// past the end of its file, a serialized file that does not open. Each open
// file's damage is logged once (the cache remembers it), and the paths stay
// listed, so that start-up can refuse damaged core data instead of running
// without it. Safe from every thread.
struct DamagedFile
{
    core::string path;
    core::string what;
};

// Records the damage of the file at `path`; answers whether the path was not
// listed yet.
bool NoteDamagedFile(const char* path, const char* what);
// The listed damages, in the order they were noted.
std::vector<DamagedFile> GetDamagedFiles();
// The first listed damage of a file whose last path name is `name`; false
// when there is none.
bool FindDamagedFileNamed(const char* name, DamagedFile* found);
// Tests: empties the list.
void ForgetDamagedFiles();
