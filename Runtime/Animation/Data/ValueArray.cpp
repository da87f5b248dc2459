/*
 * Builds and combines the typed storage behind a list of described values: value arrays, the bool
 * masks that select entries in them, and per-entry float weights. CountKinds turns a
 * ValueArrayConstant into per-kind counts, and the create functions size their arrays from those
 * counts, so one slot number addresses the same value in arrays, masks and weights built from the
 * same constant. Bools and triggers exist only in value arrays, which leaves them out of the
 * masked, marking and filling operations. Whole-array copies clamp to the shorter side, while
 * masked copies and mask operations run over the destination's counts and need the other operands
 * to be at least as long. No state is kept between calls; everything lives in the records passed
 * in.
 */
#include "Runtime/Animation/Data/ValueArray.h"

#include <algorithm>
#include <cstring>

namespace gestalo
{
namespace
{
// Number of slots each kind needs. Triggers are counted in bools because both are stored in the
// same bool array.
struct KindCounts
{
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

// Tallies the list by type without looking at m_Index, so storage sized from the result fits only
// if each kind's slots run from 0 without gaps. For example, float, trigger, float, bool gives
// floats = 2 and bools = 2, leaving float slots 0 and 1 and bool slots 0 and 1. A null constant
// gives all zeros, which the create functions turn into records without elements.
KindCounts CountKinds(const ValueArrayConstant* constant)
{
    KindCounts counts;
    if (constant == nullptr)
        return counts;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        switch (values[i].m_Type)
        {
        case kPositionValue:
            ++counts.positions;
            break;
        case kRotationValue:
            ++counts.rotations;
            break;
        case kScaleValue:
            ++counts.scales;
            break;
        case kFloatValue:
            ++counts.floats;
            break;
        case kIntValue:
            ++counts.ints;
            break;
        case kBoolValue:
        case kTriggerValue:
            ++counts.bools;
            break;
        // An unlisted type gets no storage. CopyValue ignores such types as well, so they do
        // nothing in the mapped copies.
        default:
            break;
        }
    }
    return counts;
}

// Carves count elements from the in-place allocator; empty arrays keep null.
template <class E>
void CarveArray(memory::InPlaceAllocator& carver, uint32_t& countMember, OffsetPtr<E>& data, uint32_t count, size_t alignment)
{
    countMember = count;
    // The size is computed in size_t so that a large 32-bit count is widened before the
    // multiplication.
    data.Set(count != 0 ? static_cast<E*>(carver.Allocate(static_cast<size_t>(count) * sizeof(E), alignment)) : nullptr);
}

// E is deduced from both the array and the value, so the value must have exactly the element type;
// this is why callers write int32_t(0) and 0.0f.
template <class E> void Fill(OffsetPtr<E>& data, uint32_t count, const E& value)
{
    E* elements = data.Get();
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = value;
}

// Destination elements past the shorter count keep their old contents: copying 3 elements into an
// array of 5 leaves elements 3 and 4 alone. The two arrays must not overlap, since memcpy does the
// work.
template <class E> void CopyPrefix(const OffsetPtr<E>& source, uint32_t sourceCount, OffsetPtr<E>& destination, uint32_t destinationCount)
{
    const uint32_t n = std::min(sourceCount, destinationCount);
    // Empty arrays hold null pointers, and memcpy must not be given null even for a length of
    // zero.
    if (n != 0)
        std::memcpy(static_cast<void*>(destination.Get()), source.Get(), static_cast<size_t>(n) * sizeof(E));
}

// Elements whose flag is off keep the destination's value. There is no clamping here: source and
// mask must both hold at least count elements. With a count of 0 nothing is dereferenced, so null
// arrays are fine.
template <class E> void CopyMasked(const OffsetPtr<E>& source, OffsetPtr<E>& destination, uint32_t count, const OffsetPtr<bool>& mask)
{
    const E* from = source.Get();
    E* to = destination.Get();
    const bool* on = mask.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (on[i])
            to[i] = from[i];
}

// Copies the element of one value from a source array to a destination array
// (an index outside either array is skipped).
void CopyValue(uint32_t kind, const ValueArray& source, uint32_t sourceIndex, ValueArray& destination, uint32_t destinationIndex)
{
    // The two indices are slots inside the array of this kind, not positions in the constant's
    // list. Bool and trigger lead to the same array, matching how CountKinds sizes it.
    switch (kind)
    {
    case kFloatValue:
        if (sourceIndex < source.m_FloatCount && destinationIndex < destination.m_FloatCount)
            destination.m_FloatValues[destinationIndex] = source.m_FloatValues[sourceIndex];
        break;
    case kIntValue:
        if (sourceIndex < source.m_IntCount && destinationIndex < destination.m_IntCount)
            destination.m_IntValues[destinationIndex] = source.m_IntValues[sourceIndex];
        break;
    case kBoolValue:
    case kTriggerValue:
        if (sourceIndex < source.m_BoolCount && destinationIndex < destination.m_BoolCount)
            destination.m_BoolValues[destinationIndex] = source.m_BoolValues[sourceIndex];
        break;
    case kPositionValue:
        if (sourceIndex < source.m_PositionCount && destinationIndex < destination.m_PositionCount)
            destination.m_PositionValues[destinationIndex] = source.m_PositionValues[sourceIndex];
        break;
    case kRotationValue:
        if (sourceIndex < source.m_QuaternionCount && destinationIndex < destination.m_QuaternionCount)
            destination.m_QuaternionValues[destinationIndex] = source.m_QuaternionValues[sourceIndex];
        break;
    case kScaleValue:
        if (sourceIndex < source.m_ScaleCount && destinationIndex < destination.m_ScaleCount)
            destination.m_ScaleValues[destinationIndex] = source.m_ScaleValues[sourceIndex];
        break;
    default:
        break;
    }
}

template <class E> void SetEntries(OffsetPtr<E>& data, uint32_t count, E value)
{
    E* elements = data.Get();
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = value;
}

// Applies function(destination entries, source entries, count) to the five
// arrays of two masks over the destination's counts.
template <class Function> void EachMaskArray(const ValueArrayMask& source, ValueArrayMask& destination, Function&& function)
{
    function(destination.m_PositionValues.Get(), source.m_PositionValues.Get(), destination.m_PositionCount);
    function(destination.m_QuaternionValues.Get(), source.m_QuaternionValues.Get(), destination.m_QuaternionCount);
    function(destination.m_ScaleValues.Get(), source.m_ScaleValues.Get(), destination.m_ScaleCount);
    function(destination.m_FloatValues.Get(), source.m_FloatValues.Get(), destination.m_FloatCount);
    function(destination.m_IntValues.Get(), source.m_IntValues.Get(), destination.m_IntCount);
}

// The record and its one element block: the first non-null array pointer is
// the block's start.
template <class Record>
void DestroyRecordWithOneBlock(Record* record, const BlobArrayHeader* arrays, size_t arrayCount, RuntimeBaseAllocator& allocator)
{
    if (record == nullptr)
        return;
    for (size_t i = 0; i < arrayCount; ++i)
        if (!arrays[i].data.IsNull())
        {
            allocator.Deallocate(arrays[i].data.Get());
            break;
        }
    // The record goes last because arrays points into it and is still read by the loop above.
    allocator.Deallocate(record);
}
} // namespace

// Record and elements share one allocation, so no array can be freed or resized on its own.
// Returns null only when that allocation fails; an empty or null constant still yields a record.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, RuntimeBaseAllocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    // The factors 16, 4 and 1 must stay equal to the element sizes CarveArray uses, or the carved
    // arrays no longer match the block. With 2 positions, 1 rotation, 3 floats and 1 trigger the
    // elements take 48 + 12 + 1 = 61 bytes. Casting the first count in each group makes the sums
    // size_t.
    const size_t total = sizeof(ValueArray) + 16 * (static_cast<size_t>(counts.positions) + counts.rotations + counts.scales) +
                         4 * (static_cast<size_t>(counts.floats) + counts.ints) + counts.bools;
    void* block = allocator.Allocate(total, 64);
    if (block == nullptr)
        return nullptr;
    memory::InPlaceAllocator carver(block, total);
    ValueArray* values = new (carver.Allocate(sizeof(ValueArray), 8)) ValueArray();
    // Arrays are carved from the strictest alignment to the loosest, 16, then 4, then 1, so no
    // padding is needed between one array and the next. Moving the bools forward could require
    // gaps that total does not count.
    CarveArray(carver, values->m_PositionCount, values->m_PositionValues, counts.positions, 16);
    CarveArray(carver, values->m_QuaternionCount, values->m_QuaternionValues, counts.rotations, 16);
    CarveArray(carver, values->m_ScaleCount, values->m_ScaleValues, counts.scales, 16);
    CarveArray(carver, values->m_FloatCount, values->m_FloatValues, counts.floats, 4);
    CarveArray(carver, values->m_IntCount, values->m_IntValues, counts.ints, 4);
    CarveArray(carver, values->m_BoolCount, values->m_BoolValues, counts.bools, 1);
    // Values start as a neutral transform: zero position, identity rotation with w = 1, and unit
    // scale. The fourth component of the float3 values is just filled with 0.
    Fill(values->m_PositionValues, counts.positions, float3(0.0f, 0.0f, 0.0f, 0.0f));
    Fill(values->m_QuaternionValues, counts.rotations, float4(0.0f, 0.0f, 0.0f, 1.0f));
    Fill(values->m_ScaleValues, counts.scales, float3(1.0f, 1.0f, 1.0f, 0.0f));
    Fill(values->m_FloatValues, counts.floats, 0.0f);
    Fill(values->m_IntValues, counts.ints, int32_t(0));
    Fill(values->m_BoolValues, counts.bools, false);
    return values;
}

// Counts every kind but stores only floats; the other arrays stay as the ValueArray constructor
// leaves them. Float slots keep the numbering of a full array, so ValueArrayCopyFloats can move
// floats between the two forms.
ValueArray* CreateFloatValueArray(const ValueArrayConstant* constant, RuntimeBaseAllocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    const size_t total = sizeof(ValueArray) + 4 * static_cast<size_t>(counts.floats);
    void* block = allocator.Allocate(total, 64);
    if (block == nullptr)
        return nullptr;
    memory::InPlaceAllocator carver(block, total);
    ValueArray* values = new (carver.Allocate(sizeof(ValueArray), 8)) ValueArray();
    CarveArray(carver, values->m_FloatCount, values->m_FloatValues, counts.floats, 4);
    Fill(values->m_FloatValues, counts.floats, 0.0f);
    return values;
}

// Unlike a value array, a mask is two allocations, the record and one block for all its flags, and
// DestroyValueArrayMask releases both. Flags start false, so a new mask selects nothing.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, RuntimeBaseAllocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    ValueArrayMask* mask = NewBlobRecord<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    // counts.bools is left out on purpose of the layout: a mask has no array for bools and
    // triggers.
    const size_t total = static_cast<size_t>(counts.positions) + counts.rotations + counts.scales + counts.floats + counts.ints;
    bool* entries = total != 0 ? static_cast<bool*>(allocator.Allocate(total, 1)) : nullptr;
    // The bare record comes back both when there is nothing to hold and when the block could not
    // be allocated. Null means only that the record itself could not be created, so code that
    // indexes the mask has to go by its counts.
    if (entries == nullptr)
        return mask;
    std::memset(entries, 0, total);
    auto take = [&entries](uint32_t& countMember, OffsetPtr<bool>& data, uint32_t count)
    {
        countMember = count;
        // An empty array gets null rather than the current position. Otherwise it would share an
        // address with the next array, and a null pointer would no longer mean that the array is
        // empty.
        data.Set(count != 0 ? entries : nullptr);
        entries += count;
    };
    // This order decides which array owns the start of the block and must follow the record's own
    // array order, because DestroyRecordWithOneBlock frees the first non-null pointer it meets.
    take(mask->m_PositionCount, mask->m_PositionValues, counts.positions);
    take(mask->m_QuaternionCount, mask->m_QuaternionValues, counts.rotations);
    take(mask->m_ScaleCount, mask->m_ScaleValues, counts.scales);
    take(mask->m_FloatCount, mask->m_FloatValues, counts.floats);
    take(mask->m_IntCount, mask->m_IntValues, counts.ints);
    return mask;
}

// Follows the same two-allocation scheme as CreateValueArrayMask, including the bare record for an
// empty list or a failed block, with one float per value instead of a flag.
ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant* constant, RuntimeBaseAllocator& allocator)
{
    const KindCounts counts = CountKinds(constant);
    ValueArrayWeights* weights = NewBlobRecord<ValueArrayWeights>(allocator);
    if (weights == nullptr)
        return nullptr;
    const size_t total = static_cast<size_t>(counts.positions) + counts.rotations + counts.scales + counts.ints + counts.floats;
    float* entries = total != 0 ? static_cast<float*>(allocator.Allocate(total * 4, 4)) : nullptr;
    if (entries == nullptr)
        return weights;
    // All-zero bytes read as 0.0f, so every weight starts at zero.
    std::memset(entries, 0, total * 4);
    auto take = [&entries](uint32_t& countMember, OffsetPtr<float>& data, uint32_t count)
    {
        countMember = count;
        data.Set(count != 0 ? entries : nullptr);
        entries += count;
    };
    // Ints are handed out before floats here, the reverse of the mask. The order must agree with
    // the record's arrays so that the first non-null pointer is the block's start.
    take(weights->m_PositionCount, weights->m_PositionValues, counts.positions);
    take(weights->m_QuaternionCount, weights->m_QuaternionValues, counts.rotations);
    take(weights->m_ScaleCount, weights->m_ScaleValues, counts.scales);
    take(weights->m_IntCount, weights->m_IntValues, counts.ints);
    take(weights->m_FloatCount, weights->m_FloatValues, counts.floats);
    return weights;
}

void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& allocator)
{
    // The record is read as five consecutive BlobArrayHeader entries. Its arrays must therefore
    // start at the record's first byte and keep that header's layout; a member added in front, or
    // a sixth array, requires changing this call.
    DestroyRecordWithOneBlock(mask, reinterpret_cast<const BlobArrayHeader*>(mask), 5, allocator);
}

void DestroyValueArrayWeights(ValueArrayWeights* weights, RuntimeBaseAllocator& allocator)
{
    DestroyRecordWithOneBlock(weights, reinterpret_cast<const BlobArrayHeader*>(weights), 5, allocator);
}

// Returns the position in the constant's list, not the slot in a typed array. In a list of float,
// int, float, the last value is found at 2 while its float slot is m_Index = 1. With duplicate ids
// the first one wins; -1 covers both an unknown id and a null constant.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (values[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Describes count values of a single kind. List position and slot coincide here because no other
// kind is mixed in.
ValueArrayConstant* CreateValueArrayConstant(uint32_t kind, uint32_t count, RuntimeBaseAllocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    BlobArrayResize(constant->m_ValueArray, constant->m_Count, allocator, count);
    ValueConstant* values = constant->m_ValueArray.Get();
    // Runs to m_Count as the resize left it, not to the requested count, so only entries the array
    // reports are written.
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        values[i] = ValueConstant{0, kind, i};
    return constant;
}

// Copies the first count entries, limited to what the source has: asking for 5 of 3 gives 3. Types
// and slots are copied unchanged, so the clone still addresses arrays laid out for the source. A
// null source gives an empty constant, not null.
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant* constant, uint32_t count, RuntimeBaseAllocator& allocator)
{
    ValueArrayConstant* clone = NewBlobRecord<ValueArrayConstant>(allocator);
    if (clone == nullptr)
        return nullptr;
    const uint32_t n = constant != nullptr ? std::min(count, constant->m_Count) : 0;
    BlobArrayResize(clone->m_ValueArray, clone->m_Count, allocator, n);
    // A non-zero count also proves that constant is not null, since n is 0 for a null source.
    if (clone->m_Count != 0)
        std::memcpy(clone->m_ValueArray.Get(), constant->m_ValueArray.Get(), static_cast<size_t>(clone->m_Count) * sizeof(ValueConstant));
    return clone;
}

// The one whole-array copy that includes bools and triggers. Each kind is clamped separately, so
// arrays of different sizes can be combined.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues, destination.m_PositionCount);
    CopyPrefix(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues, destination.m_QuaternionCount);
    CopyPrefix(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
    CopyPrefix(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyPrefix(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    CopyPrefix(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
}

void ValueArrayCopyFloats(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
}

// Bool and trigger values are left as they are, since the mask has no flags for them.
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMasked(source.m_PositionValues, destination.m_PositionValues, destination.m_PositionCount, mask.m_PositionValues);
    CopyMasked(source.m_QuaternionValues, destination.m_QuaternionValues, destination.m_QuaternionCount, mask.m_QuaternionValues);
    CopyMasked(source.m_ScaleValues, destination.m_ScaleValues, destination.m_ScaleCount, mask.m_ScaleValues);
    CopyMasked(source.m_FloatValues, destination.m_FloatValues, destination.m_FloatCount, mask.m_FloatValues);
    CopyMasked(source.m_IntValues, destination.m_IntValues, destination.m_IntCount, mask.m_IntValues);
}

namespace
{
// Does in one loop what CopyMasked followed by an OR of the masks does. Marks are only ever set:
// mask 1,0,1 over marks 0,1,0 copies elements 0 and 2 and leaves marks 1,1,1.
template <class E> void CopyMaskedAndMark(const OffsetPtr<E>& source, OffsetPtr<E>& destination, uint32_t count, const OffsetPtr<bool>& mask,
                                          OffsetPtr<bool>& marks)
{
    const E* from = source.Get();
    E* to = destination.Get();
    const bool* on = mask.Get();
    bool* marked = marks.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (on[i])
        {
            to[i] = from[i];
            marked[i] = true;
        }
}
} // namespace

void ValueArrayCopyMaskedAndMark(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& destinationMask)
{
    // The single loop uses one count for both values and marks, so it is valid only when these
    // agree for all five kinds. Otherwise the work is split: the copy runs over the destination's
    // counts and the OR over the destination mask's counts, so neither writes past its own arrays.
    if (destination.m_PositionCount != destinationMask.m_PositionCount || destination.m_QuaternionCount != destinationMask.m_QuaternionCount ||
        destination.m_ScaleCount != destinationMask.m_ScaleCount || destination.m_FloatCount != destinationMask.m_FloatCount ||
        destination.m_IntCount != destinationMask.m_IntCount)
    {
        ValueArrayCopyMasked(source, destination, mask);
        ValueArrayMaskOr(mask, destinationMask);
        return;
    }
    CopyMaskedAndMark(source.m_PositionValues, destination.m_PositionValues, destination.m_PositionCount, mask.m_PositionValues,
                      destinationMask.m_PositionValues);
    CopyMaskedAndMark(source.m_QuaternionValues, destination.m_QuaternionValues, destination.m_QuaternionCount, mask.m_QuaternionValues,
                      destinationMask.m_QuaternionValues);
    CopyMaskedAndMark(source.m_ScaleValues, destination.m_ScaleValues, destination.m_ScaleCount, mask.m_ScaleValues,
                      destinationMask.m_ScaleValues);
    CopyMaskedAndMark(source.m_FloatValues, destination.m_FloatValues, destination.m_FloatCount, mask.m_FloatValues,
                      destinationMask.m_FloatValues);
    CopyMaskedAndMark(source.m_IntValues, destination.m_IntValues, destination.m_IntCount, mask.m_IntValues, destinationMask.m_IntValues);
}

void ValueArrayCopyFloatsMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMasked(source.m_FloatValues, destination.m_FloatValues, destination.m_FloatCount, mask.m_FloatValues);
}

// An index of -1 means the transform has no such value. Any other index is used unchecked in both
// arrays, so source and destination must share a slot layout and contain that slot.
void CopyTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& source,
                         ValueArray& destination)
{
    if (positionIndex != -1)
        destination.m_PositionValues[positionIndex] = source.m_PositionValues[positionIndex];
    if (rotationIndex != -1)
        destination.m_QuaternionValues[rotationIndex] = source.m_QuaternionValues[rotationIndex];
    if (scaleIndex != -1)
        destination.m_ScaleValues[scaleIndex] = source.m_ScaleValues[scaleIndex];
}

// Pulls values through a map with one entry per destination value, each holding a position in the
// source's list or a negative number for none. If map[2] is 5, destination value 2 receives source
// value 5, each located through its own m_Index. Several destinations may read the same source.
void ValueArrayCopyFromMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant.m_ValueArray.Get();
    const ValueConstant* to = destinationConstant.m_ValueArray.Get();
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t m = map[i];
        // The negative test comes first because the cast would turn -1 into a huge unsigned
        // number. Types must match exactly, so a bool is not copied to a trigger even though both
        // live in the bool array.
        if (m < 0 || static_cast<uint32_t>(m) >= sourceConstant.m_Count || to[i].m_Type != from[m].m_Type)
            continue;
        CopyValue(to[i].m_Type, source, from[m].m_Index, destination, to[i].m_Index);
    }
}

// Pushes values the other way: the map has one entry per source value and holds positions in the
// destination's list. When two source values map to the same destination, the later one in the
// source list wins.
void ValueArrayCopyToMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                            const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant.m_ValueArray.Get();
    const ValueConstant* to = destinationConstant.m_ValueArray.Get();
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t m = map[i];
        if (m < 0 || static_cast<uint32_t>(m) >= destinationConstant.m_Count || to[m].m_Type != from[i].m_Type)
            continue;
        CopyValue(from[i].m_Type, source, from[i].m_Index, destination, to[m].m_Index);
    }
}

void ValueArrayMaskSetAll(ValueArrayMask& mask, bool value)
{
    SetEntries(mask.m_PositionValues, mask.m_PositionCount, value);
    SetEntries(mask.m_QuaternionValues, mask.m_QuaternionCount, value);
    SetEntries(mask.m_ScaleValues, mask.m_ScaleCount, value);
    SetEntries(mask.m_FloatValues, mask.m_FloatCount, value);
    SetEntries(mask.m_IntValues, mask.m_IntCount, value);
}

void ValueArrayMaskClear(ValueArrayMask& mask)
{
    ValueArrayMaskSetAll(mask, false);
}

void ValueArrayMaskSetFloats(ValueArrayMask& mask, bool value)
{
    SetEntries(mask.m_FloatValues, mask.m_FloatCount, value);
}

void ValueArrayMaskClearFloats(ValueArrayMask& mask)
{
    ValueArrayMaskSetFloats(mask, false);
}

// Overwrites false as well as true entries, unlike ValueArrayMaskOr, which can only switch entries
// on.
void ValueArrayMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination)
{
    EachMaskArray(source, destination,
                  [](bool* to, const bool* from, uint32_t count)
                  {
                      for (uint32_t i = 0; i < count; ++i)
                          to[i] = from[i];
                  });
}

void ValueArrayMaskCopyFloats(const ValueArrayMask& source, ValueArrayMask& destination)
{
    for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
        destination.m_FloatValues[i] = source.m_FloatValues[i];
}

void ValueArrayMaskOr(const ValueArrayMask& source, ValueArrayMask& destination)
{
    EachMaskArray(source, destination,
                  [](bool* to, const bool* from, uint32_t count)
                  {
                      for (uint32_t i = 0; i < count; ++i)
                          to[i] = to[i] || from[i];
                  });
}

void ValueArrayMaskOrFloats(const ValueArrayMask& source, ValueArrayMask& destination)
{
    for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
        destination.m_FloatValues[i] = destination.m_FloatValues[i] || source.m_FloatValues[i];
}

// Can only switch entries off: an entry stays true when both masks have it, so 1,1,0 and 1,0,1
// give 1,0,0.
void ValueArrayMaskAnd(const ValueArrayMask& source, ValueArrayMask& destination)
{
    EachMaskArray(source, destination,
                  [](bool* to, const bool* from, uint32_t count)
                  {
                      for (uint32_t i = 0; i < count; ++i)
                          to[i] = to[i] && from[i];
                  });
}

void ValueArrayMaskInvert(ValueArrayMask& mask)
{
    // The mask is passed as both operands only to reuse the traversal; the lambda ignores the
    // source and flips each entry in place.
    EachMaskArray(mask, mask,
                  [](bool* to, const bool*, uint32_t count)
                  {
                      for (uint32_t i = 0; i < count; ++i)
                          to[i] = !to[i];
                  });
}

namespace
{
// Afterwards a false flag marks exactly the entries filled here. With mask 1,0,0 and allowed
// 1,1,0, entry 0 keeps its value, entry 1 takes the default, entry 2 is left alone, and the mask
// becomes 1,0,1. A true flag therefore does not prove that a value was written, since it also
// covers entries that were not allowed. A null allowed array permits all entries.
template <class E> void FillUnmasked(const E* defaults, const bool* allowed, E* values, bool* mask, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool fill = !mask[i] && (allowed == nullptr || allowed[i]);
        if (fill)
            values[i] = defaults[i];
        mask[i] = !fill;
    }
}
} // namespace

// On false nothing has been changed, because every count is checked before the first write; the
// caller can then still run the separate steps on the same data. With 3 floats in mask and values,
// defaults holding 4 floats pass and defaults holding 2 are refused.
bool ValueArrayFillUnmaskedFromDefaults(const ValueArray& defaults, const ValueArrayMask* allowed, ValueArray& values, ValueArrayMask& mask)
{
    // The multi-pass form runs each mask step over the mask's counts and the
    // copy over the values' counts: one pass needs them equal, and the
    // defaults and the allowed flags at least as long.
    const uint32_t counts[5] = {mask.m_PositionCount, mask.m_QuaternionCount, mask.m_ScaleCount, mask.m_FloatCount, mask.m_IntCount};
    const uint32_t valueCounts[5] = {values.m_PositionCount, values.m_QuaternionCount, values.m_ScaleCount, values.m_FloatCount,
                                     values.m_IntCount};
    const uint32_t defaultCounts[5] = {defaults.m_PositionCount, defaults.m_QuaternionCount, defaults.m_ScaleCount, defaults.m_FloatCount,
                                       defaults.m_IntCount};
    // The index k means position, rotation, scale, float, int in all the count arrays, and the
    // calls below pick counts[0] to counts[4] in that same order.
    for (int k = 0; k < 5; ++k)
        if (valueCounts[k] != counts[k] || defaultCounts[k] < counts[k])
            return false;
    if (allowed != nullptr)
    {
        const uint32_t allowedCounts[5] = {allowed->m_PositionCount, allowed->m_QuaternionCount, allowed->m_ScaleCount,
                                           allowed->m_FloatCount, allowed->m_IntCount};
        for (int k = 0; k < 5; ++k)
            if (allowedCounts[k] < counts[k])
                return false;
    }
    FillUnmasked(defaults.m_PositionValues.Get(), allowed != nullptr ? allowed->m_PositionValues.Get() : nullptr,
                 values.m_PositionValues.Get(), mask.m_PositionValues.Get(), counts[0]);
    FillUnmasked(defaults.m_QuaternionValues.Get(), allowed != nullptr ? allowed->m_QuaternionValues.Get() : nullptr,
                 values.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(), counts[1]);
    FillUnmasked(defaults.m_ScaleValues.Get(), allowed != nullptr ? allowed->m_ScaleValues.Get() : nullptr, values.m_ScaleValues.Get(),
                 mask.m_ScaleValues.Get(), counts[2]);
    FillUnmasked(defaults.m_FloatValues.Get(), allowed != nullptr ? allowed->m_FloatValues.Get() : nullptr, values.m_FloatValues.Get(),
                 mask.m_FloatValues.Get(), counts[3]);
    FillUnmasked(defaults.m_IntValues.Get(), allowed != nullptr ? allowed->m_IntValues.Get() : nullptr, values.m_IntValues.Get(),
                 mask.m_IntValues.Get(), counts[4]);
    return true;
}

// An index of -1 skips that part of the transform; other indices are not checked against the
// mask's counts and must be valid slots.
void SetTransformMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, ValueArrayMask& mask, bool value)
{
    if (positionIndex != -1)
        mask.m_PositionValues[positionIndex] = value;
    if (rotationIndex != -1)
        mask.m_QuaternionValues[rotationIndex] = value;
    if (scaleIndex != -1)
        mask.m_ScaleValues[scaleIndex] = value;
}

void ClearTransformMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, ValueArrayMask& mask)
{
    SetTransformMask(positionIndex, rotationIndex, scaleIndex, mask, false);
}

// Copies the flags as they are, so a false source flag clears the destination's. Both masks are
// indexed with the same slots and must share a layout.
void CopyTransformMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArrayMask& source,
                       ValueArrayMask& destination)
{
    if (positionIndex != -1)
        destination.m_PositionValues[positionIndex] = source.m_PositionValues[positionIndex];
    if (rotationIndex != -1)
        destination.m_QuaternionValues[rotationIndex] = source.m_QuaternionValues[rotationIndex];
    if (scaleIndex != -1)
        destination.m_ScaleValues[scaleIndex] = source.m_ScaleValues[scaleIndex];
}

// Resets the weights in place; counts and storage stay, so the record can be reused without
// allocating.
void ClearValueArrayWeights(ValueArrayWeights& weights)
{
    SetEntries(weights.m_PositionValues, weights.m_PositionCount, 0.0f);
    SetEntries(weights.m_QuaternionValues, weights.m_QuaternionCount, 0.0f);
    SetEntries(weights.m_ScaleValues, weights.m_ScaleCount, 0.0f);
    SetEntries(weights.m_IntValues, weights.m_IntCount, 0.0f);
    SetEntries(weights.m_FloatValues, weights.m_FloatCount, 0.0f);
}
} // namespace gestalo
