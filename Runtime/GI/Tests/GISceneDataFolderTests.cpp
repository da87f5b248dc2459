/*
 * Checks how a scene path and a build index turn into the folder of the scene's GI data.
 * GetGIScenePath picks the path, asking the bundle module if one is installed, and
 * GetGISceneDataFolder makes the folder from that result. The fake module is installed halfway
 * through the test, so the check without a module has to come first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GI/GIRuntimeModule.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"

namespace
{
// The asset-bundle module as far as scene paths go: it knows one scene.
class OneSceneBundles final : public IAssetBundle
{
public:
    const char* GetArchivePrefix() override { return kArchivePrefix; }
    bool GetScenePaths(const char* scene, core::string& scenePath, core::string& sceneFile, core::string& sharedAssetsFile) override
    {
        // Wrapping the argument in std::string compares characters, not pointers. For other scenes
        // the three outputs stay as they were.
        if (std::string(scene) != "Assets/Bundled/Lit.velto")
            return false;
        scenePath = scene;
        sceneFile = "archive:/CAB-1/BuildPlayer-Lit";
        sharedAssetsFile = "archive:/CAB-1/BuildPlayer-Lit.sharedAssets";
        return true;
    }
    void CollectPreloadDependencies(const std::vector<SharedString>&, dynamic_array<InstanceID>&, bool) override {}
    void CollectLoadedBundleObjects(dynamic_array<InstanceID>&) override {}
    bool IsAssetBundleType(const Type*) override { return false; }
    bool FindObjectsByName(Object*, const char*, dynamic_array<InstanceID>&) override { return false; }
};

TEST(GIRuntimeModuleTest, ABundleScenesDataFolderLiesInItsArchiveAndOtherScenesKeepTheirPath)
{
    EXPECT_EQ(std::string(GetGIScenePath("Assets/Bundled/Lit.velto", -1).c_str()), "Assets/Bundled/Lit.velto") << "no bundle module";
    OneSceneBundles bundles;
    Seam<IAssetBundle>::ScopedOverride installed(&bundles);
    struct Case
    {
        const char* path;
        int32_t buildIndex;
        const char* folder;
    };
    // In each case "GI" goes in front of the file name and an extension is dropped:
    // "Assets/Loose/Lit.velto" gives "Assets/Loose/GI/Lit", while "BuildPlayer-Lit" has none to
    // lose.
    for (const Case& c : {Case{"Assets/Bundled/Lit.velto", -1, "archive:/CAB-1/GI/BuildPlayer-Lit"},
                          Case{"Assets/Loose/Lit.velto", -1, "Assets/Loose/GI/Lit"},
                          Case{"Assets/Bundled/Lit.velto", 0, "Assets/Bundled/GI/Lit"}}) // a listed scene is never a bundle's
        EXPECT_EQ(std::string(GetGISceneDataFolder(GetGIScenePath(c.path, c.buildIndex)).c_str()), c.folder) << c.path << " " << c.buildIndex;
}
} // namespace
