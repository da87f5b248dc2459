#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/Xform.h"
#include "Runtime/Utilities/StringFormat.h"

// The bone hierarchy of an avatar and the poses over it, as blob records.
// Creation, copies and the local/global conversions are in
// Runtime/Animation/Humanoid/SkeletonPoseOps.h.
namespace gestalo
{
// One bone: its parent's index in the same skeleton and its axes' index in the
// skeleton's axes array, -1 for none.
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_ParentId, "m_ParentId");
        BlobValue(transfer, m_AxesId, "m_AxesId");
    }
};

// Per-axis rotation limits. A minimum above the maximum marks limits not
// filled yet.
struct Limit
{
    float3 m_Min{1.0f, 1.0f, 1.0f};
    float3 m_Max{-1.0f, -1.0f, -1.0f};

    static const char* GetTypeString() { return "Limit"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_Min, "m_Min");
        BlobValue(transfer, m_Max, "m_Max");
    }
};

// The rotation frame and limits of a bone.
struct Axes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    float3 m_Sgn{1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_PreQ, "m_PreQ");
        BlobValue(transfer, m_PostQ, "m_PostQ");
        BlobValue(transfer, m_Sgn, "m_Sgn");
        BlobValue(transfer, m_Limit, "m_Limit");
        BlobValue(transfer, m_Length, "m_Length");
        BlobValue(transfer, m_Type, "m_Type");
    }
};

// Nodes and their identifiers (one count for both arrays), and the axes.
// Node i's identifier is the CRC-32 of its "/"-joined path below the avatar
// root (the root's path is empty). Parents precede their children.
struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        uint32_t nodeCount = m_Count;
        BlobArray(transfer, m_Node, nodeCount, "m_Node");
        uint32_t idCount = m_Count;
        BlobSharedCountArray(transfer, m_ID, idCount, "m_ID");
        if constexpr (blob_detail::kIsSafeRead<TransferFunction> || blob_detail::kIsBinaryRead<TransferFunction>)
            SettleNodeCount(nodeCount, idCount);
        BlobArray(transfer, m_AxesArray, m_AxesCount, "m_AxesArray");
    }
    VELTO_BLOB_TRANSFERS()

private:
    // After a read: both arrays keep the smaller of their stored lengths (a
    // differing pair is reported).
    void SettleNodeCount(uint32_t nodeCount, uint32_t idCount)
    {
        if (nodeCount != idCount)
            ErrorString(Format("skeleton read with %u nodes and %u node identifiers: both truncated to %u", nodeCount, idCount,
                               nodeCount < idCount ? nodeCount : idCount)
                            .c_str());
        m_Count = nodeCount < idCount ? nodeCount : idCount;
    }
};

// One transform per node of a skeleton, local or global.
struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { BlobArray(transfer, m_X, m_Count, "m_X"); }
    VELTO_BLOB_TRANSFERS()
};
} // namespace gestalo
