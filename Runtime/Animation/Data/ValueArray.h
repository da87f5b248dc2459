#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/Xform.h"

namespace gestalo
{
// Value kinds of a ValueConstant: which typed array of a ValueArray holds the
// value. Other kinds (kNoValueKind, 2, 5) have no slot.
enum ValueKind : uint32_t
{
    kFloatValue = 1,
    kIntValue = 3,
    kBoolValue = 4,
    kPositionValue = 6,
    kRotationValue = 7,
    kScaleValue = 8,
    kTriggerValue = 9,
    kNoValueKind = 10,
};

// One named value: its identifier, kind and index in its kind's array.
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = kNoValueKind;
    uint32_t m_Index = 0;

    static constexpr size_t kSerializedMinimumSize = 12;
    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_ID, "m_ID");
        BlobValue(transfer, m_Type, "m_Type");
        BlobValue(transfer, m_Index, "m_Index");
    }
};

// The list of named values of a controller or clip.
struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_ValueArray, m_Count, "m_ValueArray");
    }
    VELTO_BLOB_TRANSFERS()
};

// One set of values, each kind in its own typed array.
struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float3> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float3> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_PositionValues, m_PositionCount, "m_PositionValues");
        BlobArray(transfer, m_QuaternionValues, m_QuaternionCount, "m_QuaternionValues");
        BlobArray(transfer, m_ScaleValues, m_ScaleCount, "m_ScaleValues");
        BlobArray(transfer, m_FloatValues, m_FloatCount, "m_FloatValues");
        BlobArray(transfer, m_IntValues, m_IntCount, "m_IntValues");
        BlobArray(transfer, m_BoolValues, m_BoolCount, "m_BoolValues");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()
};

// Per kind, which values take part: positions, rotations, scales, floats,
// integers (no booleans).
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
};

// Per value the sum of the weights added into it: positions, rotations,
// scales, integers, floats (integers before floats).
struct ValueArrayWeights
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// Creation. The value array is one block (record and arrays, 64-byte aligned),
// released with one Deallocate of the record; the mask and the weights are a
// record and one element block each (DestroyRecordWithOnePointer).
ValueArray* CreateValueArray(const ValueArrayConstant* constant, RuntimeBaseAllocator& allocator);
ValueArray* CreateFloatValueArray(const ValueArrayConstant* constant, RuntimeBaseAllocator& allocator);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, RuntimeBaseAllocator& allocator);
ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant* constant, RuntimeBaseAllocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& allocator);
void DestroyValueArrayWeights(ValueArrayWeights* weights, RuntimeBaseAllocator& allocator);

// Constant helpers.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);
ValueArrayConstant* CreateValueArrayConstant(uint32_t kind, uint32_t count, RuntimeBaseAllocator& allocator);
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant* constant, uint32_t count, RuntimeBaseAllocator& allocator);

// Copies.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
void ValueArrayCopyFloats(const ValueArray& source, ValueArray& destination);
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayCopyFloatsMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// ValueArrayCopyMasked(source, destination, mask) and then
// ValueArrayMaskOr(mask, destinationMask), in one pass over the slots where
// the destination and its mask have the same counts.
void ValueArrayCopyMaskedAndMark(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& destinationMask);
void CopyTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& source,
                         ValueArray& destination);
void ValueArrayCopyFromMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
void ValueArrayCopyToMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                            const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);

// Masks (loops run over the counts of the mask written).
void ValueArrayMaskSetAll(ValueArrayMask& mask, bool value);
void ValueArrayMaskClear(ValueArrayMask& mask);
void ValueArrayMaskSetFloats(ValueArrayMask& mask, bool value);
void ValueArrayMaskClearFloats(ValueArrayMask& mask);
void ValueArrayMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskCopyFloats(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskOr(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskOrFloats(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskAnd(const ValueArrayMask& source, ValueArrayMask& destination);
void ValueArrayMaskInvert(ValueArrayMask& mask);
// In one pass: the defaults into every value whose flag is clear and whose
// flag in `allowed` (when given) is set; the mask becomes mask OR NOT
// allowed (a filled value's flag stays clear). The same as inverting the
// mask, AND-ing `allowed` into it, copying the defaults under it and
// inverting it back. Answers false, changing nothing, when the values'
// counts differ from the mask's or the defaults or `allowed` are shorter.
bool ValueArrayFillUnmaskedFromDefaults(const ValueArray& defaults, const ValueArrayMask* allowed, ValueArray& values,
                                        ValueArrayMask& mask);
void SetTransformMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, ValueArrayMask& mask, bool value);
void ClearTransformMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, ValueArrayMask& mask);
void CopyTransformMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArrayMask& source,
                       ValueArrayMask& destination);

// Weights.
void ClearValueArrayWeights(ValueArrayWeights& weights);

// Combining whole value arrays.
void ValueArrayAccumulate(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& touched,
                          ValueArrayWeights& weights, float weight);
void ValueArrayAccumulateFloats(const ValueArray& source, const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& touched,
                                ValueArrayWeights& weights, float weight);
void ValueArrayComplete(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeights& weights, ValueArray& destination);
void ValueArrayCompleteFloats(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeights& weights,
                              ValueArray& destination);
void ValueArrayLayerBlend(const ValueArray& base, const ValueArray& source, const ValueArrayMask& mask, bool additive,
                          ValueArray& destination, ValueArrayMask& touched, float weight);
void ValueArrayLayerBlendFloats(const ValueArray& base, const ValueArray& source, const ValueArrayMask& mask, bool additive,
                                ValueArray& destination, ValueArrayMask& touched, float weight);
void ValueArraySubtract(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination);
void ValueArraySubtractFloats(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination);
void ValueArrayAddDifference(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& destination, float weight);
void ValueArrayAddDifferenceFloats(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& destination,
                                   float weight);

// Combining one transform: one position, rotation and scale element by index
// (-1 skips that kind).
void AccumulateTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& source,
                               const ValueArrayMask& mask, ValueArray& destination, ValueArrayMask& touched, ValueArrayWeights& weights,
                               float weight);
void CompleteTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray* defaults,
                             const ValueArrayMask& mask, const ValueArrayWeights& weights, ValueArray& destination);
void LayerBlendTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& base,
                               const ValueArray& source, const ValueArrayMask& mask, bool additive, ValueArray& destination, float weight,
                               ValueArrayMask& touched);
void SubtractTransformReference(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const xform& reference,
                                ValueArray& destination);
void AddTransformDifference(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const xform& a, const xform& b,
                            ValueArray& destination, float weight);
} // namespace gestalo
