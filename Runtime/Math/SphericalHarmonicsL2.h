#pragma once

#include <cstddef>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// Order-2 spherical harmonics of RGB light: 9 coefficients per channel, red first
// (stored as "sh[ 0]".."sh[26]"). The coefficients are scaled so that the shader sum
// over the seven packed vectors gives the diffuse light for a normal: a constant
// colour C gives C in every direction.
struct SphericalHarmonicsL2
{
    enum
    {
        kCoefficientCount = 9,
        kChannelCount = 3,
        kFloatCount = 27,
        kShaderVectorCount = 7
    };

    float sh[kFloatCount];

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void SetZero();
    // this += other * weight.
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // A constant colour from every direction (alpha ignored).
    void AddAmbient(const ColorRGBAf& color);
    // Light of the given colour arriving from the unit direction (towards the light), lighting a
    // facing surface as colour * max(0, n . direction) would, to second order.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    // The seven shader vectors "velto_SHAr", "velto_SHAg", "velto_SHAb", "velto_SHBr", "velto_SHBg",
    // "velto_SHBb", "velto_SHC".
    void GetShaderConstants(Vector4f out[kShaderVectorCount]) const;

    bool operator==(const SphericalHarmonicsL2& other) const;
    bool operator!=(const SphericalHarmonicsL2& other) const { return !(*this == other); }

    // The stored name of coefficient i: "sh[ 0]" .. "sh[ 9]", "sh[10]" .. "sh[26]".
    static const char* GetCoefficientName(int i);

    // Stored as "SphericalHarmonicsL2": the 27 floats in order, each a field of
    // its own, with no alignment between them. A reader that finds a
    // coefficient missing leaves it as it was.
    static constexpr size_t kSerializedMinimumSize = kFloatCount * sizeof(float);
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], GetCoefficientName(i));
    }
};

static_assert(sizeof(SphericalHarmonicsL2) == 108);
