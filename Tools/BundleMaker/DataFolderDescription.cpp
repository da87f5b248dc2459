#include "Tools/BundleMaker/DataFolderDescription.h"

#include "App/Shared/ContentNames.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Tools/BundleMaker/Kinds/FontKind.h"
#include "Tools/BundleMaker/Kinds/GUISkinKind.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Kinds/MeshKind.h"
#include "Tools/BundleMaker/Kinds/ShaderKind.h"
#include "Tools/BundleMaker/Kinds/SpriteKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

namespace
{
int DefaultDescriptionLayer(const char* name)
{
    for (const ContentNames::NumberedName& layer : ContentNames::kLayers)
        if (std::string(layer.name) == name)
            return layer.number;
    return 0;
}

// The built-in cube with the unlit colour material, at the scene's origin.
GameObjectDescription DefaultCubeObject()
{
    ComponentDescription filter;
    filter.className = "MeshFilter";
    filter.configure = [](Component& component, const DescribedObjects& objects)
    {
        Object* mesh = objects.FindAsset("Cube.fbx");
        static_cast<MeshFilter&>(component).SetMeshReference(mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone);
    };
    ComponentDescription renderer;
    renderer.className = "MeshRenderer";
    renderer.configure = [](Component& component, const DescribedObjects& objects)
    {
        MeshRenderer& meshRenderer = static_cast<MeshRenderer&>(component);
        Object* material = objects.FindAsset("Unlit Color Material");
        meshRenderer.SetMaterialCount(1);
        meshRenderer.SetMaterial(material != nullptr ? material->GetInstanceID() : kInstanceIDNone, 0);
    };
    GameObjectDescription cube;
    cube.name = ContentNames::kCubeObjectName;
    cube.tag = ContentNames::kUntaggedTag;
    cube.layer = DefaultDescriptionLayer(ContentNames::kDefaultLayer);
    cube.components = {filter, renderer};
    return cube;
}
} // namespace

SceneDescription MakeCubeSceneDescription()
{
    GameObjectDescription scene;
    scene.name = ContentNames::kSceneObjectName;
    scene.tag = ContentNames::kUntaggedTag;
    scene.layer = DefaultDescriptionLayer(ContentNames::kDefaultLayer);
    scene.children = {DefaultCubeObject()};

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

    // The directional light stands above and in front of the cube and is
    // turned down towards it (50 degrees about x, so that it lights the faces
    // the camera sees), without shadows.
    GameObjectDescription light;
    light.name = ContentNames::kDirectionalLightObjectName;
    light.tag = ContentNames::kUntaggedTag;
    light.layer = DefaultDescriptionLayer(ContentNames::kDefaultLayer);
    light.localPosition = Vector3f(0.0f, 3.0f, -3.0f);
    light.localRotation = EulerToQuaternion(Vector3f(Deg2Rad(50.0f), 0.0f, 0.0f), kOrderDefault);
    light.components.push_back(ComponentDescription{"Light", nullptr, "{\"m_Type\": 1, \"m_Shadows\": {\"m_Type\": 0}}"});

    GameObjectDescription root;
    root.name = ContentNames::kRootObjectName;
    root.tag = ContentNames::kUntaggedTag;
    root.layer = DefaultDescriptionLayer(ContentNames::kDefaultLayer);
    root.children = {scene, interface, camera, light};

    return SceneDescription{ContentNames::kMainScenePath, {root}};
}

void AddDefaultDataFolderSettings(DataFolderDescription& description)
{
    description.bootOptions.emplace_back("preload-manager-thread-stack-size", "0");
    // Every tier renders forward: the made lit shader has no vertex-lit
    // pass, so the record's vertex-lit default would draw nothing with it.
    // Overrides a caller appends later still win.
    ManagerOverride graphics;
    graphics.className = "GraphicsSettings";
    graphics.fields = R"({"m_TierSettings_Tier1": {"renderingPath": 1}, "m_TierSettings_Tier2": {"renderingPath": 1},)"
                      R"( "m_TierSettings_Tier3": {"renderingPath": 1}})";
    description.managers.push_back(std::move(graphics));
    AddBuiltinShaderAssets(description);
    AddDefaultMaterialAssets(description);
    AddDefaultMeshAssets(description);
    AddDefaultTextureAssets(description);
    AddDefaultSpriteAssets(description);
    AddDefaultFontAssets(description);
    AddDefaultGUISkinAssets(description);
}

DataFolderDescription MakeCubeDataFolderDescription()
{
    DataFolderDescription description;
    description.scenes.push_back(MakeCubeSceneDescription());
    AddDefaultDataFolderSettings(description);
    return description;
}

DataFolderDescription MakeDefaultDataFolderDescription()
{
    return MakeAppDataFolderDescription();
}
