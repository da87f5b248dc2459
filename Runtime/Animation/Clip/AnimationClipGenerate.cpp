/*
 * Turns a clip's curves into the constant that the runtime samples, and fills in its reference
 * pose. Generation feeds the curve lists to a builder, lays them out, assembles the constant in
 * the clip's own allocator and then copies the settings into it. If the settings ask for a
 * reference pose, a second clip is generated when needed, both are bound to one shared value
 * layout, and the second is sampled at a single time. The constant must be stored before the
 * settings are applied, since that step can lead back into generation. A build that fails leaves
 * an empty constant of size 0.
 */
#include <deque>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Animation/Clip/ClipSetBindingServices.h"
#include "Runtime/Animation/Data/ClipSampling.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Humanoid/ClipPreparation.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Generic values 0 to 6 are the motion transform.
constexpr int32_t kLastMotionCurveIndex = 6;
constexpr int kAverageSpeedSamples = 20;

// The curve itself, or its unweighted copy (kept in temporaries) when it has
// weighted keys.
template <class T>
const AnimationCurveTpl<T>& UnweightedCurve(const AnimationCurveTpl<T>& curve, float sampleRate, std::deque<AnimationCurveTpl<T>>& temporaries)
{
    if (!curve.HasWeightedKeys())
        return curve;
    // A deque does not move its elements when one is added at the end, so references returned for
    // earlier curves stay valid while later ones are converted.
    AnimationCurveTpl<T>& converted = temporaries.emplace_back(kMemTempAlloc);
    AnimationCurveTpl<T>::ConvertWeightedKeys(curve, converted, sampleRate);
    return converted;
}
} // namespace

// Builds on first use. A failed build still leaves a non-null empty constant, so it is not
// repeated on the next call; a legacy clip returns from GenerateMuscleClip before one is assigned.
void AnimationClip::EnsureMuscleClip()
{
    if (m_MuscleClip == nullptr)
        GenerateMuscleClip();
}

// Rebuilds from scratch, dropping the old constant first. For a clip that is not legacy, the
// pointer is set on both ways out: to the assembled constant, or to an empty one when layout or
// assembly fails.
void AnimationClip::GenerateMuscleClip()
{
    ClearMuscleClip();
    if (IsLegacy())
        return;

    gestalo::ClipBuilder builder;
    // The range is dropped before it is read, so the builder gets times that match the present
    // curves.
    InvalidateRange();
    const std::pair<float, float> range = GetRange();
    builder.startTime = range.first;
    builder.stopTime = range.second;
    builder.hasExtraContent = !m_Events.empty();
    builder.sampleRate = m_SampleRate;

    // Both flags are only ever raised below, so they must be lowered here or a rebuild would keep
    // the answer of the previous curves.
    m_HasGenericRootTransform = false;
    m_HasMotionFloatCurves = false;
    for (const FloatCurve& record : m_FloatCurves)
    {
        if (record.classID != TypeOf<Animator>())
            continue;
        // The attribute name is hashed and looked up as a muscle curve index. Index 6 still counts
        // as motion and 7 does not; a negative index is turned away by the first test. One match
        // settles the flag, so the search stops there.
        const int32_t index = gestalo::GetMuscleCurveIndexFromHash(ComputeCrc32(record.attribute.c_str(), record.attribute.size()));
        if (index >= 0 && index <= kLastMotionCurveIndex)
        {
            m_HasMotionFloatCurves = true;
            break;
        }
    }

    // These live until the method returns, so the converted curves still exist while the layout
    // and the assembly below work on the builder.
    std::deque<AnimationCurveVector3> vectorTemporaries;
    std::deque<AnimationCurveQuaternion> rotationTemporaries;
    std::deque<AnimationCurve> floatTemporaries;
    const bool highQuality = m_UseHighQualityCurve;
    for (const Vector3Curve& record : m_PositionCurves)
    {
        const AnimationCurveVector3& curve = UnweightedCurve(record.curve, m_SampleRate, vectorTemporaries);
        // An empty path names the object that the clip is played on, not a child. Position,
        // rotation and Euler curves there mark a root transform; scale curves, further down, do
        // not.
        if (record.path.empty())
            m_HasGenericRootTransform = true;
        gestalo::AddPositionCurve(curve, record.path, builder, highQuality);
    }
    for (const QuaternionCurve& record : m_RotationCurves)
    {
        const AnimationCurveQuaternion& curve = UnweightedCurve(record.curve, m_SampleRate, rotationTemporaries);
        if (record.path.empty())
            m_HasGenericRootTransform = true;
        gestalo::AddRotationCurve(curve, record.path, builder, highQuality);
    }
    for (const Vector3Curve& record : m_EulerCurves)
    {
        const AnimationCurveVector3& curve = UnweightedCurve(record.curve, m_SampleRate, vectorTemporaries);
        if (record.path.empty())
            m_HasGenericRootTransform = true;
        gestalo::AddEulerCurve(curve, record.path, builder, highQuality);
    }
    for (const Vector3Curve& record : m_ScaleCurves)
        gestalo::AddScaleCurve(UnweightedCurve(record.curve, m_SampleRate, vectorTemporaries), record.path, builder, highQuality);
    for (const FloatCurve& record : m_FloatCurves)
    {
        // A curve without a class cannot be bound. It is reported and left out, and the remaining
        // curves still go into the clip.
        if (record.classID == nullptr)
        {
            const core::string where = record.path.empty() ? core::string() : " (" + record.path + ")";
            ErrorStringObject(Format("Can't use curve '%s'%s in clip '%s', because curve type is invalid.", record.attribute.c_str(),
                                     where.c_str(), GetName())
                                  .c_str(),
                              GetInstanceID());
            continue;
        }
        const AnimationCurve& curve = UnweightedCurve(record.curve, m_SampleRate, floatTemporaries);
        // The last argument tells the two kinds of binding apart: false here for a float curve,
        // true below for an object reference curve.
        const GenericBinding binding = gestalo::CreateGenericBinding(
            record.path, record.classID, PPtr<Object>::FromInstanceID(record.script.GetInstanceID()), record.attribute, false);
        gestalo::AddFloatCurve(curve, binding, builder, highQuality);
    }
    // These keys hold a time and an object, with no tangents or weights, so they go to the builder
    // without the unweighting step.
    for (const PPtrCurve& record : m_PPtrCurves)
    {
        if (record.classID == nullptr)
        {
            const core::string where = record.path.empty() ? core::string() : "(" + record.path + ")";
            ErrorStringObject(Format("Can't use curve '%s' %s in clip '%s', because curve type is invalid.", record.attribute.c_str(),
                                     where.c_str(), GetName())
                                  .c_str(),
                              GetInstanceID());
            continue;
        }
        const GenericBinding binding = gestalo::CreateGenericBinding(
            record.path, record.classID, PPtr<Object>::FromInstanceID(record.script.GetInstanceID()), record.attribute, true);
        gestalo::AddObjectReferenceCurve(record.curve, binding, builder);
    }

    // The layout has to succeed before assembly can start. If either step fails, control falls
    // through to the empty constant at the end.
    if (gestalo::ComputeClipLayout(builder))
    {
        gestalo::ClipMuscleConstant* constant = gestalo::AssembleClip(builder, m_ClipBindingConstant.genericBindings,
                                                                      m_ClipBindingConstant.pptrCurveMapping, m_ClipAllocator);
        if (constant != nullptr)
        {
            // The image is written just to learn its size and is thrown away on return; the clip
            // keeps using the constant itself.
            dynamic_array<uint8_t> image(kMemDynamicArray);
            gestalo::WriteBlobImage(*constant, image);
            // Stored before the settings are applied. That call may generate the reference clip,
            // whose own settings may name this clip, and the null test on this pointer is what
            // ends the circle.
            m_MuscleClip = constant;
            m_MuscleClipSize = uint32_t(image.size());
            ApplySettingsToMuscleClip(*this, m_AnimationClipSettings, IsHumanMotion(), *constant, m_ClipAllocator);
            return;
        }
    }
    void* memory = m_ClipAllocator.Allocate(sizeof(gestalo::ClipMuscleConstant), 16);
    m_MuscleClip = new (memory) gestalo::ClipMuscleConstant();
    // Size 0 marks the constant as empty. ApplySettingsToMuscleClip tests it before taking a pose
    // from a reference clip.
    m_MuscleClipSize = 0;
}

// Copies the settings, lets the constant derive its prepared data and average speed from them,
// then tries to add the reference pose. Each early return after that leaves the clip usable, just
// without a newly computed pose.
void AnimationClip::ApplySettingsToMuscleClip(AnimationClip& clip, const AnimationClipSettings& settings, bool humanoid,
                                              gestalo::ClipMuscleConstant& constant, gestalo::memory::RuntimeBaseAllocator& allocator)
{
    // Start and stop come from the settings and replace whatever the build derived from the curve
    // range, so a clip can play a part of its curves.
    constant.m_StartTime = settings.m_StartTime;
    constant.m_StopTime = settings.m_StopTime;
    constant.m_OrientationOffsetY = settings.m_OrientationOffsetY;
    constant.m_Level = settings.m_Level;
    constant.m_CycleOffset = settings.m_CycleOffset;
    constant.m_LoopTime = settings.m_LoopTime;
    constant.m_LoopBlend = settings.m_LoopBlend;
    constant.m_LoopBlendOrientation = settings.m_LoopBlendOrientation;
    constant.m_LoopBlendPositionY = settings.m_LoopBlendPositionY;
    constant.m_LoopBlendPositionXZ = settings.m_LoopBlendPositionXZ;
    constant.m_KeepOriginalOrientation = settings.m_KeepOriginalOrientation;
    constant.m_KeepOriginalPositionY = settings.m_KeepOriginalPositionY;
    constant.m_KeepOriginalPositionXZ = settings.m_KeepOriginalPositionXZ;
    constant.m_HeightFromFeet = settings.m_HeightFromFeet;
    constant.m_Mirror = settings.m_Mirror;
    // Both calls work on the constant itself, so they come after the fields above are in place.
    gestalo::PrepareClipMuscleConstant(constant, humanoid);
    gestalo::ComputeClipAverageSpeed(constant, kAverageSpeedSamples);

    if (!settings.m_HasReferencePose)
        return;
    AnimationClip* reference = settings.m_ReferencePoseClip.Get();
    if (reference == nullptr)
        return;
    // A clip generating now already holds its new constant, so two clips
    // naming each other do not generate without end.
    if (reference->m_MuscleClip == nullptr)
        reference->GenerateMuscleClip();
    // A legacy reference may still have no constant after the call above, and an empty one has
    // size 0. Neither can supply a pose.
    const bool referenceCounts = reference->m_MuscleClip != nullptr && reference->m_MuscleClipSize != 0;
    ClipSetBindingServices& services = GetClipSetBindingServices();
    // The binding services are a table of function pointers that may be unset; without the
    // creating one there is no shared layout to match values by.
    if (services.createClipSetBindings == nullptr)
        return;
    gestalo::memory::HeapAllocator bindingAllocator(kMemAnimation);
    dynamic_array<Object*> clips(kMemTempAlloc);
    // The order fixes the indices used below: 0 is this clip and 1 is the reference.
    clips.push_back(&clip);
    clips.push_back(reference);
    ClipSetBindings* set = services.createClipSetBindings(clips, bindingAllocator);
    if (set == nullptr)
        return;
    const gestalo::ValueArrayConstant* layout = services.getValueLayout != nullptr ? services.getValueLayout(*set) : nullptr;
    const gestalo::ClipValueBindings* self = services.getClipValueBindings != nullptr ? services.getClipValueBindings(*set, 0) : nullptr;
    const gestalo::ClipValueBindings* other = services.getClipValueBindings != nullptr ? services.getClipValueBindings(*set, 1) : nullptr;
    if (referenceCounts && layout != nullptr && self != nullptr && other != nullptr)
        ComputeReferencePose(constant, *reference->m_MuscleClip, *layout, *self, *other, allocator, settings.m_ReferencePoseTime);
    // The layout and both binding tables were obtained from the set, so it is destroyed after the
    // pose is computed, and with the allocator that created it.
    if (services.destroyClipSetBindings != nullptr)
        services.destroyClipSetBindings(set, bindingAllocator);
}

namespace
{
// Copies count floats from the sampled reference to the pose when both
// places lie inside their arrays.
void CopyPoseValues(float* pose, uint32_t poseCount, int32_t to, const float* out, uint32_t outCount, int32_t from, uint32_t count)
{
    // A negative place means that the clip lacks the value. The sign is tested before the casts.
    // The copy is all or nothing: with 12 pose values, 3 floats at place 10 would need 13, so none
    // is written.
    if (to < 0 || from < 0 || uint32_t(to) + count > poseCount || uint32_t(from) + count > outCount)
        return;
    for (uint32_t k = 0; k < count; ++k)
        pose[uint32_t(to) + k] = out[uint32_t(from) + k];
}

// The same bounds test as in CopyPoseValues, for the rotation conversions that write their results
// directly.
bool Fits(int32_t index, uint32_t count, uint32_t size)
{
    return index >= 0 && uint32_t(index) + count <= size;
}
} // namespace

// Samples the reference clip once and moves each value to the place this clip keeps it. The two
// clips order their values differently, so the shared layout links them: entry i has one place in
// self and another in other.
void AnimationClip::ComputeReferencePose(gestalo::ClipMuscleConstant& constant, const gestalo::ClipMuscleConstant& reference,
                                         const gestalo::ValueArrayConstant& layout, const gestalo::ClipValueBindings& self,
                                         const gestalo::ClipValueBindings& other, gestalo::memory::RuntimeBaseAllocator& allocator,
                                         float time)
{
    const gestalo::Clip* referenceClip = reference.m_Clip.Get();
    if (referenceClip == nullptr)
        return;
    gestalo::memory::HeapAllocator temporary(kMemTempAlloc);
    gestalo::ClipMemory* memory = gestalo::CreateClipMemory(*referenceClip, temporary);
    gestalo::ClipOutput* output = gestalo::CreateClipOutput(*referenceClip, temporary);
    // Made from the shared layout for its counts per kind, which bound the loops below; its values
    // are not read.
    gestalo::ValueArray* counts = gestalo::CreateValueArray(&layout, temporary);
    if (memory != nullptr && output != nullptr && counts != nullptr)
    {
        gestalo::SampleClip(*referenceClip, *memory, time, output->values);
        const float* out = output->values;
        const uint32_t outCount = output->count;

        const uint32_t poseCount = constant.m_ValueArrayCount;
        // The pose gets one float for each value of this clip, not of the reference. Values that
        // the reference lacks are not written by the loops below.
        gestalo::BlobArrayResize4(constant.m_ValueArrayReferencePose, constant.m_ValueArrayReferencePoseCount, allocator, poseCount);
        float* pose = constant.m_ValueArrayReferencePose.Get();
        if (pose != nullptr)
        {
            // A missing table reads as -1 throughout, which the bounds tests turn away.
            auto at = [](const int16_t* table, uint32_t i) { return table != nullptr ? int32_t(table[i]) : -1; };
            for (uint32_t i = 0; i < counts->m_PositionCount; ++i)
                CopyPoseValues(pose, poseCount, at(self.positionIndex, i), out, outCount, at(other.positionIndex, i), 3);
            for (uint32_t i = 0; i < counts->m_QuaternionCount; ++i)
            {
                const int32_t qA = at(self.quaternionIndex, i), eA = at(self.eulerIndex, i);
                const int32_t qB = at(other.quaternionIndex, i), eB = at(other.eulerIndex, i);
                // A clip that binds one rotation both as quaternion and as Euler angles gives no
                // single source or target, so the entry is skipped.
                if ((qA != -1 && eA != -1) || (qB != -1 && eB != -1))
                    continue;
                if (qA != -1 && qB != -1)
                    CopyPoseValues(pose, poseCount, qA, out, outCount, qB, 4);
                else if (eA != -1 && eB != -1)
                    CopyPoseValues(pose, poseCount, eA, out, outCount, eB, 3);
                else if (eA != -1 && qB != -1 && Fits(eA, 3, poseCount) && Fits(qB, 4, outCount))
                {
                    const float* q = out + qB;
                    // The reference has a quaternion where this clip has Euler angles, so it is
                    // converted in this clip's rotation order. The result is in radians and the
                    // pose wants degrees: 1.5708 becomes about 90.
                    const Vector3f radians = QuaternionToEuler(Quaternionf(q[0], q[1], q[2], q[3]), at(self.rotationOrder, i));
                    constexpr float kDegreesPerRadian = 180.0f / 3.14159265358979f;
                    pose[eA] = radians.x * kDegreesPerRadian;
                    pose[eA + 1] = radians.y * kDegreesPerRadian;
                    pose[eA + 2] = radians.z * kDegreesPerRadian;
                }
                else if (qA != -1 && eB != -1 && Fits(qA, 4, poseCount) && Fits(eB, 3, outCount))
                {
                    // The opposite case: the angles are read in the reference's rotation order,
                    // since they were stored in it.
                    const gestalo::float4 q = gestalo::EulerToQuaternion(out[eB], out[eB + 1], out[eB + 2], at(other.rotationOrder, i));
                    pose[qA] = q.x;
                    pose[qA + 1] = q.y;
                    pose[qA + 2] = q.z;
                    pose[qA + 3] = q.w;
                }
            }
            for (uint32_t i = 0; i < counts->m_ScaleCount; ++i)
                CopyPoseValues(pose, poseCount, at(self.scaleIndex, i), out, outCount, at(other.scaleIndex, i), 3);
            for (uint32_t i = 0; i < counts->m_FloatCount; ++i)
                CopyPoseValues(pose, poseCount, at(self.floatIndex, i), out, outCount, at(other.floatIndex, i), 1);
            // These values are matched by their slot k in the index arrays of the two constants,
            // not through the shared layout.
            for (uint32_t k = 0; k < gestalo::kClipIndexArraySize; ++k)
                CopyPoseValues(pose, poseCount, constant.m_IndexArray[k], out, outCount, reference.m_IndexArray[k], 1);
        }
    }
    if (counts != nullptr)
        temporary.Deallocate(counts);
    gestalo::DestroyClipOutput(output, temporary);
    gestalo::DestroyClipMemory(memory, temporary);
}
