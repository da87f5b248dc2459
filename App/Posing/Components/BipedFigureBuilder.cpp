/*
 * Creates one game object per entry of the biped bone table, poses and parents it, and returns the
 * matching bone set. The objects are kept in an array under their table index, which serves both
 * to find a bone's parent while building and to look bones up by name afterwards. Options can
 * leave out the eyes, add rotation limits to the joints, or displace the root without its body.
 */
#include "App/Posing/Components/BipedFigureBuilder.h"

#include <cstring>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Shared/BipedFigure.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
bool IsEyeBone(const char* name)
{
    for (const char* eye : BipedFigure::kEyeBoneNames)
        if (std::strcmp(name, eye) == 0)
            return true;
    return false;
}

// Linear search by exact name, with kNoParent for a name not in the table. BuildBipedFigure uses
// the result directly as an array index, so the names it asks for must exist in the table.
int FigureBoneIndex(const char* name)
{
    for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
        if (std::strcmp(BipedFigure::kBones[i].name, name) == 0)
            return static_cast<int>(i);
    return BipedFigure::kNoParent;
}

Vector3 TableVector(const float (&v)[3])
{
    return Vector3(v[0], v[1], v[2]);
}

// The table's two limit numbers change meaning with the joint: minimum and maximum angle for a
// hinge, greatest swing and greatest twist for an angle limit.
void AddFigureLimit(VeltoEngine::GameObject& gameObject, const BipedFigure::Bone& bone)
{
    switch (bone.limit)
    {
    case BipedFigure::JointLimit::None:
        return;
    case BipedFigure::JointLimit::Hinge:
    {
        Ref<HingeRotationLimit> hinge = gameObject.AddComponent<HingeRotationLimit>();
        hinge->mainAxis = TableVector(bone.axis);
        hinge->minAngle = bone.limitFirst;
        hinge->maxAngle = bone.limitSecond;
        return;
    }
    case BipedFigure::JointLimit::Angle:
    {
        Ref<AngleRotationLimit> angle = gameObject.AddComponent<AngleRotationLimit>();
        angle->mainAxis = TableVector(bone.axis);
        angle->maxSwingAngle = bone.limitFirst;
        angle->maxTwistAngle = bone.limitSecond;
        return;
    }
    }
}

// The root turned or raised while the body keeps its place in the world.
void MoveRootAlone(Transform& root, Transform& body, const BipedFigureOptions& options)
{
    // Detached with its world pose kept, since a body still parented would move along with the
    // root. After a raise of 0.5 and reattachment, the body's world height is unchanged and its
    // local position has taken up the difference.
    body.SetParent(nullptr, true);
    root.set_localPosition(root.get_localPosition() + Vector3(0.0f, options.rootRaise, 0.0f));
    // Multiplied on the right, so the turn is about the root's own up axis and not its parent's.
    root.set_localRotation(root.get_localRotation() * Quaternion::Euler(0.0f, options.rootTurnDegrees, 0.0f));
    body.SetParent(&root, true);
}
} // namespace

Ref<BipedBoneSet> BuildBipedFigure(Transform* parent, const BipedFigureOptions& options)
{
    Ref<TransformArray> made = managed::NewArray<Ref<Transform>>(static_cast<int32_t>(BipedFigure::kBoneCount));
    // A parent is read from the array while its child is made, so the table must list parents
    // before their children.
    for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
    {
        const BipedFigure::Bone& bone = BipedFigure::kBones[i];
        // A skipped eye leaves its slot null, so the other bones keep their table indices.
        if (!options.eyes && IsEyeBone(bone.name))
            continue;
        Ref<VeltoEngine::GameObject> gameObject = VeltoEngine::GameObject::Create(managed::String::Create(bone.name).Get());
        Ref<Transform> transform = managed::Cast<Transform>(gameObject->get_transform().Get());
        // Parented without keeping the world pose, because the table's position and rotation are
        // local to the parent.
        transform->SetParent(bone.parent == BipedFigure::kNoParent ? parent : (*made)[bone.parent].Get(), false);
        transform->set_localPosition(TableVector(bone.position));
        transform->set_localRotation(Quaternion::Euler(TableVector(bone.rotation)));
        if (options.limits)
            AddFigureLimit(*gameObject, bone);
        (*made)[static_cast<int32_t>(i)] = transform;
    }

    Ref<BipedBoneSet> set = managed::New<BipedBoneSet>();
    auto bone = [&](const char* name) { return (*made)[FigureBoneIndex(name)]; };
    set->root = bone("Root");
    // Done once the whole hierarchy exists, so everything below the pelvis travels with it when it
    // is detached.
    if (options.rootRaise != 0.0f || options.rootTurnDegrees != 0.0f)
        MoveRootAlone(*set->root, *bone("Pelvis"), options);
    set->pelvis = bone("Pelvis");
    set->leftUpperLeg = bone("LeftUpperLeg");
    set->leftLowerLeg = bone("LeftLowerLeg");
    set->leftFoot = bone("LeftFoot");
    set->rightUpperLeg = bone("RightUpperLeg");
    set->rightLowerLeg = bone("RightLowerLeg");
    set->rightFoot = bone("RightFoot");
    set->leftUpperArm = bone("LeftUpperArm");
    // The table calls this bone a forearm; the bone set's field for it is the lower arm.
    set->leftLowerArm = bone("LeftForearm");
    set->leftHand = bone("LeftHand");
    set->rightUpperArm = bone("RightUpperArm");
    set->rightLowerArm = bone("RightForearm");
    set->rightHand = bone("RightHand");
    set->head = bone("Head");
    // Added from the pelvis upwards, the order detection also produces.
    BipedBoneSet::AppendIfPresent(set->spine, bone("Spine").Get());
    BipedBoneSet::AppendIfPresent(set->spine, bone("Chest").Get());
    if (options.eyes)
        for (const char* eye : BipedFigure::kEyeBoneNames)
            BipedBoneSet::AppendIfPresent(set->eyes, bone(eye).Get());
    return set;
}
} // namespace Posing
