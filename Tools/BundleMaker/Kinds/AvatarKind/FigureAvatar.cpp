#include "Tools/BundleMaker/Kinds/AvatarKind/FigureAvatar.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "App/Shared/BipedFigure.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace
{
struct BoneMapping
{
    const char* figureBone;
    int32_t humanBone;
};

// Every figure bone but "Root" (the holder the hips hang from) is a body bone
// of its own name or its nearest kin; the figure has no upper chest, toes,
// jaw or fingers, which stay unmapped.
constexpr BoneMapping kHumanBoneOfFigureBone[] = {
    {"Pelvis", 0},         {"LeftUpperLeg", 1},  {"RightUpperLeg", 2},  {"LeftLowerLeg", 3}, {"RightLowerLeg", 4}, {"LeftFoot", 5},
    {"RightFoot", 6},      {"Spine", 7},         {"Chest", 8},          {"Neck", 10},        {"Head", 11},         {"LeftShoulder", 12},
    {"RightShoulder", 13}, {"LeftUpperArm", 14}, {"RightUpperArm", 15}, {"LeftForearm", 16}, {"RightForearm", 17}, {"LeftHand", 18},
    {"RightHand", 19},     {"LeftEye", 22},      {"RightEye", 23},
};

// One node of the avatar skeleton: the figure's root object (bone -1) or a
// table bone.
struct FigureNode
{
    int bone;
    int32_t parent;
    std::string path;
    const char* name;
};

void AddBoneNodes(int bone, int32_t parent, const std::string& parentPath, std::vector<FigureNode>& nodes)
{
    const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
    const std::string path = parentPath.empty() ? entry.name : parentPath + "/" + entry.name;
    const int32_t index = static_cast<int32_t>(nodes.size());
    nodes.push_back({bone, parent, path, entry.name});
    for (size_t child = 0; child < BipedFigure::kBoneCount; ++child)
        if (BipedFigure::kBones[child].parent == bone)
            AddBoneNodes(static_cast<int>(child), index, path, nodes);
}

std::vector<FigureNode> FigureNodes(const std::string& rootName)
{
    std::vector<FigureNode> nodes;
    nodes.push_back({-1, -1, std::string(), rootName.c_str()});
    for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
        if (BipedFigure::kBones[bone].parent == BipedFigure::kNoParent)
            AddBoneNodes(static_cast<int>(bone), 0, std::string(), nodes);
    return nodes;
}

uint32_t Crc32Of(const std::string& text)
{
    return ComputeCrc32(text.data(), text.size());
}

float4 RestRotation(const BipedFigure::Bone& entry)
{
    const float degrees = kPI / 180.0f;
    const Quaternionf q = EulerToQuaternion(Vector3f(entry.rotation[0], entry.rotation[1], entry.rotation[2]) * degrees, kOrderDefault);
    return float4(q.x, q.y, q.z, q.w);
}

xform RestPose(const FigureNode& node)
{
    xform x;
    if (node.bone < 0)
        return x;
    const BipedFigure::Bone& entry = BipedFigure::kBones[node.bone];
    x.t = float3(entry.position[0], entry.position[1], entry.position[2]);
    x.q = RestRotation(entry);
    return x;
}

// The axes rule: the frame is the bone's rest rotation (no post-rotation, all
// signs positive); the length reaches the bone's first child in the table, or
// is the segment's own length for a bone without one; the limits (radians,
// about the bone's local x, y and z) are the table's joint limit: a hinge
// turns its axis between the two angles and holds the others, an angle limit
// twists its axis by up to the second angle and swings the other two by up to
// the first; a bone without a limit keeps the unfilled default.
Axes FigureAxes(int bone)
{
    const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
    const float radians = kPI / 180.0f;
    Axes axes;
    axes.m_PreQ = RestRotation(entry);
    axes.m_Length = entry.size[1];
    for (size_t child = 0; child < BipedFigure::kBoneCount; ++child)
    {
        if (BipedFigure::kBones[child].parent != bone)
            continue;
        const float* p = BipedFigure::kBones[child].position;
        axes.m_Length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        break;
    }
    float low[3] = {0, 0, 0};
    float high[3] = {0, 0, 0};
    switch (entry.limit)
    {
    case BipedFigure::JointLimit::None:
        return axes;
    case BipedFigure::JointLimit::Hinge:
        for (int k = 0; k < 3; ++k)
            if (entry.axis[k] != 0.0f)
            {
                low[k] = entry.limitFirst * radians;
                high[k] = entry.limitSecond * radians;
            }
        break;
    case BipedFigure::JointLimit::Angle:
        for (int k = 0; k < 3; ++k)
        {
            const float limit = (entry.axis[k] != 0.0f ? entry.limitSecond : entry.limitFirst) * radians;
            low[k] = -limit;
            high[k] = limit;
        }
        break;
    }
    axes.m_Limit.m_Min = float3(low[0], low[1], low[2]);
    axes.m_Limit.m_Max = float3(high[0], high[1], high[2]);
    return axes;
}

Human* MakeFigureHuman(const Skeleton& avatarSkeleton, const SkeletonPose& restPose, const std::vector<FigureNode>& nodes,
                       memory::RuntimeBaseAllocator& allocator)
{
    uint32_t mapped = 0;
    for (const FigureNode& node : nodes)
        if (node.bone >= 0 && FigureAvatar::GetHumanBoneOfFigureBone(BipedFigure::kBones[node.bone].name) >= 0)
            ++mapped;
    Skeleton* skeleton = CreateSkeleton(avatarSkeleton.m_Count, mapped, allocator);
    Human* human = NewBlobRecord<Human>(allocator);
    if (skeleton == nullptr || human == nullptr)
        return nullptr;
    uint32_t axes = 0;
    for (uint32_t i = 0; i < avatarSkeleton.m_Count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = avatarSkeleton.m_Node[i].m_ParentId;
        skeleton->m_ID[i] = avatarSkeleton.m_ID[i];
        const int bone = nodes[i].bone;
        const int32_t humanBone = bone >= 0 ? FigureAvatar::GetHumanBoneOfFigureBone(BipedFigure::kBones[bone].name) : -1;
        if (humanBone < 0)
            continue;
        skeleton->m_AxesArray[axes] = FigureAxes(bone);
        skeleton->m_Node[i].m_AxesId = static_cast<int32_t>(axes++);
        human->m_HumanBoneIndex[humanBone] = static_cast<int32_t>(i);
    }
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    if (pose != nullptr)
        CopySkeletonPose(restPose, *pose);
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    return human;
}
} // namespace

int32_t FigureAvatar::GetHumanBoneOfFigureBone(const char* figureBoneName)
{
    for (const BoneMapping& mapping : kHumanBoneOfFigureBone)
        if (std::strcmp(mapping.figureBone, figureBoneName) == 0)
            return mapping.humanBone;
    return -1;
}

Avatar* MakeFigureAvatar(const std::string& name, const std::string& rootName, bool humanoid)
{
    Avatar* avatar = CreateObjectFromCode<Avatar>();
    avatar->SetName(name.c_str());
    memory::ChainedAllocator& allocator = avatar->GetAllocator();
    const std::vector<FigureNode> nodes = FigureNodes(rootName);
    const uint32_t count = static_cast<uint32_t>(nodes.size());

    Skeleton* skeleton = CreateSkeleton(count, 0, allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* defaultPose = CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = nodes[i].parent;
        skeleton->m_ID[i] = Crc32Of(nodes[i].path);
        pose->m_X[i] = RestPose(nodes[i]);
        defaultPose->m_X[i] = pose->m_X[i];
    }
    Human* human = humanoid ? MakeFigureHuman(*skeleton, *pose, nodes, allocator) : nullptr;
    AvatarConstant* constant = CreateAvatarConstant(skeleton, pose, defaultPose, human, nullptr, -1, xform(), allocator);
    BlobArrayResize4(constant->m_SkeletonNameIDArray, constant->m_SkeletonNameIDCount, allocator, count);
    for (uint32_t i = 0; i < constant->m_SkeletonNameIDCount; ++i)
        constant->m_SkeletonNameIDArray[i] = Crc32Of(nodes[i].name);

    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteBlobImage(*constant, image);
    avatar->SetConstant(constant, static_cast<uint32_t>(image.size()));
    return avatar;
}
