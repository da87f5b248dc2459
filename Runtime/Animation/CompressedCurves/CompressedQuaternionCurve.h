#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/CoreString.h"

// A rotation curve of an animation clip: the path of the animated transform
// and its quaternion keys.
struct QuaternionCurve
{
    core::string path;
    AnimationCurveQuaternion curve{kMemAnimation};

    // Stored as "QuaternionCurve": the curve, then the path.
    static const char* GetTypeString() { return "QuaternionCurve"; }
    static constexpr size_t kSerializedMinimumSize = 20;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// A quaternion curve in its lossy stored form.
struct CompressedAnimationCurve
{
    // Key times in hundredths of a second from the curve's start (or from 0
    // when no key is earlier), each stored as the difference to the previous.
    PackedBitVectorInt m_Times;
    PackedBitVectorQuat m_Values;
    // The in slopes of all keys (4 per key), followed by their out slopes when
    // any key's out slope differs from its in slope (8 per key).
    PackedBitVectorFloat m_Slopes;
    int32_t m_PreInfinity = kCurveWrapClamp;
    int32_t m_PostInfinity = kCurveWrapClamp;
    core::string m_Path;

    // Stored as "CompressedAnimationCurve": the path first, then the three
    // packed vectors and the two wrap modes.
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    static constexpr size_t kSerializedMinimumSize = 52;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

void CompressQuaternionCurve(const QuaternionCurve& source, CompressedAnimationCurve& compressed);
// Key weights come back unweighted (mode 0, weights 1/3). A curve whose first
// key was before 0 comes back shifted to start at 0.
void DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& target);
