#pragma once

#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/SceneComponents.h"

// The posed mannequin scene the frame tests draw, on OpenGL ES over Mesa and
// on the memory-backed Metal device: a few bones turned from the rest pose,
// the main camera at a three-quarter view, skinning on the CPU or the GPU.
namespace mannequin_frame
{
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;

// Bones turned from the rest pose: the left elbow and the right knee bent
// about their hinge axes, the head turned about the neck's up axis.
struct BoneTurn
{
    const char* bone;
    Vector3f eulerDegrees;
};
inline constexpr BoneTurn kPose[] = {
    {"LeftForearm", Vector3f(0.0f, 100.0f, 0.0f)},
    {"RightLowerLeg", Vector3f(-80.0f, 0.0f, 0.0f)},
    {"Head", Vector3f(0.0f, 45.0f, 0.0f)},
};

inline GameObjectDescription* FindDescribedObject(std::vector<GameObjectDescription>& objects, const std::string& name)
{
    for (GameObjectDescription& object : objects)
    {
        if (object.name == name)
            return &object;
        if (GameObjectDescription* found = FindDescribedObject(object.children, name))
            return found;
    }
    return nullptr;
}

// The mannequin scene, posed when asked, skinning on the GPU when asked;
// null objects it names are left as they are (the callers check them).
inline DataFolderDescription Describe(bool posed, bool gpuSkinning)
{
    DataFolderDescription description = MakeMannequinSceneDescription();
    if (posed)
        for (const BoneTurn& turn : kPose)
        {
            GameObjectDescription* bone = FindDescribedObject(description.scenes[0].roots, turn.bone);
            if (bone == nullptr)
                continue;
            const Vector3f radians(Deg2Rad(turn.eulerDegrees.x), Deg2Rad(turn.eulerDegrees.y), Deg2Rad(turn.eulerDegrees.z));
            bone->localRotation = bone->localRotation * EulerToQuaternion(radians, kOrderDefault);
        }
    // A three-quarter view from the figure's front left at chest height,
    // close enough that the figure fills most of the frame's height.
    if (GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName))
    {
        camera->localPosition = Vector3f(1.55f, 1.1f, -1.55f);
        camera->localRotation = EulerToQuaternion(Vector3f(Deg2Rad(5.0f), Deg2Rad(-45.0f), 0.0f), kOrderDefault);
    }
    ManagerOverride settings;
    settings.className = "PlayerSettings";
    settings.fields = gpuSkinning ? R"({"gpuSkinning": true})" : R"({"gpuSkinning": false})";
    description.managers.push_back(settings);
    return description;
}
// A sliced, tinted badge and a line with round corners and caps between the
// camera and the posed figure, on the "Sprites/Default" shader.
inline constexpr const char* kSpriteAndLineDescription = R"({
  "scenes": [{"path": "Assets/Scenes/Overlay.velto", "objects": [
    {"name": "Badge", "position": [0.46, 1.45, -0.95], "rotation": [0, -0.38268343, 0, 0.92387953], "scale": [0.12, 0.12, 0.12],
     "components": [{"class": "SpriteRenderer", "fields": {"m_Materials": [{"asset": "Sprite Material"}], "m_Sprite": {"asset": "Badge Sprite"},
       "m_Color": {"r": 0.3, "g": 0.6, "b": 1, "a": 1}, "m_DrawMode": 1, "m_Size": {"x": 3, "y": 1}}}]},
    {"name": "Tether", "components": [{"class": "LineRenderer", "fields": {"m_Materials": [{"asset": "Sprite Material"}],
       "m_Positions": [{"x": 0.14, "y": 0.47, "z": -0.85}, {"x": 0.32, "y": 0.72, "z": -0.67},
                       {"x": 0.67, "y": 0.72, "z": -0.32}, {"x": 0.85, "y": 0.47, "z": -0.14}],
       "m_Parameters": {"widthMultiplier": 0.05, "numCornerVertices": 4, "numCapVertices": 4}, "m_UseWorldSpace": true}}]}]}],
  "assets": [
    {"kind": "Shader", "name": "Sprites/Default"},
    {"kind": "Texture2D", "name": "Badge Texture", "generator": "solid", "width": 16, "height": 16, "color": [1, 0.8, 0.4, 1]},
    {"kind": "sprite", "name": "Badge Sprite", "texture": "Badge Texture", "pixelsPerUnit": 16, "border": [4, 4, 4, 4], "meshType": 0},
    {"kind": "Material", "name": "Sprite Material", "shader": "Sprites/Default"}]
})";

// The badge and the line added to a described scene; false with the reason
// when their description does not parse.
inline bool AddSpriteAndLine(DataFolderDescription& description, std::string& error)
{
    DataFolderDescription overlay;
    if (!ParseDataFolderDescriptionJson(kSpriteAndLineDescription, "overlay", overlay, error))
        return false;
    for (GameObjectDescription& object : overlay.scenes[0].roots)
        description.scenes[0].roots.push_back(object);
    for (AssetDescription& asset : overlay.assets)
        description.assets.push_back(asset);
    return true;
}

// An overlay canvas over the figure with a line of yellow UI text across its
// top (the toolkit's Text of the built-in font, its glyphs drawn from the
// font texture the render thread fills).
inline void AddCanvasText(DataFolderDescription& description)
{
    GameObjectDescription canvas = MakeCanvasObjectDescription("Overlay Canvas", CanvasSettings{});
    GameObjectDescription label = MakeUIObjectDescription(
        "Caption", {Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, -60.0f), Vector2f(0.0f, 120.0f), Vector2f(0.5f, 0.5f)});
    AddText(label, TextSettings{"Posed 42", 90, 4, ColorRGBAf(1.0f, 0.9f, 0.1f, 1.0f)});
    canvas.children.push_back(label);
    description.scenes[0].roots.push_back(canvas);
}
} // namespace mannequin_frame
