/*
 * Copies the numbers of a sampled clip, or of its stored start, stop and reference values, into
 * the typed slots of value arrays and into root transforms. Binding tables give a slot's first
 * index in the flat clip values, negative for an unbound slot. ReadClipValues and its float and
 * root variants fall back from the clip to the defaults and record the outcome in a mask. The
 * delta readers instead take a mask as a filter and fetch through DeltaReader, whose range check
 * comes before each fetch. No state is kept between calls.
 */
#include "Runtime/Animation/Data/ClipValues.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Data/PolynomialSine.h"

namespace gestalo
{
namespace
{
// Degrees to the half angle in turns, 1/720 up to rounding: 90 degrees give 0.125 of a turn, the
// 45-degree half angle that a quaternion is built from.
constexpr float kDegreesToHalfTurns = 3.14159265358979f / 180.0f * 0.5f * (1.0f / (2.0f * 3.14159265358979f));

float3 Vector3At(const float* values, int32_t index)
{
    return float3(values[index], values[index + 1], values[index + 2], 0.0f);
}

// A slot beyond the count, or a null section, counts as not masked, so callers need no check of
// their own.
bool Masked(const OffsetPtr<bool>& mask, uint32_t count, uint32_t slot)
{
    return slot < count && !mask.IsNull() && mask.Get()[slot];
}

// A null mask lets every slot through, while a mask that lacks the entry blocks it. The section
// and count members passed in must belong to the same kind of value.
bool Writes(const ValueArrayMask* writeMask, const OffsetPtr<bool> ValueArrayMask::*section, uint32_t ValueArrayMask::*count,
            uint32_t slot)
{
    return writeMask == nullptr || Masked(writeMask->*section, writeMask->*count, slot);
}

// An entry the mask does not have is ignored, so a result mask may be shorter than its value
// array.
void SetMask(OffsetPtr<bool>& mask, uint32_t count, uint32_t slot, bool value)
{
    if (slot < count && !mask.IsNull())
        mask.Get()[slot] = value;
}

bool ClipRotation(const float* values, const ClipValueBindings& bindings, uint32_t slot, float4& out)
{
    return ReadClipRotation(values, bindings, slot, out);
}

// A null table answers -1, which the callers take as unbound for every slot. The slot is not
// compared with a length, since the tables carry none: it must be below the slot count they were
// built for.
int32_t IndexOf(const int16_t* table, uint32_t slot)
{
    return table != nullptr ? table[slot] : -1;
}

// Fills one slot, for ReadClipRootValues. With neither a curve nor a default the value stays as it
// was, yet the mask entry is still set to the default flag.
void ReadPosition(uint32_t i, const ValueArray* defaults, const float* v, const ClipValueBindings& b, ValueArray& result,
                  ValueArrayMask& mask, bool defaultFlag)
{
    const int32_t index = IndexOf(b.positionIndex, i);
    if (index >= 0)
        result.m_PositionValues[i] = Vector3At(v, index);
    else if (defaults != nullptr && i < defaults->m_PositionCount)
        result.m_PositionValues[i] = defaults->m_PositionValues[i];
    SetMask(mask.m_PositionValues, mask.m_PositionCount, i, index >= 0 || defaultFlag);
}

void ReadRotation(uint32_t i, const ValueArray* defaults, const float* v, const ClipValueBindings& b, ValueArray& result,
                  ValueArrayMask& mask, bool defaultFlag)
{
    float4 rotation;
    // The local rotation is written only when the slot has a quaternion or Euler index, so bound
    // must be tested before it is used.
    const bool bound = ClipRotation(v, b, i, rotation);
    if (bound)
        result.m_QuaternionValues[i] = rotation;
    else if (defaults != nullptr && i < defaults->m_QuaternionCount)
        result.m_QuaternionValues[i] = defaults->m_QuaternionValues[i];
    SetMask(mask.m_QuaternionValues, mask.m_QuaternionCount, i, bound || defaultFlag);
}

void ReadScale(uint32_t i, const ValueArray* defaults, const float* v, const ClipValueBindings& b, ValueArray& result, ValueArrayMask& mask,
               bool defaultFlag)
{
    const int32_t index = IndexOf(b.scaleIndex, i);
    if (index >= 0)
        result.m_ScaleValues[i] = Vector3At(v, index);
    else if (defaults != nullptr && i < defaults->m_ScaleCount)
        result.m_ScaleValues[i] = defaults->m_ScaleValues[i];
    SetMask(mask.m_ScaleValues, mask.m_ScaleCount, i, index >= 0 || defaultFlag);
}

void ReadFloats(const ValueArray* defaults, const float* v, const ClipValueBindings& b, ValueArray& result, ValueArrayMask& mask,
                bool defaultFlag, const ValueArrayMask* writeMask)
{
    for (uint32_t i = 0; i < result.m_FloatCount; ++i)
    {
        if (!Writes(writeMask, &ValueArrayMask::m_FloatValues, &ValueArrayMask::m_FloatCount, i))
            continue;
        const int32_t index = IndexOf(b.floatIndex, i);
        if (index >= 0)
            result.m_FloatValues[i] = v[index];
        else if (defaults != nullptr && i < defaults->m_FloatCount)
            result.m_FloatValues[i] = defaults->m_FloatValues[i];
        SetMask(mask.m_FloatValues, mask.m_FloatCount, i, index >= 0 || defaultFlag);
    }
}

// A delta value's start, stop and reference at clip index k.
struct DeltaReader
{
    // Held by reference, so a reader must not outlive the constant; the functions here make one on
    // the stack for each call.
    const ClipMuscleConstant& constant;
    // Start, Stop and Reference index without a check of k, so Has must be asked first with the
    // number of components wanted.
    float Start(int32_t k) const { return constant.m_ValueArrayDelta[k].m_Start; }
    float Stop(int32_t k) const { return constant.m_ValueArrayDelta[k].m_Stop; }
    float Reference(int32_t k) const
    {
        return constant.m_ValueArrayReferencePoseCount != 0 && !constant.m_ValueArrayReferencePose.IsNull()
                   ? constant.m_ValueArrayReferencePose[k]
                   : Start(k);
    }
    // Whether width values from k on lie within the deltas. With 10 values a vector at 7 fits, as
    // 7 + 3 = 10, and one at 8 does not. The negative test comes before the cast, and the 64-bit
    // sum cannot wrap.
    bool Has(int32_t k, uint32_t width) const
    {
        return k >= 0 && !constant.m_ValueArrayDelta.IsNull() && uint64_t(k) + width <= constant.m_ValueArrayCount;
    }
    // 0 start, 1 stop, 2 reference.
    float Get(int which, int32_t k) const { return which == 0 ? Start(k) : which == 1 ? Stop(k) : Reference(k); }
    float3 Vector(int32_t k, int which) const { return float3(Get(which, k), Get(which, k + 1), Get(which, k + 2), 0.0f); }
    float4 Quaternion(int32_t k, int which) const { return float4(Get(which, k), Get(which, k + 1), Get(which, k + 2), Get(which, k + 3)); }
    float4 Euler(int32_t k, int order, int which) const { return EulerToQuaternion(Get(which, k), Get(which, k + 1), Get(which, k + 2), order); }
};

constexpr int kDeltaStart = 0, kDeltaStop = 1;


// The index into out is also the code passed to Get, so the caller must order the arrays start,
// stop, reference. Slots run up to the start array's count; a shorter stop or reference array is
// passed over for the slots it lacks.
void ReadDeltaFloats(const DeltaReader& reader, const ClipValueBindings& bindings, const ValueArrayMask& mask, ValueArray* out[3])
{
    for (uint32_t i = 0; i < out[0]->m_FloatCount; ++i)
    {
        const int32_t k = IndexOf(bindings.floatIndex, i);
        if (!Masked(mask.m_FloatValues, mask.m_FloatCount, i) || !reader.Has(k, 1))
            continue;
        for (int a = 0; a < 3; ++a)
            if (i < out[a]->m_FloatCount)
                out[a]->m_FloatValues[i] = reader.Get(a, k);
    }
}
} // namespace

ClipVectorTableSummary SummarizeClipVectorTable(const int16_t* table, uint32_t count)
{
    ClipVectorTableSummary summary;
    if (table == nullptr || count == 0)
        return summary;
    summary.table = table;
    summary.sameAs = table;
    summary.count = count;
    int16_t low = table[0], high = table[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        low = table[i] < low ? table[i] : low;
        high = table[i] > high ? table[i] : high;
    }
    // The table 6, 0, 3 gives high 6 with every slot bound. The table 0, 3, -1 gives high 3, and
    // its lowest entry, being negative, shows that some slot is unbound.
    summary.high = high;
    summary.everySlot = low >= 0;
    return summary;
}

float4 EulerToQuaternion(float x, float y, float z, int order)
{
    return PolynomialEulerRotation(x * kDegreesToHalfTurns, y * kDegreesToHalfTurns, z * kDegreesToHalfTurns, order);
}

// The index must already be known to be bound, as the clip value is read without a test. A flagged
// slot without a lookup table falls through to the plain conversion.
int32_t ReadClipInt(const float* values, const ClipValueBindings& bindings, uint32_t lookupStride, int32_t index, uint32_t slot)
{
    if (bindings.intLookupFlag != nullptr && bindings.intLookupFlag[slot] != 0 && bindings.lookupTable != nullptr)
    {
        int32_t entry;
        // Copied by bytes, since the entry may not be aligned for an int32. With a stride of 4, a
        // clip value of 3 reads bytes 12 to 15.
        std::memcpy(&entry, bindings.lookupTable + size_t(uint32_t(values[index])) * lookupStride, 4);
        return entry;
    }
    // The cast drops the fraction: 2.7 gives 2 and -2.7 gives -2.
    return int32_t(values[index]);
}


namespace
{
// One kind's slots with every pointer and count resolved once: the write
// mask's entries (null: every slot), the result's mask and the defaults.
struct SlotPointers
{
    const bool* write;
    uint32_t writeCount;
    // Set when there is no write mask at all. The write pointer alone cannot tell this, as it is
    // also null for a mask without this section, which must block every slot.
    bool everySlot;
    bool* mask;
    uint32_t maskCount;

    // Both section and count pairs must name the same kind, the first for the write mask and the
    // second for the result's mask.
    SlotPointers(const ValueArrayMask* writeMask, const OffsetPtr<bool> ValueArrayMask::*section, uint32_t ValueArrayMask::*count,
                 ValueArrayMask& resultMask, OffsetPtr<bool> ValueArrayMask::*resultSection, uint32_t ValueArrayMask::*resultCount)
        : write(writeMask != nullptr && !(writeMask->*section).IsNull() ? (writeMask->*section).Get() : nullptr),
          writeCount(writeMask != nullptr ? writeMask->*count : 0), everySlot(writeMask == nullptr),
          mask(!(resultMask.*resultSection).IsNull() ? (resultMask.*resultSection).Get() : nullptr), maskCount(resultMask.*resultCount)
    {
    }
    // Gives the same answer as the free function Writes, but from the pointers resolved in the
    // constructor.
    bool Writes(uint32_t slot) const { return everySlot || (slot < writeCount && write != nullptr && write[slot]); }
    void Set(uint32_t slot, bool value) const
    {
        if (slot < maskCount && mask != nullptr)
            mask[slot] = value;
    }
};

// Positions or scales: a bound slot takes its three clip values (w 0).
void ReadVectors(const int16_t* __restrict table, const float* __restrict v, float3* result, uint32_t count,
                 const float3* defaults, uint32_t defaultCount, const SlotPointers slots, bool defaultFlag)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!slots.Writes(i))
            continue;
        // An index of 6 takes v[6], v[7] and v[8]. The clip values are declared __restrict, so the
        // result must not overlap them.
        const int32_t index = table != nullptr ? table[i] : -1;
        if (index >= 0)
            result[i] = float3(v[index], v[index + 1], v[index + 2], 0.0f);
        else if (defaults != nullptr && i < defaultCount)
            result[i] = defaults[i];
        slots.Set(i, index >= 0 || defaultFlag);
    }
}
} // namespace

// Positions and scales go through ReadVectors with pointers resolved once, while rotations and
// floats use the helpers slot by slot; the fallback from clip to defaults is the same in both.
// Each kind has its own arrays and mask section, so no kind depends on another having been read.
void ReadClipValues(const ValueArray* defaults, const float* v, const ClipValueBindings& b, uint32_t lookupStride, ValueArray& result,
                    ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* writeMask)
{
    // Without defaults a null pointer and a count of 0 are passed on, and an unbound slot then
    // keeps its value.
    ReadVectors(b.positionIndex, v, result.m_PositionValues.Get(), result.m_PositionCount,
                defaults != nullptr ? defaults->m_PositionValues.Get() : nullptr, defaults != nullptr ? defaults->m_PositionCount : 0,
                SlotPointers(writeMask, &ValueArrayMask::m_PositionValues, &ValueArrayMask::m_PositionCount, mask,
                             &ValueArrayMask::m_PositionValues, &ValueArrayMask::m_PositionCount),
                defaultFlag);
    for (uint32_t i = 0; i < result.m_QuaternionCount; ++i)
        if (Writes(writeMask, &ValueArrayMask::m_QuaternionValues, &ValueArrayMask::m_QuaternionCount, i))
            ReadRotation(i, defaults, v, b, result, mask, defaultFlag);
    ReadVectors(b.scaleIndex, v, result.m_ScaleValues.Get(), result.m_ScaleCount,
                defaults != nullptr ? defaults->m_ScaleValues.Get() : nullptr, defaults != nullptr ? defaults->m_ScaleCount : 0,
                SlotPointers(writeMask, &ValueArrayMask::m_ScaleValues, &ValueArrayMask::m_ScaleCount, mask, &ValueArrayMask::m_ScaleValues,
                             &ValueArrayMask::m_ScaleCount),
                defaultFlag);
    for (uint32_t i = 0; i < result.m_IntCount; ++i)
    {
        const int32_t index = IndexOf(b.intIndex, i);
        if (index >= 0)
            result.m_IntValues[i] = ReadClipInt(v, b, lookupStride, index, i);
        else if (defaults != nullptr && i < defaults->m_IntCount)
            result.m_IntValues[i] = defaults->m_IntValues[i];
        SetMask(mask.m_IntValues, mask.m_IntCount, i, index >= 0 || defaultFlag);
    }
    ReadFloats(defaults, v, b, result, mask, defaultFlag, writeMask);
}

// Shares ReadFloats with ReadClipValues, so a float slot comes out the same from either function.
void ReadClipFloatValues(const ValueArray* defaults, const float* v, const ClipValueBindings& b, ValueArray& result, ValueArrayMask& mask,
                         bool defaultFlag, const ValueArrayMask* writeMask)
{
    ReadFloats(defaults, v, b, result, mask, defaultFlag, writeMask);
}

// Each slot is tested for a negative number before the cast to unsigned, then against the result's
// count. A slot out of range changes neither a value nor a mask entry.
void ReadClipRootValues(int32_t positionSlot, int32_t rotationSlot, int32_t scaleSlot, const ValueArray* defaults, const float* v,
                        const ClipValueBindings& b, ValueArray& result, ValueArrayMask& mask, bool defaultFlag)
{
    if (positionSlot >= 0 && uint32_t(positionSlot) < result.m_PositionCount)
        ReadPosition(uint32_t(positionSlot), defaults, v, b, result, mask, defaultFlag);
    if (rotationSlot >= 0 && uint32_t(rotationSlot) < result.m_QuaternionCount)
        ReadRotation(uint32_t(rotationSlot), defaults, v, b, result, mask, defaultFlag);
    if (scaleSlot >= 0 && uint32_t(scaleSlot) < result.m_ScaleCount)
        ReadScale(uint32_t(scaleSlot), defaults, v, b, result, mask, defaultFlag);
}

// A slot that is unmasked, unbound or whose deltas do not fit is left untouched in all three
// arrays, so what it held before the call remains. The loops follow the start array's counts.
void ReadClipDeltaValues(const ClipMuscleConstant& constant, const ClipValueBindings& b, const ValueArrayMask& mask, ValueArray& start,
                         ValueArray& stop, ValueArray& reference)
{
    const DeltaReader reader{constant};
    // The order matches DeltaReader's codes 0, 1 and 2, as the loops use one index for both the
    // array and the code.
    ValueArray* out[3] = {&start, &stop, &reference};
    for (uint32_t i = 0; i < start.m_PositionCount; ++i)
    {
        const int32_t k = IndexOf(b.positionIndex, i);
        if (Masked(mask.m_PositionValues, mask.m_PositionCount, i) && reader.Has(k, 3))
            for (int a = 0; a < 3; ++a)
                if (i < out[a]->m_PositionCount)
                    out[a]->m_PositionValues[i] = reader.Vector(k, a);
    }
    for (uint32_t i = 0; i < start.m_QuaternionCount; ++i)
    {
        if (!Masked(mask.m_QuaternionValues, mask.m_QuaternionCount, i))
            continue;
        const int32_t q = IndexOf(b.quaternionIndex, i);
        const int32_t e = IndexOf(b.eulerIndex, i);
        for (int a = 0; a < 3; ++a)
        {
            if (i >= out[a]->m_QuaternionCount)
                continue;
            // A quaternion index takes precedence even when its four values do not fit the deltas:
            // the Euler index is then not tried and the slot stays as it was.
            if (q >= 0 && reader.Has(q, 4))
                out[a]->m_QuaternionValues[i] = reader.Quaternion(q, a);
            else if (q < 0 && e >= 0 && reader.Has(e, 3))
                out[a]->m_QuaternionValues[i] = reader.Euler(e, b.rotationOrder != nullptr ? b.rotationOrder[i] : 0, a);
        }
    }
    for (uint32_t i = 0; i < start.m_ScaleCount; ++i)
    {
        const int32_t k = IndexOf(b.scaleIndex, i);
        if (Masked(mask.m_ScaleValues, mask.m_ScaleCount, i) && reader.Has(k, 3))
            for (int a = 0; a < 3; ++a)
                if (i < out[a]->m_ScaleCount)
                    out[a]->m_ScaleValues[i] = reader.Vector(k, a);
    }
    ReadDeltaFloats(reader, b, mask, out);
}

// Runs the same float step as ReadClipDeltaValues and leaves positions, rotations and scales
// alone.
void ReadClipDeltaFloatValues(const ClipMuscleConstant& constant, const ClipValueBindings& b, const ValueArrayMask& mask, ValueArray& start,
                              ValueArray& stop, ValueArray& reference)
{
    const DeltaReader reader{constant};
    ValueArray* out[3] = {&start, &stop, &reference};
    ReadDeltaFloats(reader, b, mask, out);
}

// The two outputs are read directly at the bound index, so both must hold the clip's full run of
// values. Stop and start come from the constant and are read only if they fit. Scales are not read
// here.
void ReadClipRootTransforms(int32_t positionSlot, int32_t rotationSlot, const ClipMuscleConstant& constant, const float* first,
                            const float* second, const ClipValueBindings& b, ClipRootTransforms& result)
{
    const DeltaReader reader{constant};
    for (xform& x : result.x)
        x = xform();
    // Sets the w of each scale explicitly, so it is 1 whatever the default transform holds there.
    for (xform& x : result.x)
        x.s.w = 1.0f;
    const int32_t p = positionSlot >= 0 ? IndexOf(b.positionIndex, uint32_t(positionSlot)) : -1;
    const int32_t q = rotationSlot >= 0 ? IndexOf(b.quaternionIndex, uint32_t(rotationSlot)) : -1;
    // The Euler index is looked up only without a quaternion one, so at most one of q and e is
    // non-negative.
    const int32_t e = rotationSlot >= 0 && q < 0 ? IndexOf(b.eulerIndex, uint32_t(rotationSlot)) : -1;
    const int order = rotationSlot >= 0 && b.rotationOrder != nullptr ? b.rotationOrder[rotationSlot] : 0;
    // The flags tell that the slot has curves, not that deltas were found: hasPosition can be true
    // while x[2].t and x[3].t still hold the default.
    result.hasPosition = p >= 0;
    result.hasRotation = q >= 0 || e >= 0;
    if (p >= 0)
    {
        result.x[0].t = Vector3At(first, p);
        result.x[1].t = Vector3At(second, p);
        if (reader.Has(p, 3))
        {
            // Stop goes to x[2] and start to x[3], the reverse of the order in which DeltaReader
            // numbers them.
            result.x[2].t = reader.Vector(p, kDeltaStop);
            result.x[3].t = reader.Vector(p, kDeltaStart);
        }
    }
    if (q >= 0)
    {
        // Sampled components are interpolated one by one, which need not keep unit length, so they
        // are normalised. The stored stop and start are copied as they are.
        result.x[0].q = NormalizedClipRotation(first + q);
        result.x[1].q = NormalizedClipRotation(second + q);
        if (reader.Has(q, 4))
        {
            result.x[2].q = reader.Quaternion(q, kDeltaStop);
            result.x[3].q = reader.Quaternion(q, kDeltaStart);
        }
    }
    else if (e >= 0)
    {
        result.x[0].q = EulerToQuaternion(first[e], first[e + 1], first[e + 2], order);
        result.x[1].q = EulerToQuaternion(second[e], second[e + 1], second[e + 2], order);
        if (reader.Has(e, 3))
        {
            result.x[2].q = reader.Euler(e, order, kDeltaStop);
            result.x[3].q = reader.Euler(e, order, kDeltaStart);
        }
    }
}

// Unlike ReadClipRootTransforms, this obeys the mask, reads no clip output and includes the scale
// and the reference. A part that is skipped does not hold back the others.
void ReadClipRootDeltaTransforms(int32_t positionSlot, int32_t rotationSlot, int32_t scaleSlot, const ClipMuscleConstant& constant,
                                 const ClipValueBindings& b, const ValueArrayMask& mask, xform& start, xform& stop, xform& reference)
{
    const DeltaReader reader{constant};
    xform* out[3] = {&start, &stop, &reference};
    // All three are reset before anything is read, because the steps below write only the parts
    // they find.
    for (xform* x : out)
    {
        *x = xform();
        x->s.w = 1.0f;
    }
    const int32_t p = positionSlot >= 0 ? IndexOf(b.positionIndex, uint32_t(positionSlot)) : -1;
    if (p >= 0 && Masked(mask.m_PositionValues, mask.m_PositionCount, uint32_t(positionSlot)) && reader.Has(p, 3))
        for (int a = 0; a < 3; ++a)
            out[a]->t = reader.Vector(p, a);
    // The slot is tested for a negative number first, as it is then cast to unsigned and used to
    // index the mask and the tables.
    if (rotationSlot >= 0 && Masked(mask.m_QuaternionValues, mask.m_QuaternionCount, uint32_t(rotationSlot)))
    {
        const int32_t q = IndexOf(b.quaternionIndex, uint32_t(rotationSlot));
        const int32_t e = IndexOf(b.eulerIndex, uint32_t(rotationSlot));
        const int order = b.rotationOrder != nullptr ? b.rotationOrder[rotationSlot] : 0;
        for (int a = 0; a < 3; ++a)
        {
            // As in ReadClipDeltaValues, a quaternion index whose values do not fit gives no Euler
            // fallback; here the rotation stays at its reset value.
            if (q >= 0 && reader.Has(q, 4))
                out[a]->q = reader.Quaternion(q, a);
            else if (q < 0 && e >= 0 && reader.Has(e, 3))
                out[a]->q = reader.Euler(e, order, a);
        }
    }
    const int32_t s = scaleSlot >= 0 ? IndexOf(b.scaleIndex, uint32_t(scaleSlot)) : -1;
    if (s >= 0 && Masked(mask.m_ScaleValues, mask.m_ScaleCount, uint32_t(scaleSlot)) && reader.Has(s, 3))
        for (int a = 0; a < 3; ++a)
        {
            // Vector returns a w of 0, so the scale is rebuilt with the w of 1 that the reset
            // above gave it.
            const float3 scale = reader.Vector(s, a);
            out[a]->s = float3(scale.x, scale.y, scale.z, 1.0f);
        }
}
} // namespace gestalo
