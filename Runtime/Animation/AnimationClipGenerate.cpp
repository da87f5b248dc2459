/*
 * Builds a clip's muscle constant from its separate curve lists. A ClipBuilder gathers the time
 * range and sample rate, then the curves of each kind; ComputeClipLayout and AssembleClip turn it
 * into one constant, and the clip's settings are written over that last. Weighted curves are first
 * converted to unweighted copies, which live until assembly is over. Legacy clips get no constant,
 * and a clip that can't be laid out or assembled gets a default one.
 */
#include <deque>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipBuilder.h"
#include "Runtime/Animation/Humanoid/ClipPreparation.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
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
    // A deque keeps references to its elements valid when emplace_back adds more, so the copies
    // returned for earlier curves stay usable. A vector could move them as it grows.
    AnimationCurveTpl<T>& converted = temporaries.emplace_back(kMemTempAlloc);
    AnimationCurveTpl<T>::ConvertWeightedKeys(curve, converted, sampleRate);
    return converted;
}
} // namespace

// Builds on first need; once the pointer is set, further calls do nothing. For a legacy clip
// GenerateMuscleClip returns before assigning m_MuscleClip, so callers must still expect null
// there.
void AnimationClip::EnsureMuscleClip()
{
    if (m_MuscleClip == nullptr)
        GenerateMuscleClip();
}

void AnimationClip::GenerateMuscleClip()
{
    // Clearing comes before the legacy test, so a clip that has become legacy drops the constant
    // built earlier.
    ClearMuscleClip();
    if (IsLegacy())
        return;

    gestalo::ClipBuilder builder;
    // The range must be invalidated before GetRange, or one cached before the curves changed could
    // set the builder's start and stop times.
    InvalidateRange();
    const std::pair<float, float> range = GetRange();
    builder.startTime = range.first;
    builder.stopTime = range.second;
    builder.hasExtraContent = !m_Events.empty();
    builder.sampleRate = m_SampleRate;

    // The loops below only set these flags to true, so without the reset a result from an earlier
    // generation would stick.
    m_HasGenericRootTransform = false;
    m_HasMotionFloatCurves = false;
    for (const FloatCurve& record : m_FloatCurves)
    {
        if (record.classID != TypeOf<Animator>())
            continue;
        // The attribute's hash is looked up as a curve index. Index 6 still counts as motion, 7
        // does not, and a negative index is rejected too.
        const int32_t index = gestalo::GetMuscleCurveIndexFromHash(ComputeCrc32(record.attribute.c_str(), record.attribute.size()));
        if (index >= 0 && index <= kLastMotionCurveIndex)
        {
            m_HasMotionFloatCurves = true;
            break;
        }
    }

    // Declared outside the loops so that the converted copies last through ComputeClipLayout and
    // AssembleClip, not just through the call that adds each curve.
    std::deque<AnimationCurveVector3> vectorTemporaries;
    std::deque<AnimationCurveQuaternion> rotationTemporaries;
    std::deque<AnimationCurve> floatTemporaries;
    const bool highQuality = m_UseHighQualityCurve;
    for (const Vector3Curve& record : m_PositionCurves)
    {
        const AnimationCurveVector3& curve = UnweightedCurve(record.curve, m_SampleRate, vectorTemporaries);
        // An empty path marks a curve on the root itself. Position, rotation and Euler curves
        // there set the flag; scale curves don't.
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
        if (record.classID == nullptr)
        {
            // The space belongs to the optional part, so attribute x with path Arm reads 'x' (Arm)
            // in clip, and without a path no gap is left.
            const core::string where = record.path.empty() ? core::string() : " (" + record.path + ")";
            ErrorStringObject(Format("Can't use curve '%s'%s in clip '%s', because curve type is invalid.", record.attribute.c_str(),
                                     where.c_str(), GetName())
                                  .c_str(),
                              GetInstanceID());
            continue;
        }
        const AnimationCurve& curve = UnweightedCurve(record.curve, m_SampleRate, floatTemporaries);
        const GenericBinding binding = gestalo::CreateGenericBinding(
            record.path, record.classID, PPtr<Object>::FromInstanceID(record.script.GetInstanceID()), record.attribute, false);
        gestalo::AddFloatCurve(curve, binding, builder, highQuality);
    }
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
        // The last argument is true here and false for the float curves, which is how the binding
        // learns that the curve yields object references.
        const GenericBinding binding = gestalo::CreateGenericBinding(
            record.path, record.classID, PPtr<Object>::FromInstanceID(record.script.GetInstanceID()), record.attribute, true);
        gestalo::AddObjectReferenceCurve(record.curve, binding, builder);
    }

    if (gestalo::ComputeClipLayout(builder))
    {
        gestalo::ClipMuscleConstant* constant = gestalo::AssembleClip(builder, m_ClipBindingConstant.genericBindings,
                                                                      m_ClipBindingConstant.pptrCurveMapping, m_ClipAllocator);
        if (constant != nullptr)
        {
            // The image is written only to learn its size in bytes; m_MuscleClip points at the
            // constant itself and the image is dropped with this block.
            dynamic_array<uint8_t> image(kMemDynamicArray);
            gestalo::WriteBlobImage(*constant, image);
            m_MuscleClip = constant;
            m_MuscleClipSize = uint32_t(image.size());
            ApplySettingsToMuscleClip(m_AnimationClipSettings, IsHumanMotion(), *constant, m_ClipAllocator);
            return;
        }
    }
    // Reached when layout or assembly fails. A value-initialised constant keeps m_MuscleClip
    // non-null, so EnsureMuscleClip doesn't start over on each call. The clip's settings are not
    // applied to it.
    void* memory = m_ClipAllocator.Allocate(sizeof(gestalo::ClipMuscleConstant), 16);
    m_MuscleClip = new (memory) gestalo::ClipMuscleConstant();
    m_MuscleClipSize = 0;
}

void AnimationClip::ApplySettingsToMuscleClip(const AnimationClipSettings& settings, bool humanoid, gestalo::ClipMuscleConstant& constant,
                                              gestalo::memory::RuntimeBaseAllocator& /*allocator*/)
{
    // These times replace those from the curves: with curves spanning 0 to 2 and settings of 0.5
    // to 1.5, the constant holds 0.5 to 1.5 from here on.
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
    // Both calls work on the constant, so they must follow the assignments above; run earlier,
    // they would see the times and loop flags that assembly left.
    gestalo::PrepareClipMuscleConstant(constant, humanoid);
    gestalo::ComputeClipAverageSpeed(constant, kAverageSpeedSamples);
}
