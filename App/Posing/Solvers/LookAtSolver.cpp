/*
 * Turns spine bones, a head and eyes toward a target by swinging each bone's stored forward axis.
 * Set-up goes through CheckValid and then OnInitialize, which measures those axes against the
 * root's forward in the current pose. Each update settles the weight and the target first, then
 * solves spine, head and eyes in that order, because the head starts from the turned spine and the
 * eyes from the turned head. GetForwards limits how far a part may turn and writes the directions
 * into arrays that are reused between updates.
 */
#include "App/Posing/Solvers/LookAtSolver.h"

#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Object.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// A new record array only for a new count; records already there keep
// their other fields and take the transform at their index.
void BindLookAtRecords(managed::Ref<LookAtBoneArray>& bones, TransformArray* transforms)
{
    // No array counts as no bones: the field gets an empty array, so a null spine passed to
    // SetChain does not fail CheckValid's null test.
    if (transforms == nullptr)
    {
        bones = managed::NewArray<managed::Ref<LookAtSolverBone>>(0);
        return;
    }
    const int32_t count = transforms->GetLength();
    if (!bones || bones->GetLength() != count)
        bones = managed::NewArray<managed::Ref<LookAtSolverBone>>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // A fresh array starts with null slots, and one of the right length may hold some too.
        if (!(*bones)[i])
            (*bones)[i] = managed::New<LookAtSolverBone>((*transforms)[i].Get());
        else
            (*bones)[i]->transform = (*transforms)[i];
    }
}

// Counting a null array as empty lets the loops run without a null test of their own and makes the
// eye array optional.
int32_t LookAtRecordCount(const LookAtBoneArray* bones)
{
    return bones != nullptr ? bones->GetLength() : 0;
}

// A null or empty array passes, so a caller that needs the array itself has to test for it, as
// CheckValid does for the spine.
bool LookAtRecordsComplete(const LookAtBoneArray* bones)
{
    for (int32_t i = 0; i < LookAtRecordCount(bones); ++i)
        if (!(*bones)[i] || !IsPresent((*bones)[i]->transform.Get()))
            return false;
    return true;
}

managed::Ref<DirectionArray> NewLookAtDirections(int32_t count)
{
    return managed::NewArray<Vector3>(count);
}
} // namespace

void LookAtSolverBone::Describe(managed::ClassBuilder<LookAtSolverBone>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LookAtSolverBone", kAppAssembly).Serializable();
    d.Method<&LookAtSolverBone::Initiate>("Initiate").Params({"root"});
    d.Method<&LookAtSolverBone::LookAt>("LookAt").Params({"direction", "weight"});
    d.Property<&LookAtSolverBone::get_Forward>("Forward");
}
MANAGED_CLASS_DEFINE(LookAtSolverBone)

void LookAtSolverBone::Initiate(Transform* rootTransform)
{
    // OnInitialize calls this on the head even when it has no transform. The root is not tested
    // here; CheckValid has already required it.
    if (!IsPresent(transform.Get()))
        return;
    // The root's forward expressed in the bone's own frame: a bone whose x axis points along that
    // forward gets (1, 0, 0). Rotation times axis then gives the bone's look direction however it
    // is turned later.
    axis = Quaternion::Inverse(transform->get_rotation()) * rootTransform->get_forward();
}

// Works from the rotation the bone has now, so whatever its parents already turned it counts, and
// only the remaining angle is corrected. Initiate must have set the axis. A weight of 0.5 goes
// about half the way to the direction.
void LookAtSolverBone::LookAt(Vector3 direction, float lookWeight)
{
    const Quaternion current = transform->get_rotation();
    const Quaternion turn = Quaternion::FromToRotation(current * axis, direction);
    transform->set_rotation(Quaternion::Lerp(current, turn * current, lookWeight));
}

Vector3 LookAtSolverBone::get_Forward()
{
    return transform->get_rotation() * axis;
}

void LookAtSolver::Describe(managed::ClassBuilder<LookAtSolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LookAtSolver", kAppAssembly).Serializable();
    d.Field("targetTransform", &LookAtSolver::targetTransform, kFieldPublic);
    d.Field("spine", &LookAtSolver::spine, kFieldPublic);
    d.Field("head", &LookAtSolver::head, kFieldPublic);
    d.Field("eyes", &LookAtSolver::eyes, kFieldPublic);
    d.Field("bodyWeight", &LookAtSolver::bodyWeight, kFieldPublic);
    d.Field("headWeight", &LookAtSolver::headWeight, kFieldPublic);
    d.Field("eyesWeight", &LookAtSolver::eyesWeight, kFieldPublic);
    d.Field("clampWeight", &LookAtSolver::clampWeight, kFieldPublic);
    d.Field("clampWeightHead", &LookAtSolver::clampWeightHead, kFieldPublic);
    d.Field("clampWeightEyes", &LookAtSolver::clampWeightEyes, kFieldPublic);
    d.Field("clampSmoothing", &LookAtSolver::clampSmoothing, kFieldPublic);
    d.Field("spineWeightCurve", &LookAtSolver::spineWeightCurve, kFieldPublic);
    // Working arrays for GetForwards, not serialized; OnInitialize makes them again when they are
    // missing.
    d.Field("spineForwards", &LookAtSolver::spineForwards, kFieldFamily | kFieldNotSerialized);
    d.Field("headForwards", &LookAtSolver::headForwards, kFieldFamily | kFieldNotSerialized);
    d.Field("eyesForwards", &LookAtSolver::eyesForwards, kFieldFamily | kFieldNotSerialized);
    d.Method<&LookAtSolver::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"log"});
    d.Method<&LookAtSolver::CollectPoints>("CollectPoints", kMethodPublic | kMethodVirtual);
    d.Method<&LookAtSolver::FindPoint>("FindPoint", kMethodPublic | kMethodVirtual).Params({"transform"});
    d.Method<&LookAtSolver::FixTransforms>("FixTransforms", kMethodPublic | kMethodVirtual);
    d.Method<&LookAtSolver::StoreDefaultLocalState>("StoreDefaultLocalState", kMethodPublic | kMethodVirtual);
    d.Method<&LookAtSolver::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual);
    d.Method<&LookAtSolver::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    // The overloads share one name, so each is picked by its signature; the bare member pointer
    // would be ambiguous.
    d.Method<void(float), &LookAtSolver::SetLookAtWeights>("SetLookAtWeights").Params({"weight"});
    d.Method<void(float, float), &LookAtSolver::SetLookAtWeights>("SetLookAtWeights").Params({"weight", "bodyWeight"});
    d.Method<void(float, float, float), &LookAtSolver::SetLookAtWeights>("SetLookAtWeights").Params({"weight", "bodyWeight", "headWeight"});
    d.Method<void(float, float, float, float), &LookAtSolver::SetLookAtWeights>("SetLookAtWeights")
        .Params({"weight", "bodyWeight", "headWeight", "eyesWeight"});
    d.Method<void(float, float, float, float, float), &LookAtSolver::SetLookAtWeights>("SetLookAtWeights")
        .Params({"weight", "bodyWeight", "headWeight", "eyesWeight", "clampWeight"});
    d.Method<void(float, float, float, float, float, float, float), &LookAtSolver::SetLookAtWeights>("SetLookAtWeights")
        .Params({"weight", "bodyWeight", "headWeight", "eyesWeight", "clampWeight", "clampWeightHead", "clampWeightEyes"});
    d.Method<&LookAtSolver::SetChain>("SetChain").Params({"spine", "head", "eyes", "root"});
}
MANAGED_CLASS_DEFINE(LookAtSolver)

LookAtSolver::LookAtSolver()
    : spine(managed::NewArray<managed::Ref<LookAtSolverBone>>(0)), head(managed::New<LookAtSolverBone>()),
      eyes(managed::NewArray<managed::Ref<LookAtSolverBone>>(0)), spineForwards(NewLookAtDirections(0)),
      headForwards(NewLookAtDirections(1)), eyesForwards(NewLookAtDirections(1))
{
    // By default the first spine bone takes 0.3 of the turn and the last one all of it, which
    // spreads the bend along the chain.
    managed::Ref<VeltoEngine::AnimationCurve::KeyArray> keys = managed::NewArray<VeltoEngine::Keyframe>(2);
    (*keys)[0] = VeltoEngine::Keyframe(0.0f, 0.3f);
    (*keys)[1] = VeltoEngine::Keyframe(1.0f, 1.0f);
    spineWeightCurve = VeltoEngine::AnimationCurve::Create(keys.Get());
    targetWeight = 1.0f;
    neverInitialized = true;
}

// Each longer overload passes its leading weights on to a shorter one, so a weight that is not
// given keeps its present value and those given are clamped in one place.
void LookAtSolver::SetLookAtWeights(float weight)
{
    set_TargetWeight(weight);
}

void LookAtSolver::SetLookAtWeights(float weight, float body)
{
    SetLookAtWeights(weight);
    bodyWeight = ClampWeight(body);
}

void LookAtSolver::SetLookAtWeights(float weight, float body, float headValue)
{
    SetLookAtWeights(weight, body);
    headWeight = ClampWeight(headValue);
}

void LookAtSolver::SetLookAtWeights(float weight, float body, float headValue, float eyesValue)
{
    SetLookAtWeights(weight, body, headValue);
    eyesWeight = ClampWeight(eyesValue);
}

void LookAtSolver::SetLookAtWeights(float weight, float body, float headValue, float eyesValue, float clamp)
{
    // One clamp value serves body, head and eyes. The longest overload goes on to the four-weight
    // one, so the calls do not circle back here.
    SetLookAtWeights(weight, body, headValue, eyesValue, clamp, clamp, clamp);
}

void LookAtSolver::SetLookAtWeights(float weight, float body, float headValue, float eyesValue, float clamp, float clampHead,
                                    float clampEyes)
{
    SetLookAtWeights(weight, body, headValue, eyesValue);
    clampWeight = ClampWeight(clamp);
    clampWeightHead = ClampWeight(clampHead);
    clampWeightEyes = ClampWeight(clampEyes);
}

// Replaces the bones and runs set-up at once; false means the check failed and the solver is not
// initialized. Spine and eye records survive when their count is unchanged.
bool LookAtSolver::SetChain(TransformArray* spineBones, Transform* headBone, TransformArray* eyeBones, Transform* rootTransform)
{
    BindLookAtRecords(spine, spineBones);
    BindLookAtRecords(eyes, eyeBones);
    // A null head bone still gets a record, because CheckValid demands the record but accepts one
    // without a transform while other bones exist.
    head = managed::New<LookAtSolverBone>(headBone);
    Initialize(rootTransform);
    return isInitialized;
}

// A missing record and a record without a transform both mean that there is no head to turn.
bool LookAtSolver::HeadHasTransform()
{
    return head && IsPresent(head->transform.Get());
}

// The order is spine, eyes, head: three spine bones, two eyes and a head fill slots 0 to 2, 3 to 4
// and 5. Without a head transform the array is one shorter, with no null at its end.
managed::Ref<PointBaseArray> LookAtSolver::CollectPoints()
{
    const int32_t spineCount = LookAtRecordCount(spine.Get());
    const int32_t eyeCount = LookAtRecordCount(eyes.Get());
    const bool withHead = HeadHasTransform();
    managed::Ref<PointBaseArray> points = managed::NewArray<managed::Ref<IkPointBase>>(spineCount + eyeCount + (withHead ? 1 : 0));
    for (int32_t i = 0; i < spineCount; ++i)
        (*points)[i] = (*spine)[i];
    for (int32_t i = 0; i < eyeCount; ++i)
        (*points)[spineCount + i] = (*eyes)[i];
    if (withHead)
        (*points)[spineCount + eyeCount] = head;
    return points;
}

// Searches spine, then eyes, then head, so a bone used in more than one part gives its spine
// record. Null records are skipped, which lets this run before the chain has been checked.
managed::Ref<IkPointBase> LookAtSolver::FindPoint(Transform* bone)
{
    for (LookAtBoneArray* bones : {spine.Get(), eyes.Get()})
        for (int32_t i = 0; i < LookAtRecordCount(bones); ++i)
            if ((*bones)[i] && VeltoEngine::Object::op_Equality((*bones)[i]->transform.Get(), bone))
                return (*bones)[i];
    if (head && VeltoEngine::Object::op_Equality(head->transform.Get(), bone))
        return head;
    return nullptr;
}

// Spine and eye records are used without a null test, so the chain must meet CheckValid's rules;
// only the head may lack its transform.
void LookAtSolver::StoreDefaultLocalState()
{
    for (LookAtBoneArray* bones : {spine.Get(), eyes.Get()})
        for (int32_t i = 0; i < LookAtRecordCount(bones); ++i)
            (*bones)[i]->StoreDefaultLocalState();
    if (HeadHasTransform())
        head->StoreDefaultLocalState();
}

// Needs the same complete records as StoreDefaultLocalState.
void LookAtSolver::FixTransforms()
{
    for (LookAtBoneArray* bones : {spine.Get(), eyes.Get()})
        for (int32_t i = 0; i < LookAtRecordCount(bones); ++i)
            (*bones)[i]->FixTransform();
    if (HeadHasTransform())
        head->FixTransform();
}

// Returns false whether or not it logs, so that CheckValid can warn and fail in one statement.
bool LookAtSolver::FailCheck(bool log, const char* message)
{
    if (log)
        LogWarningText(message);
    return false;
}

// The records are copied into an array of the base point type, which FindDuplicateBone takes. A
// null list gives an empty copy and passes.
bool LookAtSolver::NoDuplicateIn(bool log, LookAtBoneArray* bones, const char* after)
{
    const int32_t count = LookAtRecordCount(bones);
    managed::Ref<PointArray> points = managed::NewArray<managed::Ref<IkPoint>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*points)[i] = (*bones)[i];
    managed::Ref<Transform> duplicate = FindDuplicateBone(points.Get());
    if (!IsPresent(duplicate.Get()))
        return true;
    // Tested before the text is put together, so a chain checked again and again does not build a
    // message nobody sees.
    if (log && !IkLog::get_warningShown())
    {
        const std::string text =
            std::string(KitTexts::kLookAtDuplicateBefore) + managed::String::ToUTF8(duplicate->get_name().Get()).c_str() + after;
        LogWarning(managed::String::Create(text).Get());
    }
    return false;
}

// Missing records are ruled out first, because the later tests read the transforms. The spine
// array and the head record must exist, while a null eye array passes as no eyes.
bool LookAtSolver::CheckValid(bool log)
{
    if (!spine || !LookAtRecordsComplete(spine.Get()))
        return FailCheck(log, KitTexts::kLookAtMissingSpineBone);
    if (!head)
        return FailCheck(log, KitTexts::kLookAtMissingHead);
    if (!LookAtRecordsComplete(eyes.Get()))
        return FailCheck(log, KitTexts::kLookAtMissingEyeBone);
    // One bone in any of the three parts is enough to go on.
    if (spine->GetLength() == 0 && !HeadHasTransform() && LookAtRecordCount(eyes.Get()) == 0)
        return FailCheck(log, KitTexts::kLookAtNoBones);
    // A duplicate in the spine ends the test, so one call reports at most one of the two lists.
    if (!NoDuplicateIn(log, spine.Get(), KitTexts::kLookAtDuplicateInSpine) ||
        !NoDuplicateIn(log, eyes.Get(), KitTexts::kLookAtDuplicateInEyes))
        return false;
    // Set-up measures every bone against the root's forward; the base has
    // already reported a missing root as an error.
    return IsPresent(root.Get());
}

// Prefers the end of the spine, then the head, then the first eye. It is asked after CheckValid,
// when the spine array is known to exist.
LookAtSolverBone* LookAtSolver::ReferenceBone()
{
    const int32_t spineCount = spine->GetLength();
    if (spineCount > 0)
        return (*spine)[spineCount - 1].Get();
    if (HeadHasTransform())
        return head.Get();
    if (LookAtRecordCount(eyes.Get()) > 0 && IsPresent((*eyes)[0]->transform.Get()))
        return (*eyes)[0].Get();
    return nullptr;
}

void LookAtSolver::OnInitialize()
{
    // In play, a repeated set-up keeps the target the owner has chosen; the default is placed only
    // at first set-up or outside play.
    if (neverInitialized || !VeltoEngine::Application::get_isPlaying())
    {
        // Three units ahead of the reference bone, so a new solver looks straight on: a bone at
        // (0, 1.5, 0) under a root facing (0, 0, 1) gives (0, 1.5, 3).
        if (LookAtSolverBone* reference = ReferenceBone())
            targetPosition = reference->transform->get_position() + root->get_forward() * 3.0f;
    }
    // The pose at this moment is taken as looking along the root's forward, so setting up while
    // the figure looks aside builds that offset into the axes.
    for (int32_t i = 0; i < spine->GetLength(); ++i)
        (*spine)[i]->Initiate(root.Get());
    head->Initiate(root.Get());
    for (int32_t i = 0; i < LookAtRecordCount(eyes.Get()); ++i)
        (*eyes)[i]->Initiate(root.Get());
    // GetForwards takes its count from the array's length, so this must match the spine. Head and
    // eyes need one slot, since eyes are solved one at a time.
    if (!spineForwards || spineForwards->GetLength() != spine->GetLength())
        spineForwards = NewLookAtDirections(spine->GetLength());
    if (!headForwards)
        headForwards = NewLookAtDirections(1);
    if (!eyesForwards)
        eyesForwards = NewLookAtDirections(1);
}

void LookAtSolver::OnUpdate()
{
    // Clamped before the test, so that a NaN weight counts as 0.
    targetWeight = ClampWeight(targetWeight);
    if (targetWeight <= 0.0f)
        return;
    // A target transform overrides targetPosition and overwrites it, so once the transform is gone
    // the solver goes on looking at its last place.
    if (IsPresent(targetTransform.Get()))
        targetPosition = targetTransform->get_position();
    if (!GoalsAreFinite({targetPosition}, {}))
        return;
    SolveSpine();
    SolveHead();
    SolveEyes();
}

void LookAtSolver::SolveSpine()
{
    const int32_t count = LookAtRecordCount(spine.Get());
    // Written as a negated comparison so that a NaN weight also skips the part.
    if (!(bodyWeight > 0.0f) || count == 0)
        return;
    LookAtSolverBone* last = (*spine)[count - 1].Get();
    // All spine bones share one direction, measured from the last bone, and one base, the first
    // bone's forward. Both are read before any bone turns.
    const Vector3 toTarget = Vector3::Normalize(targetPosition - last->transform->get_position());
    GetForwards(spineForwards.Get(), (*spine)[0]->get_Forward(), toTarget, clampWeight);
    for (int32_t i = 0; i < count; ++i)
        (*spine)[i]->LookAt((*spineForwards)[i], bodyWeight * targetWeight);
}

void LookAtSolver::SolveHead()
{
    if (!(headWeight > 0.0f) || !HeadHasTransform())
        return;
    const int32_t spineCount = LookAtRecordCount(spine.Get());
    LookAtSolverBone* last = spineCount > 0 ? (*spine)[spineCount - 1].Get() : nullptr;
    // The spine is solved by now, so the head's limit is measured from where the body faces. With
    // no spine bone the head's own forward serves.
    const Vector3 base = last != nullptr && IsPresent(last->transform.Get()) ? last->get_Forward() : head->get_Forward();
    const Vector3 toTarget = Vector3::Normalize(targetPosition - head->transform->get_position());
    // The weight acts here and again in LookAt. At weight 0.5, with no clamp and a target 40
    // degrees off the base, the direction lies at 20 degrees, and a head facing along the base
    // turns to about 10.
    const Vector3 blended = Vector3::Normalize(Vector3::Lerp(base, toTarget, headWeight * targetWeight));
    GetForwards(headForwards.Get(), base, blended, clampWeightHead);
    head->LookAt((*headForwards)[0], headWeight * targetWeight);
}

void LookAtSolver::SolveEyes()
{
    const int32_t count = LookAtRecordCount(eyes.Get());
    if (!(eyesWeight > 0.0f) || count == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        LookAtSolverBone* eye = (*eyes)[i].Get();
        // All eyes start from the turned head's forward when there is a head, but each aims from
        // its own position, so they converge on a near target.
        const Vector3 base = HeadHasTransform() ? head->get_Forward() : eye->get_Forward();
        const Vector3 toTarget = Vector3::Normalize(targetPosition - eye->transform->get_position());
        // The eyes share this one slot, so it has to be used before the next eye overwrites it.
        GetForwards(eyesForwards.Get(), base, toTarget, clampWeightEyes);
        eye->LookAt((*eyesForwards)[0], eyesWeight * targetWeight);
    }
}

// Fills the array with directions between base and target. A clamp of 0 allows the full turn, 1
// holds the base, and values between cut the turn more the farther the target lies behind.
void LookAtSolver::GetForwards(DirectionArray* forwards, Vector3 base, Vector3 target, float clamp)
{
    const int32_t count = forwards->GetLength();
    if (clamp >= 1.0f || targetWeight <= 0.0f)
    {
        for (int32_t i = 0; i < count; ++i)
            (*forwards)[i] = base;
        return;
    }
    float turn = 1.0f;
    float smooth = 1.0f;
    if (clamp > 0.0f)
    {
        // 1 for a target straight ahead, 0.5 for one at 90 degrees, 0 for one directly behind.
        const float ahead = 1.0f - Vector3::Angle(base, target) / 180.0f;
        // A target straight ahead gets the full turn that the limit of the
        // formula gives, without dividing by zero.
        turn = ahead >= 1.0f ? 1.0f : VeltoEngine::Mathf::Clamp01(1.0f - (clamp - ahead) / (1.0f - ahead));
        // Falls to 0 behind the figure, so the part comes back to the base instead of flipping
        // sides. With clamp 0.5, a target at 90 degrees gets the full turn; at 135 degrees ahead
        // is 0.25, turn 0.67 and smooth 0.5, a share of 0.33.
        smooth = VeltoEngine::Mathf::Clamp01(ahead / clamp);
    }
    // Each pass leaves 0 and 1 in place and lifts what lies between, 0.5 to about 0.71 and then
    // 0.90, which rounds off the approach to the limit. A count of zero or less changes nothing.
    for (int32_t pass = 0; pass < clampSmoothing; ++pass)
        smooth = VeltoEngine::Mathf::Sin(smooth * 3.1415927f * 0.5f);
    const float share = turn * smooth;
    // A single direction takes the whole share without the curve; the division by count - 1 below
    // would be by zero.
    if (count == 1)
    {
        (*forwards)[0] = Vector3::Slerp(base, target, share);
        return;
    }
    // The curve is read at even steps from 0 to 1, so three bones use it at 0, 0.5 and 1.
    for (int32_t i = 0; i < count; ++i)
        (*forwards)[i] =
            Vector3::Slerp(base, target, share * spineWeightCurve->Evaluate(static_cast<float>(i) / static_cast<float>(count - 1)));
}
} // namespace Posing
