#include <string>
#include <vector>

#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppSplashScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/Kinds/AnimatorControllerKind.h"
#include "Tools/BundleMaker/Kinds/MeshKind.h"
#include "Tools/BundleMaker/Kinds/SpriteKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

namespace
{
// A scene's files refer to its own shared assets and to those other scenes
// share with it: the shared assets the defaults and the frame editor add
// (the figure's meshes and the help tabs' marker controller among them) go
// with the frame editor, which draws them, and are shared with the second
// editor's tour scenes, which draw the same figure and help screens.
void MoveSharedAssetsToScene(DataFolderDescription& description, int scene, const std::vector<int>& alsoScenes)
{
    for (AssetDescription& asset : description.assets)
    {
        const bool shared = asset.kind == kMeshAssetKind || asset.kind == kTextureAssetKind || asset.kind == kSpriteAssetKind ||
                            asset.kind == kAnimatorControllerKind;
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

DataFolderDescription MakeAppDataFolderDescription(AppOpening opening)
{
    DataFolderDescription description;
    if (opening == AppOpening::kSplash)
        description.scenes.push_back(MakeSplashSceneDescription());
    const int menuScene = static_cast<int>(description.scenes.size());
    description.scenes.push_back(MakeMainMenuSceneDescription());
    const int frameEditorScene = static_cast<int>(description.scenes.size());
    description.scenes.push_back(MakeFrameEditorSceneDescription());
    description.scenes.push_back(MakeSecondEditorTourSceneDescription());
    description.scenes.push_back(MakeModeOneTourSceneDescription());
    description.scenes.push_back(MakeModeThreeTourSceneDescription());
    description.scenes.push_back(MakeModeFourTourSceneDescription());
    description.scenes.push_back(MakeModeWithoutTourSceneDescription(6));
    description.scenes.push_back(MakeModeWithoutTourSceneDescription(7));
    std::vector<int> secondEditorScenes;
    for (int scene = frameEditorScene + 1; scene < static_cast<int>(description.scenes.size()); ++scene)
        secondEditorScenes.push_back(scene);
    AddDefaultDataFolderSettings(description);
    AddFrameEditorSceneAssets(description);
    MoveSharedAssetsToScene(description, frameEditorScene, secondEditorScenes);
    AddMainMenuSceneAssets(description, menuScene);
    AddAppPlayerSettings(description);
    return description;
}
