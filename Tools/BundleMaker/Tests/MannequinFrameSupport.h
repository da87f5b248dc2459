#pragma once

#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"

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
} // namespace mannequin_frame
