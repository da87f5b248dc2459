/*
 * Looks up a clip's curve slots through the constant's index array and builds transforms and human
 * poses from them. One reader serves both sources, a sampled value array and the start or stop of
 * the value deltas, and the public functions differ in which source they hand it. The presence
 * tests look at the index array alone and need no values.
 */
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"

#include <cmath>
#include <cstring>

namespace gestalo
{
namespace
{
// Reads slot values from a value array or from the start or stop of the
// value deltas.
struct SlotReader
{
    const ClipMuscleConstant& constant;
    const float* values;
    const ValueDelta* deltas;
    bool stop;

    // With no curve or no source the default is returned. A bound index is used as it stands, so
    // the source must have an entry for it.
    float Read(int32_t slot, float unbound = 0.0f) const
    {
        const int32_t i = constant.m_IndexArray[slot];
        if (i < 0 || (values == nullptr && deltas == nullptr))
            return unbound;
        if (values != nullptr)
            return values[i];
        return stop ? deltas[i].m_Stop : deltas[i].m_Start;
    }

    xform Xform(int32_t slot) const
    {
        xform x;
        x.t = float3(Read(slot), Read(slot + 1), Read(slot + 2), 0.0f);
        // The w default of 1 makes a rotation without curves the identity. If y alone is bound and
        // reads 1, (0, 1, 0, 1) normalises to a yaw of 90 degrees.
        const float qx = Read(slot + 3), qy = Read(slot + 4), qz = Read(slot + 5), qw = Read(slot + 6, 1.0f);
        const float length = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
        // A length of 0 or NaN fails the test and gives the identity, which avoids dividing by it.
        x.q = length > 0.0f ? float4(qx / length, qy / length, qz / length, qw / length) : float4(0.0f, 0.0f, 0.0f, 1.0f);
        x.s = float3(1.0f, 1.0f, 1.0f, 1.0f);
        return x;
    }

    void Pose(HumanPose& pose) const
    {
        pose.m_RootX = Xform(kRootTransformSlot);
        for (int32_t g = 0; g < int32_t(kHumanGoalCount); ++g)
        {
            const xform x = Xform(kFirstGoalSlot + 7 * g);
            pose.m_GoalArray[g].m_X.t = x.t;
            pose.m_GoalArray[g].m_X.q = x.q;
        }
        for (int32_t j = 0; j < int32_t(kHumanMuscleCount); ++j)
            pose.m_DoFArray[j] = Read(kFirstMuscleSlot + j);
        for (int32_t j = 0; j < int32_t(kHandMuscleCount); ++j)
        {
            pose.m_LeftHandPose.m_DoFArray[j] = Read(kLeftHandFirstSlot + j);
            pose.m_RightHandPose.m_DoFArray[j] = Read(kRightHandFirstSlot + j);
        }
        // Each translation takes three slots in a row, so j = 2 reads 143, 144 and 145.
        for (int32_t j = 0; j < int32_t(kHumanTDoFCount); ++j)
            pose.m_TDoFArray[j] = float3(Read(kFirstTDoFSlot + 3 * j), Read(kFirstTDoFSlot + 3 * j + 1), Read(kFirstTDoFSlot + 3 * j + 2));
    }
};

// The range is half open: 0 to 7 tests slots 0 through 6, one whole transform.
bool AnyBound(const ClipMuscleConstant& constant, uint32_t first, uint32_t end)
{
    for (uint32_t k = first; k < end; ++k)
        if (constant.m_IndexArray[k] != -1)
            return true;
    return false;
}

const ValueDelta* Deltas(const ClipMuscleConstant& constant)
{
    return constant.m_ValueArrayDelta.Get();
}
} // namespace

ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::RuntimeBaseAllocator& allocator)
{
    // Null when the allocator has no room for the record, as an in-place one may not.
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_Clip.Set(clip);
    // One delta for each clip value lets the same index serve both the sampled values and the
    // deltas. A null clip gets none.
    const uint32_t count = clip != nullptr ? uint32_t(clip->GetTotalValueCount()) : 0;
    BlobArrayResize(constant->m_ValueArrayDelta, constant->m_ValueArrayCount, allocator, count);
    return constant;
}

xform GetValuesXform(const ClipMuscleConstant& constant, const float* values, int32_t slot)
{
    return SlotReader{constant, values, nullptr, false}.Xform(slot);
}

xform GetDeltaStartXform(const ClipMuscleConstant& constant, int32_t slot)
{
    return SlotReader{constant, nullptr, Deltas(constant), false}.Xform(slot);
}

xform GetDeltaStopXform(const ClipMuscleConstant& constant, int32_t slot)
{
    return SlotReader{constant, nullptr, Deltas(constant), true}.Xform(slot);
}

void GetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    SlotReader{constant, values, nullptr, false}.Pose(pose);
}

// The deltas come from the caller, but the slots are still resolved by the constant's index array.
// Null deltas give the unbound defaults.
void GetHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose)
{
    SlotReader{constant, nullptr, deltas, false}.Pose(pose);
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyBound(constant, 0, 7);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyBound(constant, 7, 14);
}

// Covers everything behind the two transforms: goals, muscles, fingers and translations.
bool HasHumanCurves(const ClipMuscleConstant& constant)
{
    return AnyBound(constant, 14, kClipIndexArraySize);
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip != nullptr ? uint32_t(clip->GetTotalValueCount()) : 0;
}
} // namespace gestalo
