/*
 * Bends a human skeleton toward a look-at target and four limb goals. HumanSolveIK drives the
 * pass: it clamps the target, turns spine, neck, head and eyes, places the limbs, then sets the
 * end rotations. Turns are made on global rotations and converted back to local ones, so the
 * globals of a chain must be refreshed before the next step reads them. The scratch pose serves
 * only the twist transfer, which overwrites parts of it.
 */
#include "Runtime/Animation/Humanoid/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Humanoid/JointAxes.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

namespace gestalo
{
namespace
{
// The top, middle and end bone of each goal's limb, as internal indices. Goals 0 and 1 are the
// legs, 2 and 3 the arms; the tests on the goal index below depend on this order.
constexpr int32_t kGoalBones[kHumanGoalCount][3] = {{1, 3, 5}, {2, 4, 6}, {14, 16, 18}, {15, 17, 19}};
constexpr float kDegreesPerRadian = 57.29578f;

float Clamp01(float w)
{
    // A NaN fails the first comparison and becomes 0.
    return w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
}

bool FiniteVector(const float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float3 Diff(const float4& a, const float4& b)
{
    return float3(a.x - b.x, a.y - b.y, a.z - b.z);
}

float Norm(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float3 CrossV(const float4& a, const float4& b)
{
    return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Refers to the caller's poses without owning them, so an edit made through it is seen at once by
// functions given the same poses directly.
struct IkContext
{
    const Human& human;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;

    // Gives -1 unless the node lies inside the skeleton and both poses. The other helpers index
    // with the result unchecked, so Present has to be asked first.
    int32_t Node(int32_t bone) const
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        return node >= 0 && static_cast<uint32_t>(node) < skeleton.m_Count && static_cast<uint32_t>(node) < local.m_Count &&
                       static_cast<uint32_t>(node) < global.m_Count
                   ? node
                   : -1;
    }
    bool Present(int32_t bone) const { return Node(bone) >= 0; }
    // Rebuilds globals from the local pose along the chain from topBone down to bone; does nothing
    // if either is absent.
    void Globals(int32_t topBone, int32_t bone) const
    {
        if (Present(topBone) && Present(bone))
            SkeletonPoseComputeGlobalOfNode(skeleton, local, global, Node(bone), Node(topBone));
    }
    void LocalRotation(int32_t bone) const { SkeletonPoseComputeLocalRotationOfNode(skeleton, global, local, Node(bone), Node(bone)); }
    float4 PostQ(int32_t node) const
    {
        const int32_t id = skeleton.m_Node[node].m_AxesId;
        return id >= 0 && static_cast<uint32_t>(id) < skeleton.m_AxesCount ? skeleton.m_AxesArray[id].m_PostQ : float4(0, 0, 0, 1);
    }
    // The bone's global rotation carried into its axes frame, in which the gaze axes are given.
    float4 Effector(int32_t bone) const
    {
        const int32_t node = Node(bone);
        return blobmath::Normalize(blobmath::QuatMul(global.m_X[node].q, PostQ(node)));
    }
    // The turn is in global space, hence multiplied on the left. The local rotation is then
    // derived against the parent's global, which must be current. Globals of bones further down
    // stay stale until Globals is called.
    void TurnGlobal(int32_t bone, const float4& r) const
    {
        xform& x = global.m_X[Node(bone)];
        x.q = blobmath::Normalize(blobmath::QuatMul(r, x.q));
        LocalRotation(bone);
    }
};

// Null means the node has no axes, and callers use the identity instead. The node itself must be
// in range.
const Axes* AxesAt(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && static_cast<uint32_t>(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}
} // namespace

float4 HumanLookAtRotation(const float4& pivot, const float4& effector, const float4& effectorRotation, const float4& axis,
                           const float4& target, float weight)
{
    // The gaze point is put as far from the effector as the target is, so a gaze already on the
    // target gives no turn.
    const float d = Norm(Diff(target, effector));
    const float4 gaze = QuatRotate(effectorRotation, float3(axis.x * d, axis.y * d, axis.z * d));
    // The gaze runs against the axis: passing (0, 1, 0) means looking along the frame's -y.
    const float3 point = Diff(effector, gaze);
    const float3 u = Diff(point, pivot);
    const float3 v = Diff(target, pivot);
    const float3 c = CrossV(u, v);
    // The cross product with dot plus both lengths as w is, once normalised, the shortest arc from
    // u to v.
    const float4 r = blobmath::Normalize(float4(c.x, c.y, c.z, u.x * v.x + u.y * v.y + u.z * v.z + Norm(u) * Norm(v)));
    const float w = Clamp01(weight);
    // Scaling the vector part scales the tangent of the half angle, not the angle: a 90 degree
    // turn at weight 0.5 gives tan = 0.5 and so about 53 degrees. Weights 0 and 1 are exact.
    return blobmath::Normalize(float4(w * r.x, w * r.y, w * r.z, r.w));
}

float4 HumanEyePoint(const Human& human, const SkeletonPose& globalPose)
{
    const int32_t head = human.m_HumanBoneIndex[11];
    // Without a usable head the origin is returned, which a caller can't tell from a real point.
    if (head < 0 || static_cast<uint32_t>(head) >= globalPose.m_Count)
        return float4(0, 0, 0, 0);
    const xform& h = globalPose.m_X[head];
    const int32_t left = human.m_HumanBoneIndex[22];
    const int32_t right = human.m_HumanBoneIndex[23];
    const SkeletonPose* defaults = human.m_SkeletonPose.IsNull() ? nullptr : human.m_SkeletonPose.Get();
    // The midpoint comes from the default pose, so animation of the eye bones does not move the
    // eye point.
    if (left < 0 || right < 0 || defaults == nullptr || static_cast<uint32_t>(std::max(left, right)) >= defaults->m_Count)
        return h.t;
    const float4& a = defaults->m_X[left].t;
    const float4& b = defaults->m_X[right].t;
    // The default positions are taken as offsets in head space, hence the head's scale first and
    // its rotation next.
    const float3 middle((a.x + b.x) * 0.5f * h.s.x, (a.y + b.y) * 0.5f * h.s.y, (a.z + b.z) * 0.5f * h.s.z);
    const float4 offset = QuatRotate(h.q, middle);
    return float3(h.t.x + offset.x, h.t.y + offset.y, h.t.z + offset.z);
}

float4 HumanClampLookAtTarget(const Human& human, const SkeletonPose& globalPose, const float4& target, float clampWeight)
{
    const float clamp = Clamp01(clampWeight);
    const int32_t head = human.m_HumanBoneIndex[11];
    // A clamp of 0 leaves the target free.
    if (!(clamp > 0.0f) || head < 0 || human.m_Skeleton.IsNull() || static_cast<uint32_t>(head) >= globalPose.m_Count)
        return target;
    const float4 eye = HumanEyePoint(human, globalPose);
    const float3 toTarget = Diff(target, eye);
    const float d = Norm(toTarget);
    // A target on the eye point has no direction, and a non-finite one no usable distance.
    if (!(d > 0.0f) || !std::isfinite(d))
        return target;
    const Axes* axes = AxesAt(*human.m_Skeleton, head);
    const float4 frame =
        blobmath::Normalize(blobmath::QuatMul(globalPose.m_X[head].q, axes != nullptr ? axes->m_PostQ : float4(0, 0, 0, 1)));
    // The current gaze, given the target's distance so that both vectors have the same length.
    const float4 f = QuatRotate(frame, float3(0.0f, -d, 0.0f));
    float4 q = ShortestArc(f, toTarget);
    // q and -q are the same rotation; a non-negative w can be read as the cosine of half the turn,
    // from 0 to 1.
    if (q.w < 0.0f)
        q = float4(-q.x, -q.y, -q.z, -q.w);
    // The cosine of the widest half turn allowed. Clamp 0.5 gives cos 45 degrees = 0.707, a turn
    // of up to 90 degrees; clamp 1 allows none.
    const float h = std::cos((1.0f - clamp) * 1.5707963f);
    if (h > q.w)
    {
        // k is 0 at the limit and reaches 1 when w is 0. At clamp 0.5 a w of 0 leaves no vector
        // part, so the target ends up straight along the gaze rather than at the limit's edge.
        const float k = (h - q.w) / h;
        q = float4(q.x * (1.0f - k), q.y * (1.0f - k), q.z * (1.0f - k), h + (1.0f - h) * k);
    }
    const float3 v(q.x, q.y, q.z);
    const float3 c1 = CrossV(v, f);
    const float3 c2 = CrossV(v, c1);
    return float3(eye.x + f.x + 2.0f * q.w * c1.x + 2.0f * c2.x, eye.y + f.y + 2.0f * q.w * c1.y + 2.0f * c2.y,
                  eye.z + f.z + 2.0f * q.w * c1.z + 2.0f * c2.z);
}

float4 HumanComputeHintPosition(const Human& human, const SkeletonPose& globalPose, int32_t goal)
{
    // goal must be 0 to 3; it is not checked here.
    const int32_t mid = human.m_HumanBoneIndex[kGoalBones[goal][1]];
    if (mid < 0 || static_cast<uint32_t>(mid) >= globalPose.m_Count)
        return float4(0, 0, 0, 0);
    const float4 knee = globalPose.m_X[mid].t;
    if (goal >= 2)
        return knee;
    const int32_t foot = human.m_HumanBoneIndex[kGoalBones[goal][2]];
    // Without a usable foot the hint is the knee itself.
    if (foot < 0 || static_cast<uint32_t>(foot) >= globalPose.m_Count || human.m_Skeleton.IsNull())
        return knee;
    const Axes* axes = AxesAt(*human.m_Skeleton, foot);
    const float4 frame =
        blobmath::Normalize(blobmath::QuatMul(globalPose.m_X[foot].q, axes != nullptr ? axes->m_PostQ : float4(0, 0, 0, 1)));
    const float4 y = QuatRotate(frame, float3(0.0f, 1.0f, 0.0f));
    const float s = 0.25f * human.m_Scale;
    return float3(knee.x - s * y.x, knee.y - s * y.y, knee.z - s * y.z);
}

void HumanMoveEndTwistToMid(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t midBone, int32_t endBone,
                            int32_t, float toleranceDegrees)
{
    if (human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t mid = human.m_HumanBoneIndex[midBone];
    const int32_t end = human.m_HumanBoneIndex[endBone];
    const auto inside = [&](int32_t n)
    {
        return n >= 0 && static_cast<uint32_t>(n) < skeleton.m_Count && static_cast<uint32_t>(n) < localPose.m_Count &&
               static_cast<uint32_t>(n) < scratchPose.m_Count;
    };
    if (!inside(mid) || !inside(end))
        return;
    const int32_t parent = skeleton.m_Node[mid].m_ParentId;
    // An identity parent makes the globals below relative to the mid bone's parent. This
    // overwrites scratch data, so the real global pose must not be passed as the scratch pose.
    if (parent >= 0)
        scratchPose.m_X[parent].q = float4(0, 0, 0, 1);
    SkeletonPoseComputeGlobalRotationOfNode(skeleton, localPose, scratchPose, end, mid);

    const Axes* endAxes = AxesAt(skeleton, end);
    const float4 pre = endAxes != nullptr ? endAxes->m_PreQ : float4(0, 0, 0, 1);
    const float4 post = endAxes != nullptr ? endAxes->m_PostQ : float4(0, 0, 0, 1);
    // The end bone's local rotation seen in its axes frame, where the twist is the part about x.
    const float4 u = blobmath::Normalize(blobmath::QuatMul(blobmath::QuatMul(blobmath::Conjugate(pre), localPose.m_X[end].q), post));
    // A w near 0 would make the division blow up.
    const float w = std::fabs(u.w) < kAxesMinimumW ? kAxesMinimumW : u.w;
    const float twist = 2.0f * std::atan(u.x / w);
    // A small twist stays on the end bone; the caller here passes 0.05 degrees.
    if (!std::isfinite(twist) || std::fabs(twist) * kDegreesPerRadian < toleranceDegrees)
        return;

    // One pass: the mid bone turns about its own axis by the end's twist and
    // the end bone keeps its global rotation.
    const float4 endGlobal = scratchPose.m_X[end].q;
    const float4 midGlobal = scratchPose.m_X[mid].q;
    const Axes* midAxes = AxesAt(skeleton, mid);
    // The mid bone's own x axis, so the turn rolls the limb about itself without moving the end.
    const float4 midFrameAxis =
        QuatRotate(blobmath::QuatMul(midGlobal, midAxes != nullptr ? midAxes->m_PostQ : float4(0, 0, 0, 1)), float3(1.0f, 0.0f, 0.0f));
    const float l = Norm(midFrameAxis);
    if (!(l > 0.0f))
        return;
    const float4 turn = AxisAngleRotation(float3(midFrameAxis.x / l, midFrameAxis.y / l, midFrameAxis.z / l), twist);
    const float4 keptLocal = localPose.m_X[mid].q;
    scratchPose.m_X[mid].q = blobmath::Normalize(blobmath::QuatMul(turn, midGlobal));
    SkeletonPoseComputeLocalRotationOfNode(skeleton, scratchPose, localPose, mid, mid);
    float4 turned = localPose.m_X[mid].q;
    KeepReferenceBoneAxis(skeleton, keptLocal, turned, mid);
    localPose.m_X[mid].q = turned;
    // The mid rotation may have been adjusted since it was set, so its global is rebuilt before
    // the end is derived from it.
    SkeletonPoseComputeGlobalRotationOfNode(skeleton, localPose, scratchPose, mid, mid);
    // Putting the saved global back and deriving the local from the turned mid bone takes the
    // twist off the end bone without changing how it is oriented.
    scratchPose.m_X[end].q = endGlobal;
    SkeletonPoseComputeLocalRotationOfNode(skeleton, scratchPose, localPose, end, end);
}

void HumanSetGoalEndRotation(const Human& human, const float4& target, int32_t goal, SkeletonPose& localPose, SkeletonPose& globalPose,
                             SkeletonPose& scratchPose)
{
    const int32_t end = human.m_HumanBoneIndex[kGoalBones[goal][2]];
    if (human.m_Skeleton.IsNull() || end < 0 || static_cast<uint32_t>(end) >= localPose.m_Count)
        return;
    const int32_t parent = human.m_Skeleton->m_Node[end].m_ParentId;
    // Read from globalPose, so the parent's global must be current on entry.
    const float4 parentRotation = parent >= 0 ? globalPose.m_X[parent].q : float4(0, 0, 0, 1);
    localPose.m_X[end].q = blobmath::Normalize(blobmath::QuatMul(blobmath::Conjugate(parentRotation), target));
    HumanMoveEndTwistToMid(human, localPose, scratchPose, kGoalBones[goal][1], kGoalBones[goal][2], 1, 0.05f);
}

void HumanSolveIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratchPose)
{
    if (human.m_Skeleton.IsNull())
        return;
    const IkContext ik{human, *human.m_Skeleton, localPose, globalPose};
    // The look-at weights are packed as clamp, body, head and eyes in x, y, z and w.
    const float clamp = Clamp01(pose.m_LookAtWeight.x);
    const float body = Clamp01(pose.m_LookAtWeight.y);
    const float headWeight = Clamp01(pose.m_LookAtWeight.z);
    const float eyes = Clamp01(pose.m_LookAtWeight.w);
    float4 target = pose.m_LookAtPosition;
    const bool lookAt = FiniteVector(target) && ik.Present(11) && ik.Present(7);

    // Clamped once, against the pose before any turn, so all later stages aim at the same point.
    if (lookAt && clamp > 0.0f)
        target = HumanClampLookAtTarget(human, globalPose, target, clamp);
    if (lookAt && body > 0.0f)
    {
        const int32_t chain[3] = {7, 8, 9};
        for (int32_t i = 0; i < 3; ++i)
        {
            const int32_t bone = chain[i];
            if (!ik.Present(bone))
                break;
            const bool nextPresent = i < 2 && ik.Present(chain[i + 1]);
            // Bones with another spine bone above take half the weight and the last one takes it
            // all: body 0.6 gives 0.3, 0.3, 0.6 with three bones, or 0.3, 0.6 with two.
            const float w = bone == 9 ? body : (nextPresent ? body * 0.5f : body);
            const int32_t head = ik.Node(11);
            const float4 r =
                HumanLookAtRotation(globalPose.m_X[ik.Node(bone)].t, globalPose.m_X[head].t, ik.Effector(11), float3(0, 1, 0), target, w);
            ik.TurnGlobal(bone, r);
            // Moves the head along with the turned bone, so the next bone corrects only the error
            // that is left.
            ik.Globals(bone, 11);
        }
    }
    if (lookAt && headWeight > 0.0f)
    {
        // From here the aim is taken from the eye point instead of the head bone's position.
        ik.Globals(7, 11);
        const float4 eye = HumanEyePoint(human, globalPose);
        if (ik.Present(10))
        {
            const float4 r =
                HumanLookAtRotation(globalPose.m_X[ik.Node(10)].t, eye, ik.Effector(11), float3(0, 1, 0), target, headWeight * 0.5f);
            ik.TurnGlobal(10, r);
        }
        // The eye point lies off the head's pivot and shifts with each turn, so the aim is
        // repeated from a fresh point. Each pass uses the squared weight: 0.5 turns by 0.25 three
        // times.
        for (int32_t iteration = 0; iteration < 3; ++iteration)
        {
            const float4 point = HumanEyePoint(human, globalPose);
            const float4 r = HumanLookAtRotation(globalPose.m_X[ik.Node(11)].t, point, ik.Effector(11), float3(0, 1, 0), target,
                                                 headWeight * headWeight);
            ik.TurnGlobal(11, r);
            ik.Globals(11, 11);
        }
    }
    if (lookAt && eyes > 0.0f)
    {
        for (int32_t bone : {22, 23})
        {
            if (!ik.Present(bone))
                continue;
            ik.Globals(7, bone);
            const float4 position = globalPose.m_X[ik.Node(bone)].t;
            // Pivot and effector are the same point, so this is a pure aim; the axis of -x makes
            // the eye look along its frame's +x.
            ik.TurnGlobal(bone, HumanLookAtRotation(position, position, ik.Effector(bone), float3(-1, 0, 0), target, eyes));
        }
    }

    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const int32_t top = kGoalBones[g][0], mid = kGoalBones[g][1], end = kGoalBones[g][2];
        // Bone 0 is needed as well, as the top of the chain whose globals are refreshed.
        if (!ik.Present(top) || !ik.Present(mid) || !ik.Present(end) || !ik.Present(0))
            continue;
        const float wT = Clamp01(goal.m_WeightT);
        if (wT > 0.0f && FiniteVector(goal.m_X.t))
        {
            // The spine may have turned above, carrying the arms with it, so the whole chain is
            // rebuilt from bone 0.
            ik.Globals(0, end);
            const float4 e = globalPose.m_X[ik.Node(end)].t;
            // The stretch aims at a point part of the way to the goal: an end at 0 with a goal at
            // 2 and weight 0.25 reaches for 0.5.
            const float3 reach(e.x + (goal.m_X.t.x - e.x) * wT, e.y + (goal.m_X.t.y - e.y) * wT, e.z + (goal.m_X.t.z - e.z) * wT);
            LimbStretch(ik.skeleton, ik.Node(top), ik.Node(mid), ik.Node(end), reach,
                        wT * (g < 2 ? human.m_LegStretch : human.m_ArmStretch), localPose, globalPose);
            // The solve must see the limb as the stretch left it.
            ik.Globals(top, end);
            TwoBoneLimbSolve(ik.skeleton, ik.Node(top), ik.Node(mid), ik.Node(end), goal.m_X.t, wT, localPose, globalPose);
        }
        // Independent of the position weight: a hint can turn a limb whose end has no position
        // goal.
        const float wH = Clamp01(goal.m_HintWeightT);
        if (wH > 0.0f && FiniteVector(goal.m_HintT))
        {
            ik.Globals(top, end);
            LimbHintSolve(ik.skeleton, ik.Node(top), ik.Node(mid), ik.Node(end), goal.m_HintT, wH, 0.05f, localPose, globalPose);
        }
    }
    // A separate loop after the positions, because solving a limb turns the parents of its end
    // bone and would spoil a rotation set earlier.
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const int32_t end = kGoalBones[g][2];
        const float wR = Clamp01(goal.m_WeightR);
        if (!(wR > 0.0f) || !ik.Present(end) || !ik.Present(0) || !std::isfinite(goal.m_X.q.w) || !FiniteVector(goal.m_X.q))
            continue;
        ik.Globals(0, end);
        const int32_t node = ik.Node(end);
        const float4 current = globalPose.m_X[node].q;
        // The goal rotation is in the axes frame; removing the post rotation gives the bone's own
        // global rotation.
        float4 wanted = blobmath::QuatMul(goal.m_X.q, blobmath::Conjugate(ik.PostQ(node)));
        // Opposite signs mean the same rotation, but blending across them would take the long way
        // round.
        if (blobmath::Dot(wanted, current) < 0.0f)
            wanted = float4(-wanted.x, -wanted.y, -wanted.z, -wanted.w);
        const float4 blended(current.x + (wanted.x - current.x) * wR, current.y + (wanted.y - current.y) * wR,
                             current.z + (wanted.z - current.z) * wR, current.w + (wanted.w - current.w) * wR);
        HumanSetGoalEndRotation(human, blobmath::Normalize(blended), static_cast<int32_t>(g), localPose, globalPose, scratchPose);
    }
}
} // namespace gestalo
