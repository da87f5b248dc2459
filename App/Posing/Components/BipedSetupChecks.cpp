/*
 * Judges whether a bone set can drive a figure, in two groups: errors (missing, coinciding,
 * repeated or unconnected bones) and warnings (straight limbs, a high root, swapped sides).
 * CheckSetupErrors and CheckSetupWarnings join the single checks with &&, so the first failure
 * ends the run and at most one message is composed. Every check returns true for a pass; failures
 * go through CheckReport, which collects the message and returns false. The warning checks read
 * bone positions without testing for completeness, so the error checks belong before them.
 */
#include <cmath>
#include <initializer_list>
#include <string>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"

// The checks that decide whether a biped bone set can drive a figure.
namespace Posing
{
using managed::Ref;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Appends a transform's name; nothing for a missing one.
void AppendBoneName(std::u16string& text, Transform* bone)
{
    if (!IsPresent(bone))
        return;
    Ref<managed::String> name = bone->get_name();
    if (name != nullptr)
        text.append(name->GetChars(), static_cast<size_t>(name->GetLength()));
}

void AppendText(std::u16string& text, const char* part)
{
    // The cast through unsigned char keeps a byte above 127 from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (const char* c = part; *c != '\0'; ++c)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
}

void AppendNumber(std::u16string& text, int32_t number)
{
    AppendText(text, std::to_string(number).c_str());
}

// One warning made of parts (texts, names, numbers), composed only while
// none was shown yet; always false, for the checks to return.
class CheckReport
{
public:
    // Whether to log is settled once here. With m_Log false the chained calls append nothing and
    // read no bone name, so a check run with log false costs no text.
    explicit CheckReport(bool log) : m_Log(log && !IkLog::get_warningShown()) {}

    CheckReport& Text(const char* part)
    {
        if (m_Log)
            AppendText(m_Text, part);
        return *this;
    }
    CheckReport& Name(Transform* bone)
    {
        if (m_Log)
            AppendBoneName(m_Text, bone);
        return *this;
    }
    CheckReport& Number(int32_t number)
    {
        if (m_Log)
            AppendNumber(m_Text, number);
        return *this;
    }
    // The result is false whether or not a warning goes out, so a silent check still reports its
    // failure to the caller.
    bool Fail(VeltoEngine::Object* context)
    {
        if (m_Log)
            IkLog::Warn(managed::String::CreateFromUTF16(m_Text.data(), static_cast<int32_t>(m_Text.size())).Get(), context, true);
        return false;
    }

private:
    bool m_Log;
    std::u16string m_Text;
};

bool SamePosition(Transform* a, Transform* b)
{
    return a->get_position() == b->get_position();
}

// A missing set raises the null-reference failure, unlike a set with missing bones, which makes a
// check return false.
BipedBoneSet& CheckedSet(BipedBoneSet* set)
{
    if (set == nullptr)
        managed::RaiseNullReferenceException();
    return *set;
}

Ref<TransformArray> Three(Transform* first, Transform* second, Transform* third)
{
    Ref<TransformArray> bones = managed::NewArray<Ref<Transform>>(3);
    (*bones)[0] = first;
    (*bones)[1] = second;
    (*bones)[2] = third;
    return bones;
}
} // namespace

void BipedBoneSet::DescribeChecks(managed::ClassBuilder<BipedBoneSet>& d)
{
    using namespace managed;
    const uint32_t statics = kMethodPublic | kMethodStatic;
    d.Method<&BipedBoneSet::CheckSetupErrors>("CheckSetupErrors", statics).Params({"set", "log"});
    d.Method<&BipedBoneSet::CheckSetupWarnings>("CheckSetupWarnings", statics).Params({"set", "log"});
    d.Method<&BipedBoneSet::CheckLimbErrors>("CheckLimbErrors", statics).Params({"first", "second", "third", "log"});
    d.Method<&BipedBoneSet::CheckSpineErrors>("CheckSpineErrors", statics).Params({"set", "log"});
    d.Method<&BipedBoneSet::CheckEyeErrors>("CheckEyeErrors", statics).Params({"set", "log"});
    d.Method<&BipedBoneSet::CheckLimbBend>("CheckLimbBend", statics).Params({"first", "second", "third", "log"});
    d.Method<&BipedBoneSet::CheckRootHeight>("CheckRootHeight", statics).Params({"set", "log"});
    d.Method<&BipedBoneSet::CheckSideOrder>("CheckSideOrder", statics).Params({"set", "log"});
    d.Method<&BipedBoneSet::HeightAbove>("HeightAbove", statics).Params({"a", "b", "rotation"});
}

bool BipedBoneSet::CheckSetupErrors(BipedBoneSet* set, bool log)
{
    BipedBoneSet& s = CheckedSet(set);
    // Completeness comes first because the later checks read positions, and the spine check reads
    // the pelvis without a test of its own.
    if (!s.IsComplete())
        return CheckReport(log).Text(KitTexts::kBipedIncomplete).Fail(s.root.Get());
    return CheckLimbErrors(s.leftUpperLeg.Get(), s.leftLowerLeg.Get(), s.leftFoot.Get(), log) &&
           CheckLimbErrors(s.rightUpperLeg.Get(), s.rightLowerLeg.Get(), s.rightFoot.Get(), log) &&
           CheckLimbErrors(s.leftUpperArm.Get(), s.leftLowerArm.Get(), s.leftHand.Get(), log) &&
           CheckLimbErrors(s.rightUpperArm.Get(), s.rightLowerArm.Get(), s.rightHand.Get(), log) && CheckSpineErrors(set, log) &&
           CheckEyeErrors(set, log);
}

bool BipedBoneSet::CheckLimbErrors(Transform* first, Transform* second, Transform* third, bool log)
{
    // Presence is tested for all three bones before SamePosition reads from them. A missing bone
    // cannot be the warning's context, so another bone of the limb stands in for it.
    if (!IsPresent(first))
        return CheckReport(log).Text(KitTexts::kBipedLimbFirstMissing).Fail(second);
    if (!IsPresent(second))
        return CheckReport(log).Text(KitTexts::kBipedLimbSecondMissing).Fail(third);
    if (!IsPresent(third))
        return CheckReport(log).Text(KitTexts::kBipedLimbThirdMissing).Fail(first);
    // Two joints on one spot leave a segment of zero length, which gives a limb no direction to
    // bend along.
    if (SamePosition(second, first))
        return CheckReport(log).Text(KitTexts::kBipedLimbSecondOnFirst).Fail(second);
    if (SamePosition(third, second))
        return CheckReport(log).Text(KitTexts::kBipedLimbThirdOnSecond).Fail(third);
    Ref<TransformArray> bones = Three(first, second, third);
    // One transform in neighbouring places already fails the position tests above, so what is left
    // to catch here is the first bone given again as the third.
    if (Ref<Transform> repeated = HierarchyUtility::FindDuplicate(bones.Get()); IsPresent(repeated.Get()))
        return CheckReport(log).Name(repeated.Get()).Text(KitTexts::kBipedBoneRepeated).Fail(first);
    if (!BoneChain::IsContiguous(bones.Get()))
    {
        return CheckReport(log)
            .Text(KitTexts::kBipedLimbNotAChain)
            .Name(first)
            .Text(KitTexts::kBipedNameSeparator)
            .Name(second)
            .Text(KitTexts::kBipedNameSeparator)
            .Name(third)
            .Fail(first);
    }
    return true;
}

bool BipedBoneSet::CheckSpineErrors(BipedBoneSet* set, bool log)
{
    BipedBoneSet& s = CheckedSet(set);
    TransformArray* spine = s.spine.Get();
    // A spine is optional: null and empty both pass, matching AssignBones, which binds an empty
    // array when there is none.
    if (spine == nullptr || spine->GetLength() == 0)
        return true;
    // Every entry must be present before the loops below read positions. The number in the message
    // is the array index, so the lowest spine bone is reported as 0.
    for (int32_t i = 0; i < spine->GetLength(); ++i)
        if (!IsPresent((*spine)[i].Get()))
            return CheckReport(log).Text(KitTexts::kBipedSpineMissingBefore).Number(i).Text(KitTexts::kBipedMissingAfter).Fail(s.root.Get());
    Transform* first = (*spine)[0].Get();
    if (Ref<Transform> repeated = HierarchyUtility::FindDuplicate(spine); IsPresent(repeated.Get()))
        return CheckReport(log).Name(repeated.Get()).Text(KitTexts::kBipedBoneRepeated).Fail(first);
    if (!BoneChain::IsContiguous(spine))
        return CheckReport(log).Text(KitTexts::kBipedSpineNotAChain).Fail(first);
    for (int32_t i = 0; i < spine->GetLength(); ++i)
    {
        // Each bone is compared with the one before it, and bone 0 with the pelvis. With three
        // spine bones the pairs are 0 and pelvis, 1 and 0, 2 and 1. A set with spine bones
        // therefore needs its pelvis.
        Transform* below = i == 0 ? s.pelvis.Get() : (*spine)[i - 1].Get();
        if (SamePosition((*spine)[i].Get(), below))
            return CheckReport(log)
                .Text(KitTexts::kBipedSpineOnBelowBefore)
                .Number(i)
                .Text(KitTexts::kBipedSpineOnBelowAfter)
                .Fail((*spine)[i].Get());
    }
    return true;
}

bool BipedBoneSet::CheckEyeErrors(BipedBoneSet* set, bool log)
{
    BipedBoneSet& s = CheckedSet(set);
    TransformArray* eyes = s.eyes.Get();
    if (eyes == nullptr || eyes->GetLength() == 0)
        return true;
    for (int32_t i = 0; i < eyes->GetLength(); ++i)
        if (!IsPresent((*eyes)[i].Get()))
            return CheckReport(log).Text(KitTexts::kBipedEyeMissingBefore).Number(i).Text(KitTexts::kBipedMissingAfter).Fail(s.root.Get());
    // Eyes are tested for presence and repeats only. They need not form a chain, since eyes
    // usually sit side by side under the head.
    if (Ref<Transform> repeated = HierarchyUtility::FindDuplicate(eyes); IsPresent(repeated.Get()))
        return CheckReport(log).Name(repeated.Get()).Text(KitTexts::kBipedBoneRepeated).Fail((*eyes)[0].Get());
    return true;
}

bool BipedBoneSet::CheckSetupWarnings(BipedBoneSet* set, bool log)
{
    BipedBoneSet& s = CheckedSet(set);
    return CheckLimbBend(s.leftUpperLeg.Get(), s.leftLowerLeg.Get(), s.leftFoot.Get(), log) &&
           CheckLimbBend(s.rightUpperLeg.Get(), s.rightLowerLeg.Get(), s.rightFoot.Get(), log) &&
           CheckLimbBend(s.leftUpperArm.Get(), s.leftLowerArm.Get(), s.leftHand.Get(), log) &&
           CheckLimbBend(s.rightUpperArm.Get(), s.rightLowerArm.Get(), s.rightHand.Get(), log) && CheckRootHeight(set, log) &&
           CheckSideOrder(set, log);
}

bool BipedBoneSet::CheckLimbBend(Transform* first, Transform* second, Transform* third, bool log)
{
    if (first == nullptr || second == nullptr || third == nullptr)
        managed::RaiseNullReferenceException();
    const Vector3 origin = first->get_position();
    // The cross product of the two directions from the first bone is the normal of the bend plane,
    // and it vanishes when the joints lie on one line. With joints at (0,0,0), (0,-0.5,0) and
    // (0,-1,0) it is zero and the check fails; moving the middle one to (0,-0.5,0.1) gives
    // (0.1,0,0) and it passes.
    const Vector3 normal = Vector3::Cross(second->get_position() - origin, third->get_position() - origin);
    if (!(normal == Vector3::get_zero()))
        return true;
    return CheckReport(log)
        .Text(KitTexts::kBipedStraightLimbBefore)
        .Name(first)
        .Text(KitTexts::kBipedStraightLimbBetween)
        .Name(second)
        .Text(KitTexts::kBipedStraightLimbAfter)
        .Fail(first);
}

bool BipedBoneSet::CheckRootHeight(BipedBoneSet* set, bool log)
{
    BipedBoneSet& s = CheckedSet(set);
    // Without a head there is no figure height to measure against, so the check passes before root
    // and foot are required.
    if (!IsPresent(s.head.Get()))
        return true;
    if (s.root == nullptr || s.leftFoot == nullptr)
        managed::RaiseNullReferenceException();
    const VeltoEngine::Quaternion rotation = s.root->get_rotation();
    const Vector3 foot = s.leftFoot->get_position();
    // Both heights are taken from the left foot along the root's own up axis, so the figure's size
    // and tilt cancel out. With the head 1.6 above the foot, a root at 0.1 gives 0.0625 and
    // passes, while a root at 1.0 gives 0.625 and fails.
    const float ratio = HeightAbove(s.root->get_position(), foot, rotation) / HeightAbove(s.head->get_position(), foot, rotation);
    // A root level with the foot, or below it, gives a ratio of zero or less under a raised head
    // and passes. NaN, from zero divided by zero, passes too.
    if (std::isnan(ratio) || ratio <= 0.2f)
        return true;
    return CheckReport(log).Text(KitTexts::kBipedRootTooHigh).Fail(s.root.Get());
}

bool BipedBoneSet::CheckSideOrder(BipedBoneSet* set, bool log)
{
    BipedBoneSet& s = CheckedSet(set);
    if (s.root == nullptr || s.leftHand == nullptr || s.rightHand == nullptr || s.leftFoot == nullptr || s.rightFoot == nullptr)
        managed::RaiseNullReferenceException();
    const Vector3 right = s.root->get_right();
    // The sign tells whether the right hand lies towards the root's right. With right as (1,0,0),
    // hands at x 0.6 and -0.6 give 1; swapped, they give -1.
    const float hands = Vector3::Dot(right, Vector3::Normalize(s.rightHand->get_position() - s.leftHand->get_position()));
    const float feet = Vector3::Dot(right, Vector3::Normalize(s.rightFoot->get_position() - s.leftFoot->get_position()));
    // The smaller value decides, so one swapped pair is enough to fail. A pair lying at a right
    // angle to the root's right gives 0 and still passes.
    if (std::fmin(hands, feet) >= 0.0f)
        return true;
    return CheckReport(log).Text(KitTexts::kBipedSidesSwapped).Fail(s.root.Get());
}

float BipedBoneSet::HeightAbove(Vector3 a, Vector3 b, VeltoEngine::Quaternion rotation)
{
    // Undoing the rotation brings the offset into the rotated frame, where y is height. If the
    // rotation turns up onto world z, an offset of (0,0,1.5) yields 1.5. The result is negative
    // when a lies below b.
    return (VeltoEngine::Quaternion::Inverse(rotation) * (a - b)).y;
}
} // namespace Posing
