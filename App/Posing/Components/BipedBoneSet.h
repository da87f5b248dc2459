#pragma once

#include <cstdint>

#include "App/Posing/Components/BoneNameClassifier.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// How detection reads a skeleton: whether the left thigh's parent may join
// the spine, and whether eyes are looked for at all.
struct BipedDetectOptions
{
    MANAGED_STRUCT(BipedDetectOptions)

    static BipedDetectOptions get_Default() { return {true, true}; }

    bool includeLegParentInSpine = false;
    bool detectEyes = false;
};

// The bones of one biped figure, filled by hand or detected from a root:
// first from the names and the shape of the hierarchy, then from the
// figure's humanoid avatar. The checks decide whether a set can drive a
// biped (errors) and whether it drives one well (warnings).
class BipedBoneSet final : public managed::Object
{
    MANAGED_CLASS(BipedBoneSet, managed::Object)

public:
    BipedBoneSet();

    // Root, pelvis and the twelve limb bones present, and no spine or eye
    // element missing (the head is optional).
    bool IsComplete();
    bool IsEmpty(bool includeRoot);
    bool IsEmpty() { return IsEmpty(true); }

    // Each creates the set when it is null. AutoDetect: the name path when
    // its result passes both checks, else the humanoid path; false, after
    // the incomplete-set warning, when neither gives a complete set.
    static bool AutoDetect(managed::Ref<BipedBoneSet>& set, VeltoEngine::Transform* root, BipedDetectOptions options);
    static void DetectByNames(managed::Ref<BipedBoneSet>& set, VeltoEngine::Transform* root, BipedDetectOptions options);
    static void DetectFromHumanoid(managed::Ref<BipedBoneSet>& set, VeltoEngine::Behaviour* animator, BipedDetectOptions options);

    // The three bones of a limb among the candidates of its kind and side:
    // three in order; more: the first, third and last; fewer: the outputs
    // stay as they were.
    static void FindLimb(BoneNameKind kind, BoneNameSide side, managed::Ref<VeltoEngine::Transform>& first,
                         managed::Ref<VeltoEngine::Transform>& second, managed::Ref<VeltoEngine::Transform>& third,
                         TransformArray* transforms);
    static bool IsSpineCandidate(VeltoEngine::Transform* transform, BipedBoneSet* set, BipedDetectOptions options);
    static bool IsEyeCandidate(VeltoEngine::Transform* transform, BipedBoneSet* set);
    static void AppendIfPresent(managed::Ref<TransformArray>& array, VeltoEngine::Transform* transform);
    // False when the neck is missing or lies on the upper arm's chain of
    // parents.
    static bool NeckOutsideArmChain(VeltoEngine::Transform* neck, VeltoEngine::Transform* upperArm);

    // The set-up checks. Each reports its first problem as one warning (when
    // log is set), shown also outside play, with the context the problem
    // concerns. Errors: the set cannot drive a biped; warnings (only for a
    // set without errors): it drives one badly.
    static bool CheckSetupErrors(BipedBoneSet* set, bool log);
    static bool CheckSetupWarnings(BipedBoneSet* set, bool log);
    // Bones from the body outwards.
    static bool CheckLimbErrors(VeltoEngine::Transform* first, VeltoEngine::Transform* second, VeltoEngine::Transform* third, bool log);
    static bool CheckSpineErrors(BipedBoneSet* set, bool log);
    static bool CheckEyeErrors(BipedBoneSet* set, bool log);
    static bool CheckLimbBend(VeltoEngine::Transform* first, VeltoEngine::Transform* second, VeltoEngine::Transform* third, bool log);
    static bool CheckRootHeight(BipedBoneSet* set, bool log);
    static bool CheckSideOrder(BipedBoneSet* set, bool log);
    // How far a lies above b along the rotation's up axis.
    static float HeightAbove(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b, VeltoEngine::Quaternion rotation);

    managed::Ref<VeltoEngine::Transform> root;
    managed::Ref<VeltoEngine::Transform> pelvis;
    managed::Ref<VeltoEngine::Transform> leftUpperLeg;
    managed::Ref<VeltoEngine::Transform> leftLowerLeg;
    managed::Ref<VeltoEngine::Transform> leftFoot;
    managed::Ref<VeltoEngine::Transform> rightUpperLeg;
    managed::Ref<VeltoEngine::Transform> rightLowerLeg;
    managed::Ref<VeltoEngine::Transform> rightFoot;
    managed::Ref<VeltoEngine::Transform> leftUpperArm;
    managed::Ref<VeltoEngine::Transform> leftLowerArm;
    managed::Ref<VeltoEngine::Transform> leftHand;
    managed::Ref<VeltoEngine::Transform> rightUpperArm;
    managed::Ref<VeltoEngine::Transform> rightLowerArm;
    managed::Ref<VeltoEngine::Transform> rightHand;
    managed::Ref<VeltoEngine::Transform> head;
    managed::Ref<TransformArray> spine;
    managed::Ref<TransformArray> eyes;

private:
    static void DetectSpineAndHead(BipedBoneSet& set, BipedDetectOptions options);
    static void DescribeChecks(managed::ClassBuilder<BipedBoneSet>& d);
};
} // namespace Posing
