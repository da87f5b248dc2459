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
//
// What the folder holds, loose: "globalgamemanagers" (every manager class of
// slots 0-19 this build registers and can make, at path id slot + 1; a class
// without stored fields is an empty record of its class; the build settings
// list the described scenes in order and carry this engine's version),
// "globalgamemanagers.assets" (a PreloadData at path id 1 listing what
// start-up preloads, then those assets), per scene i "level%d" with i (the
// level managers, then each game object followed by its Transform and
// components, depth first) and "sharedassets%d.assets" (its PreloadData at
// path id 1 and the scene's assets; an asset other scenes use too is listed
// by their PreloadData and referred to in the holding scene's file),
// "velto default resources" (the built-in
// resources at their table ids: the error shader at 17, the built-in meshes,
// the font with its shader, material and texture, the splash texture at
// 10403 and its sprite at 10404), "resources.assets" when the description has
// resources (AssetKinds.h) and "boot.config". Packed, every serialized file
// goes into "data.velto3d" under its bare name and only "boot.config" stays
// loose. References between files are externals by the names the player
// opens ("library/velto default resources" for the built-in resources).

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
// "boot.config"; then, loose in both forms, the GI data folder of each scene
// whose lightmap settings map GI systems (GIDataFolder.h). The same description gives the same bytes. False with one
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
