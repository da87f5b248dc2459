/*
 * Projects one cube face onto nine spherical harmonics coefficients per colour channel and adds
 * the result to a running total. Each texel becomes a direction, is weighted by the solid angle it
 * covers and multiplied by the basis in that direction. A face is scaled to one sixth of the
 * sphere, so a full environment takes one call per face into the same sh, with that face's axes.
 */
#include "Runtime/Graphics/Image/SphericalHarmonicsFromCubemap.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/ColorSpace.h"

namespace
{
// The cosine-lobe convolution per band (1, 2/3, 1/4) folded into the basis
// normalisation, with the signs of the stored convention.
const float kCubemapFaceSHFactors[SphericalHarmonicsL2::kCoefficientCount] = {
    0.2820948f, -0.3257350f, 0.3257350f, -0.3257350f, 0.2731371f, -0.2731371f, 0.0788479f, -0.2731371f, 0.1365685f,
};

// The third vector of each entry runs +X, -X, +Y, -Y, +Z, -Z; the other two are unit vectors
// perpendicular to it.
const CubemapFaceBasis kCubemapFaceBases[6] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},   {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},  {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
};

void ReadCubemapFaceTexel(const uint8_t* texel, TextureFormat format, bool convertSRGB, float rgb[3])
{
    if (format == kTexFormatARGB32)
    {
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<float>(texel[1 + c]) * 0.003921569f;
    }
    else
    {
        // The caller admits two formats, so this is the float one. Alpha comes first and is
        // skipped; memcpy puts no alignment demand on the texel.
        float argb[4];
        std::memcpy(argb, texel, sizeof(argb));
        for (int c = 0; c < 3; ++c)
            rgb[c] = argb[1 + c];
    }
    if (convertSRGB)
        for (int c = 0; c < 3; ++c)
            rgb[c] = GammaToLinearSpace(rgb[c]);
}
} // namespace

const CubemapFaceBasis& GetCubemapFaceBasis(int face)
{
    return kCubemapFaceBases[face >= 0 && face < 6 ? face : 0];
}

void AddCubemapFaceToSH(SphericalHarmonicsL2& sh, const ImageView& faceImage, int faceIndex, const Vector3f& uAxis, const Vector3f& vAxis,
                        const Vector3f& centreDir, bool convertSRGB)
{
    (void)faceIndex;
    const TextureFormat format = faceImage.format;
    if ((format != kTexFormatARGB32 && format != kTexFormatARGBFloat) || !faceImage.HasPixels())
        return;
    // Rows are read as far as the width goes.
    if (faceImage.height != faceImage.width)
        return;
    const int size = faceImage.width;
    const size_t texelBytes = format == kTexFormatARGB32 ? 4 : 16;
    const float inverseSize = 1.0f / static_cast<float>(size);

    SphericalHarmonicsL2 sum;
    sum.SetZero();
    float weightSum = 0.0f;
    for (int i = 0; i < size; ++i)
    {
        const uint8_t* row = faceImage.GetRow(i);
        // Texel centres: with size 4 the rows fall at -0.75, -0.25, 0.25 and 0.75.
        const float t = static_cast<float>(2 * i + 1) * inverseSize - 1.0f;
        for (int j = 0; j < size; ++j)
        {
            const float s = static_cast<float>(2 * j + 1) * inverseSize - 1.0f;
            const Vector3f direction = Normalize(centreDir + uAxis * s + vAxis * t);
            const float x = direction.x, y = direction.y, z = direction.z;
            // Holds for unit axes perpendicular to a unit centreDir. The weight falls with the
            // cube of the distance, from 4 at the centre to 4 / 5.196 = 0.77 at a corner; the
            // factor 4 cancels against weightSum.
            const float lengthSquared = 1.0f + s * s + t * t;
            const float weight = 4.0f / (lengthSquared * std::sqrt(lengthSquared));
            const float basis[SphericalHarmonicsL2::kCoefficientCount] = {
                0.282095f,
                -0.488603f * y,
                0.488603f * z,
                -0.488603f * x,
                1.092548f * x * y,
                -1.092548f * y * z,
                0.946175f * (z * z - 1.0f / 3.0f),
                -1.092548f * x * z,
                0.546274f * (x * x - y * y),
            };
            float rgb[3];
            ReadCubemapFaceTexel(row + static_cast<size_t>(j) * texelBytes, format, convertSRGB, rgb);
            for (int c = 0; c < SphericalHarmonicsL2::kChannelCount; ++c)
                for (int k = 0; k < SphericalHarmonicsL2::kCoefficientCount; ++k)
                    sum.GetCoefficient(c, k) += rgb[c] * weight * basis[k];
            weightSum += weight;
        }
    }
    // The negative factors meet the negative basis terms, so their signs cancel.
    for (int c = 0; c < SphericalHarmonicsL2::kChannelCount; ++c)
        for (int k = 0; k < SphericalHarmonicsL2::kCoefficientCount; ++k)
            sum.GetCoefficient(c, k) *= kCubemapFaceSHFactors[k];
    // Dividing by weightSum keeps the scale independent of the face's resolution. A face of
    // constant 1 adds 0.2820948 * 0.282095 * 4 pi / 6 = 1/6 to the first coefficient, so six such
    // faces add up to 1.
    sh.AddWeighted(sum, 4.0f * 3.14159265358979f / (6.0f * weightSum));
}
