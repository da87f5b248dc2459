/*
 * Feeds small cubemap faces to AddCubemapFaceToSH and checks the nine coefficients it accumulates
 * for each colour channel. Expected values are built from the basis functions in BasisAt, the
 * factors below and the solid angle a face covers. Because each call adds to what is already
 * there, the tests set the coefficients to known values first.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Graphics/Image/SphericalHarmonicsFromCubemap.h"

namespace
{
// One factor per coefficient, in the order BasisAt uses. Negative factors meet negative basis
// functions, so the signs cancel: -0.325735 * -0.488603y is about 0.159y.
const float kCubemapTestFactors[9] = {0.2820948f,  -0.3257350f, 0.3257350f,  -0.3257350f, 0.2731371f,
                                      -0.2731371f, 0.0788479f,  -0.2731371f, 0.1365685f};
const float kFourPi = 12.566370614359172f;

void BasisAt(const Vector3f& d, float out[9])
{
    const float x = d.x, y = d.y, z = d.z;
    const float basis[9] = {0.282095f,
                            -0.488603f * y,
                            0.488603f * z,
                            -0.488603f * x,
                            1.092548f * x * y,
                            -1.092548f * y * z,
                            0.946175f * (z * z - 1.0f / 3.0f),
                            -1.092548f * x * z,
                            0.546274f * (x * x - y * y)};
    std::memcpy(out, basis, sizeof(basis));
}

// One face of float texels (A, R, G, B), all the same colour.
struct FloatFace
{
    explicit FloatFace(int size, float r, float g, float b) : side(size), texels(static_cast<size_t>(size) * size * 4)
    {
        for (size_t i = 0; i < texels.size(); i += 4)
        {
            texels[i] = 1.0f;
            texels[i + 1] = r;
            texels[i + 2] = g;
            texels[i + 3] = b;
        }
    }
    // A texel is four floats, so a row takes side * 16 bytes. The view is given a pointer into
    // texels, so the face has to outlive its use.
    ImageView View() { return ImageView(side, side, side * 16, kTexFormatARGBFloat, texels.data()); }

    int side;
    std::vector<float> texels;
};

TEST(CubemapFaceSH, AOneTexelFaceAddsItsCentreDirectionsBasisScaledToASixthOfTheSphere)
{
    // The centre is deliberately not of unit length; the expected basis is taken at its normalized
    // direction.
    const Vector3f u(0.0f, 0.0f, -1.0f), v(0.0f, -1.0f, 0.0f), centre(1.0f, 0.2f, 0.0f);
    uint8_t texel[4] = {255, 51, 102, 255}; // A, R, G, B
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    AddCubemapFaceToSH(sh, ImageView(1, 1, 4, kTexFormatARGB32, texel), 3, u, v, centre, false);
    float basis[9];
    BasisAt(Normalize(centre), basis);
    const float colour[3] = {51.0f / 255.0f, 102.0f / 255.0f, 1.0f};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(colour[c] * basis[k] * kCubemapTestFactors[k] * kFourPi / 6.0f, sh.GetCoefficient(c, k), 1e-6f) << c << " " << k;
}

TEST(CubemapFaceSH, SixUniformFacesGiveOnlyTheConstantTerm)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    FloatFace face(4, 0.5f, 1.0f, 2.0f);
    for (int f = 0; f < 6; ++f)
    {
        const CubemapFaceBasis& basis = GetCubemapFaceBasis(f);
        AddCubemapFaceToSH(sh, face.View(), f, basis.uAxis, basis.vAxis, basis.centre, false);
    }
    const float colour[3] = {0.5f, 1.0f, 2.0f};
    for (int c = 0; c < 3; ++c)
    {
        // 0.282095 * 0.2820948 * 4 pi is about 1, so the constant term comes back as the face
        // colour itself.
        EXPECT_NEAR(colour[c] * 0.282095f * 0.2820948f * kFourPi, sh.GetCoefficient(c, 0), 1e-5f);
        // Directions on opposite sides of the uniform cube cancel, which leaves the higher terms
        // at zero.
        for (int k = 1; k < 9; ++k)
            EXPECT_NEAR(0.0f, sh.GetCoefficient(c, k), 1e-5f) << c << " " << k;
    }
}

TEST(CubemapFaceSH, OtherFormatsAndFacesThatAreNotSquareChangeNothing)
{
    SphericalHarmonicsL2 sh;
    // Distinct values make a write to any of the 27 coefficients visible, including one that
    // merely clears them.
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = static_cast<float>(i);
    const SphericalHarmonicsL2 before = sh;
    uint8_t rgba[4 * 4] = {};
    AddCubemapFaceToSH(sh, ImageView(2, 2, 8, kTexFormatRGBA32, rgba), 0, Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0), false);
    EXPECT_EQ(before, sh);
    FloatFace face(2, 1.0f, 1.0f, 1.0f);
    // The float format is one the other tests use successfully, so here only the 2 x 1 shape can
    // cause the rejection.
    AddCubemapFaceToSH(sh, ImageView(2, 1, 32, kTexFormatARGBFloat, face.texels.data()), 0, Vector3f(0, 0, -1), Vector3f(0, -1, 0),
                       Vector3f(1, 0, 0), false);
    EXPECT_EQ(before, sh);
}

TEST(CubemapFaceSH, ConversionTakesChannelsAboveOneToThePower2Point2)
{
    FloatFace face(1, 2.0f, 1.0f, 0.5f);
    SphericalHarmonicsL2 converted, plain;
    converted.SetZero();
    plain.SetZero();
    const Vector3f u(1, 0, 0), v(0, 0, 1), centre(0, 1, 0);
    AddCubemapFaceToSH(converted, face.View(), 2, u, v, centre, true);
    AddCubemapFaceToSH(plain, face.View(), 2, u, v, centre, false);
    // Both calls share one direction and solid angle, so the ratio leaves only the colour change:
    // 2^2.2 / 2 is about 2.297.
    EXPECT_NEAR(std::pow(2.0f, 2.2f) / 2.0f, converted.GetCoefficient(0, 0) / plain.GetCoefficient(0, 0), 1e-5f);
    EXPECT_FLOAT_EQ(plain.GetCoefficient(1, 0), converted.GetCoefficient(1, 0)) << "exactly 1 stays 1";
    // Below one the sRGB curve applies instead: 0.5 becomes about 0.214, a ratio near 0.428.
    EXPECT_NEAR(std::pow((0.5f + 0.055f) / 1.055f, 2.4f) / 0.5f, converted.GetCoefficient(2, 0) / plain.GetCoefficient(2, 0), 1e-5f);
}
} // namespace
