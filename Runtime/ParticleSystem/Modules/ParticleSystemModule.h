#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Utilities/dynamic_array.h"

// The base of every particle module. A module states its fields once, in a
// Transfer member template that every transfer kind runs (the type tree, the
// type-converting, binary and JSON readers, the writer and the pointer
// visitor); `enabled` comes first, then the module's fields through the
// routines below, each of which clamps the value in memory after the field in
// every kind (the writer writes the value as it was).
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledByDefault = false) : enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() = default;
    // Every setting to its default.
    virtual void ResetDefaults() = 0;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    bool enabled;

protected:
    ParticleSystemModule(const ParticleSystemModule&) = default;
    ParticleSystemModule& operator=(const ParticleSystemModule&) = default;

    // "enabled" (bool) and an alignment point; absent data keeps the value.
    template <class TransferFunction> void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
    // The main module's form: enabled is set before the field, so data
    // without it gives an enabled module.
    template <class TransferFunction> void TransferEnabledForcedOn(TransferFunction& transfer)
    {
        enabled = true;
        TransferEnabled(transfer);
    }
};

// The base of the property records that are not modules (the main settings,
// the emission data and bursts).
class IParticleSystemProperties
{
public:
    virtual ~IParticleSystemProperties() = default;
    virtual void ResetDefaults() = 0;

protected:
    IParticleSystemProperties() = default;
    IParticleSystemProperties(const IParticleSystemProperties&) = default;
    IParticleSystemProperties& operator=(const IParticleSystemProperties&) = default;
};

// The ranges of `scalar` and `minScalar` of the clamped MinMaxCurve fields.
enum class MinMaxCurveClamp : int
{
    kNonNegative, // at or below 0 becomes 0
    kSigned,      // [-100000, 100000]
    kSize,        // [0, 100000]
    kAngle,       // [-1745.3292, 1745.3292] radians (100000 degrees)
    kLifetime,    // at least 0.0001
    kRate,        // [0, 10000000]
    kShare,       // [0, 1]
    kBounce,      // [0, 2]
    kSheet,       // [0, 0.9999]
};

enum class FloatClamp : int
{
    kUnit,                  // [0, 1]
    kNonNegative,           // at or below 0 becomes 0
    kAtLeastTenThousandth,  // at least 0.0001
    kTenThousandthTo100000, // [0.0001, 100000]
    kAtLeastOne,            // at least 1
    kCycleLength,           // [0.05, 100000]
    kSimulationSpeed,       // [0, 100]
    kOneToFour,             // [1, 4]
};

enum class IntClamp : int
{
    kNonNegative, // at least 0
    kZeroToOne,
    kZeroToTwo,
    kZeroToThree,
    kZeroToFour,
    kOneToFour,  // at or below 0 becomes 1
    kAtLeastOne, // at or below 0 becomes 1
    kBurstCount, // [0, 8]
};

// The remap of a speed range (x to 0, y to 1) as t = offset + speed * scale:
// scale = 1 / (y - x), or x itself when the ends are within 1e-9
// (GetRangeRemap of the integrated forms).
struct SpeedScaleOffset
{
    float scale;
    float offset;
};
SpeedScaleOffset SpeedRangeToScaleOffset(float x, float y);

// Clamps scalar, rebuilds the polynomial form (bit 0), then clamps minScalar.
void ClampScalars(MinMaxCurve& curve, MinMaxCurveClamp kind);
float ClampFloat(float value, FloatClamp kind);
int32_t ClampInt(int32_t value, IntClamp kind);

// A named "MinMaxCurve" field; every transfer of it rebuilds the polynomial form.
template <class TransferFunction> void TransferMinMaxCurve(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    transfer.Transfer(curve, name);
}
template <class TransferFunction>
void TransferMinMaxCurve(TransferFunction& transfer, MinMaxCurve& curve, const char* name, MinMaxCurveClamp kind)
{
    transfer.Transfer(curve, name);
    ClampScalars(curve, kind);
}
template <class TransferFunction> void TransferMinMaxGradient(TransferFunction& transfer, MinMaxGradient& gradient, const char* name)
{
    transfer.Transfer(gradient, name);
}
template <class TransferFunction> void TransferFloat(TransferFunction& transfer, float& value, const char* name, FloatClamp kind)
{
    transfer.Transfer(value, name);
    value = ClampFloat(value, kind);
}
template <class TransferFunction> void TransferInt(TransferFunction& transfer, int32_t& value, const char* name, IntClamp kind)
{
    transfer.Transfer(value, name);
    value = ClampInt(value, kind);
}

// A layer mask stored as "BitField" version 2 with "m_Bits" (unsigned int).
// Version-1 data with bit 5 set also sets bits 16 to 31.
struct BitFieldTransfer
{
    BitField& value;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(value.m_Bits, "m_Bits");
        if constexpr (TransferFunction::kIsReading)
            if (transfer.IsStoredVersion(1) && (value.m_Bits & 0x20u) != 0)
                value.m_Bits |= 0xFFFF0000u;
    }
};
template <class TransferFunction> void TransferBitField(TransferFunction& transfer, BitField& value, const char* name)
{
    BitFieldTransfer field{value};
    transfer.Transfer(field, name);
}

// The binary read of an array of persistent pointers: a 32-bit count (refused
// when the bytes left cannot hold that many 12-byte references), the array
// resized with new entries none, then each reference read and resolved.
template <class T> void ReadPPtrArray(StreamBinaryReader& reader, dynamic_array<PPtr<T>>& array)
{
    uint32_t count = 0;
    reader.TransferBasicData(count);
    if (!reader.AcceptCount(count, 12))
        count = 0;
    array.resize_initialized(count, PPtr<T>());
    for (PPtr<T>& pointer : array)
        pointer.Transfer(reader);
}

// Each instance id of the array handed to the visitor's functor, the answer
// stored back when the visitor writes back.
template <class T> void TransferRemapPPtrArray(PPtrRemapTransfer& transfer, dynamic_array<PPtr<T>>& array)
{
    for (PPtr<T>& pointer : array)
        pointer.SetInstanceID(transfer.RemapInstanceID(pointer.GetInstanceID()));
}
