#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"

// Byte by byte a + floor((s (b - a) + 128) / 256): s = 255 stops one short of b.
ColorRGBA32 LerpColorBytes(ColorRGBA32 a, ColorRGBA32 b, int32_t s);

enum MinMaxGradientState : uint16_t
{
    kMinMaxGradientColor = 0,        // maxColor
    kMinMaxGradientGradient = 1,     // the upper gradient
    kMinMaxGradientTwoColors = 2,    // random between minColor and maxColor
    kMinMaxGradientTwoGradients = 3, // random between the two gradients
    kMinMaxGradientRandomColor = 4,  // a random colour sampled from the upper gradient
};

// A colour that is constant, a gradient, or random between two colours or two
// gradients; any caller may keep one (the particle modules do). Gradient
// storage is created when a mode first needs it, under the value's label.
class MinMaxGradient
{
public:
    explicit MinMaxGradient(MemLabelId label, uint16_t mode = kMinMaxGradientColor);
    MinMaxGradient(const MinMaxGradient& other);
    MinMaxGradient& operator=(const MinMaxGradient& other);
    ~MinMaxGradient();

    // Both colours white, existing gradients default, the mode set and the
    // storages it uses created.
    void Reset(uint16_t mode);

    bool UsesMaxGradient() const
    {
        return minMaxState == kMinMaxGradientGradient || minMaxState == kMinMaxGradientTwoGradients ||
               minMaxState == kMinMaxGradientRandomColor;
    }
    bool UsesMinGradient() const { return minMaxState == kMinMaxGradientTwoGradients; }

    Gradient& EditMaxGradient();
    Gradient& EditMinGradient();
    const Gradient* GetMaxGradient() const { return m_MaxGradient; }
    const Gradient* GetMinGradient() const { return m_MinGradient; }

    // Modes 1 and 4: the upper gradient's table into the first; mode 3 also
    // the lower one's into the second; other modes build nothing.
    void BuildLookupTables(GradientLookupTable& upper, GradientLookupTable& lower) const;

    // Four 8-bit colours at times t with random fractions fr, by the mode: the
    // upper colour; the upper gradient at t; the two colours blended by fr;
    // the two gradients at t blended by the byte fraction truncate(fr * 255);
    // or (mode 4) the upper gradient at time fr by its own mode. The instance
    // says whether the lower and the upper gradient are read blended or
    // fixed in modes 1 and 3 (ChooseGradientInstance picks it).
    template <bool LowerFixed, bool UpperFixed> void EvaluateToColor32(const float t[4], const float fr[4], ColorRGBA32 out[4]) const;
    // The instance the gradients' own modes call for.
    void EvaluateToColor32(const float t[4], const float fr[4], ColorRGBA32 out[4]) const;
    bool IsLowerFixed() const;
    bool IsUpperFixed() const;

    // Stored as "MinMaxGradient", version 2: "minMaxState" (UInt16),
    // alignment, "minColor", "maxColor", "maxGradient", "minGradient"; a
    // gradient the mode does not use is a default one. Version-1 data held
    // the colours as 8-bit colours.
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    // The fields in the value's order: label, lower and upper gradient,
    // colours, state.
    MemLabelId m_Label;
    Gradient* m_MinGradient;
    Gradient* m_MaxGradient;

public:
    ColorRGBAf minColor;
    ColorRGBAf maxColor;
    uint16_t minMaxState;

private:
    void FreeGradients();
};

template <class TransferFunction> void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    bool converted = false;
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            ColorRGBA32 minBytes(255, 255, 255, 255);
            ColorRGBA32 maxBytes(255, 255, 255, 255);
            transfer.Transfer(minBytes, "minColor");
            transfer.Transfer(maxBytes, "maxColor");
            minColor = minBytes.ToColorRGBAf();
            maxColor = maxBytes.ToColorRGBAf();
            converted = true;
        }
    }
    if (!converted)
    {
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
    {
        Gradient unused;
        transfer.Transfer(UsesMaxGradient() ? EditMaxGradient() : unused, "maxGradient");
    }
    {
        Gradient unused;
        transfer.Transfer(UsesMinGradient() ? EditMinGradient() : unused, "minGradient");
    }
}
