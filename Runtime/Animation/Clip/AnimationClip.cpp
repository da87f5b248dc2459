/*
 * Carries out a clip's life cycle, curve edits, time range, motion measures, packing of rotation
 * curves and the check of compiled data after a read. Edits append to arrays of curve records, and
 * ClipWasModified then brings the rest in line: it can drop the compiled constant, tells users,
 * and forgets the range that GetRange computes on demand. The speed, duration and loop queries
 * read the compiled constant and answer zero or false without one. That constant lives in
 * m_ClipAllocator, so ClearMuscleClip releases it together with the allocator's memory and the
 * bindings.
 */
#include "Runtime/Animation/Clip/AnimationClip.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(AnimationClip, AnimationClip::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(AnimationClip)

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Generic values 0 to 6 are the motion transform, 7 to 13 the root; muscles
// start after them.
constexpr int32_t kFirstMuscleCurveIndex = 14;
// A first key at -0.000001 passes; one at -0.01 is reported by CompressRotationCurves.
constexpr float kNegativeKeyTimeTolerance = -0.00001f;

void CallLegacyHook(AnimationClip* clip, AnimationClip::AnimationStateList& states)
{
    if (AnimationClipLegacyServices& services = GetAnimationClipLegacyServices(); services.clipChanged != nullptr)
        services.clipChanged(clip, states);
}

// From the empty range (infinity, -infinity), a span of 0.5 to 2 gives exactly 0.5 to 2, and a
// further span of 1 to 3 gives 0.5 to 3.
void Widen(std::pair<float, float>& range, float start, float stop)
{
    range.first = range.first < start ? range.first : start;
    range.second = stop < range.second ? range.second : stop;
}

// Tells whether a packed curve can be unpacked: the counts of times, values and slopes must agree
// and each vector must be consistent in itself. With 3 keys that means 3 values and either 12 or
// 24 slopes. DecompressRotationCurves relies on this before it unpacks stored data.
bool HoldsItsKeys(const CompressedAnimationCurve& compressed)
{
    // Held in 64 bits so that 4 * n and 8 * n cannot wrap for a count that fits in 32.
    const uint64_t n = compressed.m_Times.m_NumItems;
    const uint64_t slopes = compressed.m_Slopes.m_NumItems;
    return compressed.m_Values.m_NumItems == n && (slopes == 4 * n || slopes == 8 * n) && compressed.m_Times.m_BitSize <= 32 &&
           compressed.m_Slopes.m_BitSize <= 32 && IsPackedBitVectorConsistent(compressed.m_Times) &&
           IsPackedBitVectorConsistent(compressed.m_Values) && IsPackedBitVectorConsistent(compressed.m_Slopes);
}
} // namespace

AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode) : Motion(label, mode), m_ClipAllocator(kBlobBlockSize, label)
{
}

AnimationClip::~AnimationClip()
{
    // Also tells the change callbacks, so whoever holds the constant hears of it before the
    // allocator goes.
    ClearMuscleClip();
}

void AnimationClip::InitializeClass()
{
    RegisterRenames();
}

void AnimationClip::RegisterRenames()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFieldRenaming("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRenaming("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::PrepareForDestruction()
{
    // The hook runs while the list still holds its states; clearing first would leave it nothing
    // to work on. The base class comes last.
    CallLegacyHook(nullptr, m_AnimationStates);
    m_AnimationStates.clear();
    NotifyObjectUsers(kOnDidDeleteMotion);
    Motion::PrepareForDestruction();
}

void AnimationClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Motion::AwakeAfterLoad(mode);
    NotifyObjectUsers(kOnDidModifyMotion);
    InvalidateRange();
    CallLegacyHook(this, m_AnimationStates);
}

void AnimationClip::InvalidateRange()
{
    // An inverted infinite range means "not computed". GetRange never caches this value, because
    // it replaces an empty result with 0 to 1.
    m_CachedRange = {kInfinity, -kInfinity};
}

void AnimationClip::SetName(const char* name)
{
    // Copied before the base call, which replaces the name, so that the two can be compared by
    // content.
    const core::string previous = GetName();
    Motion::SetName(name);
    if (previous != GetName())
        NotifyObjectUsers(kOnDidModifyMotion);
}

void AnimationClip::SetMuscleClip(gestalo::ClipMuscleConstant* constant, uint32_t imageSize)
{
    // Only stores the pointer and size: nothing is released and nobody is told. A size of 0 makes
    // GetRuntimeMuscleClip answer null even with a constant set.
    m_MuscleClip = constant;
    m_MuscleClipSize = imageSize;
}

void AnimationClip::ClearMuscleClip()
{
    // Callbacks run first, while the constant is still readable. The pointer is then cleared
    // before Reset gives back the memory it points into.
    GetChangeCallbacks().Notify(0);
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
    m_ClipBindingConstant.genericBindings.clear_dealloc();
    m_ClipBindingConstant.pptrCurveMapping.clear_dealloc();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear_dealloc();
    m_EulerCurves.clear_dealloc();
    m_PositionCurves.clear_dealloc();
    m_ScaleCurves.clear_dealloc();
    m_FloatCurves.clear_dealloc();
    m_PPtrCurves.clear_dealloc();
    // One call after all the arrays are emptied, so users are told once and find no curves left.
    ClipWasModified(true);
}

void AnimationClip::ClipWasModified(bool clearMuscleClip)
{
    // Done before the messages, so a user who reacts by asking for the muscle clip does not get
    // the outdated one.
    if (clearMuscleClip)
        ClearMuscleClip();
    NotifyObjectUsers(kOnDidModifyMotion);
    InvalidateRange();
    CallLegacyHook(this, m_AnimationStates);
}

void AnimationClip::AddRotationCurve(const AnimationCurveQuaternion& curve, const core::string& path)
{
    // The record is added before the curve is copied, so the argument must not refer into
    // m_RotationCurves, whose storage may move as it grows. The same holds for the other add
    // methods. None of them touches the cached range or the compiled clip; call ClipWasModified
    // once after a batch.
    QuaternionCurve& record = m_RotationCurves.emplace_back();
    record.curve = curve;
    record.path = path;
}

void AnimationClip::AddPositionCurve(const AnimationCurveVector3& curve, const core::string& path)
{
    Vector3Curve& record = m_PositionCurves.emplace_back();
    record.curve = curve;
    record.path = path;
}

void AnimationClip::AddScaleCurve(const AnimationCurveVector3& curve, const core::string& path)
{
    Vector3Curve& record = m_ScaleCurves.emplace_back();
    record.curve = curve;
    record.path = path;
}

void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const core::string& path, const Type* type, const core::string& attribute,
                                  InstanceID script)
{
    FloatCurve& record = m_FloatCurves.emplace_back();
    record.curve = curve;
    record.path = path;
    record.classID = type;
    record.attribute = attribute;
    record.script = PPtr<MonoScript>::FromInstanceID(script);
}

void AnimationClip::AddPPtrCurve(const dynamic_array<PPtrKeyframe>& keys, const core::string& path, const Type* type,
                                 const core::string& attribute, InstanceID script)
{
    PPtrCurve& record = m_PPtrCurves.emplace_back();
    record.curve = keys;
    record.path = path;
    record.classID = type;
    record.attribute = attribute;
    record.script = PPtr<MonoScript>::FromInstanceID(script);
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (!(m_CachedRange.first == kInfinity && m_CachedRange.second == -kInfinity))
        return m_CachedRange;
    std::pair<float, float> range{kInfinity, -kInfinity};
    // A legacy clip takes its range from curves and events alone, even if it holds a constant.
    if (!m_Legacy)
        if (const gestalo::ClipMuscleConstant* constant = GetRuntimeMuscleClip())
            range = {constant->m_StartTime, constant->m_StopTime};
    auto widenByCurves = [&range](const auto& records)
    {
        for (const auto& record : records)
        {
            const std::pair<float, float> keys = GetCurveTimeRange(record.curve);
            Widen(range, keys.first, keys.second);
        }
    };
    widenByCurves(m_RotationCurves);
    widenByCurves(m_EulerCurves);
    widenByCurves(m_PositionCurves);
    widenByCurves(m_ScaleCurves);
    widenByCurves(m_FloatCurves);
    // Reads only the first and last key, so keys must be in time order. Keys at 0 and 1 second
    // with 60 samples per second give 0 to about 1.017.
    for (const PPtrCurve& record : m_PPtrCurves)
        if (!record.curve.empty())
            // The last key holds for one sample.
            Widen(range, record.curve.front().time, record.curve.back().time + 1.0f / m_SampleRate);
    // Events must be in time order too, as only the ends are read. An infinite or NaN time is
    // skipped, since Widen would take it into the range.
    if (!m_Events.empty())
        for (float time : {m_Events.front().time, m_Events.back().time})
            if (std::isfinite(time))
                Widen(range, time, time);
    // Nothing widened the range, so an empty clip lasts from 0 to 1 rather than keeping the "not
    // computed" mark.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

float AnimationClip::GetAverageDuration() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f::zero;
    const gestalo::float3& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

float AnimationClip::GetApparentSpeed() const
{
    const Vector3f speed = GetAverageSpeed();
    const float length = std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z);
    const double halfAngular = double(GetAverageAngularSpeed()) / 2.0;
    // The turning rate raises the straight speed: a length of 2 with an angular speed of 1 gives 2
    // * (1 + 0.25) = 2.5.
    return static_cast<float>(double(length) * (1.0 + halfAngular * halfAngular));
}

bool AnimationClip::IsHumanMotion() const
{
    if (m_MuscleClip != nullptr)
    {
        // Once compiled, the index array alone decides and the authored curves are not consulted.
        // An entry of -1 is unused; entries below 14 are motion and root values, which do not make
        // a clip humanoid.
        for (uint32_t k = kFirstMuscleCurveIndex; k < gestalo::kClipIndexArraySize; ++k)
            if (m_MuscleClip->m_IndexArray[k] != -1)
                return true;
        return false;
    }
    for (const FloatCurve& record : m_FloatCurves)
        if (record.classID == TypeOf<Animator>() &&
            gestalo::GetMuscleCurveIndexFromHash(ComputeCrc32(record.attribute.c_str(), record.attribute.size())) >= kFirstMuscleCurveIndex)
            return true;
    return false;
}

bool AnimationClip::IsLooping() const
{
    // Reads the compiled flag, not m_AnimationClipSettings, so a changed setting shows here only
    // after it reaches a constant.
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

dynamic_array<int32_t> AnimationClip::CollectAnimationClips() const
{
    dynamic_array<int32_t> clips(kMemDynamicArray);
    clips.push_back(GetInstanceID());
    return clips;
}

void AnimationClip::UpgradeMotionCurveNames()
{
    static const char* const kRenames[][2] = {{"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"},
                                              {"MotionQ.x", "RootQ.x"}, {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"},
                                              {"MotionQ.w", "RootQ.w"}};
    for (FloatCurve& record : m_FloatCurves)
    {
        // Another component may have a property of the same name, so only the Animator's curves
        // are renamed.
        if (record.classID != TypeOf<Animator>())
            continue;
        for (const auto& rename : kRenames)
            if (record.attribute == rename[0])
            {
                record.attribute = rename[1];
                break;
            }
    }
}

void AnimationClip::CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const
{
    compressed.resize_initialized(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        CompressQuaternionCurve(curve, compressed[i]);
        // The count is tested before GetKey(0), as a curve may have no keys. Later curves are
        // still packed after the one message.
        if (!reported && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < kNegativeKeyTimeTolerance)
        {
            reported = true;
            EmitLog(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time "
                           "keys are not supported in compressed animation clips!",
                           GetName())
                        .c_str(),
                    kLogModeLog, __FILE__, __LINE__, GetInstanceID());
        }
    }
}

void AnimationClip::DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed)
{
    // One curve per stored entry, damaged or not, so positions match the stored array.
    m_RotationCurves.resize_initialized(compressed.size());
    bool warned = false;
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        if (HoldsItsKeys(compressed[i]))
        {
            DecompressQuaternionCurve(compressed[i], m_RotationCurves[i]);
            continue;
        }
        // Stored vectors that do not hold their items: the curve reads
        // without keys.
        QuaternionCurve& curve = m_RotationCurves[i];
        // Path and infinity modes are kept, so the curve still names its target.
        curve.curve.SetKeys(nullptr, 0);
        curve.curve.SetPreInfinity(compressed[i].m_PreInfinity);
        curve.curve.SetPostInfinity(compressed[i].m_PostInfinity);
        curve.path = compressed[i].m_Path;
        if (!warned)
        {
            warned = true;
            EmitLog(Format("The animation clip '%s' holds a compressed rotation curve whose packed data is damaged; the curve has no keys.",
                           GetName())
                        .c_str(),
                    kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        }
    }
}

void AnimationClip::CheckReadMuscleClip()
{
    if (m_MuscleClip == nullptr)
        return;
    const char* reason = gestalo::CheckClipMuscleConstant(*m_MuscleClip);
    const gestalo::Clip* clip = m_MuscleClip->m_Clip.Get();
    const uint64_t values = clip != nullptr ? clip->GetTotalValueCount() : 0;
    // A transform binding drives its channel's three or four values.
    uint64_t boundValues = 0;
    // The sum must equal the clip's value count exactly: a binding of three values and one of four
    // need a clip of 7.
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
        boundValues += gestalo::GetBindingValueCount(binding);
    if (reason == nullptr && boundValues != values)
        reason = "bindings that do not cover the values one by one";
    if (reason == nullptr)
        return;
    ErrorStringObject(Format("The animation clip '%s' has damaged compiled data and plays without it: it holds %s.", GetName(), reason).c_str(),
                      GetInstanceID());
    // The authored curves stay. From here IsHumanMotion judges by the float curves' names, and the
    // measures answer zero.
    ClearMuscleClip();
}
