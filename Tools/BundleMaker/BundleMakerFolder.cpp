/*
 * Makes the files in memory, writes them to a temporary folder beside the target, and swaps that
 * folder in by renaming. An existing target therefore stays in place until its replacement is
 * completely written. The failure paths after the temporary folder is made remove it again, and a
 * failed final rename also tries to bring the old folder back.
 */
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Tools/BundleMaker/BundleMaker.h"

namespace
{
namespace fs = std::filesystem;

bool WriteMadeFile(const fs::path& path, const MadeFile& file, std::string& error)
{
    // A file of a subfolder (a scene's GI data) makes its folders first.
    std::error_code code;
    // create_directories also returns false when the folder is already there, as for a second file
    // of the same folder; only a set code means failure.
    if (path.has_parent_path() && !fs::create_directories(path.parent_path(), code) && code)
    {
        error = path.parent_path().string() + ": the folder could not be made (" + code.message() + ")";
        return false;
    }
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    bool written = stream != nullptr;
    // An empty file skips the write, and opening it has already created it with no bytes.
    if (written && !file.bytes.empty())
        written = std::fwrite(file.bytes.data(), 1, file.bytes.size(), stream) == file.bytes.size();
    // Closing flushes what is still buffered, so a full disk may show up only here. The stream is
    // closed after a failed write too.
    if (stream != nullptr && std::fclose(stream) != 0)
        written = false;
    if (!written)
        error = path.string() + ": the file could not be written";
    return written;
}

// A folder beside the target that no other making uses at the same time.
fs::path TemporaryFolderBeside(const fs::path& target)
{
    fs::path folder = target;
    // Appends to the last name without a separator: "out/Data" becomes "out/Data.making", a
    // sibling and not a child.
    folder += ".making";
    return folder;
}
} // namespace

MakeFolderResult MakeDataFolder(const DataFolderDescription& description, const std::string& source, const std::string& outFolder,
                                ArchiveMode archive, bool replace, std::string& error)
{
    fs::path target(outFolder);
    // Drops trailing separators: "out/Data/" has no file name and becomes "out/Data". Otherwise
    // the suffixes added later would name entries inside the target.
    while (target.has_relative_path() && !target.has_filename())
        target = target.parent_path();
    std::error_code code;
    const fs::file_status status = fs::status(target, code);
    if (fs::exists(status))
    {
        if (!fs::is_directory(status))
        {
            error = target.string() + ": exists and is not a folder";
            return MakeFolderResult::kFailed;
        }
        if (!replace && !fs::is_empty(target, code))
        {
            error = target.string() + ": the folder exists and is not empty (--force replaces it)";
            return MakeFolderResult::kFolderNotEmpty;
        }
    }

    // Nothing on disk has changed yet, so a refused description leaves the target as it was.
    std::vector<MadeFile> files;
    if (!MakeDataFolderFiles(description, source, archive, files, error))
        return MakeFolderResult::kFailed;

    const fs::path temporary = TemporaryFolderBeside(target);
    // Clears what an interrupted run left, since create_directories returns false for an existing
    // folder and that counts as failure below.
    fs::remove_all(temporary, code);
    if (!fs::create_directories(temporary, code))
    {
        error = temporary.string() + ": the folder could not be made (" + code.message() + ")";
        return MakeFolderResult::kFailed;
    }
    for (const MadeFile& file : files)
    {
        if (!WriteMadeFile(temporary / file.name, file, error))
        {
            fs::remove_all(temporary, code);
            return MakeFolderResult::kFailed;
        }
    }

    // The old folder steps aside first, so that a failed rename can put it back.
    fs::path previous;
    if (fs::exists(target, code))
    {
        previous = target;
        previous += ".previous";
        // A leftover non-empty folder of this name would make the rename fail.
        fs::remove_all(previous, code);
        fs::rename(target, previous, code);
        if (code)
        {
            error = target.string() + ": the existing folder could not be replaced (" + code.message() + ")";
            fs::remove_all(temporary, code);
            return MakeFolderResult::kFailed;
        }
    }
    fs::rename(temporary, target, code);
    if (code)
    {
        error = target.string() + ": the made folder could not be moved into place (" + code.message() + ")";
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        // An empty previous means that no folder stood at the target, so there is nothing to put
        // back.
        if (!previous.empty())
            fs::rename(previous, target, ignored);
        return MakeFolderResult::kFailed;
    }
    // The old folder is deleted only once the new one is in place; the outcome of this deletion
    // does not change the result.
    if (!previous.empty())
        fs::remove_all(previous, code);
    return MakeFolderResult::kMade;
}
