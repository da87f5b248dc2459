#pragma once

#include <cstdint>
#include <initializer_list>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/HumanPose.h"
#include "Runtime/Animation/Data/Xform.h"

// The compiled form of an animation clip: its curves in three encodings
// (streamed keys, dense samples, constant values), the reference data of root
// motion and humanoid playback, its time range, loop and root-motion settings,
// a fixed table of 200 generic value indices and two value arrays. A blob in
// the owning clip's chained allocator.
namespace gestalo
{
constexpr uint32_t kClipIndexArraySize = 200;

// Key blocks in 32-bit words: block time (float), key count K (int32), then K
// keys of curve index (int32) and four cubic coefficients.
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, data, dataSize, "data");
        BlobValue(transfer, curveCount, "curveCount");
    }
    VELTO_BLOB_TRANSFERS()
};

// Frame-major samples: m_FrameCount frames of m_CurveCount floats.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_FrameCount, "m_FrameCount");
        BlobValue(transfer, m_CurveCount, "m_CurveCount");
        BlobValue(transfer, m_SampleRate, "m_SampleRate");
        BlobValue(transfer, m_BeginTime, "m_BeginTime");
        BlobArray(transfer, m_SampleArray, m_SampleArraySize, "m_SampleArray");
    }
    VELTO_BLOB_TRANSFERS()
};

// One value per curve; the count is the data's length.
struct ConstantClip
{
    uint32_t curveCount = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { BlobArray(transfer, data, curveCount, "data"); }
    VELTO_BLOB_TRANSFERS()
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;

    static const char* GetTypeString() { return "Clip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_StreamedClip, "m_StreamedClip");
        BlobValue(transfer, m_DenseClip, "m_DenseClip");
        BlobValue(transfer, m_ConstantClip, "m_ConstantClip");
    }
    VELTO_BLOB_TRANSFERS()

    // Values the three encodings give together.
    uint64_t GetTotalValueCount() const
    {
        return uint64_t(m_StreamedClip.curveCount) + m_DenseClip.m_CurveCount + m_ConstantClip.curveCount;
    }
};

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    static constexpr size_t kSerializedMinimumSize = 8;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_Start, "m_Start");
        BlobValue(transfer, m_Stop, "m_Stop");
    }
    VELTO_BLOB_TRANSFERS()
};

struct ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed{0.0f, 0.0f, 0.0f};
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kClipIndexArraySize];
    uint32_t m_ValueArrayCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_IndexArray)
            index = -1;
        // The identity's unused fourth scale component is 1 in the image too.
        for (xform* x : {&m_StartX, &m_StopX, &m_LeftFootStartX, &m_RightFootStartX})
            x->s.w = 1.0f;
    }

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 3);
        BlobValue(transfer, m_DeltaPose, "m_DeltaPose");
        BlobValue(transfer, m_StartX, "m_StartX");
        BlobValue(transfer, m_StopX, "m_StopX");
        BlobValue(transfer, m_LeftFootStartX, "m_LeftFootStartX");
        BlobValue(transfer, m_RightFootStartX, "m_RightFootStartX");
        BlobValue(transfer, m_AverageSpeed, "m_AverageSpeed");
        BlobPtr(transfer, m_Clip, "m_Clip");
        BlobValue(transfer, m_StartTime, "m_StartTime");
        BlobValue(transfer, m_StopTime, "m_StopTime");
        BlobValue(transfer, m_OrientationOffsetY, "m_OrientationOffsetY");
        BlobValue(transfer, m_Level, "m_Level");
        BlobValue(transfer, m_CycleOffset, "m_CycleOffset");
        BlobValue(transfer, m_AverageAngularSpeed, "m_AverageAngularSpeed");
        BlobStaticArray(transfer, m_IndexArray, "m_IndexArray");
        BlobArray(transfer, m_ValueArrayDelta, m_ValueArrayCount, "m_ValueArrayDelta");
        BlobArray(transfer, m_ValueArrayReferencePose, m_ValueArrayReferencePoseCount, "m_ValueArrayReferencePose");
        BlobValue(transfer, m_Mirror, "m_Mirror");
        BlobValue(transfer, m_LoopTime, "m_LoopTime");
        BlobValue(transfer, m_LoopBlend, "m_LoopBlend");
        if constexpr (blob_detail::kIsSafeRead<TransferFunction>)
            if (transfer.IsStoredVersionAtMost(1))
                m_LoopTime = m_LoopBlend;
        BlobValue(transfer, m_LoopBlendOrientation, "m_LoopBlendOrientation");
        BlobValue(transfer, m_LoopBlendPositionY, "m_LoopBlendPositionY");
        BlobValue(transfer, m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        BlobValue(transfer, m_StartAtOrigin, "m_StartAtOrigin");
        BlobValue(transfer, m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        BlobValue(transfer, m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        BlobValue(transfer, m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        BlobValue(transfer, m_HeightFromFeet, "m_HeightFromFeet");
        BlobAlign(transfer);
        if constexpr (blob_detail::kIsSafeRead<TransferFunction>)
            if (transfer.IsStoredVersionAtMost(2))
                UpgradeIndexArrayVersion2();
    }
    VELTO_BLOB_TRANSFERS()

    // Older constants had three generic values fewer before index 51: entries
    // 48 to 196 move up by three (from the top down); 48 to 50 keep theirs.
    void UpgradeIndexArrayVersion2()
    {
        for (int k = 196; k >= 48; --k)
            m_IndexArray[k + 3] = m_IndexArray[k];
    }
};

static_assert(sizeof(Clip) == 72 && alignof(Clip) == 8, "the clip's image layout");
static_assert(sizeof(ClipMuscleConstant) == 2400 && alignof(ClipMuscleConstant) == 16, "the muscle clip's image layout");

// Null when the constant's compiled data can be sampled without leaving its
// arrays, else what is wrong: the streamed blocks lie inside the data with
// curve indices below its curve count and ascending times; the dense samples
// are frame count times curve count (at least one frame when there are
// curves); every index entry is -1 or below the value count; the value deltas
// and reference pose have the value count or no entries.
const char* CheckClipMuscleConstant(const ClipMuscleConstant& constant);
} // namespace gestalo
