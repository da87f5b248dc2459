#include <string>

#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/Kinds/MeshKind.h"
#include "Tools/BundleMaker/Kinds/SpriteKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

namespace
{
constexpr int kMenuScene = 0;
constexpr int kFrameEditorScene = 1;

// A scene's files refer to its own shared assets only: the shared assets the
// defaults and the frame editor add (the figure's meshes among them) go with
// the frame editor, which draws them.
void MoveSharedAssetsToScene(DataFolderDescription& description, int scene)
{
    for (AssetDescription& asset : description.assets)
    {
        const bool shared = asset.kind == kMeshAssetKind || asset.kind == kTextureAssetKind || asset.kind == kSpriteAssetKind;
        if (shared && asset.resourcePath.empty())
            asset.scene = scene;
    }
}
} // namespace

DataFolderDescription MakeAppDataFolderDescription()
{
    DataFolderDescription description;
    description.scenes.push_back(MakeMainMenuSceneDescription());
    description.scenes.push_back(MakeFrameEditorSceneDescription());
    AddDefaultDataFolderSettings(description);
    AddFrameEditorSceneAssets(description);
    MoveSharedAssetsToScene(description, kFrameEditorScene);
    AddMainMenuSceneAssets(description, kMenuScene);
    return description;
}
