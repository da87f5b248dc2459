/*
 * Builds the mount paths of a bundled scene and of its shared assets by joining the archive root,
 * the reader's prefix and a file name with one slash at each seam.
 */
#include "Runtime/PreloadManager/AssetBundleInterface.h"

#include <strings.h>

#include <cstring>

namespace
{
void JoinBundlePath(core::string& base, const char* part)
{
    // Both sides are trimmed, so an empty prefix gives "archive:/" and the next join still leaves
    // a single slash there.
    while (!base.empty() && base[base.size() - 1] == '/')
        base.resize(base.size() - 1);
    while (*part == '/')
        ++part;
    base += '/';
    base += part;
}
} // namespace

void MakeBundleScenePaths(const char* readerPrefix, const char* sceneText, const char* recordedFileName, core::string& sceneFile,
                          core::string& sharedAssetsFile)
{
    core::string path = "archive:";
    JoinBundlePath(path, readerPrefix != nullptr ? readerPrefix : "");
    core::string name;
    if (recordedFileName != nullptr && recordedFileName[0] != '\0')
        name = recordedFileName;
    else
    {
        const char* last = std::strrchr(sceneText, '/');
        // Folders are cut off first, so a dot in a folder name can't pass for the extension.
        // "Assets/Levels/Main.velto" becomes "BuildPlayer-Main".
        last = last != nullptr ? last + 1 : sceneText;
        const char* dot = std::strrchr(last, '.');
        name = "BuildPlayer-";
        if (dot != nullptr && strcasecmp(dot + 1, "velto") == 0)
            name.append(last, static_cast<size_t>(dot - last));
        else
            name += last;
    }
    JoinBundlePath(path, name.c_str());
    sceneFile = path;
    sharedAssetsFile = path;
    sharedAssetsFile += ".sharedAssets";
}
