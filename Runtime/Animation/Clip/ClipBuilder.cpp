/*
 * Compiles editable animation curves into the run-time clip, as streamed, dense and constant
 * parts. The Add functions classify each curve by key count, spacing and slopes, then store a
 * pointer to it and its binding in the chosen group. ComputeClipLayout turns the groups into
 * counts and value offsets, and AssembleClip relies on those when it sizes and writes the three
 * parts. Bindings are stored in call order while values are laid out by curve kind, so the two
 * match only if curves are added kind by kind. CreateGenericBinding stands apart and makes the
 * bindings that describe what a non-transform curve drives.
 */
#include "Runtime/Animation/Clip/ClipBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Crc32.h"

namespace gestalo
{
namespace
{
// Marks the end of the streamed data and, in the builder, a time range that nothing has set yet.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The time of the key that holds a curve's first value before its first key.
constexpr float kStreamedLeadTime = -FLT_MAX;
// Compared with squared lengths, so it allows a difference of about 1e-6 in length. The float
// tolerance below is compared with plain absolute values.
constexpr float kVectorConstantTolerance = 1e-12f;
constexpr float kFloatConstantTolerance = 1e-6f;
// In seconds. At 30 samples per second the interval is about 0.03333, so keys down to about
// 0.03283 apart still count as one frame apart.
constexpr float kDenseSpacingTolerance = 0.0005f;
// Bytes per streamed key against bytes per dense frame, by kind.
constexpr float kStreamedKeyBytesVector = 60.0f, kDenseFrameBytesVector = 12.0f;
// Only the ratio of each pair matters. By size, a vector curve is streamed above 60 / 12 = 5
// frames per key, a rotation above 76 / 16 = 4.75 and a float above 28 / 4 = 7.
constexpr float kStreamedKeyBytesRotation = 76.0f, kDenseFrameBytesRotation = 16.0f;
constexpr float kStreamedKeyBytesFloat = 28.0f, kDenseFrameBytesFloat = 4.0f;

template <class T> constexpr int Components()
{
    return CurveValueTraits<T>::kComponents;
}

template <class T> float SquaredLength(const T& v)
{
    const float* c = CurveValueTraits<T>::Components(v);
    float sum = 0.0f;
    for (int i = 0; i < Components<T>(); ++i)
        sum += c[i] * c[i];
    return sum;
}

// Squared distance from a to sign * b. A sign of -1 measures against the negated b, which is how a
// rotation key is matched with -q.
template <class T> float SquaredDistance(const T& a, const T& b, float sign)
{
    const float* ca = CurveValueTraits<T>::Components(a);
    const float* cb = CurveValueTraits<T>::Components(b);
    float sum = 0.0f;
    for (int i = 0; i < Components<T>(); ++i)
    {
        const float d = ca[i] - sign * cb[i];
        sum += d * d;
    }
    return sum;
}

// True when a component of either slope is infinite or NaN. Dense data keeps only sampled values,
// so ClassifyCurve sends such curves to the streamed group.
template <class T> bool HasNonFiniteSlope(const KeyframeTpl<T>& key)
{
    const float* in = CurveValueTraits<T>::Components(key.inSlope);
    const float* out = CurveValueTraits<T>::Components(key.outSlope);
    for (int i = 0; i < Components<T>(); ++i)
        if (!std::isfinite(in[i]) || !std::isfinite(out[i]))
            return true;
    return false;
}

struct ClassifyRule
{
    float streamedKeyBytes;
    float denseFrameBytes;
    bool allowNegatedValue; // rotations: q and -q are one value
    bool floatTolerance;    // floats: component-wise tolerance 1e-6
};

// True when all keys repeat the first key's value with slopes of about zero. The curve needs at
// least one key. Values are compared with the first key and not with the previous one, so a slow
// drift over many keys cannot pass as constant.
template <class T> bool IsConstantCurve(const AnimationCurveTpl<T>& curve, const ClassifyRule& rule)
{
    const T& first = curve.GetKey(0).value;
    for (int k = 0; k < curve.GetKeyCount(); ++k)
    {
        const KeyframeTpl<T>& key = curve.GetKey(k);
        if (rule.floatTolerance)
        {
            // Only component 0 is read, so this branch fits one-component curves alone.
            const float* value = CurveValueTraits<T>::Components(key.value);
            const float* in = CurveValueTraits<T>::Components(key.inSlope);
            const float* out = CurveValueTraits<T>::Components(key.outSlope);
            const float* base = CurveValueTraits<T>::Components(first);
            // Written so that NaN never counts as within the tolerance.
            if (!(std::fabs(value[0] - base[0]) <= kFloatConstantTolerance) || !(std::fabs(in[0]) <= kFloatConstantTolerance) ||
                !(std::fabs(out[0]) <= kFloatConstantTolerance))
                return false;
            continue;
        }
        // Negated comparisons make a NaN slope fail the test, as in the float branch.
        if (!(SquaredLength(key.inSlope) <= kVectorConstantTolerance) || !(SquaredLength(key.outSlope) <= kVectorConstantTolerance))
            return false;
        // A rotation curve may switch between q and -q and stay constant. WriteConstant then
        // stores the first key's sign.
        const bool same = SquaredDistance(key.value, first, 1.0f) <= kVectorConstantTolerance ||
                          (rule.allowNegatedValue && SquaredDistance(key.value, first, -1.0f) <= kVectorConstantTolerance);
        if (!same)
            return false;
    }
    return true;
}

// The group of a curve, or -1 when it is dropped.
template <class T> int ClassifyCurve(const AnimationCurveTpl<T>& curve, float sampleRate, bool forceStreamed, const ClassifyRule& rule)
{
    const int keyCount = curve.GetKeyCount();
    // Empty curves stop here. IsConstantCurve, AppendStreamedCurve and WriteConstant all read key
    // 0 without a check of their own.
    if (keyCount == 0)
        return -1;
    const std::pair<float, float> range = GetCurveTimeRange(curve);
    if (!std::isfinite(range.first) || !std::isfinite(range.second))
        return -1;
    // Tested before forceStreamed, so a constant curve goes to the constant group even when the
    // caller asks for streaming.
    if (IsConstantCurve(curve, rule))
        return kClipGroupConstant;
    const float duration = range.second - range.first;
    // Streams when the keys cost less than the sampled frames. A float curve of 10 keys over 3
    // seconds at 30 samples per second costs 10 * 28 = 280 against 90 * 4 = 360 and is streamed;
    // over 2 seconds the frames cost 240 and the spacing test decides. Key 0 has its slopes
    // checked here because the loop below starts at key 1.
    if (forceStreamed || HasNonFiniteSlope(curve.GetKey(0)) ||
        float(keyCount) * rule.streamedKeyBytes < (duration * sampleRate) * rule.denseFrameBytes)
        return kClipGroupStreamed;
    // A lone key gets here when it failed the constant test, for example with a slope of 1. It has
    // no spacing to check.
    if (keyCount == 1)
        return kClipGroupDense;
    const float interval = 1.0f / sampleRate;
    for (int k = 1; k < keyCount; ++k)
    {
        const KeyframeTpl<T>& key = curve.GetKey(k);
        if (HasNonFiniteSlope(key))
            return kClipGroupStreamed;
        // Keys closer than one sample interval could fall between two frames and lose their shape,
        // so they keep the curve streamed. The negated comparison sends a NaN gap the same way.
        if (!(std::fabs(key.time - curve.GetKey(k - 1).time) - interval >= -kDenseSpacingTolerance))
            return kClipGroupStreamed;
    }
    return kClipGroupDense;
}

const ClassifyRule kVectorRule{kStreamedKeyBytesVector, kDenseFrameBytesVector, false, false};
const ClassifyRule kRotationRule{kStreamedKeyBytesRotation, kDenseFrameBytesRotation, true, false};
const ClassifyRule kFloatRule{kStreamedKeyBytesFloat, kDenseFrameBytesFloat, false, true};

// Shared by the three vector kinds; the member pointer picks the list within the group. Curve and
// binding are appended together or not at all, which keeps the two lists in step.
void AddVectorCurve(dynamic_array<const AnimationCurveVector3*> ClipGroup::*kind, const AnimationCurveVector3& curve,
                    const core::string& path, TransformBindingChannel channel, ClipBuilder& builder, bool forceStreamed)
{
    const int group = ClassifyCurve(curve, builder.sampleRate, forceStreamed, kVectorRule);
    if (group < 0)
        return;
    (builder.groups[group].*kind).push_back(&curve);
    builder.groups[group].bindings.push_back(CreateTransformBinding(path, channel));
}

bool TargetsTransform(const GenericBinding& binding)
{
    return binding.typeID == kTransformPersistentTypeID;
}

// The attribute limit matters because ComputeClipLayout uses the attribute directly as an index
// into muscleIndex.
bool IsHumanoidCurveBinding(const GenericBinding& binding)
{
    return binding.typeID == kAnimatorPersistentTypeID && binding.customType == kBindAnimatorHumanoidCurve &&
           binding.attribute < kClipIndexArraySize;
}

// One scalar key of the temporary streamed key list.
struct StreamedKey
{
    float time;
    // Index within the streamed group, counted in scalars: component 2 of a vector curve that
    // starts at 6 has index 8.
    int32_t valueIndex;
    // Cubic terms with the constant term last; a held value v is stored as 0, 0, 0, v.
    float coefficients[4];
};

// Splits a curve into scalar keys, one component after the other. A float curve with value 2 at
// time 0 and value 5 at time 1 gives three keys: a held 2 at the lead time, the cubic segment at 0
// and a held 5 at 1.
template <class T>
void AppendStreamedCurve(const AnimationCurveTpl<T>& curve, int32_t valueIndex, dynamic_array<StreamedKey>& keys)
{
    const int count = curve.GetKeyCount();
    typename AnimationCurveTpl<T>::Cache segment;
    for (int c = 0; c < Components<T>(); ++c)
    {
        const int32_t index = valueIndex + c;
        const KeyframeTpl<T>& first = curve.GetKey(0);
        // Gives the value something to hold before the first real key. A curve whose first key
        // already sits at the lead time needs no second one there.
        if (first.time != kStreamedLeadTime)
            keys.push_back({kStreamedLeadTime, index, {0.0f, 0.0f, 0.0f, CurveValueTraits<T>::Components(first.value)[c]}});
        for (int k = 0; k + 1 < count; ++k)
        {
            curve.FillSegmentCache(segment, k, k + 1, 0.0f);
            StreamedKey key{curve.GetKey(k).time, index, {}};
            for (int term = 0; term < 4; ++term)
                key.coefficients[term] = CurveValueTraits<T>::Components(segment.coeff[term])[c];
            keys.push_back(key);
        }
        // No segment starts at the last key, so its value is stored as a constant that holds from
        // there on.
        const KeyframeTpl<T>& last = curve.GetKey(count - 1);
        keys.push_back({last.time, index, {0.0f, 0.0f, 0.0f, CurveValueTraits<T>::Components(last.value)[c]}});
    }
}

// Samples curves into a table stored frame by frame, with the values of one frame side by side.
struct DenseWriter
{
    float* samples;
    int32_t frameCount;
    uint32_t curveCount;
    float startTime;
    float sampleRate;

    template <class T> void Write(const AnimationCurveTpl<T>& curve, int32_t valueIndex) const
    {
        typename AnimationCurveTpl<T>::Cache cache;
        for (int32_t frame = 0; frame < frameCount; ++frame)
        {
            // The time is derived from the frame number and not summed up step by step, so
            // rounding errors do not build up over a long clip.
            T value = curve.Evaluate(startTime + float(frame) / sampleRate, &cache);
            const float* c = CurveValueTraits<T>::Components(value);
            for (int i = 0; i < Components<T>(); ++i)
                samples[size_t(frame) * curveCount + size_t(valueIndex) + i] = c[i];
        }
    }
};

// Reads the first key only, which is enough because IsConstantCurve has matched the other keys to
// it.
template <class T> void WriteConstant(const AnimationCurveTpl<T>& curve, int32_t valueIndex, float* values)
{
    const float* c = CurveValueTraits<T>::Components(curve.GetKey(0).value);
    for (int i = 0; i < Components<T>(); ++i)
        values[valueIndex + i] = c[i];
}

// Calls visit(curve, valueIndex) for every curve of the group in value order,
// with the value index counted from 0 within the group.
template <class Visit> void ForEachCurve(const ClipGroup& group, Visit&& visit)
{
    // Object-reference curves are not visited, as they have no components to evaluate.
    // AssembleClip gives them the indices after the floats.
    int32_t index = 0;
    for (const AnimationCurveVector3* curve : group.positionCurves)
        visit(*curve, index), index += 3;
    for (const AnimationCurveQuaternion* curve : group.rotationCurves)
        visit(*curve, index), index += 4;
    for (const AnimationCurveVector3* curve : group.eulerCurves)
        visit(*curve, index), index += 3;
    for (const AnimationCurveVector3* curve : group.scaleCurves)
        visit(*curve, index), index += 3;
    for (const AnimationCurve* curve : group.floatCurves)
        visit(*curve, index), index += 1;
}

int32_t TransformValueCount(const ClipGroup& group)
{
    return int32_t(group.positionCurves.size() * 3 + group.rotationCurves.size() * 4 + group.eulerCurves.size() * 3 +
                   group.scaleCurves.size() * 3);
}

// Counts both ends of the range: 1 second at 30 samples per second gives 30 + 1 = 31 frames, and
// 0.99 seconds rounds 29.7 up to 30 and also gives 31. The builder's initial range gives minus
// infinity here, which the negated test below catches along with NaN.
int32_t DenseFrameCount(float start, float stop, float sampleRate)
{
    const double frames = std::ceil(double(stop - start) * double(sampleRate)) + 1.0;
    // An empty or unusable range still gives the two frames of a one-frame clip.
    if (!(frames >= 2.0))
        return 2;
    // Converting a double beyond the int32_t range is undefined, so the count is capped first.
    return frames > double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(frames);
}

// Writes the keys as blocks of equal time: the time, the key count, then five words per key (value
// index and four coefficients). Sorts the caller's list in place.
void WriteStreamedClip(dynamic_array<StreamedKey>& keys, StreamedClip& streamed, uint32_t curveCount, memory::RuntimeBaseAllocator& allocator)
{
    std::stable_sort(keys.begin(), keys.end(), [](const StreamedKey& a, const StreamedKey& b) { return a.time < b.time; });
    // Counts distinct times with the same equality test that groups the keys below, so the array
    // size matches what is written.
    size_t blocks = 0;
    for (size_t k = 0; k < keys.size(); ++k)
        if (k == 0 || keys[k].time != keys[k - 1].time)
            ++blocks;
    // The extra block is the end mark. Three keys at three different times need (3 + 1) * 2 + 3 *
    // 5 = 23 words; an empty list needs only the 2 words of the end mark.
    const size_t words = (blocks + 1) * 2 + keys.size() * 5;
    BlobArrayResize4(streamed.data, streamed.dataSize, allocator, uint32_t(words));
    uint32_t* out = streamed.data.Get();
    if (out == nullptr)
        return;
    // Copies the bits, so floats and integers share one array of 32-bit words without conversion.
    auto put = [&out](const void* word) { std::memcpy(out++, word, 4); };
    for (size_t k = 0; k < keys.size();)
    {
        size_t end = k;
        while (end < keys.size() && keys[end].time == keys[k].time)
            ++end;
        const uint32_t count = uint32_t(end - k);
        put(&keys[k].time);
        put(&count);
        for (; k < end; ++k)
        {
            put(&keys[k].valueIndex);
            for (float coefficient : keys[k].coefficients)
                put(&coefficient);
        }
    }
    const uint32_t zero = 0;
    // The end mark is a block at infinite time with no keys, which sorts after any finite key
    // time.
    put(&kInfinity);
    put(&zero);
    streamed.curveCount = curveCount;
}
} // namespace

// Starts with an inverted range, so the first finite time merged in by minimum and maximum
// replaces both ends.
ClipBuilder::ClipBuilder() : startTime(kInfinity), stopTime(-kInfinity)
{
    for (int32_t& index : muscleIndex)
        index = -1;
}

GenericBinding CreateTransformBinding(const core::string& path, TransformBindingChannel channel)
{
    GenericBinding binding;
    binding.path = ComputeCrc32(path.c_str(), path.size());
    binding.attribute = channel;
    binding.typeID = kTransformPersistentTypeID;
    return binding;
}

uint32_t GetBindingValueCount(const GenericBinding& binding)
{
    // The type must be checked first, since attributes of other types can equal a channel number:
    // humanoid curve 2 has the same attribute as the rotation channel but drives one value.
    if (!TargetsTransform(binding))
        return 1;
    switch (binding.attribute)
    {
        case kBindTransformPosition:
        case kBindTransformScale:
        case kBindTransformEuler:
            return 3;
        case kBindTransformRotation:
            return 4;
        default:
            return 1;
    }
}

void AddPositionCurve(const AnimationCurveVector3& curve, const core::string& path, ClipBuilder& builder, bool forceStreamed)
{
    AddVectorCurve(&ClipGroup::positionCurves, curve, path, kBindTransformPosition, builder, forceStreamed);
}

void AddEulerCurve(const AnimationCurveVector3& curve, const core::string& path, ClipBuilder& builder, bool forceStreamed)
{
    AddVectorCurve(&ClipGroup::eulerCurves, curve, path, kBindTransformEuler, builder, forceStreamed);
}

void AddScaleCurve(const AnimationCurveVector3& curve, const core::string& path, ClipBuilder& builder, bool forceStreamed)
{
    AddVectorCurve(&ClipGroup::scaleCurves, curve, path, kBindTransformScale, builder, forceStreamed);
}

void AddRotationCurve(const AnimationCurveQuaternion& curve, const core::string& path, ClipBuilder& builder, bool forceStreamed)
{
    // The rotation rule accepts q and -q as equal and uses the costs of a four-component key.
    const int group = ClassifyCurve(curve, builder.sampleRate, forceStreamed, kRotationRule);
    if (group < 0)
        return;
    builder.groups[group].rotationCurves.push_back(&curve);
    builder.groups[group].bindings.push_back(CreateTransformBinding(path, kBindTransformRotation));
}

void AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, ClipBuilder& builder, bool forceStreamed)
{
    // Classified before the transform check, so an empty curve bound to a transform is dropped
    // without the warning.
    const int group = ClassifyCurve(curve, builder.sampleRate, forceStreamed, kFloatRule);
    if (group < 0)
        return;
    if (TargetsTransform(binding))
    {
        WarningString("Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.");
        return;
    }
    builder.groups[group].floatCurves.push_back(&curve);
    builder.groups[group].bindings.push_back(binding);
}

void AddObjectReferenceCurve(const dynamic_array<PPtrKeyframe>& keys, const GenericBinding& binding, ClipBuilder& builder)
{
    // Unlike a float curve on a transform, a rejected list is skipped silently.
    if (keys.empty() || TargetsTransform(binding))
        return;
    builder.groups[kClipGroupStreamed].objectReferenceCurves.push_back(&keys);
    builder.groups[kClipGroupStreamed].bindings.push_back(binding);
}

bool ComputeClipLayout(ClipBuilder& builder)
{
    // Runs on across the groups, so indices stored from it count from the start of the whole clip,
    // not of one group.
    int32_t offset = 0;
    int32_t bindings = 0;
    for (ClipGroup& group : builder.groups)
    {
        // Counts scalar keys: a position curve with 4 keys adds 12. AssembleClip reserves its
        // temporary key list from this.
        int32_t keys = 0;
        for (const AnimationCurveVector3* curve : group.positionCurves)
            keys += 3 * curve->GetKeyCount();
        for (const AnimationCurveQuaternion* curve : group.rotationCurves)
            keys += 4 * curve->GetKeyCount();
        for (const AnimationCurveVector3* curve : group.eulerCurves)
            keys += 3 * curve->GetKeyCount();
        for (const AnimationCurveVector3* curve : group.scaleCurves)
            keys += 3 * curve->GetKeyCount();
        for (const AnimationCurve* curve : group.floatCurves)
            keys += curve->GetKeyCount();
        for (const dynamic_array<PPtrKeyframe>* curve : group.objectReferenceCurves)
            keys += int32_t(curve->size());

        const int32_t transformValues = TransformValueCount(group);
        const size_t transformCurves =
            group.positionCurves.size() + group.rotationCurves.size() + group.eulerCurves.size() + group.scaleCurves.size();
        for (size_t j = 0; j < group.floatCurves.size(); ++j)
        {
            // Float bindings follow the transform bindings of the group. This holds only when all
            // transform curves were added before the first float curve.
            const GenericBinding& binding = group.bindings[transformCurves + j];
            // With 10 streamed values, the third float of a dense group that holds two position
            // curves gets 10 + 6 + 2 = 18. If two curves name the same humanoid index, the one
            // visited later wins.
            if (IsHumanoidCurveBinding(binding))
                builder.muscleIndex[binding.attribute] = offset + transformValues + int32_t(j);
        }
        group.keyCount = keys;
        // An object-reference curve takes one value, the same as a float curve.
        group.valueCount = transformValues + int32_t(group.floatCurves.size() + group.objectReferenceCurves.size());
        offset += group.valueCount;
        bindings += int32_t(group.bindings.size());
    }
    builder.valueCount = offset;
    builder.bindingCount = bindings;
    return builder.hasExtraContent || builder.valueCount > 0;
}

ClipMuscleConstant* AssembleClip(ClipBuilder& builder, dynamic_array<GenericBinding>& outBindings, dynamic_array<PPtr<Object>>& outObjects,
                                 memory::RuntimeBaseAllocator& allocator)
{
    // Done before anything is allocated, so outBindings has already grown when a null result is
    // returned.
    for (const ClipGroup& group : builder.groups)
        for (const GenericBinding& binding : group.bindings)
            outBindings.push_back(binding);

    Clip* clip = NewBlobRecord<Clip>(allocator);
    if (clip == nullptr)
        return nullptr;

    // Streamed part.
    const ClipGroup& streamedGroup = builder.groups[kClipGroupStreamed];
    dynamic_array<StreamedKey> keys(kMemTempAlloc);
    // An upper bound. A scalar curve of n keys yields at most n + 1 streamed keys, the extra one
    // being the lead key.
    keys.reserve(size_t(streamedGroup.keyCount) * 2 + size_t(streamedGroup.valueCount));
    ForEachCurve(streamedGroup, [&keys](const auto& curve, int32_t index) { AppendStreamedCurve(curve, index, keys); });
    // Continues where ForEachCurve stopped, directly after the last float value.
    int32_t objectIndex = TransformValueCount(streamedGroup) + int32_t(streamedGroup.floatCurves.size());
    for (const dynamic_array<PPtrKeyframe>* curve : streamedGroup.objectReferenceCurves)
    {
        for (size_t k = 0; k < curve->size(); ++k)
        {
            // The first key is moved to the lead time, so its object applies from the start: keys
            // at 0.5 and 1 are stored at the lead time and 1.
            const float time = k == 0 ? kStreamedLeadTime : (*curve)[k].time;
            // The value is the object's position in outObjects, read before the push below.
            // Entries already in the list shift the indices; they do not restart at 0 for each
            // curve.
            keys.push_back({time, objectIndex, {0.0f, 0.0f, 0.0f, float(outObjects.size())}});
            outObjects.push_back((*curve)[k].value);
        }
        ++objectIndex;
    }
    WriteStreamedClip(keys, clip->m_StreamedClip, uint32_t(streamedGroup.valueCount), allocator);

    // Dense part.
    const ClipGroup& denseGroup = builder.groups[kClipGroupDense];
    DenseClip& dense = clip->m_DenseClip;
    dense.m_CurveCount = uint32_t(denseGroup.valueCount);
    dense.m_SampleRate = builder.sampleRate;
    // An unset range begins at 0. The frame count below still uses the raw range and comes out as
    // 2.
    dense.m_BeginTime = std::isfinite(builder.startTime) ? builder.startTime : 0.0f;
    dense.m_FrameCount = DenseFrameCount(builder.startTime, builder.stopTime, builder.sampleRate);
    BlobArrayResize4(dense.m_SampleArray, dense.m_SampleArraySize, allocator, uint32_t(dense.m_FrameCount) * dense.m_CurveCount);
    // With no dense curves there is nothing to sample, and a failed allocation leaves no array to
    // write to.
    if (dense.m_CurveCount != 0 && dense.m_SampleArray.Get() != nullptr)
    {
        const DenseWriter writer{dense.m_SampleArray.Get(), dense.m_FrameCount, dense.m_CurveCount, dense.m_BeginTime, dense.m_SampleRate};
        ForEachCurve(denseGroup, [&writer](const auto& curve, int32_t index) { writer.Write(curve, index); });
    }

    // Constant part.
    const ClipGroup& constantGroup = builder.groups[kClipGroupConstant];
    // The constant part holds one float per value and no times.
    BlobArrayResize4(clip->m_ConstantClip.data, clip->m_ConstantClip.curveCount, allocator, uint32_t(constantGroup.valueCount));
    if (float* values = clip->m_ConstantClip.data.Get())
        ForEachCurve(constantGroup, [values](const auto& curve, int32_t index) { WriteConstant(curve, index, values); });

    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, allocator);
    if (constant == nullptr)
        return nullptr;
    // Copies the positions found by ComputeClipLayout, which must have run before; otherwise the
    // entries are still the -1 set by the constructor.
    std::memcpy(constant->m_IndexArray, builder.muscleIndex, sizeof(builder.muscleIndex));
    return constant;
}

GenericBinding CreateGenericBinding(const core::string& path, const Type* type, PPtr<Object> script, const core::string& attribute,
                                    bool isObjectReference)
{
    GenericBinding binding;
    binding.path = ComputeCrc32(path.c_str(), path.size());
    binding.attribute = ComputeCrc32(attribute.c_str(), attribute.size());
    binding.script = script;
    // A missing type is stored as -1, which matches neither the transform nor the animator id.
    binding.typeID = type != nullptr ? type->GetPersistentTypeID() : -1;
    binding.isPPtrCurve = isObjectReference ? 1 : 0;
    if (!isObjectReference)
        binding.isIntCurve = IsEnumerationAttribute(script.GetInstanceID(), attribute, type) ? 1 : 0;
    // Object references skip the humanoid lookup, as humanoid curves are floats.
    if (binding.typeID == kAnimatorPersistentTypeID && !isObjectReference)
    {
        // Looks up the hash already stored in the attribute. On a match the table index replaces
        // the hash, and the early return keeps custom bindings from changing it.
        const int32_t index = GetMuscleCurveIndexFromHash(binding.attribute);
        if (index >= 0)
        {
            binding.attribute = uint32_t(index);
            binding.customType = kBindAnimatorHumanoidCurve;
            return binding;
        }
    }
    // The custom bindings take the type by reference, so a binding without a type ends here with
    // its plain hashes.
    if (type == nullptr)
        return binding;
    OfferToCustomBindings(*type, attribute, isObjectReference, binding);
    return binding;
}
} // namespace gestalo
