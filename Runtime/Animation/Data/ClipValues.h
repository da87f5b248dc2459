#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Data/BlobVector.h"
#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Data/PolynomialSine.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Data/Xform.h"

// Moving the values of a sampled clip (or of its compiled start, stop and
// reference values) into value arrays. Each value-array slot has, per kind,
// the index in the clip's values of its first component or -1; rotations
// come from four quaternion values or, when there are none, from three Euler
// angles in degrees with their rotation order. Allocates nothing; safe on
// any number of threads for different results.
namespace gestalo
{
// What the one-pass sums need to know of a position or scale table, found
// once where the tables are made: the table and slot count it describes,
// whether every slot is bound, the highest curve position, and the first
// table of the same binding set with the same entries (clips whose tables
// have the same first table read the same slots). The sums check a table it
// does not describe (left empty, or another table or count) entry by entry,
// as they check tables made elsewhere.
struct ClipVectorTableSummary
{
    const int16_t* table = nullptr;
    const int16_t* sameAs = nullptr;
    uint32_t count = 0;
    int16_t high = -1;
    bool everySlot = false;
};
// The summary of a table of count slots, its own first table; empty for a
// null table or no slots.
ClipVectorTableSummary SummarizeClipVectorTable(const int16_t* table, uint32_t count);

// Indexed by value-array slot; built for one clip and one value layout.
struct ClipValueBindings
{
    const int16_t* positionIndex = nullptr;
    const int16_t* quaternionIndex = nullptr;
    const int16_t* eulerIndex = nullptr;
    const int16_t* rotationOrder = nullptr;
    const int16_t* scaleIndex = nullptr;
    const int16_t* floatIndex = nullptr;
    const int16_t* intIndex = nullptr;
    // A flagged int slot reads its value from the lookup table (object
    // references): the int32 at byte offset clip value × stride.
    const uint16_t* intLookupFlag = nullptr;
    const uint8_t* lookupTable = nullptr;
    // Filled by the binding set's builder; empty where the tables are made
    // by hand.
    ClipVectorTableSummary positionSummary;
    ClipVectorTableSummary scaleSummary;
};

// The rotation of Euler angles in degrees for a rotation order 0 to 5 (0:
// X first, then Y, then Z; 1: X, Z, Y; 2: Y, Z, X; 3: Y, X, Z; 4: Z, X, Y;
// 5: Z, Y, X), computed with a polynomial sine; not normalised. An order
// outside 0 to 5 is taken as 0.
float4 EulerToQuaternion(float x, float y, float z, int order);
// The same for angles in radians.
inline float4 EulerRadiansToQuaternion(float x, float y, float z, int order)
{
    constexpr float kRadiansToHalfTurns = 0.5f * kRadiansToTurns;
    return PolynomialEulerRotation(x * kRadiansToHalfTurns, y * kRadiansToHalfTurns, z * kRadiansToHalfTurns, order);
}

// The rotation of four clip values: normalised, the identity when its
// squared length is at most 1e-30. Inline, as the blends read one for every
// rotation slot of every clip.
inline float4 NormalizedClipRotation(const float* v)
{
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
    if (!(squared > 1e-30f))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(squared);
    return float4(v[0] * inverse, v[1] * inverse, v[2] * inverse, v[3] * inverse);
}

// The rotation of a slot from the clip values by the rule above; false (and
// the rotation left) when the slot has no rotation curves.
inline bool ReadClipRotation(const float* values, const ClipValueBindings& bindings, uint32_t slot, float4& rotation)
{
    const int32_t q = bindings.quaternionIndex != nullptr ? bindings.quaternionIndex[slot] : -1;
    if (q >= 0)
    {
        rotation = NormalizedClipRotation(values + q);
        return true;
    }
    const int32_t e = bindings.eulerIndex != nullptr ? bindings.eulerIndex[slot] : -1;
    if (e >= 0)
    {
        rotation =
            EulerToQuaternion(values[e], values[e + 1], values[e + 2], bindings.rotationOrder != nullptr ? bindings.rotationOrder[slot] : 0);
        return true;
    }
    return false;
}
// The int of a bound slot whose first clip value is at index: through the
// lookup table when the slot is flagged, else the value toward zero.
int32_t ReadClipInt(const float* clipValues, const ClipValueBindings& bindings, uint32_t lookupStride, int32_t index, uint32_t slot);

// Fills positions, rotations, scales, ints and floats of the result (bools
// are left): a bound slot takes the clip value and a true mask entry, an
// unbound one the defaults' slot (when there are defaults) and the default
// flag. A false write-mask entry (null: every slot) leaves a position,
// rotation, scale or float slot and its mask entry; int slots are always
// filled.
void ReadClipValues(const ValueArray* defaults, const float* clipValues, const ClipValueBindings& bindings, uint32_t lookupStride,
                    ValueArray& result, ValueArrayMask& resultMask, bool defaultFlag, const ValueArrayMask* writeMask);
void ReadClipFloatValues(const ValueArray* defaults, const float* clipValues, const ClipValueBindings& bindings, ValueArray& result,
                         ValueArrayMask& resultMask, bool defaultFlag, const ValueArrayMask* writeMask);
// ReadClipValues into a scratch state followed by ValueArrayAccumulate of
// that state into the destination, in one pass and without the scratch: the
// same values, masks and weight sums to the bit. Only for a write mask that
// lets every slot through (see ValueArrayMaskLetsEverySlotThrough) and for
// defaults that cover every slot of the destination; answers false and
// changes nothing when the defaults do not.
bool AccumulateClipValues(const ValueArray& defaults, const float* clipValues, const ClipValueBindings& bindings, uint32_t lookupStride,
                          bool defaultFlag, ValueArray& destination, ValueArrayMask& touched, ValueArrayWeights& weights, float weight);
// One clip's share in AccumulateClipValuesInOnePass: what AccumulateClipValues
// takes for it.
struct ClipValueSums
{
    const ValueArray* defaults = nullptr;
    const float* clipValues = nullptr;
    const ClipValueBindings* bindings = nullptr;
    float weight = 0.0f;
    bool defaultFlag = false;
};
// Whether the defaults have a slot for every slot of the destination, as
// AccumulateClipValues needs.
inline bool ClipValueDefaultsCover(const ValueArray& defaults, const ValueArray& destination)
{
    return defaults.m_PositionCount >= destination.m_PositionCount && defaults.m_QuaternionCount >= destination.m_QuaternionCount &&
           defaults.m_ScaleCount >= destination.m_ScaleCount && defaults.m_FloatCount >= destination.m_FloatCount &&
           defaults.m_IntCount >= destination.m_IntCount;
}
// AccumulateClipValues of each clip in turn, in one pass over the slots (each
// slot takes the clips in the same order, its sum held meanwhile): the same
// values, masks and weight sums to the bit. Every clip's defaults must cover
// the destination (ClipValueDefaultsCover) and be other values than it.
void AccumulateClipValuesInOnePass(const ClipValueSums* clips, uint32_t clipCount, uint32_t lookupStride, ValueArray& destination,
                                   ValueArrayMask& touched, ValueArrayWeights& weights);
// Whether a write mask (null: every slot) lets every position, rotation,
// scale and float slot of the values through.
bool ValueArrayMaskLetsEverySlotThrough(const ValueArrayMask* writeMask, const ValueArray& values);

// The same rules for three slots (-1 skips one), without a write mask.
void ReadClipRootValues(int32_t positionSlot, int32_t rotationSlot, int32_t scaleSlot, const ValueArray* defaults, const float* clipValues,
                        const ClipValueBindings& bindings, ValueArray& result, ValueArrayMask& resultMask, bool defaultFlag);

// Start, stop and reference values of every masked, bound position,
// rotation, scale and float slot from the constant's value deltas (the
// reference from its reference pose, or the start value without one).
// Quaternion rotations are copied as they are, Euler ones converted.
void ReadClipDeltaValues(const ClipMuscleConstant& constant, const ClipValueBindings& bindings, const ValueArrayMask& mask, ValueArray& start,
                         ValueArray& stop, ValueArray& reference);
void ReadClipDeltaFloatValues(const ClipMuscleConstant& constant, const ClipValueBindings& bindings, const ValueArrayMask& mask,
                              ValueArray& start, ValueArray& stop, ValueArray& reference);

// The root transforms of two clip outputs and of the clip's stop and start.
struct ClipRootTransforms
{
    xform x[4]; // first output, second output, stop, start
    bool hasPosition = false;
    bool hasRotation = false;
};
void ReadClipRootTransforms(int32_t positionSlot, int32_t rotationSlot, const ClipMuscleConstant& constant, const float* first,
                            const float* second, const ClipValueBindings& bindings, ClipRootTransforms& result);
// Start, stop and reference transforms of the root slots; a slot that is -1,
// unmasked or unbound gives the identity (translation 0 with w 0, scale 1 with
// w 1) in all three.
void ReadClipRootDeltaTransforms(int32_t positionSlot, int32_t rotationSlot, int32_t scaleSlot, const ClipMuscleConstant& constant,
                                 const ClipValueBindings& bindings, const ValueArrayMask& mask, xform& start, xform& stop, xform& reference);
} // namespace gestalo
