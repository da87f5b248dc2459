/*
 * Folds several sets of animation values into one, slot by slot, with a flag per slot recording
 * whether the destination already holds a result. Mixing runs in two stages: one accumulate call
 * per input adds weighted values and weight sums, then one complete call adds the default's share
 * for the missing weight and normalises rotations. The touched flags must be clear before the
 * first input or layer, since the first write to a slot restarts it and stale values and sums are
 * then dropped. Layer blending uses the same flags to choose between the base and the result so
 * far. The clip functions reach the accumulated state straight from a clip's values through its
 * binding tables, without an intermediate value array. Booleans take no part in any of these
 * steps.
 */
#include <algorithm>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Data/ValueArray.h"

// The combining steps of mixers and layers, per element: accumulate (weighted
// sums with their weight sums), complete (fill what the inputs did not cover
// with defaults, normalise rotations), layer blend (override or additive),
// subtract a reference pose and add a difference.
namespace gestalo
{
namespace
{
using namespace blobmath;

// Looks for a zero byte, which works because a bool here is one byte holding 0 or 1. No entries
// count as all set, so an empty kind takes the fast loops and does nothing there.
inline bool AllSet(const bool* entries, uint32_t count)
{
    // The count is tested first so that an empty kind, whose array pointer may be null, does not
    // reach memchr.
    return count == 0 || std::memchr(entries, 0, count) == nullptr;
}

// Accumulate.
inline void AccumulateVector(const float4& source, float4& destination, bool& touched, float& weightSum, float weight)
{
    // The first write restarts the slot, so neither the destination nor the weight sums need
    // clearing between evaluations, just the flags. Inputs 4 at weight 0.25 and 8 at weight 0.75
    // give 0 + 1 + 6 = 7 with a weight sum of 1, whatever the slot held before.
    if (!touched)
    {
        weightSum = 0.0f;
        destination = float4(0.0f, 0.0f, 0.0f, 0.0f);
        touched = true;
    }
    weightSum += weight;
    destination = Add(destination, Mul(source, weight));
}

// Sums rotations component by component. A quaternion and its negation are the same rotation, so
// the source is given a sign against the sum so far; without it two nearly equal rotations of
// opposite sign would cancel. The sum is not of unit length until CompleteRotation normalises it.
inline void AccumulateRotation(const float4& source, float4& destination, bool& touched, float& weightSum, float weight)
{
    if (!touched)
    {
        weightSum = 0.0f;
        destination = float4(0.0f, 0.0f, 0.0f, 0.0f);
        touched = true;
    }
    weightSum += weight;
    destination = Add(destination, Mul(source, Sign(destination, source) * weight));
}

// The scalar form of AccumulateVector. AccumulateFloats calls it for a slot that may be seeing its
// first input and uses a plain loop once every slot has been written.
inline void AccumulateFloat(float source, float& destination, bool& touched, float& weightSum, float weight)
{
    if (!touched)
    {
        weightSum = 0.0f;
        destination = 0.0f;
        touched = true;
    }
    weightSum += weight;
    destination += weight * source;
}

// Integers cannot be mixed, so the input with the largest weight wins outright. The weight entry
// therefore holds the largest weight so far and not a sum.
inline void AccumulateInt(int32_t source, int32_t& destination, bool& touched, float& weightSum, float weight)
{
    if (!touched)
    {
        // Starting below zero lets a first input of weight 0 still win the slot, in place of the 0
        // written next.
        weightSum = -1.0f;
        destination = 0;
        touched = true;
    }
    // The strict comparison keeps the earlier input on a tie: weights 0.3, 0.5, 0.5 leave the
    // second input's value. The order of the inputs thus matters.
    if (weight > weightSum)
    {
        weightSum = weight;
        destination = source;
    }
}

// Complete.
inline void CompleteVector(const float4* defaults, float weightSum, float4& destination)
{
    // Gives the default the weight the inputs left over. Inputs summing to 6 at weight sum 0.6
    // with a default of 10 become 6 + 0.4 * 10 = 10. A weight sum of 1 or more adds nothing, and a
    // sum above 1 is not scaled back. The weight sum itself is not updated, so a second call would
    // add the default again.
    if (defaults != nullptr && weightSum < 1.0f)
        destination = Add(destination, Mul(*defaults, 1.0f - weightSum));
}

inline void CompleteRotation(const float4* defaults, float weightSum, float4& destination)
{
    // The default gets the same sign treatment as an input, so that it pulls the sum towards
    // itself and does not cancel it.
    if (defaults != nullptr && weightSum < 1.0f)
        destination = Add(destination, Mul(*defaults, Sign(destination, *defaults) * (1.0f - weightSum)));
    // Runs even with no defaults or full weight, because a weighted sum of unit quaternions is in
    // general shorter than one and is not a usable rotation yet.
    destination = Normalize(destination);
}

inline void CompleteFloat(const float* defaults, float weightSum, float& destination)
{
    if (defaults != nullptr && weightSum < 1.0f)
        destination += (1.0f - weightSum) * *defaults;
}

// Layer blend.
inline void LayerBlendVector(const float4& base, const float4& source, bool additive, float4& destination, bool& touched, float weight)
{
    // The first layer to reach a slot works on the base pose, later ones on what the earlier
    // layers left in the destination. With previous 2, source 10 and weight 0.25, additive gives 2
    // + 2.5 = 4.5 and override gives 2 + 0.25 * 8 = 4. An override of weight 1 or more copies the
    // source and drops everything below it.
    const float4 previous = touched ? destination : base;
    if (additive)
        destination = Add(Mul(source, weight), previous);
    else if (weight < 1.0f)
        destination = Add(previous, Mul(Sub(source, previous), weight));
    else
        destination = source;
    // Set after the blend, since the flag decided above which value was the starting point. It
    // makes the next layer stack on this result.
    touched = true;
}

// The additive source is a difference from a reference pose, scaled by the weight and multiplied
// on the right, the same side SubtractRotation leaves it for. Swapping the factors would turn the
// difference about other axes.
inline void LayerBlendRotation(const float4& base, const float4& source, bool additive, float4& destination, bool& touched, float weight)
{
    // A partial override is a straight-line blend followed by normalising. The source is first
    // given a sign against the previous rotation so that the blend does not take the long way
    // round; at full weight nothing is blended and the source is copied with its own sign.
    const float4 previous = touched ? destination : base;
    if (additive)
        destination = QuatMul(previous, ScaleRotation(source, weight));
    else if (weight < 1.0f)
        destination = Normalize(Add(previous, Mul(Sub(Mul(source, Sign(source, previous)), previous), weight)));
    else
        destination = source;
    touched = true;
}

// The scalar form of LayerBlendVector. The additive weight is not clamped, so a weight of 2 adds
// twice the difference, while an override stops at the source itself.
inline void LayerBlendFloat(float base, float source, bool additive, float& destination, bool& touched, float weight)
{
    const float previous = touched ? destination : base;
    if (additive)
        destination = weight * source + previous;
    else if (weight < 1.0f)
        destination = weight * source + (1.0f - weight) * previous;
    else
        destination = source;
    touched = true;
}

// Has no additive mode: an integer is either replaced or kept, and the caller's additive flag is
// not passed on to it.
inline void LayerBlendInt(int32_t base, int32_t source, int32_t& destination, bool& touched, float weight)
{
    const int32_t previous = touched ? destination : base;
    // The source wins above half weight; exactly 0.5 keeps the previous value.
    if (weight > 0.5f)
    {
        destination = source;
        touched = true;
    }
    else
    {
        destination = previous;
        touched = false;
    }
}

// Subtract a reference, add a difference.
inline void SubtractRotation(const float4& reference, float4& destination)
{
    // For unit quaternions the conjugate is the inverse, so the result is the rotation that,
    // multiplied on the right of the reference, gives the original back. LayerBlendRotation relies
    // on this order when it adds the difference at weight 1.
    destination = Normalize(QuatMul(Conjugate(reference), destination));
}

// Works out the rotation leading from b to a, scales it and applies it on the right. A destination
// equal to b becomes a at weight 1 and stays as it is at weight 0, up to rounding.
inline void AddRotationDifference(const float4& a, const float4& b, float4& destination, float weight)
{
    const float4 delta = ScaleRotation(QuatMul(Conjugate(b), a), weight);
    destination = Normalize(QuatMul(destination, delta));
}

// Adds one input's floats. The restrict qualifiers promise that these five arrays do not overlap,
// so an input must not share storage with the destination. The count comes from the destination,
// and the other four arrays must be at least as long.
void AccumulateFloats(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& touched,
                      ValueArrayWeights& weights, float weight)
{
    const float* __restrict from = source.m_FloatValues.Get();
    const bool* __restrict on = mask.m_FloatValues.Get();
    float* __restrict to = destination.m_FloatValues.Get();
    bool* __restrict written = touched.m_FloatValues.Get();
    float* __restrict sums = weights.m_FloatValues.Get();
    const uint32_t count = destination.m_FloatCount;
    // True for a full mask from the second input on. The plain loop that follows has no branch, so
    // the compiler can vectorise it, and the touched flags need no write because they are already
    // set.
    if (AllSet(on, count) && AllSet(written, count))
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            sums[i] += weight;
            to[i] += weight * from[i];
        }
        return;
    }
    // Handles a first input or a partial mask. A slot the mask leaves out keeps its flag and its
    // weight sum, so completion later gives the default the weight this input did not bring.
    for (uint32_t i = 0; i < count; ++i)
        if (on[i])
            AccumulateFloat(from[i], to[i], written[i], sums[i], weight);
}

void CompleteFloats(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeights& weights, ValueArray& destination)
{
    // Floats need no normalising, so without defaults there is nothing to do. Rotations differ:
    // their loop has to run even then.
    if (defaults == nullptr)
        return;
    const float* __restrict from = defaults->m_FloatValues.Get();
    const bool* __restrict on = mask.m_FloatValues.Get();
    const float* __restrict sums = weights.m_FloatValues.Get();
    float* __restrict to = destination.m_FloatValues.Get();
    // A slot whose mask flag is set must have been accumulated before, since its weight sum is
    // read here and would otherwise be left from an earlier use.
    for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
        if (on[i])
            CompleteFloat(from + i, sums[i], to[i]);
}

// Counts over the source and not the destination, so destination floats past the end of a shorter
// source are left alone. The base, the mask, the destination and its flags must all reach as far
// as the source.
void LayerBlendFloats(const ValueArray& base, const ValueArray& source, const ValueArrayMask& mask, bool additive, ValueArray& destination,
                      ValueArrayMask& touched, float weight)
{
    for (uint32_t i = 0; i < source.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            LayerBlendFloat(base.m_FloatValues[i], source.m_FloatValues[i], additive, destination.m_FloatValues[i],
                            touched.m_FloatValues[i], weight);
}

// Turns floats into differences from the reference in place. Slots the mask leaves out keep their
// absolute value, so the array can hold both kinds afterwards and the same mask is needed to tell
// them apart.
void SubtractFloats(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination)
{
    for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            destination.m_FloatValues[i] -= reference.m_FloatValues[i];
}

// Moves each float by the weighted step from b to a: with a = 5, b = 3 and weight 0.5 the
// destination grows by 1, whatever its own value is.
void AddFloatDifferences(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& destination, float weight)
{
    for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            destination.m_FloatValues[i] += (a.m_FloatValues[i] - b.m_FloatValues[i]) * weight;
}
} // namespace

namespace
{
// One kind's accumulate loop over raw element pointers (the offset pointers
// resolved once).
// When every entry takes part and was written before (every input of a mixer
// after the first), the loop runs without the per-element tests.
template <class Element, class Step>
inline void AccumulateKind(const Element* __restrict source, const bool* __restrict mask, Element* __restrict destination,
                           bool* __restrict touched, float* __restrict weightSums, uint32_t count, float weight, Step step)
{
    // Both tests scan the whole flag arrays, which costs less than a branch per element when they
    // succeed. A first input fails the second test and takes the slower loop, which sets the flags
    // for the inputs after it.
    if (AllSet(mask, count) && AllSet(touched, count))
    {
        // Stands in for the touched flag of each slot. The step functions find it set, so they
        // skip their restart and leave it set, and the flag array is not written.
        bool written = true;
        for (uint32_t i = 0; i < count; ++i)
            step(source[i], destination[i], written, weightSums[i], weight);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (mask[i])
            step(source[i], destination[i], touched[i], weightSums[i], weight);
}
} // namespace

// Adds one weighted input into the running sums; call it once per input with the same destination,
// flags and weights, then ValueArrayComplete. Counts come from the destination, so the source and
// its mask must be at least as long in each kind.
void ValueArrayAccumulate(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& touched,
                          ValueArrayWeights& weights, float weight)
{
    // The float3 pointers convert to float4 ones here, so stepping through the array relies on
    // both types having the same size. The fourth component is summed along with the other three.
    AccumulateKind<float4>(source.m_PositionValues.Get(), mask.m_PositionValues.Get(), destination.m_PositionValues.Get(),
                           touched.m_PositionValues.Get(), weights.m_PositionValues.Get(), destination.m_PositionCount, weight,
                           AccumulateVector);
    AccumulateKind<float4>(source.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(), destination.m_QuaternionValues.Get(),
                           touched.m_QuaternionValues.Get(), weights.m_QuaternionValues.Get(), destination.m_QuaternionCount, weight,
                           AccumulateRotation);
    AccumulateKind<float4>(source.m_ScaleValues.Get(), mask.m_ScaleValues.Get(), destination.m_ScaleValues.Get(),
                           touched.m_ScaleValues.Get(), weights.m_ScaleValues.Get(), destination.m_ScaleCount, weight, AccumulateVector);
    AccumulateFloats(source, mask, destination, touched, weights, weight);
    // For integers the weights array receives the largest weight and not a sum, which is why
    // ValueArrayComplete does not use it for that kind.
    AccumulateKind<int32_t>(source.m_IntValues.Get(), mask.m_IntValues.Get(), destination.m_IntValues.Get(), touched.m_IntValues.Get(),
                            weights.m_IntValues.Get(), destination.m_IntCount, weight, AccumulateInt);
}

// Touches the floats alone; flags, sums and values of the other kinds stay as they were.
// ValueArrayCompleteFloats is its closing step.
void ValueArrayAccumulateFloats(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& touched,
                                ValueArrayWeights& weights, float weight)
{
    AccumulateFloats(source, mask, destination, touched, weights, weight);
}

namespace
{
// One position or scale kind read from the clip (or the defaults) and added
// straight in, as ReadClipValues and ValueArrayAccumulate do one after the
// other.
void AccumulateClipVectors(const int16_t* __restrict table, const float* __restrict v, const float4* defaults, bool defaultFlag,
                           float4* destination, bool* __restrict touched, float* __restrict weightSums, uint32_t count, float weight)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // The table maps a slot to the position of its first float in the clip's values, with the
        // next two following it. A missing table makes all slots unbound, like a negative entry.
        const int32_t index = table != nullptr ? table[i] : -1;
        // Skipping leaves the slot's flag and weight sum alone, so this clip counts as absent for
        // it. With the flag set the default is added at the clip's own weight instead. The two
        // differ once other clips bind the slot or another default completes it.
        if (index < 0 && !defaultFlag)
            continue;
        // The fourth component is set to zero because the clip stores just three floats. The
        // default is read for unbound slots alone.
        const float4 value = index >= 0 ? float4(v[index], v[index + 1], v[index + 2], 0.0f) : defaults[i];
        AccumulateVector(value, destination[i], touched[i], weightSums[i], weight);
    }
}

// Each destination slot may fall back on the default of the same index, so the defaults may be
// longer than the destination but not shorter.
bool Covers(uint32_t defaults, uint32_t destination)
{
    return defaults >= destination;
}
} // namespace

// Tells whether a write mask would hold anything back among the positions, rotations, scales and
// floats. No mask at all holds nothing back.
bool ValueArrayMaskLetsEverySlotThrough(const ValueArrayMask* writeMask, const ValueArray& values)
{
    if (writeMask == nullptr)
        return true;
    // A kind without slots passes whatever the mask has for it. A mask shorter than the values
    // fails, since the slots past its end have no flag that could be set; entries beyond the
    // needed count are ignored.
    const auto through = [](const OffsetPtr<bool>& entries, uint32_t count, uint32_t needed) {
        return needed == 0 || (count >= needed && !entries.IsNull() && AllSet(entries.Get(), needed));
    };
    return through(writeMask->m_PositionValues, writeMask->m_PositionCount, values.m_PositionCount) &&
           through(writeMask->m_QuaternionValues, writeMask->m_QuaternionCount, values.m_QuaternionCount) &&
           through(writeMask->m_ScaleValues, writeMask->m_ScaleCount, values.m_ScaleCount) &&
           through(writeMask->m_FloatValues, writeMask->m_FloatCount, values.m_FloatCount);
}

// Does in one step what reading a clip into a value array and accumulating that array would do in
// two. The clip must not be masked by the caller's own mask here, as none is taken; slots are left
// out solely when they are unbound and the default flag is clear.
bool AccumulateClipValues(const ValueArray& defaults, const float* v, const ClipValueBindings& b, uint32_t lookupStride, bool defaultFlag,
                          ValueArray& destination, ValueArrayMask& touched, ValueArrayWeights& weights, float weight)
{
    // All five counts are tested before the first write, so an answer of false leaves the
    // destination, the flags and the weights as they were.
    if (!Covers(defaults.m_PositionCount, destination.m_PositionCount) || !Covers(defaults.m_QuaternionCount, destination.m_QuaternionCount) ||
        !Covers(defaults.m_ScaleCount, destination.m_ScaleCount) || !Covers(defaults.m_FloatCount, destination.m_FloatCount) ||
        !Covers(defaults.m_IntCount, destination.m_IntCount))
        return false;
    AccumulateClipVectors(b.positionIndex, v, defaults.m_PositionValues.Get(), defaultFlag, destination.m_PositionValues.Get(),
                          touched.m_PositionValues.Get(), weights.m_PositionValues.Get(), destination.m_PositionCount, weight);
    {
        const float4* from = defaults.m_QuaternionValues.Get();
        float4* to = destination.m_QuaternionValues.Get();
        bool* written = touched.m_QuaternionValues.Get();
        float* sums = weights.m_QuaternionValues.Get();
        for (uint32_t i = 0; i < destination.m_QuaternionCount; ++i)
        {
            // Left without a value on purpose: it is read below only when ReadClipRotation reports
            // the slot as bound.
            float4 rotation;
            const bool bound = ReadClipRotation(v, b, i, rotation);
            if (!bound && !defaultFlag)
                continue;
            AccumulateRotation(bound ? rotation : from[i], to[i], written[i], sums[i], weight);
        }
    }
    AccumulateClipVectors(b.scaleIndex, v, defaults.m_ScaleValues.Get(), defaultFlag, destination.m_ScaleValues.Get(),
                          touched.m_ScaleValues.Get(), weights.m_ScaleValues.Get(), destination.m_ScaleCount, weight);
    {
        const float* from = defaults.m_FloatValues.Get();
        float* to = destination.m_FloatValues.Get();
        bool* written = touched.m_FloatValues.Get();
        float* sums = weights.m_FloatValues.Get();
        for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
        {
            // A float's table entry points straight at its one value, where a vector's points at
            // the first of three.
            const int32_t index = b.floatIndex != nullptr ? b.floatIndex[i] : -1;
            if (index < 0 && !defaultFlag)
                continue;
            AccumulateFloat(index >= 0 ? v[index] : from[i], to[i], written[i], sums[i], weight);
        }
    }
    {
        const int32_t* from = defaults.m_IntValues.Get();
        int32_t* to = destination.m_IntValues.Get();
        bool* written = touched.m_IntValues.Get();
        float* sums = weights.m_IntValues.Get();
        for (uint32_t i = 0; i < destination.m_IntCount; ++i)
        {
            const int32_t index = b.intIndex != nullptr ? b.intIndex[i] : -1;
            if (index < 0 && !defaultFlag)
                continue;
            // The default competes by weight like any other integer: with the default flag set, an
            // unbound clip of weight 0.7 overrides a bound one of weight 0.3.
            AccumulateInt(index >= 0 ? ReadClipInt(v, b, lookupStride, index, i) : from[i], to[i], written[i], sums[i], weight);
        }
    }
    return true;
}

namespace
{
// The clips of one pass, each field resolved once.
constexpr uint32_t kClipsPerPass = 8;
// Up to kClipsPerPass clips laid out as parallel arrays, so that inner loops index plain arrays by
// clip. Entries from count on are not initialised and must not be read. The pointers are borrowed
// from the caller's clips and have to outlive the pass.
struct ClipPass
{
    uint32_t count = 0;
    const float* values[kClipsPerPass];
    const ClipValueBindings* bindings[kClipsPerPass];
    const ValueArray* defaults[kClipsPerPass];
    float weights[kClipsPerPass];
    bool defaultFlags[kClipsPerPass];
};

// One position or scale kind of every clip of the pass, slot by slot, the
// clips in order: AccumulateClipVectors of each clip in turn.
bool EveryTableGivesEverySlot(const int16_t* const* tables, uint32_t tableCount, uint32_t count)
{
    for (uint32_t k = 0; k < tableCount; ++k)
    {
        if (tables[k] == nullptr)
            return false;
        // A negative entry has its top bit set, and the OR carries that bit through: 6 | 12 | -1
        // is negative, 6 | 12 is not. Collecting first and testing once keeps the loop free of
        // branches.
        int32_t any = 0;
        for (uint32_t i = 0; i < count; ++i)
            any |= tables[k][i];
        if (any < 0)
            return false;
    }
    return true;
}

// Tells whether all clips of the pass map slots alike, by content and not just by pointer. Tables
// that are all missing count as the same, so the caller also has to check that the shared table
// binds the slots.
bool SameTables(const ClipPass& pass, const int16_t* const* tables, uint32_t count)
{
    for (uint32_t k = 1; k < pass.count; ++k)
    {
        // Clips sharing one table are settled by the pointer, without reading entries. Two missing
        // tables end here too, so the null test below means that just one of them is missing.
        if (tables[k] == tables[0])
            continue;
        if (tables[k] == nullptr || tables[0] == nullptr)
            return false;
        // XOR leaves a bit wherever two entries differ and the OR keeps it, so zero at the end
        // means equal throughout.
        int32_t differ = 0;
        for (uint32_t i = 0; i < count; ++i)
            differ |= tables[k][i] ^ tables[0][i];
        if (differ != 0)
            return false;
    }
    return true;
}

bool NoneSet(const bool* __restrict entries, uint32_t count)
{
    // Eight entries a word: a set one is a byte 1.
    uint64_t any = 0;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        uint64_t word;
        // Copying into a word avoids reading the flags through a pointer of another type or at an
        // unaligned address; compilers turn it into one load.
        std::memcpy(&word, entries + i, sizeof(word));
        any |= word;
    }
    // The entries that do not fill a word: of 19 flags, two words cover 16 and this loop the last
    // three.
    for (; i < count; ++i)
        any |= uint64_t(entries[i]);
    return any == 0;
}

using SummaryOf = ClipVectorTableSummary ClipValueBindings::*;

// Three answers and not two, because the middle one lets the caller give up the shared-table form
// without reading a table, while kUnknown sends it to the tables themselves.
enum class TablesFound
{
    kOneGivingEverySlot,
    kNotOneGivingEverySlot,
    kUnknown,
};

// What the binding set's summaries tell of the pass's tables: one table (by
// entries) giving every slot, not that, or nothing where a summary does not
// describe its table or the first tables differ.
// docs/decisions/runtime-animation-data.md#the-binding-set-summarises-each-clips
TablesFound FindTablesBySummaries(const ClipPass& pass, const int16_t* const* tables, SummaryOf summaryOf, uint32_t count)
{
    // The first clip's summary is the one the others are compared with. The caller rules out an
    // empty pass beforehand, since without any clip the loop would be skipped and the answer would
    // be the positive one.
    const ClipVectorTableSummary* first = nullptr;
    for (uint32_t k = 0; k < pass.count; ++k)
    {
        const ClipVectorTableSummary& summary = pass.bindings[k]->*summaryOf;
        // A summary counts only if it was made for this very table and this number of slots.
        // Otherwise its flags describe something else, and the tables have to be read.
        if (summary.table == nullptr || summary.table != tables[k] || summary.count != count)
            return TablesFound::kUnknown;
        // A table missing a slot: either the tables differ or the one table
        // misses it.
        if (!summary.everySlot)
            return TablesFound::kNotOneGivingEverySlot;
        // Equal sameAs values are taken as equal entries. Different ones do not prove that the
        // tables differ, so the answer is unknown and not negative.
        if (first == nullptr)
            first = &summary;
        else if (summary.sameAs != first->sameAs)
            return TablesFound::kUnknown;
    }
    return TablesFound::kOneGivingEverySlot;
}

#if defined(__SSE__)
// Each slot's three sums in one register while the clips add to it, the
// first clip added to zero: four values read at once, the fourth (the next
// value, none past the highest slot's) then set to the weighted zero. The
// clip count is fixed, so that the clips' values and weights stay in
// registers and their additions run without a test per clip.
template <uint32_t Clips>
void SumSlotsFromTheValues(const ClipPass& pass, const int16_t* table, int32_t high, float fourth, float weightSum,
                           float4* __restrict destination, bool* __restrict touched, float* __restrict weightSums, uint32_t count)
{
    // Copied into local arrays of fixed size, which the compiler can keep in registers because no
    // store to the destination can change them.
    const float* values[Clips];
    __m128 scales[Clips];
    for (uint32_t k = 0; k < Clips; ++k)
    {
        values[k] = pass.values[k];
        scales[k] = _mm_set1_ps(pass.weights[k]);
    }
    const __m128 fourths = _mm_set1_ps(fourth);
    const auto sumAt = [&values, &scales](int32_t at, auto load) {
        // The addition to zero is not idle: it turns a product of -0 into +0, just as the
        // slot-by-slot form does when it restarts a slot. The clips are then added in order, since
        // float addition gives other rounding in another order.
        __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(load(values[0] + at), scales[0]));
        for (uint32_t k = 1; k < Clips; ++k)
            sum = _mm_add_ps(sum, _mm_mul_ps(load(values[k] + at), scales[k]));
        return sum;
    };
    const auto loadFour = [](const float* v) { return _mm_loadu_ps(v); };
    const auto loadThree = [](const float* v) {
        // Puts the first two floats in the low half and the third, followed by a zero, in the high
        // half, so nothing past the third float is read.
        return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(v)), _mm_load_ss(v + 2));
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t at = table[i];
        // A four-float load from below the highest start ends inside the highest slot's three
        // floats. With high = 12 the values reach to 14: a slot at 9 reads 9 to 12, while the slot
        // at 12 would read 15 and so takes the three-float load.
        const __m128 sum = at < high ? sumAt(at, loadFour) : sumAt(at, loadThree);
        // The upper register starts with the third sum and then the fourth value; the shuffle puts
        // the first two sums in front, giving x, y, z, fourth. This drops whatever neighbouring
        // value the wide load summed into the last lane.
        const __m128 upper = _mm_unpackhi_ps(sum, fourths);
        // An aligned store, so the destination elements must lie on 16-byte boundaries. The old
        // content is not read, which is right because no slot was written before.
        _mm_store_ps(&destination[i].x, _mm_shuffle_ps(sum, upper, _MM_SHUFFLE(1, 0, 1, 0)));
        touched[i] = true;
        weightSums[i] = weightSum;
    }
}
#endif

// Every clip with the same table, every slot bound and none written before:
// each slot's sums are made straight from the clips' values, the same
// products added in the same order to the same zero, the fourth the zero
// weighted by each clip as the slot-by-slot form adds it. The binding set's
// summaries answer whether the form applies without reading the tables;
// tables without them are read. False where the form does not apply.
bool SumClipVectorsOverTheValues(const ClipPass& pass, const int16_t* const* tables, SummaryOf summaryOf, float4* __restrict destination,
                                 bool* __restrict touched, float* __restrict weightSums, uint32_t count)
{
    // This form overwrites slots, so one already written slot would lose its sum. It therefore
    // fits a first pass into cleared flags, and a further pass for more than eight clips falls
    // through to the other forms.
    if (pass.count == 0 || count == 0 || !NoneSet(touched, count))
        return false;
    const int16_t* table = tables[0];
    int32_t high = 0;
    const TablesFound found = FindTablesBySummaries(pass, tables, summaryOf, count);
    if (found == TablesFound::kNotOneGivingEverySlot)
        return false;
    // Any clip's summary would do for the highest start, as all tables have the same entries; the
    // first is at hand.
    if (found == TablesFound::kOneGivingEverySlot)
        high = (pass.bindings[0]->*summaryOf).high;
    else
    {
        // One table for all: it gives every slot for all or for none.
        if (!SameTables(pass, tables, count) || !EveryTableGivesEverySlot(tables, 1, count))
            return false;
        // Finds the start of the slot that lies furthest along in the values, which tells
        // SumSlotsFromTheValues where a four-float load would run past the end.
        high = table[0];
        for (uint32_t i = 1; i < count; ++i)
            high = std::max<int32_t>(high, table[i]);
    }
    // Multiplying zero by the weights looks redundant but keeps the result equal to the general
    // form: an infinite or NaN weight makes the fourth component NaN there too.
    float fourth = 0.0f + 0.0f * pass.weights[0];
    // All slots are bound in all clips, so they share one weight sum, worked out once here and
    // copied to each slot.
    float weightSum = 0.0f + pass.weights[0];
    for (uint32_t k = 1; k < pass.count; ++k)
    {
        fourth = fourth + 0.0f * pass.weights[k];
        weightSum += pass.weights[k];
    }
#if defined(__SSE__)
    // The form of the pass's clip count.
    switch (pass.count)
    {
    case 1:
        SumSlotsFromTheValues<1>(pass, table, high, fourth, weightSum, destination, touched, weightSums, count);
        break;
    case 2:
        SumSlotsFromTheValues<2>(pass, table, high, fourth, weightSum, destination, touched, weightSums, count);
        break;
    case 3:
        SumSlotsFromTheValues<3>(pass, table, high, fourth, weightSum, destination, touched, weightSums, count);
        break;
    case 4:
        SumSlotsFromTheValues<4>(pass, table, high, fourth, weightSum, destination, touched, weightSums, count);
        break;
    case 5:
        SumSlotsFromTheValues<5>(pass, table, high, fourth, weightSum, destination, touched, weightSums, count);
        break;
    case 6:
        SumSlotsFromTheValues<6>(pass, table, high, fourth, weightSum, destination, touched, weightSums, count);
        break;
    case 7:
        SumSlotsFromTheValues<7>(pass, table, high, fourth, weightSum, destination, touched, weightSums, count);
        break;
    // Reached with eight clips: a pass holds no more than kClipsPerPass, an empty one was turned
    // away above, and one to seven have their own case.
    default:
        SumSlotsFromTheValues<kClipsPerPass>(pass, table, high, fourth, weightSum, destination, touched, weightSums, count);
        break;
    }
#else
    (void)high;
    // Reads exactly three floats per slot, component by component, so it has no use for the
    // highest start. The order of additions per component matches the SSE form.
    for (uint32_t i = 0; i < count; ++i)
    {
        float sums[3];
        for (int32_t c = 0; c < 3; ++c)
        {
            float sum = 0.0f + pass.values[0][table[i] + c] * pass.weights[0];
            for (uint32_t k = 1; k < pass.count; ++k)
                sum = sum + pass.values[k][table[i] + c] * pass.weights[k];
            sums[c] = sum;
        }
        destination[i] = float4(sums[0], sums[1], sums[2], fourth);
        touched[i] = true;
        weightSums[i] = weightSum;
    }
#endif
    return true;
}

// Tries three forms from fastest to most general: one shared table over unwritten slots, own
// tables that bind all slots, and the plain loop that handles unbound slots and defaults. They are
// meant to agree, so a change to the arithmetic in one has to be made in all three.
void SumClipVectors(const ClipPass& pass, const int16_t* const* tables, SummaryOf summaryOf, const float4* const* defaults,
                    float4* __restrict destination, bool* __restrict touched, float* __restrict weightSums, uint32_t count)
{
    // Writes nothing when it answers false, so the slower forms below start from the state the
    // caller passed in.
    if (SumClipVectorsOverTheValues(pass, tables, summaryOf, destination, touched, weightSums, count))
        return;
#if defined(__SSE__)
    // Where every clip gives every slot, the same additions without the
    // per-clip tests: a slot not written before starts from zero with the
    // first clip, as AccumulateVector starts it.
    if (pass.count != 0 && EveryTableGivesEverySlot(tables, pass.count, count))
    {
        __m128 scales[kClipsPerPass];
        for (uint32_t k = 0; k < pass.count; ++k)
            scales[k] = _mm_set1_ps(pass.weights[k]);
        // Each clip has its own table here, so the start is looked up per clip. Reading three
        // floats singly keeps the load inside the clip's values, and the zero in the fourth lane
        // is weighted like the others.
        const auto sample = [&](uint32_t k, uint32_t i) {
            const float* value = pass.values[k] + tables[k][i];
            return _mm_mul_ps(_mm_setr_ps(value[0], value[1], value[2], 0.0f), scales[k]);
        };
        for (uint32_t i = 0; i < count; ++i)
        {
            float* slot = &destination[i].x;
            __m128 sum;
            float weightSum;
            uint32_t k = 0;
            // A slot written by an earlier pass or input goes on from its stored sum and weight,
            // with all clips of this pass still to add.
            if (touched[i])
            {
                sum = _mm_load_ps(slot);
                weightSum = weightSums[i];
            }
            else
            {
                sum = _mm_add_ps(_mm_setzero_ps(), sample(0, i));
                weightSum = 0.0f + pass.weights[0];
                touched[i] = true;
                // The first clip has gone into the starting value, so the loop below continues
                // with the second.
                k = 1;
            }
            for (; k < pass.count; ++k)
            {
                sum = _mm_add_ps(sum, sample(k, i));
                weightSum += pass.weights[k];
            }
            _mm_store_ps(slot, sum);
            weightSums[i] = weightSum;
        }
        return;
    }
#endif
    for (uint32_t i = 0; i < count; ++i)
    {
        // Worked on in locals so that a slot is loaded and stored once for all clips. What is
        // loaded may be stale; AccumulateVector clears it on the first write, and if no clip takes
        // part the same value and a clear flag go back unchanged.
        float4 sum = destination[i];
        bool written = touched[i];
        float weightSum = weightSums[i];
        for (uint32_t k = 0; k < pass.count; ++k)
        {
            const int32_t index = tables[k] != nullptr ? tables[k][i] : -1;
            if (index < 0 && !pass.defaultFlags[k])
                continue;
            const float* v = pass.values[k];
            const float4 value = index >= 0 ? float4(v[index], v[index + 1], v[index + 2], 0.0f) : defaults[k][i];
            AccumulateVector(value, sum, written, weightSum, pass.weights[k]);
        }
        destination[i] = sum;
        touched[i] = written;
        weightSums[i] = weightSum;
    }
}

// Runs one pass kind by kind. Within a slot the clips are added in their order, so the result
// matches AccumulateClipValues called for each clip in turn, while each destination slot is
// brought into the cache once.
void SumClipPass(const ClipPass& pass, uint32_t lookupStride, ValueArray& destination, ValueArrayMask& touched, ValueArrayWeights& weights)
{
    const int16_t* tables[kClipsPerPass];
    const float4* vectors[kClipsPerPass];
    for (uint32_t k = 0; k < pass.count; ++k)
    {
        // Gathered per clip so that SumClipVectors can serve positions and scales alike. The
        // defaults are dereferenced even for a clip whose default flag is clear, so each clip
        // needs a value array there.
        tables[k] = pass.bindings[k]->positionIndex;
        vectors[k] = pass.defaults[k]->m_PositionValues.Get();
    }
    SumClipVectors(pass, tables, &ClipValueBindings::positionSummary, vectors, destination.m_PositionValues.Get(),
                   touched.m_PositionValues.Get(), weights.m_PositionValues.Get(), destination.m_PositionCount);
    {
        float4* to = destination.m_QuaternionValues.Get();
        bool* written = touched.m_QuaternionValues.Get();
        float* sums = weights.m_QuaternionValues.Get();
        for (uint32_t i = 0; i < destination.m_QuaternionCount; ++i)
        {
            float4 sum = to[i];
            bool slotWritten = written[i];
            float weightSum = sums[i];
            for (uint32_t k = 0; k < pass.count; ++k)
            {
                float4 rotation;
                const bool bound = ReadClipRotation(pass.values[k], *pass.bindings[k], i, rotation);
                if (!bound && !pass.defaultFlags[k])
                    continue;
                // The sign is chosen against the sum of all clips before this one, so reordering
                // the clips can change a rotation's result by more than rounding.
                AccumulateRotation(bound ? rotation : pass.defaults[k]->m_QuaternionValues[i], sum, slotWritten, weightSum, pass.weights[k]);
            }
            to[i] = sum;
            written[i] = slotWritten;
            sums[i] = weightSum;
        }
    }
    // Spares gathering the tables when there are no scales; for a count of zero SumClipVectors
    // would do nothing anyway. The two local arrays are filled anew, as the positions are finished
    // with them.
    if (destination.m_ScaleCount != 0)
    {
        for (uint32_t k = 0; k < pass.count; ++k)
        {
            tables[k] = pass.bindings[k]->scaleIndex;
            vectors[k] = pass.defaults[k]->m_ScaleValues.Get();
        }
        SumClipVectors(pass, tables, &ClipValueBindings::scaleSummary, vectors, destination.m_ScaleValues.Get(),
                       touched.m_ScaleValues.Get(), weights.m_ScaleValues.Get(), destination.m_ScaleCount);
    }
    {
        float* to = destination.m_FloatValues.Get();
        bool* written = touched.m_FloatValues.Get();
        float* sums = weights.m_FloatValues.Get();
        for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
        {
            float sum = to[i];
            bool slotWritten = written[i];
            float weightSum = sums[i];
            for (uint32_t k = 0; k < pass.count; ++k)
            {
                const int16_t* table = pass.bindings[k]->floatIndex;
                const int32_t index = table != nullptr ? table[i] : -1;
                if (index < 0 && !pass.defaultFlags[k])
                    continue;
                AccumulateFloat(index >= 0 ? pass.values[k][index] : pass.defaults[k]->m_FloatValues[i], sum, slotWritten, weightSum,
                                pass.weights[k]);
            }
            to[i] = sum;
            written[i] = slotWritten;
            sums[i] = weightSum;
        }
    }
    {
        int32_t* to = destination.m_IntValues.Get();
        bool* written = touched.m_IntValues.Get();
        float* sums = weights.m_IntValues.Get();
        for (uint32_t i = 0; i < destination.m_IntCount; ++i)
        {
            // For this kind the local holds the winning value and the weight beside it the largest
            // weight so far. Both go back to the arrays, so a clip of a later pass has to beat the
            // winner of an earlier one.
            int32_t sum = to[i];
            bool slotWritten = written[i];
            float weightSum = sums[i];
            for (uint32_t k = 0; k < pass.count; ++k)
            {
                const ClipValueBindings& b = *pass.bindings[k];
                const int32_t index = b.intIndex != nullptr ? b.intIndex[i] : -1;
                if (index < 0 && !pass.defaultFlags[k])
                    continue;
                AccumulateInt(index >= 0 ? ReadClipInt(pass.values[k], b, lookupStride, index, i) : pass.defaults[k]->m_IntValues[i], sum,
                              slotWritten, weightSum, pass.weights[k]);
            }
            to[i] = sum;
            written[i] = slotWritten;
            sums[i] = weightSum;
        }
    }
}
} // namespace

// Gives the result of accumulating the clips one after another, with slots as the outer loop.
// Unlike AccumulateClipValues it tests no counts and reports nothing, so the caller has to see to
// it that each clip's defaults cover the destination.
void AccumulateClipValuesInOnePass(const ClipValueSums* clips, uint32_t clipCount, uint32_t lookupStride, ValueArray& destination,
                                   ValueArrayMask& touched, ValueArrayWeights& weights)
{
    // Slots are independent of one another, so clips past one pass's share
    // make a further pass after it with the same result.
    for (uint32_t first = 0; first < clipCount; first += kClipsPerPass)
    {
        ClipPass pass;
        // The last pass takes what is left: 19 clips make passes of 8, 8 and 3. Passes run in clip
        // order, which keeps integer ties and rotation signs as they would be in one long loop.
        pass.count = std::min(clipCount - first, kClipsPerPass);
        for (uint32_t k = 0; k < pass.count; ++k)
        {
            const ClipValueSums& clip = clips[first + k];
            pass.values[k] = clip.clipValues;
            pass.bindings[k] = clip.bindings;
            pass.defaults[k] = clip.defaults;
            pass.weights[k] = clip.weight;
            pass.defaultFlags[k] = clip.defaultFlag;
        }
        SumClipPass(pass, lookupStride, destination, touched, weights);
    }
}

// Closes a mix: run it once after the last accumulate, since the weight sums stay as they are and
// a second run would add the defaults' share twice. Integers are absent because the winning input
// already supplied a whole value.
void ValueArrayComplete(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeights& weights, ValueArray& destination)
{
    // The member pointer picks positions or scales out of the defaults, so both kinds share this
    // loop. It is looked up inside because the defaults may be null.
    const auto completeKind = [defaults](const OffsetPtr<float3> ValueArray::*member, const bool* __restrict on,
                                         const float* __restrict sums, float4* __restrict to, uint32_t count)
    {
        const float4* from = defaults != nullptr ? (defaults->*member).Get() : nullptr;
        for (uint32_t i = 0; i < count; ++i)
            if (on[i])
                CompleteVector(from != nullptr ? from + i : nullptr, sums[i], to[i]);
    };
    completeKind(&ValueArray::m_PositionValues, mask.m_PositionValues.Get(), weights.m_PositionValues.Get(),
                 destination.m_PositionValues.Get(), destination.m_PositionCount);
    {
        // Null defaults do not end this block as they end CompleteFloats, because the summed
        // rotations still have to be normalised. Rotations the mask leaves out are not normalised.
        const float4* from = defaults != nullptr ? defaults->m_QuaternionValues.Get() : nullptr;
        const bool* __restrict on = mask.m_QuaternionValues.Get();
        const float* __restrict sums = weights.m_QuaternionValues.Get();
        float4* __restrict to = destination.m_QuaternionValues.Get();
        for (uint32_t i = 0; i < destination.m_QuaternionCount; ++i)
            if (on[i])
                CompleteRotation(from != nullptr ? from + i : nullptr, sums[i], to[i]);
    }
    completeKind(&ValueArray::m_ScaleValues, mask.m_ScaleValues.Get(), weights.m_ScaleValues.Get(), destination.m_ScaleValues.Get(),
                 destination.m_ScaleCount);
    CompleteFloats(defaults, mask, weights, destination);
}

// Matches ValueArrayAccumulateFloats. Without defaults it does nothing, as a float sum needs no
// closing step of its own.
void ValueArrayCompleteFloats(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeights& weights,
                              ValueArray& destination)
{
    CompleteFloats(defaults, mask, weights, destination);
}

// Applies one layer; call it from the lowest layer to the highest with the same base, destination
// and flags, which must be clear at the start. Slots the mask leaves out are not written, so a
// slot no layer covers has no result here and its flag stays clear.
void ValueArrayLayerBlend(const ValueArray& base, const ValueArray& source, const ValueArrayMask& mask, bool additive,
                          ValueArray& destination, ValueArrayMask& touched, float weight)
{
    // Loops over the source's counts, so a layer with fewer values leaves the rest of the
    // destination alone.
    for (uint32_t i = 0; i < source.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            LayerBlendVector(base.m_PositionValues[i], source.m_PositionValues[i], additive, destination.m_PositionValues[i],
                             touched.m_PositionValues[i], weight);
    for (uint32_t i = 0; i < source.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            LayerBlendRotation(base.m_QuaternionValues[i], source.m_QuaternionValues[i], additive, destination.m_QuaternionValues[i],
                               touched.m_QuaternionValues[i], weight);
    for (uint32_t i = 0; i < source.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            LayerBlendVector(base.m_ScaleValues[i], source.m_ScaleValues[i], additive, destination.m_ScaleValues[i],
                             touched.m_ScaleValues[i], weight);
    LayerBlendFloats(base, source, mask, additive, destination, touched, weight);
    for (uint32_t i = 0; i < source.m_IntCount; ++i)
        if (mask.m_IntValues[i])
            LayerBlendInt(base.m_IntValues[i], source.m_IntValues[i], destination.m_IntValues[i], touched.m_IntValues[i], weight);
}

// Blends the floats alone by the same rules; the flags of the other kinds are neither read nor
// set.
void ValueArrayLayerBlendFloats(const ValueArray& base, const ValueArray& source, const ValueArrayMask& mask, bool additive,
                                ValueArray& destination, ValueArrayMask& touched, float weight)
{
    LayerBlendFloats(base, source, mask, additive, destination, touched, weight);
}

// Turns a pose into its difference from a reference, in place, which is the form an additive layer
// expects as its source. Subtracting 2 from a position of 5 leaves 3, and adding that at weight 1
// to a base of 2 gives 5 again. Integers are left as they are.
void ValueArraySubtract(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination)
{
    for (uint32_t i = 0; i < destination.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            destination.m_PositionValues[i] = float3(Sub(destination.m_PositionValues[i], reference.m_PositionValues[i]));
    // Must stay paired with the additive branch of LayerBlendRotation, which multiplies this
    // result on the right of the previous rotation.
    for (uint32_t i = 0; i < destination.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            SubtractRotation(reference.m_QuaternionValues[i], destination.m_QuaternionValues[i]);
    for (uint32_t i = 0; i < destination.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            destination.m_ScaleValues[i] = float3(Sub(destination.m_ScaleValues[i], reference.m_ScaleValues[i]));
    SubtractFloats(reference, mask, destination);
}

void ValueArraySubtractFloats(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination)
{
    SubtractFloats(reference, mask, destination);
}

// Shifts the destination by the weighted step from b to a, kind by kind. The destination is both
// read and written, so calls add up and it must hold a pose beforehand. Integers are not changed.
void ValueArrayAddDifference(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& destination, float weight)
{
    for (uint32_t i = 0; i < destination.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            destination.m_PositionValues[i] =
                float3(Add(destination.m_PositionValues[i], Mul(Sub(a.m_PositionValues[i], b.m_PositionValues[i]), weight)));
    // Rotations have no plain difference, so the step is a scaled quaternion applied on the right,
    // after which the result is normalised to keep repeated calls from drifting off unit length.
    for (uint32_t i = 0; i < destination.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            AddRotationDifference(a.m_QuaternionValues[i], b.m_QuaternionValues[i], destination.m_QuaternionValues[i], weight);
    for (uint32_t i = 0; i < destination.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            destination.m_ScaleValues[i] =
                float3(Add(destination.m_ScaleValues[i], Mul(Sub(a.m_ScaleValues[i], b.m_ScaleValues[i]), weight)));
    AddFloatDifferences(a, b, mask, destination, weight);
}

void ValueArrayAddDifferenceFloats(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& destination,
                                   float weight)
{
    AddFloatDifferences(a, b, mask, destination, weight);
}

// Does for one transform what ValueArrayAccumulate does for whole arrays, with the same step
// functions, so both can feed the same sums. Indices other than -1 are not checked against the
// counts.
void AccumulateTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& source,
                               const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& touched, ValueArrayWeights& weights,
                               float weight)
{
    // The index is tested before the mask is read with it, since -1 would point in front of the
    // flags.
    if (positionIndex != -1 && mask.m_PositionValues[positionIndex])
        AccumulateVector(source.m_PositionValues[positionIndex], destination.m_PositionValues[positionIndex],
                         touched.m_PositionValues[positionIndex], weights.m_PositionValues[positionIndex], weight);
    if (rotationIndex != -1 && mask.m_QuaternionValues[rotationIndex])
        AccumulateRotation(source.m_QuaternionValues[rotationIndex], destination.m_QuaternionValues[rotationIndex],
                           touched.m_QuaternionValues[rotationIndex], weights.m_QuaternionValues[rotationIndex], weight);
    if (scaleIndex != -1 && mask.m_ScaleValues[scaleIndex])
        AccumulateVector(source.m_ScaleValues[scaleIndex], destination.m_ScaleValues[scaleIndex], touched.m_ScaleValues[scaleIndex],
                         weights.m_ScaleValues[scaleIndex], weight);
}

// Closes a single transform after its last accumulate, once, for the same reason as
// ValueArrayComplete.
void CompleteTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray* defaults,
                             const ValueArrayMask& mask, const ValueArrayWeights& weights, ValueArray& destination)
{
    // The defaults are tested before the element's address is taken, so missing defaults reach the
    // step as null and not as an offset from nothing.
    if (positionIndex != -1 && mask.m_PositionValues[positionIndex])
        CompleteVector(defaults != nullptr ? &defaults->m_PositionValues[positionIndex] : nullptr, weights.m_PositionValues[positionIndex],
                       destination.m_PositionValues[positionIndex]);
    // With null defaults this call still normalises the rotation, so it cannot be skipped when
    // there is nothing to fill in.
    if (rotationIndex != -1 && mask.m_QuaternionValues[rotationIndex])
        CompleteRotation(defaults != nullptr ? &defaults->m_QuaternionValues[rotationIndex] : nullptr,
                         weights.m_QuaternionValues[rotationIndex], destination.m_QuaternionValues[rotationIndex]);
    if (scaleIndex != -1 && mask.m_ScaleValues[scaleIndex])
        CompleteVector(defaults != nullptr ? &defaults->m_ScaleValues[scaleIndex] : nullptr, weights.m_ScaleValues[scaleIndex],
                       destination.m_ScaleValues[scaleIndex]);
}

// The single-transform form of ValueArrayLayerBlend with the same rule for the starting point: the
// base for a slot whose flag is clear, the destination otherwise.
void LayerBlendTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& base,
                               const ValueArray& source, const ValueArrayMask& mask, bool additive, ValueArray& destination, float weight,
                               ValueArrayMask& touched)
{
    if (positionIndex != -1 && mask.m_PositionValues[positionIndex])
        LayerBlendVector(base.m_PositionValues[positionIndex], source.m_PositionValues[positionIndex], additive,
                         destination.m_PositionValues[positionIndex], touched.m_PositionValues[positionIndex], weight);
    if (rotationIndex != -1 && mask.m_QuaternionValues[rotationIndex])
        LayerBlendRotation(base.m_QuaternionValues[rotationIndex], source.m_QuaternionValues[rotationIndex], additive,
                           destination.m_QuaternionValues[rotationIndex], touched.m_QuaternionValues[rotationIndex], weight);
    if (scaleIndex != -1 && mask.m_ScaleValues[scaleIndex])
        LayerBlendVector(base.m_ScaleValues[scaleIndex], source.m_ScaleValues[scaleIndex], additive, destination.m_ScaleValues[scaleIndex],
                         touched.m_ScaleValues[scaleIndex], weight);
}

// Takes the reference as one transform and no mask, so an index of -1 is the sole way to leave a
// kind out. Each call subtracts again, so run it once per transform.
void SubtractTransformReference(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const xform& reference,
                                ValueArray& destination)
{
    if (positionIndex != -1)
        destination.m_PositionValues[positionIndex] = float3(Sub(destination.m_PositionValues[positionIndex], reference.t));
    if (rotationIndex != -1)
        SubtractRotation(reference.q, destination.m_QuaternionValues[rotationIndex]);
    if (scaleIndex != -1)
        destination.m_ScaleValues[scaleIndex] = float3(Sub(destination.m_ScaleValues[scaleIndex], reference.s));
}

// Takes both ends of the step as transforms, for instance two root poses of one motion, and adds
// the weighted step to the slots named by the indices. At weight 0 positions and scales keep their
// values.
void AddTransformDifference(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const xform& a, const xform& b,
                            ValueArray& destination, float weight)
{
    if (positionIndex != -1)
        destination.m_PositionValues[positionIndex] = float3(Add(destination.m_PositionValues[positionIndex], Mul(Sub(a.t, b.t), weight)));
    if (rotationIndex != -1)
        AddRotationDifference(a.q, b.q, destination.m_QuaternionValues[rotationIndex], weight);
    if (scaleIndex != -1)
        destination.m_ScaleValues[scaleIndex] = float3(Add(destination.m_ScaleValues[scaleIndex], Mul(Sub(a.s, b.s), weight)));
}
} // namespace gestalo
