#include "Tools/BundleMaker/DataFolderDescription.h"

#include "App/Shared/ContentNames.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Kinds/MeshKind.h"
#include "Tools/BundleMaker/Kinds/ShaderKind.h"

namespace
{
int DefaultDescriptionLayer(const char* name)
{
    for (const ContentNames::NumberedName& layer : ContentNames::kLayers)
        if (std::string(layer.name) == name)
            return layer.number;
    return 0;
}
} // namespace

DataFolderDescription MakeDefaultDataFolderDescription()
{
    GameObjectDescription scene;
    scene.name = ContentNames::kSceneObjectName;
    scene.tag = ContentNames::kUntaggedTag;
    scene.layer = DefaultDescriptionLayer(ContentNames::kDefaultLayer);

    GameObjectDescription interface;
    interface.name = ContentNames::kInterfaceObjectName;
    interface.tag = ContentNames::kUntaggedTag;
    interface.layer = DefaultDescriptionLayer(ContentNames::kUILayer);

    // The main camera stands back from the origin, where the scene's cube
    // is, and looks at it along its forward axis.
    GameObjectDescription camera;
    camera.name = ContentNames::kMainCameraObjectName;
    camera.tag = ContentNames::kMainCameraTag;
    camera.layer = DefaultDescriptionLayer(ContentNames::kDefaultLayer);
    camera.localPosition = Vector3f(0.0f, 0.0f, -5.0f);
    camera.components.push_back(ComponentDescription{"Camera", nullptr, ""});

    GameObjectDescription root;
    root.name = ContentNames::kRootObjectName;
    root.tag = ContentNames::kUntaggedTag;
    root.layer = DefaultDescriptionLayer(ContentNames::kDefaultLayer);
    root.children = {scene, interface, camera};

    DataFolderDescription description;
    description.scenes.push_back(SceneDescription{ContentNames::kMainScenePath, {root}});
    description.bootOptions.emplace_back("preload-manager-thread-stack-size", "0");
    AddBuiltinShaderAssets(description);
    AddDefaultMaterialAssets(description);
    AddDefaultMeshAssets(description);
    return description;
}
