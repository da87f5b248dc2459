/*
 * Picks the four decode numbers for a lightmap usage value from fixed tables. Both functions are
 * pure, and unknown usages fall through to the neutral (1, 1, 0, 0).
 */
#include "Runtime/Graphics/Image/TextureDecodeValues.h"

#include "Runtime/Math/ColorSpace.h"

Vector4f GetTextureDecodeValues(int32_t usage, bool linear)
{
    switch (usage)
    {
    case 1:
    case 7:
        return linear ? Vector4f(4.5947938f, 1.0f, 0.0f, 0.0f) : Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
    case 2:
    case 5:
    case 9:
        return linear ? Vector4f(34.493244f, 2.2f, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

Vector4f GetTextureDecodeValuesWithIntensity(int32_t usage, bool linear, int32_t colorSpace, float intensity)
{
    const bool linearSpace = colorSpace == kLinearColorSpace;
    Vector4f values(1.0f, 1.0f, 0.0f, 0.0f);
    switch (usage)
    {
    case 0:
        values.x = linearSpace ? GammaToLinearSpace(intensity) : intensity;
        break;
    case 1:
    case 7:
        // The doubling comes before the conversion because both 2 and the intensity are
        // gamma-space factors.
        values.x = 2.0f * intensity;
        if (linear)
            values.x = GammaToLinearSpace(values.x);
        break;
    case 2:
    case 5:
    case 9:
        values.w = 1.0f;
        if (linear)
        {
            // Here 34.493244 is already linear, so only the intensity is converted.
            values.x = GammaToLinearSpace(intensity) * 34.493244f;
            values.y = 2.2f;
        }
        else
            values.x = 5.0f * (linearSpace ? GammaToLinearSpace(intensity) : intensity);
        // A texture not stored as sRGB can still be used in linear space, so colorSpace decides;
        // in gamma space intensity 2 gives 10.
        break;
    case 4:
        values.x = 2.0f;
        values.z = -1.0f;
        break;
    default:
        break;
    }
    return values;
}
