/*
 * Checks how a bundle prefix, a scene path and an optional recorded file name combine into the
 * scene file's path, and that the shared-assets path is that path plus a suffix.
 */
#include <gtest/gtest.h>

#include "Runtime/PreloadManager/AssetBundleInterface.h"

namespace
{
TEST(AssetBundleGlue, ScenePathsInsideABundle)
{
    EXPECT_STREQ(kArchivePrefix, "archive:/");
    struct Case
    {
        const char* prefix;
        const char* scene;
        const char* recorded;
        const char* sceneFile;
    };
    // An empty or null recorded name falls back to BuildPlayer- and the scene's file name. The
    // .velto ending is cut in either case, while .scene stays.
    const Case cases[] = {
        {"forestbundle", "Assets/Levels/Forest.velto", "", "archive:/forestbundle/BuildPlayer-Forest"},
        {"/forestbundle/", "Assets/Levels/Forest.VELTO", nullptr, "archive:/forestbundle/BuildPlayer-Forest"},
        {"b", "Forest.scene", "", "archive:/b/BuildPlayer-Forest.scene"},
        {"b", "Assets/Forest.velto", "CAB-1234", "archive:/b/CAB-1234"},
    };
    for (const Case& c : cases)
    {
        core::string sceneFile;
        core::string sharedAssets;
        MakeBundleScenePaths(c.prefix, c.scene, c.recorded, sceneFile, sharedAssets);
        EXPECT_STREQ(sceneFile.c_str(), c.sceneFile) << c.scene;
        EXPECT_EQ(sharedAssets, sceneFile + ".sharedAssets");
    }
}
} // namespace
