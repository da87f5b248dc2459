/*
 * Fills a biped's bone set from a skeleton and tells how full it is. AutoDetect stores the root,
 * searches by names and by the shape of the hierarchy, and keeps that result if it is complete and
 * passes both set-up checks. Otherwise the humanoid avatar's own bone mapping is written over it,
 * where the figure has one. The steps of the name path build on each other: the limbs give the
 * pelvis its fallback, arms and pelvis bound the spine, and the head narrows the search for eyes.
 */
#include "App/Posing/Components/BipedBoneSet.h"

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/String.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Transform;

namespace
{
// The humanoid bone numbers detection reads.
enum HumanBone : int32_t
{
    // These values are passed straight to GetBoneTransform, so they have to match the numbering it
    // uses. The gaps (11, 12, 19 and 20) are numbers detection does not ask for.
    kHumanHips = 0,
    kHumanLeftUpperLeg = 1,
    kHumanRightUpperLeg = 2,
    kHumanLeftLowerLeg = 3,
    kHumanRightLowerLeg = 4,
    kHumanLeftFoot = 5,
    kHumanRightFoot = 6,
    kHumanSpine = 7,
    kHumanChest = 8,
    kHumanNeck = 9,
    kHumanHead = 10,
    kHumanLeftUpperArm = 13,
    kHumanRightUpperArm = 14,
    kHumanLeftLowerArm = 15,
    kHumanRightLowerArm = 16,
    kHumanLeftHand = 17,
    kHumanRightHand = 18,
    kHumanLeftEye = 21,
    kHumanRightEye = 22,
};

// Marks an eye object (something drawn) rather than an eye bone.
constexpr const char* kEyeObjectMarkerType = "Renderer";

// A new zero-length array, so spine and eyes can be cleared without turning into null.
Ref<TransformArray> EmptyTransforms()
{
    return managed::NewArray<Ref<Transform>>(0);
}

bool SameBone(Transform* a, Transform* b)
{
    return VeltoEngine::Object::op_Equality(a, b);
}

// A null or empty array passes, since there is no element to be missing. This is why a figure
// without spine bones or eyes can still count as complete.
bool ElementsPresent(TransformArray* transforms)
{
    if (transforms == nullptr)
        return true;
    for (int32_t i = 0; i < transforms->GetLength(); ++i)
        if (!IsPresent((*transforms)[i].Get()))
            return false;
    return true;
}

// The counterpart used for emptiness: an array holding nothing but missing elements counts the
// same as an empty or null one.
bool AnyElementPresent(TransformArray* transforms)
{
    if (transforms == nullptr)
        return false;
    for (int32_t i = 0; i < transforms->GetLength(); ++i)
        if (IsPresent((*transforms)[i].Get()))
            return true;
    return false;
}

// Takes the reference itself, so a set made here reaches the caller's variable and not just a
// local copy.
void MakeIfNull(Ref<BipedBoneSet>& set)
{
    if (set == nullptr)
        set = managed::New<BipedBoneSet>();
}
} // namespace

void BipedDetectOptions::Describe(managed::ClassBuilder<BipedDetectOptions>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BipedDetectOptions", kAppAssembly).Serializable();
    d.Field("includeLegParentInSpine", &BipedDetectOptions::includeLegParentInSpine, kFieldPublic);
    d.Field("detectEyes", &BipedDetectOptions::detectEyes, kFieldPublic);
    d.Property<&BipedDetectOptions::get_Default>("Default", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(BipedDetectOptions)

void BipedBoneSet::Describe(managed::ClassBuilder<BipedBoneSet>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BipedBoneSet", kAppAssembly).Serializable();
    d.Field("root", &BipedBoneSet::root, kFieldPublic);
    d.Field("pelvis", &BipedBoneSet::pelvis, kFieldPublic);
    d.Field("leftUpperLeg", &BipedBoneSet::leftUpperLeg, kFieldPublic);
    d.Field("leftLowerLeg", &BipedBoneSet::leftLowerLeg, kFieldPublic);
    d.Field("leftFoot", &BipedBoneSet::leftFoot, kFieldPublic);
    d.Field("rightUpperLeg", &BipedBoneSet::rightUpperLeg, kFieldPublic);
    d.Field("rightLowerLeg", &BipedBoneSet::rightLowerLeg, kFieldPublic);
    d.Field("rightFoot", &BipedBoneSet::rightFoot, kFieldPublic);
    d.Field("leftUpperArm", &BipedBoneSet::leftUpperArm, kFieldPublic);
    d.Field("leftLowerArm", &BipedBoneSet::leftLowerArm, kFieldPublic);
    d.Field("leftHand", &BipedBoneSet::leftHand, kFieldPublic);
    d.Field("rightUpperArm", &BipedBoneSet::rightUpperArm, kFieldPublic);
    d.Field("rightLowerArm", &BipedBoneSet::rightLowerArm, kFieldPublic);
    d.Field("rightHand", &BipedBoneSet::rightHand, kFieldPublic);
    d.Field("head", &BipedBoneSet::head, kFieldPublic);
    d.Field("spine", &BipedBoneSet::spine, kFieldPublic);
    d.Field("eyes", &BipedBoneSet::eyes, kFieldPublic);
    const uint32_t statics = kMethodPublic | kMethodStatic;
    d.Method<&BipedBoneSet::IsComplete>("IsComplete");
    // The two overloads share one registered name, so the signature in the template argument is
    // what picks the right member function.
    d.Method<bool(bool), &BipedBoneSet::IsEmpty>("IsEmpty").Params({"includeRoot"});
    d.Method<bool(), &BipedBoneSet::IsEmpty>("IsEmpty");
    d.Method<&BipedBoneSet::AutoDetect>("AutoDetect", statics).Params({"set", "root", "options"});
    d.Method<&BipedBoneSet::DetectByNames>("DetectByNames", statics).Params({"set", "root", "options"});
    d.Method<&BipedBoneSet::DetectFromHumanoid>("DetectFromHumanoid", statics).Params({"set", "animator", "options"});
    d.Method<&BipedBoneSet::FindLimb>("FindLimb", kMethodPrivate | kMethodStatic).Params({"kind", "side", "first", "second", "third", "transforms"});
    d.Method<&BipedBoneSet::IsSpineCandidate>("IsSpineCandidate", kMethodPrivate | kMethodStatic).Params({"transform", "set", "options"});
    d.Method<&BipedBoneSet::IsEyeCandidate>("IsEyeCandidate", kMethodPrivate | kMethodStatic).Params({"transform", "set"});
    d.Method<&BipedBoneSet::AppendIfPresent>("AppendIfPresent", kMethodPrivate | kMethodStatic).Params({"array", "transform"});
    d.Method<&BipedBoneSet::NeckOutsideArmChain>("NeckOutsideArmChain", kMethodPrivate | kMethodStatic).Params({"neck", "upperArm"});
    DescribeChecks(d);
}
MANAGED_CLASS_DEFINE(BipedBoneSet)

BipedBoneSet::BipedBoneSet() : spine(EmptyTransforms()), eyes(EmptyTransforms()) {}

bool BipedBoneSet::IsComplete()
{
    Transform* required[] = {root.Get(),         pelvis.Get(),        leftUpperLeg.Get(),  leftLowerLeg.Get(),  leftFoot.Get(),
                             rightUpperLeg.Get(), rightLowerLeg.Get(), rightFoot.Get(),     leftUpperArm.Get(),  leftLowerArm.Get(),
                             leftHand.Get(),      rightUpperArm.Get(), rightLowerArm.Get(), rightHand.Get()};
    for (Transform* bone : required)
        if (!IsPresent(bone))
            return false;
    // An array with a hole fails: a spine of {Spine, null, Chest} makes the set incomplete, while
    // a spine of length 0 does not.
    return ElementsPresent(spine.Get()) && ElementsPresent(eyes.Get());
}

// Unlike IsComplete this also looks at the head, so a set with just a head is not empty. Passing
// false asks whether bones were found apart from the root, which AutoDetect stores before it has
// found anything.
bool BipedBoneSet::IsEmpty(bool includeRoot)
{
    if (includeRoot && IsPresent(root.Get()))
        return false;
    Transform* bones[] = {pelvis.Get(),        head.Get(),          leftUpperLeg.Get(), leftLowerLeg.Get(), leftFoot.Get(),
                          rightUpperLeg.Get(), rightLowerLeg.Get(), rightFoot.Get(),    leftUpperArm.Get(), leftLowerArm.Get(),
                          leftHand.Get(),      rightUpperArm.Get(), rightLowerArm.Get(), rightHand.Get()};
    for (Transform* bone : bones)
        if (IsPresent(bone))
            return false;
    return !AnyElementPresent(spine.Get()) && !AnyElementPresent(eyes.Get());
}

bool BipedBoneSet::AutoDetect(Ref<BipedBoneSet>& set, Transform* rootTransform, BipedDetectOptions options)
{
    MakeIfNull(set);
    // Must come before the search: DetectByNames does not write the root itself, and
    // IsSpineCandidate compares against it to keep the root out of the spine.
    set->root = rootTransform;
    DetectByNames(set, rootTransform, options);
    // The checks run silently here, because a failure merely sends detection on to the humanoid
    // path. Completeness is tested first, so the checks see a set whose required bones are
    // present.
    if (set->IsComplete() && CheckSetupErrors(set.Get(), false) && CheckSetupWarnings(set.Get(), false))
        return true;
    Ref<VeltoEngine::Behaviour> animator;
    if (IsPresent(rootTransform))
        animator = GetFigureAnimation().FindAnimator(rootTransform, false);
    // Without a humanoid animator this call leaves the name result in place. A set that was
    // complete but failed a check above is then still accepted by the completeness test below.
    DetectFromHumanoid(set, animator.Get(), options);
    if (set->IsComplete())
        return true;
    // Skipped once a warning has been shown, so repeated failed detections do not add further
    // messages.
    if (!IkLog::get_warningShown())
        IkLog::Warn(managed::String::Create(KitTexts::kBipedIncomplete).Get(), rootTransform, true);
    return false;
}

void BipedBoneSet::DetectByNames(Ref<BipedBoneSet>& set, Transform* rootTransform, BipedDetectOptions options)
{
    MakeIfNull(set);
    if (!IsPresent(rootTransform))
        managed::RaiseNullReferenceException();
    // Fetched once and shared by the searches below, so they pick from the same list.
    Ref<TransformArray> all = rootTransform->GetComponentsInChildren<Transform>();
    BipedBoneSet& s = *set;
    FindLimb(BoneNameKind::Arm, BoneNameSide::Left, s.leftUpperArm, s.leftLowerArm, s.leftHand, all.Get());
    FindLimb(BoneNameKind::Arm, BoneNameSide::Right, s.rightUpperArm, s.rightLowerArm, s.rightHand, all.Get());
    FindLimb(BoneNameKind::Leg, BoneNameSide::Left, s.leftUpperLeg, s.leftLowerLeg, s.leftFoot, all.Get());
    FindLimb(BoneNameKind::Leg, BoneNameSide::Right, s.rightUpperLeg, s.rightLowerLeg, s.rightFoot, all.Get());

    // The head is searched by name before the spine step, because that step guesses a head from
    // the hierarchy when none is set.
    Ref<KeywordLists> noLists = BoneNameClassifier::MakeKeywordLists({});
    s.head = BoneNameClassifier::FindByKindSideAndKeywords(all.Get(), BoneNameKind::Head, BoneNameSide::None, noLists.Get());
    Ref<KeywordLists> pelvisLists =
        BoneNameClassifier::MakeKeywordLists({managed::GetStatics<BoneNameClassifierStatics>()->pelvisKeywords.Get()});
    s.pelvis = BoneNameClassifier::FindMatchingAll(all.Get(), pelvisLists.Get());
    // The pelvis has to lie above the left thigh. A name match that is missing or sits elsewhere
    // gives way to the thigh's parent; without a left thigh there is nothing to correct it by, and
    // the name match stands.
    if ((!IsPresent(s.pelvis.Get()) || !HierarchyUtility::IsAncestor(s.leftUpperLeg.Get(), s.pelvis.Get())) &&
        IsPresent(s.leftUpperLeg.Get()))
        s.pelvis = s.leftUpperLeg->get_parent();

    DetectSpineAndHead(s, options);

    // Cleared even when eyes are not wanted, so eyes from an earlier detection do not linger. The
    // head must be settled by now, since IsEyeCandidate measures against it.
    s.eyes = EmptyTransforms();
    if (!options.detectEyes)
        return;
    Ref<TransformArray> eyeNamed = BoneNameClassifier::FilterByKind(BoneNameKind::Eye, all.Get());
    for (int32_t i = 0; i < eyeNamed->GetLength(); ++i)
        if (IsEyeCandidate((*eyeNamed)[i].Get(), &s))
            AppendIfPresent(s.eyes, (*eyeNamed)[i].Get());
}

// Takes the spine as the bones between the pelvis and the first common parent of the upper arms.
// If one of the bones it needs is absent it returns early, leaving spine and head as they were.
void BipedBoneSet::DetectSpineAndHead(BipedBoneSet& s, BipedDetectOptions options)
{
    if (!IsPresent(s.leftUpperArm.Get()) || !IsPresent(s.rightUpperArm.Get()) || !IsPresent(s.pelvis.Get()) ||
        !IsPresent(s.leftUpperLeg.Get()))
        return;
    Ref<Transform> top = HierarchyUtility::GetFirstCommonParent(s.leftUpperArm.Get(), s.rightUpperArm.Get());
    if (!IsPresent(top.Get()))
        return;
    // The chain starts at the top and is extended towards the pelvis, so the loop below reads it
    // backwards to store the spine from the pelvis up. With a chain of {Chest, Spine, Pelvis},
    // index 2 is rejected as the pelvis, and 1 and 0 give {Spine, Chest}.
    Ref<TransformArray> chain = managed::NewArray<Ref<Transform>>(1);
    (*chain)[0] = top;
    HierarchyUtility::AppendAncestors(top.Get(), s.pelvis.Get(), chain);
    s.spine = EmptyTransforms();
    for (int32_t i = chain->GetLength() - 1; i >= 0; --i)
        if (IsSpineCandidate((*chain)[i].Get(), &s, options))
            AppendIfPresent(s.spine, (*chain)[i].Get());
    if (IsPresent(s.head.Get()))
        return;
    // With no head found by name, the first child of the top bone that is not on an upper arm's
    // branch is taken. Under a chest holding two shoulders and a neck, that is the neck. Child
    // order decides between several, and the head stays absent if there is none.
    for (int32_t i = 0; i < top->get_childCount(); ++i)
    {
        Ref<Transform> child = top->GetChild(i);
        if (HierarchyUtility::IsSelfOrChild(child.Get(), s.leftUpperArm.Get()) ||
            HierarchyUtility::IsSelfOrChild(child.Get(), s.rightUpperArm.Get()))
            continue;
        s.head = child;
        return;
    }
}

// For a humanoid figure this replaces the bones with the avatar's mapping, also where the name
// path had found something. The root is not touched, and includeLegParentInSpine plays no part
// here.
void BipedBoneSet::DetectFromHumanoid(Ref<BipedBoneSet>& set, VeltoEngine::Behaviour* animator, BipedDetectOptions options)
{
    MakeIfNull(set);
    FigureAnimation& animation = GetFigureAnimation();
    if (!IsPresent(animator) || !animation.IsHuman(animator))
        return;
    BipedBoneSet& s = *set;
    // Reset after the humanoid test, so a figure without an avatar keeps the spine and eyes it
    // had.
    s.spine = EmptyTransforms();
    s.eyes = EmptyTransforms();
    auto bone = [&](HumanBone number) { return animation.GetBoneTransform(animator, number); };
    s.head = bone(kHumanHead);
    s.leftUpperLeg = bone(kHumanLeftUpperLeg);
    s.leftLowerLeg = bone(kHumanLeftLowerLeg);
    s.leftFoot = bone(kHumanLeftFoot);
    s.rightUpperLeg = bone(kHumanRightUpperLeg);
    s.rightLowerLeg = bone(kHumanRightLowerLeg);
    s.rightFoot = bone(kHumanRightFoot);
    s.leftUpperArm = bone(kHumanLeftUpperArm);
    s.leftLowerArm = bone(kHumanLeftLowerArm);
    s.leftHand = bone(kHumanLeftHand);
    s.rightUpperArm = bone(kHumanRightUpperArm);
    s.rightLowerArm = bone(kHumanRightLowerArm);
    s.rightHand = bone(kHumanRightHand);
    s.pelvis = bone(kHumanHips);
    // Appended from the pelvis upwards, the same order the name path gives. Unmapped bones are
    // skipped and leave no hole for IsComplete to trip over.
    AppendIfPresent(s.spine, bone(kHumanSpine).Get());
    AppendIfPresent(s.spine, bone(kHumanChest).Get());
    if (IsPresent(s.leftUpperArm.Get()))
    {
        Ref<Transform> neck = bone(kHumanNeck);
        // The neck joins the spine when the arm hangs from it. Its presence is tested separately
        // because NeckOutsideArmChain also answers false for a missing neck.
        if (IsPresent(neck.Get()) && !NeckOutsideArmChain(neck.Get(), s.leftUpperArm.Get()))
            AppendIfPresent(s.spine, neck.Get());
    }
    if (!options.detectEyes)
        return;
    AppendIfPresent(s.eyes, bone(kHumanLeftEye).Get());
    AppendIfPresent(s.eyes, bone(kHumanRightEye).Get());
}

void BipedBoneSet::FindLimb(BoneNameKind kind, BoneNameSide side, Ref<Transform>& first, Ref<Transform>& second, Ref<Transform>& third,
                            TransformArray* transforms)
{
    Ref<TransformArray> candidates = BoneNameClassifier::FilterByKindAndSide(kind, side, transforms);
    const int32_t count = candidates->GetLength();
    if (count < 3)
        return;
    first = (*candidates)[0];
    // With 3 candidates the indices are 0, 1, 2; with 4 they are 0, 2, 3; with 5 they are 0, 2, 4.
    // The result relies on the candidates being ordered from the body outwards.
    second = (*candidates)[count == 3 ? 1 : 2];
    third = (*candidates)[count - 1];
}

bool BipedBoneSet::IsSpineCandidate(Transform* transform, BipedBoneSet* set, BipedDetectOptions options)
{
    if (set == nullptr)
        managed::RaiseNullReferenceException();
    if (SameBone(transform, set->root.Get()))
        return false;
    // Applies when the option is off; when it is on, a thigh parent other than the pelvis may
    // still join the spine.
    if (!options.includeLegParentInSpine && IsPresent(set->leftUpperLeg.Get()) &&
        SameBone(transform, set->leftUpperLeg->get_parent().Get()))
        return false;
    if (!IsPresent(set->pelvis.Get()))
        return true;
    if (SameBone(transform, set->pelvis.Get()))
        return false;
    // Bones above the pelvis are refused, so a chain that runs past it does not pull them into the
    // spine.
    return !HierarchyUtility::IsAncestor(set->pelvis.Get(), transform);
}

bool BipedBoneSet::IsEyeCandidate(Transform* transform, BipedBoneSet* set)
{
    if (set == nullptr || transform == nullptr)
        managed::RaiseNullReferenceException();
    // With a head known, an eye must lie below it. Without one, the name match and the renderer
    // test below have to do.
    if (IsPresent(set->head.Get()) && !HierarchyUtility::IsAncestor(transform, set->head.Get()))
        return false;
    Ref<VeltoEngine::GameObject> gameObject = transform->get_gameObject();
    return !IsPresent(gameObject->GetComponentByTypeName(managed::String::Create(kEyeObjectMarkerType).Get()).Get());
}

// Managed arrays have a fixed length, so a copy one element longer replaces the caller's
// reference; other holders of the old array do not see the new bone. A null array is treated as
// empty, and duplicates are not filtered.
void BipedBoneSet::AppendIfPresent(Ref<TransformArray>& array, Transform* transform)
{
    if (!IsPresent(transform))
        return;
    const int32_t length = array != nullptr ? array->GetLength() : 0;
    Ref<TransformArray> grown = managed::NewArray<Ref<Transform>>(length + 1);
    for (int32_t i = 0; i < length; ++i)
        (*grown)[i] = (*array)[i];
    (*grown)[length] = transform;
    array = std::move(grown);
}

bool BipedBoneSet::NeckOutsideArmChain(Transform* neck, Transform* upperArm)
{
    if (!IsPresent(neck))
        return false;
    return !HierarchyUtility::IsAncestor(upperArm, neck);
}
} // namespace Posing
