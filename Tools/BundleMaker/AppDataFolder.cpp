#include <string>
#include <vector>

#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/Kinds/MeshKind.h"
#include "Tools/BundleMaker/Kinds/SpriteKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

namespace
{
constexpr int kMenuScene = 0;
constexpr int kFrameEditorScene = 1;
constexpr int kSecondEditorTourScene = 2;
constexpr int kModeOneTourScene = 3;
constexpr int kModeThreeTourScene = 4;
constexpr int kModeFourTourScene = 5;
constexpr int kModeSixScene = 6;
constexpr int kModeSevenScene = 7;

// A scene's files refer to its own shared assets and to those other scenes
// share with it: the shared assets the defaults and the frame editor add
// (the figure's meshes among them) go with the frame editor, which draws
// them, and are shared with the second editor's tour scenes, which draw the
// same figure.
void MoveSharedAssetsToScene(DataFolderDescription& description, int scene, const std::vector<int>& alsoScenes)
{
    for (AssetDescription& asset : description.assets)
    {
        const bool shared = asset.kind == kMeshAssetKind || asset.kind == kTextureAssetKind || asset.kind == kSpriteAssetKind;
        if (shared && asset.resourcePath.empty())
        {
            asset.scene = scene;
            asset.alsoScenes = alsoScenes;
        }
    }
}
} // namespace

void AddAppPlayerSettings(DataFolderDescription& description)
{
    // The app is laid out for wide screens: it turns among the two landscape
    // orientations and never stands upright.
    ManagerOverride player;
    player.className = "PlayerSettings";
    player.fields = R"({"defaultScreenOrientation": 4, "allowedAutorotateToPortrait": false,)"
                    R"( "allowedAutorotateToPortraitUpsideDown": false, "allowedAutorotateToLandscapeRight": true,)"
                    R"( "allowedAutorotateToLandscapeLeft": true})";
    description.managers.push_back(std::move(player));
}

DataFolderDescription MakeAppDataFolderDescription()
{
    DataFolderDescription description;
    description.scenes.push_back(MakeMainMenuSceneDescription());
    description.scenes.push_back(MakeFrameEditorSceneDescription());
    description.scenes.push_back(MakeSecondEditorTourSceneDescription());
    description.scenes.push_back(MakeModeOneTourSceneDescription());
    description.scenes.push_back(MakeModeThreeTourSceneDescription());
    description.scenes.push_back(MakeModeFourTourSceneDescription());
    description.scenes.push_back(MakeModeWithoutTourSceneDescription(6));
    description.scenes.push_back(MakeModeWithoutTourSceneDescription(7));
    AddDefaultDataFolderSettings(description);
    AddFrameEditorSceneAssets(description);
    MoveSharedAssetsToScene(description, kFrameEditorScene, {kSecondEditorTourScene, kModeOneTourScene, kModeThreeTourScene, kModeFourTourScene, kModeSixScene, kModeSevenScene});
    AddMainMenuSceneAssets(description, kMenuScene);
    AddAppPlayerSettings(description);
    return description;
}
