/*
 * Defines the stored records of blend trees, where each Transfer walks the fields in stored order
 * and each array travels with its count. A tree points to its nodes, and a node to its child
 * indices and its blending data. Evaluation makes one forward pass from node 0, so node 0 has to
 * be the root and a parent has to come before its children in the node array. Nodes stored at
 * version 1 are converted while they are read.
 */
#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlobTransfer.h"

// The compiled blend trees of a controller's states: a flat array of nodes
// whose leaves play clips and whose inner nodes mix their children by one or
// two parameters. Each node carries the data of every kind of blending (the
// binary form always holds all three records); which one it uses follows from
// its m_BlendType:
//   0 one parameter along thresholds (m_Blend1dData)
//   1 two parameters, direction pair; 2 polar and 3 planar gradient bands
//     (m_Blend2dData)
//   4 each child by its own parameter (m_BlendDirectData)
// Child indices and clip ids are stored data: the controller's check refuses a
// constant whose indices leave its arrays.
namespace gestalo
{
// Two floats stored as a "Vector2f".
struct float2
{
    float x = 0.0f;
    float y = 0.0f;

    // Two floats of four bytes each.
    static constexpr size_t kSerializedMinimumSize = 8;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, x, "x");
        BlobValue(transfer, y, "y");
    }
};

struct Blend1dDataConstant
{
    // Children of the node beyond this count get weight 0.
    uint32_t m_ChildCount = 0;
    // Expected in ascending order: the input is clamped between the first and last entries and
    // then placed between two neighbours.
    OffsetPtr<float> m_ChildThresholdArray;

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_ChildThresholdArray, m_ChildCount, "m_ChildThresholdArray");
    }
    VELTO_BLOB_TRANSFERS()
};

// The children that can limit one child's weight in gradient-band blending; no others are
// compared.
struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;

    // An empty list still stores its four-byte count.
    static constexpr size_t kSerializedMinimumSize = 4;
    static const char* GetTypeString() { return "MotionNeighborList"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_NeighborArray, m_Count, "m_NeighborArray");
    }
    VELTO_BLOB_TRANSFERS()
};

struct Blend2dDataConstant
{
    // Must reach the node's child count, or two-parameter blending gives every child weight 0.
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<float2> m_ChildPositionArray;
    // Used by the polar kind only, where a missing entry counts as magnitude 0.
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    // The pair arrays are square tables over n children: the entry for child i and neighbour j
    // sits at i + j * n, so with n = 3 the pair (1, 2) is entry 7. Kinds 2 and 3 need n * n
    // entries in both arrays.
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<float2> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    // A child without a list here is limited by no neighbour.
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_ChildPositionArray, m_ChildPositionCount, "m_ChildPositionArray");
        BlobArray(transfer, m_ChildMagnitudeArray, m_ChildMagnitudeCount, "m_ChildMagnitudeArray");
        BlobArray(transfer, m_ChildPairVectorArray, m_ChildPairVectorCount, "m_ChildPairVectorArray");
        BlobArray(transfer, m_ChildPairAvgMagInvArray, m_ChildPairAvgMagInvCount, "m_ChildPairAvgMagInvArray");
        BlobArray(transfer, m_ChildNeighborListArray, m_ChildNeighborListCount, "m_ChildNeighborListArray");
    }
    VELTO_BLOB_TRANSFERS()
};

struct BlendDirectDataConstant
{
    // One parameter id per child; children past the count get weight 0.
    uint32_t m_ChildBlendEventIDCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    // When set, the weights are divided by their total, but only if that total exceeds 1.
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_ChildBlendEventIDArray, m_ChildBlendEventIDCount, "m_ChildBlendEventIDArray");
        BlobValue(transfer, m_NormalizedBlendValues, "m_NormalizedBlendValues");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()
};

struct BlendTreeNodeConstant
{
    // Marks an absent id. A node whose m_ClipID is anything else is treated as a leaf, and its
    // children are not visited.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = kNone;
    // Looked up only for kinds 1 to 3.
    uint32_t m_BlendEventYID = kNone;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNone;
    // Multiplies the clip's length in the blended duration, and its inverse becomes the leaf's
    // time scale; 0 gives a time scale of 1.
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 2);
        BlobValue(transfer, m_BlendType, "m_BlendType");
        BlobValue(transfer, m_BlendEventID, "m_BlendEventID");
        BlobValue(transfer, m_BlendEventYID, "m_BlendEventYID");
        BlobArray(transfer, m_ChildIndices, m_ChildCount, "m_ChildIndices");
        BlobPtr(transfer, m_Blend1dData, "m_Blend1dData");
        BlobPtr(transfer, m_Blend2dData, "m_Blend2dData");
        BlobPtr(transfer, m_BlendDirectData, "m_BlendDirectData");
        BlobValue(transfer, m_ClipID, "m_ClipID");
        BlobValue(transfer, m_Duration, "m_Duration");
        BlobValue(transfer, m_CycleOffset, "m_CycleOffset");
        BlobValue(transfer, m_Mirror, "m_Mirror");
        BlobAlign(transfer);
        // Compiled only for the safe reader. It runs after the current fields, so m_Blend1dData
        // may already hold a record by then.
        if constexpr (blob_detail::kIsSafeRead<TransferFunction>)
            if (transfer.IsStoredVersion(1))
                ReadNodeThresholds(transfer);
    }
    VELTO_BLOB_TRANSFERS()

private:
    // Nodes stored at version 1 held their thresholds themselves.
    void ReadNodeThresholds(SafeReader& reader)
    {
        if (m_Blend1dData.IsNull())
        {
            memory::RuntimeBaseAllocator* allocator = blob_detail::AllocatorOf(reader);
            CheckOrReturn(allocator != nullptr, "animation blob read without a blob allocator");
            m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(*allocator));
        }
        // Reads the array at the node's own level, where version 1 kept it, and places array and
        // count in the nested record, so evaluation sees a single layout.
        BlobArray(reader, m_Blend1dData->m_ChildThresholdArray, m_Blend1dData->m_ChildCount, "m_ChildThresholdArray");
    }
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_NodeArray, m_NodeCount, "m_NodeArray");
    }
    VELTO_BLOB_TRANSFERS()
};
} // namespace gestalo
