#include "Runtime/Math/SphericalHarmonicsL2.h"

// Coefficient k of a channel multiplies these polynomials of the normal n in the shader:
// 1, y, z, x, xy, yz, 3z^2 - 1, xz, x^2 - y^2.

void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    for (int channel = 0; channel < kChannelCount; ++channel)
        GetCoefficient(channel, 0) += color[channel];
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    // The clamped cosine max(0, n . d) projected onto the bands: 1/4 for band 0, 1/2 for band 1,
    // and 15/16, 5/64 and 15/64 for the three kinds of band-2 terms.
    const float x = direction.x, y = direction.y, z = direction.z;
    const float basis[kCoefficientCount] = {
        0.25f,
        0.5f * y,
        0.5f * z,
        0.5f * x,
        0.9375f * x * y,
        0.9375f * y * z,
        0.078125f * (3.0f * z * z - 1.0f),
        0.9375f * x * z,
        0.234375f * (x * x - y * y),
    };
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        for (int k = 0; k < kCoefficientCount; ++k)
            GetCoefficient(channel, k) += basis[k] * color[channel];
    }
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[kShaderVectorCount]) const
{
    // A: (x, y, z, 1) terms, the constant part of 3z^2 - 1 folded into w.
    // B: (xy, yz, z^2, xz) terms. C: the x^2 - y^2 term of each channel, w 1.
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        const float* c = sh + channel * kCoefficientCount;
        out[channel] = Vector4f(c[3], c[1], c[2], c[0] - c[6]);
        out[channel + 3] = Vector4f(c[4], c[5], 3.0f * c[6], c[7]);
    }
    out[6] = Vector4f(GetCoefficient(0, 8), GetCoefficient(1, 8), GetCoefficient(2, 8), 1.0f);
}

bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& other) const
{
    for (int i = 0; i < kFloatCount; ++i)
    {
        if (sh[i] != other.sh[i])
            return false;
    }
    return true;
}

const char* SphericalHarmonicsL2::GetCoefficientName(int i)
{
    static const char* const kNames[kFloatCount] = {
        "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
        "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]",
    };
    return (i >= 0 && i < kFloatCount) ? kNames[i] : "";
}
