#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Utilities/dynamic_array.h"
#include "Tools/BundleMaker/DataFolderDescription.h"

// Makes a player Data folder from a description: the engine's own objects,
// written with their own transfers by the serialized-file writer (format 17,
// little-endian, type trees, the engine's version string, references as file
// ids and path ids) and, when asked, packed by the archive writer. Call
// InitializeBundleMaker first.

enum class ArchiveMode
{
    kNone,   // every file loose
    kStored, // "data.velto3d" with stored blocks
    kLz4,
    kLz4HC,
    kLzma,
};

struct MadeFile
{
    std::string name;
    dynamic_array<uint8_t> bytes;
};

// The folder's files in memory, in a fixed order: "globalgamemanagers",
// "globalgamemanagers.assets", "level%d" and "sharedassets%d.assets" per
// scene, "velto default resources", "boot.config"; with an archive mode
// other than none, "data.velto3d" (holding all but "boot.config") and
// "boot.config". The same description gives the same bytes. False with one
// line in error ("<source>: <path in the description>: <reason>") when the
// description is refused or an object cannot be made or written; source names
// the description (its file).
bool MakeDataFolderFiles(const DataFolderDescription& description, const std::string& source, ArchiveMode archive,
                         std::vector<MadeFile>& files, std::string& error);

enum class MakeFolderResult
{
    kMade = 0,
    kFailed = 1,
    // The folder exists and is not empty, and replacing was not asked for.
    kFolderNotEmpty = 2,
};

// Makes the files and writes them into a folder made beside outFolder under
// a temporary name, then renames it into place: a failure leaves no folder
// and no half-made files. An existing empty outFolder is replaced; a
// non-empty one only with replace.
MakeFolderResult MakeDataFolder(const DataFolderDescription& description, const std::string& source, const std::string& outFolder,
                                ArchiveMode archive, bool replace, std::string& error);
