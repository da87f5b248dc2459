/*
 * Describes the mannequin as nested game objects and ties its renderer to them by path. The object
 * tree is built at once from the bone table, while the mesh, bones and material are looked up
 * later, when the renderer's configure callback runs with the described objects. Both sides derive
 * names and nesting from the same table, so the paths the callback asks for match the tree,
 * provided the caller's parentPath is where the figure really ends up.
 */
#include "Tools/BundleMaker/Kinds/FigureKind.h"

#include <vector>

#include "App/Shared/BipedFigure.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"

namespace
{
// The path of a bone below the figure's root object, by the table's parents.
std::string FigureBonePath(size_t bone)
{
    const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
    if (entry.parent == BipedFigure::kNoParent)
        return entry.name;
    // Climbs to the bone without a parent and joins the names on the way back: C below B below A
    // gives "A/B/C".
    return FigureBonePath(static_cast<size_t>(entry.parent)) + "/" + entry.name;
}

// Describes one bone and, by recursion, all bones below it. Each call scans the whole table for
// children, so siblings keep the table's order.
GameObjectDescription FigureBoneObject(size_t bone)
{
    const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
    GameObjectDescription object;
    object.name = entry.name;
    object.tag = ContentNames::kUntaggedTag;
    object.localPosition = Vector3f(entry.position[0], entry.position[1], entry.position[2]);
    // The table holds degrees and the conversion takes radians, so 90 becomes about 1.5708.
    object.localRotation =
        EulerToQuaternion(Vector3f(entry.rotation[0], entry.rotation[1], entry.rotation[2]) * (kPI / 180.0f), kOrderDefault);
    for (size_t child = 0; child < BipedFigure::kBoneCount; ++child)
        if (BipedFigure::kBones[child].parent == static_cast<int>(bone))
            object.children.push_back(FigureBoneObject(child));
    return object;
}
} // namespace

GameObjectDescription MakeFigureObjectDescription(const std::string& name, const std::string& parentPath)
{
    const std::string rootPath = parentPath.empty() ? name : parentPath + "/" + name;
    ComponentDescription renderer;
    renderer.className = "SkinnedMeshRenderer";
    // The callback is kept in the description and runs after this function has returned, so it
    // captures the path by value.
    renderer.configure = [rootPath](Component& component, const DescribedObjects& objects)
    {
        SkinnedMeshRenderer& skinned = static_cast<SkinnedMeshRenderer&>(component);
        Object* mesh = objects.FindAsset(kFigureSkinnedMeshName);
        // The lookup goes by name alone, so the type is checked before the cast; a missing asset
        // or one of another type gives a null mesh.
        skinned.SetMesh(mesh != nullptr && mesh->GetType()->IsDerivedFrom(TypeOf<Mesh>()) ? static_cast<Mesh*>(mesh) : nullptr);
        std::vector<PPtr<Transform>> bones;
        for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
        {
            GameObject* object = objects.FindGameObject((rootPath + "/" + FigureBonePath(bone)).c_str());
            // A bone that is not found still takes a slot, as null. Skipping it would shift the
            // later bones away from the table indices that the mesh's weights and bind poses use.
            bones.push_back(PPtr<Transform>(object != nullptr ? object->GetTransformPtr() : nullptr));
        }
        skinned.SetBones(bones.data(), bones.size());
        skinned.SetRootBone(bones.empty() ? nullptr : bones[0].Get());
        Object* material = objects.FindAsset("Standard Material");
        // The slot count is set first so that slot 0 exists when the material is assigned.
        skinned.SetMaterialCount(1);
        skinned.SetMaterial(material != nullptr ? material->GetInstanceID() : kInstanceIDNone, 0);
    };
    GameObjectDescription root;
    root.name = name;
    root.tag = ContentNames::kUntaggedTag;
    root.components = {renderer};
    for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
        if (BipedFigure::kBones[bone].parent == BipedFigure::kNoParent)
            root.children.push_back(FigureBoneObject(bone));
    return root;
}

DataFolderDescription MakeMannequinSceneDescription()
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    GameObjectDescription& root = description.scenes[0].roots[0];
    // The figure replaces whatever children the matching object had. The path passed along must
    // name this same object, or the renderer would look for its bones elsewhere.
    for (GameObjectDescription& child : root.children)
        if (child.name == ContentNames::kSceneObjectName)
            child.children = {MakeFigureObjectDescription(kMannequinObjectName,
                                                          std::string(ContentNames::kRootObjectName) + "/" + ContentNames::kSceneObjectName)};
    return description;
}
