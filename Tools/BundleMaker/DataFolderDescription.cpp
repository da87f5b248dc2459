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

    GameObjectDescription root;
    root.name = ContentNames::kRootObjectName;
    root.tag = ContentNames::kUntaggedTag;
    root.layer = DefaultDescriptionLayer(ContentNames::kDefaultLayer);
    root.children = {scene, interface};

    DataFolderDescription description;
    description.scenes.push_back(SceneDescription{ContentNames::kMainScenePath, {root}});
    description.bootOptions.emplace_back("preload-manager-thread-stack-size", "0");
    AddBuiltinShaderAssets(description);
    AddDefaultMaterialAssets(description);
    AddDefaultMeshAssets(description);
    return description;
}
