/*
 * Checks how spherical harmonic lighting is accumulated and packed for shaders. Lights are added
 * to 27 coefficients, nine per colour channel, which GetShaderConstants folds into seven vectors;
 * a small evaluator then plays the shader's part and compares brightness with closed-form values.
 * The layout test fixes the packing that the evaluator relies on, so a change in one has to be
 * matched in the other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"

namespace
{
// What a shader computes from the seven packed vectors for normal n and one channel.
float EvaluateShader(const Vector4f v[7], int channel, const Vector3f& n)
{
    // The first three vectors hold the linear terms, with the constant in w. The next three hold
    // the products, and the last one holds one x² - y² factor per channel.
    const float a = Dot(v[channel], Vector4f(n, 1.0f));
    const float b = Dot(v[channel + 3], Vector4f(n.x * n.y, n.y * n.z, n.z * n.z, n.z * n.x));
    return a + b + v[6][channel] * (n.x * n.x - n.y * n.y);
}

// Lights add to what is already there, so each sum has to start from explicit zeros.
SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}
} // namespace

TEST(SphericalHarmonicsL2, ShaderConstantsLayout)
{
    SphericalHarmonicsL2 sh;
    // Coefficient k of channel c becomes 9c + k + 1, so each number in the expected vectors names
    // its source.
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = static_cast<float>(i + 1);
    Vector4f v[7];
    sh.GetShaderConstants(v);
    // Coefficient 6 multiplies 3z² - 1. The packing puts three times it into the z² slot (3 * 7 =
    // 21) and takes it off the constant once (1 - 7).
    EXPECT_EQ(Vector4f(4, 2, 3, 1 - 7), v[0]);      // velto_SHAr
    EXPECT_EQ(Vector4f(13, 11, 12, 10 - 16), v[1]); // velto_SHAg
    EXPECT_EQ(Vector4f(22, 20, 21, 19 - 25), v[2]); // velto_SHAb
    EXPECT_EQ(Vector4f(5, 6, 21, 8), v[3]);         // velto_SHBr
    EXPECT_EQ(Vector4f(14, 15, 48, 17), v[4]);      // velto_SHBg
    EXPECT_EQ(Vector4f(23, 24, 75, 26), v[5]);      // velto_SHBb
    EXPECT_EQ(Vector4f(9, 18, 27, 1), v[6]);        // velto_SHC
}

TEST(SphericalHarmonicsL2, AmbientIsTheSameInEveryDirection)
{
    SphericalHarmonicsL2 sh = Zero();
    // The alpha of 7 must not show up in any of the three channels.
    sh.AddAmbient(ColorRGBAf(0.25f, 0.5f, 2.0f, 7.0f));
    Vector4f v[7];
    sh.GetShaderConstants(v);
    for (const Vector3f& n : {Vector3f(0, 1, 0), Vector3f(0, 0, -1), Normalize(Vector3f(1, -2, 3))})
    {
        EXPECT_NEAR(0.25f, EvaluateShader(v, 0, n), 1e-6f);
        EXPECT_NEAR(0.5f, EvaluateShader(v, 1, n), 1e-6f);
        EXPECT_NEAR(2.0f, EvaluateShader(v, 2, n), 1e-6f);
    }
}

TEST(SphericalHarmonicsL2, DirectionalLightIsTheSecondOrderClampedCosine)
{
    SphericalHarmonicsL2 sh = Zero();
    sh.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1, 2, 0, 1));
    Vector4f v[7];
    sh.GetShaderConstants(v);
    // 1/4 + x/2 + 5/16 P2(x) at x = n . d of 1, 0 and -1.
    EXPECT_NEAR(1.0625f, EvaluateShader(v, 0, Vector3f(0, 1, 0)), 1e-6f);
    EXPECT_NEAR(0.09375f, EvaluateShader(v, 0, Vector3f(1, 0, 0)), 1e-6f);
    EXPECT_NEAR(0.09375f, EvaluateShader(v, 0, Vector3f(0, 0, 1)), 1e-6f);
    EXPECT_NEAR(0.0625f, EvaluateShader(v, 0, Vector3f(0, -1, 0)), 1e-6f);
    // Green has twice the light of red, so its result is 2 * 1.0625.
    EXPECT_NEAR(2.125f, EvaluateShader(v, 1, Vector3f(0, 1, 0)), 1e-6f);
    EXPECT_EQ(0.0f, EvaluateShader(v, 2, Vector3f(0, 1, 0)));

    // The same band normalisation as projecting radiance onto the basis
    // 0.282095, -0.488603 y, 0.488603 z, -0.488603 x, 1.092548 xy, -1.092548 yz,
    // 0.946175 (z^2 - 1/3), -1.092548 xz, 0.546274 (x^2 - y^2) with the per-band
    // factors 0.2820948, -0.3257350, ..., 0.1365685: a light of colour c is a
    // radiance impulse of strength pi c.
    const Vector3f d = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    // Where a basis function has a minus sign its factor has one too, so the two cancel and the
    // coefficient follows the sign of the direction term.
    const float projected[9] = {
        0.282095f * 0.2820948f,
        -0.488603f * d.y * -0.3257350f,
        0.488603f * d.z * 0.3257350f,
        -0.488603f * d.x * -0.3257350f,
        1.092548f * d.x * d.y * 0.2731371f,
        -1.092548f * d.y * d.z * -0.2731371f,
        0.946175f * (d.z * d.z - 1.0f / 3.0f) * 0.0788479f,
        -1.092548f * d.x * d.z * -0.2731371f,
        0.546274f * (d.x * d.x - d.y * d.y) * 0.1365685f,
    };
    SphericalHarmonicsL2 light = Zero();
    light.AddDirectionalLight(d, ColorRGBAf(1, 1, 1, 1));
    for (int k = 0; k < 9; ++k)
    {
        // The light is white, so the three channels must carry the same nine values.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(kPI * projected[k], light.GetCoefficient(channel, k), 2e-6f) << k;
    }
}

TEST(SphericalHarmonicsL2, AddWeightedAndSetZero)
{
    SphericalHarmonicsL2 a = Zero(), b = Zero();
    for (int i = 0; i < 27; ++i)
    {
        a.sh[i] = 1.0f;
        b.sh[i] = static_cast<float>(i);
    }
    a.AddWeighted(b, 0.5f);
    // Halves of small integers are exact in float, so no tolerance is needed.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(1.0f + 0.5f * i, a.sh[i]);
    a.SetZero();
    EXPECT_EQ(Zero(), a);
    // Shows that the comparison can tell different contents apart; otherwise the equality above
    // would prove little.
    EXPECT_NE(Zero(), b);
}
