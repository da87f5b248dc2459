/*
 * Exercises the 4x4 and 3x3 matrices: storage order, products, inverses, projections,
 * decomposition and the routines that work on arrays. Inputs are mostly small integers or powers
 * of two, whose arithmetic is exact in float, so results can be compared for equality; rotations
 * and random matrices get a tolerance instead. Products are checked against a scalar reference
 * with a fixed order of additions. Output matrices are often filled with another value beforehand,
 * so that a call which fails to write them is noticed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// The generator is taken by reference, so successive calls continue one sequence and give
// different matrices.
Matrix4x4f RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = value(random);
    return m;
}

void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(expected(row, column), actual(row, column), tolerance) << "element (" << row << ", " << column << ")";
    }
}

void ExpectMatrixEq(const Matrix4x4f& expected, const Matrix4x4f& actual)
{
    // EXPECT_EQ compares floats by value: 0 and -0 match, which lets an inverse hold negative
    // zeros, and a NaN fails even against a NaN.
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(expected(row, column), actual(row, column)) << "element (" << row << ", " << column << ")";
    }
}

// The product with the summation order the engine promises: ((a0 b0 + a1 b1) + a2 b2) + a3 b3.
Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // Float addition is not associative. Adding the terms in another order could change
            // the last bit and break the exact comparisons built on this function.
            float sum = a(row, 0) * b(0, column);
            sum += a(row, 1) * b(1, column);
            sum += a(row, 2) * b(2, column);
            sum += a(row, 3) * b(3, column);
            r(row, column) = sum;
        }
    }
    return r;
}
} // namespace

TEST(Matrix4x4, StorageIsColumnMajor)
{
    // The constructor takes its elements row by row but stores them column by column, so element
    // (row, column) is at m_Data[row + 4 * column]. The 5, at row 1 and column 0, lands at index
    // 1.
    const Matrix4x4f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], m.m_Data[i]) << i;
    EXPECT_EQ(7.0f, m.Get(1, 2));
    EXPECT_EQ(Vector3f(4, 8, 12), m.GetPosition());
    // A point picks up the translation and a vector does not: the first row gives 1*1 + 2*2 + 3*0
    // + 4 = 9 here and 5 below. The bottom row, which is not 0, 0, 0, 1, plays no part.
    EXPECT_EQ(Vector3f(9, 25, 41), m.MultiplyPoint3(Vector3f(1, 2, 0)));
    EXPECT_EQ(Vector3f(5, 17, 29), m.MultiplyVector3(Vector3f(1, 2, 0)));
}

TEST(Matrix4x4, InvertFullOfSingularMatrixGivesZeroMatrixAndFalse)
{
    // A zero column, and a row that is exactly twice another (exact in float).
    const Matrix4x4f zeroColumn(1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 1, 1);
    const Matrix4x4f dependentRows(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 1, 0);
    for (const Matrix4x4f& singular : {zeroColumn, dependentRows, Matrix4x4f::zero})
    {
        // Starting from the identity shows that a refusal writes the zero matrix rather than
        // leaving the output alone.
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_FALSE(Matrix4x4f::InvertFull(singular, out));
        ExpectMatrixEq(Matrix4x4f::zero, out);
    }
}

TEST(Matrix4x4, InvertFullGivesExactInverseOfPermutedScale)
{
    // Needs row exchanges; every step is exact with powers of two.
    const Matrix4x4f m(0, 2, 0, 0, 0, 0, 0, 4, 8, 0, 0, 0, 0, 0, 0.5f, 0);
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertFull(m, inverse));
    ExpectMatrixEq(Matrix4x4f(0, 0, 0.125f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 2, 0, 0.25f, 0, 0), inverse);
}

TEST(Matrix4x4, InvertFullOfRandomMatricesInPlace)
{
    std::mt19937 random(7);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f m = RandomMatrix(random);
        // A small determinant makes the inverse's elements large, and their rounding errors would
        // exceed the tolerance below.
        if (std::fabs(m.Determinant()) < 0.1f)
            continue;
        // Input and output are the same object, so InvertFull must not read an element after it
        // has overwritten it.
        Matrix4x4f inverse = m;
        ASSERT_TRUE(Matrix4x4f::InvertFull(inverse, inverse));
        ExpectMatrixNear(Matrix4x4f::identity, m * inverse, 2e-4f);
    }
}

TEST(Matrix4x4, InvertAffine)
{
    Matrix4x4f m;
    // The squared length of these components is 0.01 + 0.04 + 0.09 + 0.81 = 0.95, so they have to
    // be normalised to form a rotation.
    m.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(2, 0.5f, 3));
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, inverse));
    ExpectMatrixNear(Matrix4x4f::identity, m * inverse, 1e-5f);
    // The bottom row is compared exactly, since an affine inverse has to stay affine without
    // rounding residue.
    EXPECT_EQ(Vector4f(0, 0, 0, 1), inverse.GetRow(3));

    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(1, 2, 3));
    ASSERT_TRUE(Matrix4x4f::InvertAffine(translation, inverse));
    ExpectMatrixEq(Matrix4x4f(1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1), inverse);
}

TEST(Matrix4x4, InvertAffineRefusesSquaredDeterminantBelow1e25)
{
    // det^2 of diag(1, 1, d) is d^2: 3.2e-13 gives 1.024e-25, 3.1e-13 gives 9.61e-26.
    Matrix4x4f inverse;
    Matrix4x4f m;
    m.SetScale(Vector3f(1, 1, 3.2e-13f));
    m.SetPosition(Vector3f(1, 1, 1));
    EXPECT_TRUE(Matrix4x4f::InvertAffine(m, inverse));
    EXPECT_FLOAT_EQ(1.0f / 3.2e-13f, inverse(2, 2));

    m.SetScale(Vector3f(1, 1, 3.1e-13f));
    m.SetPosition(Vector3f(1, 1, 1));
    // The accepted inverse from above is replaced, so the zero matrix checked below must come from
    // the refusal itself.
    inverse = Matrix4x4f::identity;
    EXPECT_FALSE(Matrix4x4f::InvertAffine(m, inverse));
    ExpectMatrixEq(Matrix4x4f::zero, inverse);
}

TEST(Matrix4x4, DeterminantIsAccumulatedInDouble)
{
    // 8193 * 8191 - 8192^2 = -1, but 8193 * 8191 rounds to 8192^2 in float.
    const Matrix4x4f m(8193, 8192, 0, 0, 8192, 8191, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The product 8193 * 8191 = 67108863 needs 26 bits and a float holds 24. Worked out in float,
    // the determinant would be 0.
    EXPECT_EQ(-1.0f, m.Determinant());
    // The elements 2, 3, 4, 1 lie on the other diagonal. Reversing four columns takes two swaps,
    // so the sign stays positive and the result is the plain product, 24.
    EXPECT_EQ(24.0f, Matrix4x4f(0, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 1, 0, 0, 0).Determinant());
}

TEST(Matrix4x4, TransposeInPlace)
{
    Matrix4x4f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    m.Transpose();
    ExpectMatrixEq(Matrix4x4f(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16), m);
}

TEST(Matrix4x4, SetPerspective90Degrees)
{
    Matrix4x4f m;
    // With near 1 and far 3 the depth row is -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) =
    // -3, and w is -z. The near plane z = -1 then gives (2 - 3) / 1 = -1 and the far plane z = -3
    // gives (6 - 3) / 3 = 1.
    m.SetPerspective(90.0f, 1.0f, 1.0f, 3.0f);
    ExpectMatrixEq(Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0), m);

    // The aspect divides the x scale and leaves y alone, so the field of view is the vertical one.
    m.SetPerspective(90.0f, 2.0f, 1.0f, 3.0f);
    EXPECT_EQ(0.5f, m(0, 0));
    EXPECT_EQ(1.0f, m(1, 1));
}

TEST(Matrix4x4, SetOrtho)
{
    Matrix4x4f m;
    m.SetOrtho(-1, 1, -1, 1, 0, 2);
    ExpectMatrixEq(Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, 0, 1), m);

    // An off-centre box shows the offsets. For x the scale is 2 / 4 = 0.5 and the offset -(4 + 0)
    // / 4 = -1; for depth they are -2 / 4 = -0.5 and -(5 + 1) / 4 = -1.5.
    m.SetOrtho(0, 4, 0, 2, 1, 5);
    ExpectMatrixEq(Matrix4x4f(0.5f, 0, 0, -1, 0, 1, 0, -1, 0, 0, -0.5f, -1.5f, 0, 0, 0, 1), m);
}

TEST(Matrix4x4, SetPerspectiveCotanHasNoAspect)
{
    Matrix4x4f m;
    // The cotangent is used directly as the scale of both x and y.
    m.SetPerspectiveCotan(2.0f, 1.0f, 3.0f);
    ExpectMatrixEq(Matrix4x4f(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0), m);
}

TEST(Matrix4x4, AdjustDepthRangeKeepsProjectionKind)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1.5f, 1.0f, 3.0f);
    // The field of view and aspect must survive untouched, so the result has to equal a projection
    // built with the new planes from the start.
    perspective.AdjustDepthRange(1.0f, 3.0f);
    ExpectMatrixEq(expected, perspective);

    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, 0, 2);
    // An x offset that SetOrtho did not produce shows that the adjustment rewrites the depth terms
    // and keeps the rest of the matrix.
    ortho(0, 3) = 0.25f;
    ortho.AdjustDepthRange(1.0f, 5.0f);
    ExpectMatrixEq(Matrix4x4f(1, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, -0.5f, -1.5f, 0, 0, 0, 1), ortho);
}

TEST(Matrix4x4, SetTRSIsTranslationTimesRotationTimesScale)
{
    // This is a quarter turn about z, taking x to y and y to -x. The scaled axes become the
    // columns (0, 2, 0) and (-3, 0, 0) of the expected matrix.
    const Quaternionf rotation(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), rotation, Vector3f(2, 3, 4));
    ExpectMatrixNear(Matrix4x4f(0, -3, 0, 1, 2, 0, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1), m, 1e-6f);

    Matrix4x4f t, r, s;
    t.SetTranslate(Vector3f(1, 2, 3));
    r.SetTranslateRotate(Vector3f::zero, rotation);
    s.SetScale(Vector3f(2, 3, 4));
    // Vectors multiply from the right, so the scale acts first and the translation last. Another
    // order would scale or turn the translation.
    ExpectMatrixNear(t * r * s, m, 1e-6f);

    Matrix4x4f tr;
    tr.SetTranslateRotate(Vector3f(1, 2, 3), rotation);
    ExpectMatrixNear(t * r, tr, 1e-6f);
}

TEST(Matrix4x4, FromAxesUsesRowsAndMatrix3x3FromAxesUsesColumns)
{
    // Axes in rows make the product with a vector its dot products with the axes; axes in columns
    // make it a sum of the axes. The two results are transposes of each other, so mixing up the
    // functions inverts a rotation.
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    ExpectMatrixEq(Matrix4x4f(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1), Matrix4x4f::FromAxes(a, b, c));
    Matrix4x4f columns;
    Matrix3x3FromAxes(a, b, c, columns);
    ExpectMatrixEq(Matrix4x4f(1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1), columns);
}

TEST(Matrix4x4, LossyScaleNegatesFirstAxisWhenMirrored)
{
    Matrix4x4f m;
    // Axis lengths carry no sign, so a mirrored matrix has its sign put on x whichever axis was
    // flipped: (2, -3, 4) reads back as (-2, 3, 4). Two flips amount to a rotation, and (-2, -3,
    // 4) reads back as all positive.
    m.SetTRS(Vector3f(5, 6, 7), Quaternionf::identity(), Vector3f(2, 3, 4));
    EXPECT_EQ(Vector3f(2, 3, 4), m.GetLossyScale());
    m.SetTRS(Vector3f(5, 6, 7), Quaternionf::identity(), Vector3f(2, -3, 4));
    EXPECT_EQ(Vector3f(-2, 3, 4), m.GetLossyScale());
    m.SetTRS(Vector3f(5, 6, 7), Quaternionf::identity(), Vector3f(-2, -3, 4));
    EXPECT_EQ(Vector3f(2, 3, 4), m.GetLossyScale());
}

TEST(Matrix4x4, ScaleAxesAndApproximatelyEqual)
{
    Matrix4x4f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The first three columns are scaled over their full height, bottom row included, so 13, 14,
    // 15 become 26, 42, 60. The fourth column keeps its values.
    m.ScaleAxes(Vector3f(2, 3, 4));
    ExpectMatrixEq(Matrix4x4f(2, 6, 12, 4, 10, 18, 28, 8, 18, 30, 44, 12, 26, 42, 60, 16), m);

    Matrix4x4f near = m;
    near(2, 1) += 0.001f;
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(m, near, 0.002f));
    EXPECT_FALSE(Matrix4x4f::ApproximatelyEqual(m, near, 0.0005f));
    // Comparisons with a NaN are false, so the function has to test that a difference is within
    // the tolerance; testing that it exceeds it would let the NaN through.
    near(0, 0) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Matrix4x4f::ApproximatelyEqual(m, near, 1.0f));
}

TEST(Matrix4x4, Matrix3x3Conversions)
{
    const Matrix4x4f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Conversion drops the fourth row and column, and the way back fills them from the identity,
    // so the translation 4, 8, 12 is lost.
    const Matrix3x3f upper = Matrix3x3f::FromMatrix4x4(m);
    EXPECT_EQ(7.0f, upper(1, 2));
    EXPECT_EQ(9.0f, upper(2, 0));
    ExpectMatrixEq(Matrix4x4f(1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1), Matrix4x4f::FromMatrix3x3(upper));
}

TEST(Matrix4x4, MultiplyAgreesBitForBitWithScalarProductAndAllowsAliasing)
{
    std::mt19937 random(11);
    for (int i = 0; i < 100; ++i)
    {
        const Matrix4x4f a = RandomMatrix(random);
        const Matrix4x4f b = RandomMatrix(random);
        const Matrix4x4f expected = ReferenceProduct(a, b);
        Matrix4x4f out;
        MultiplyMatrices4x4(&a, &b, &out);
        ExpectMatrixEq(expected, out);

        // The output may be either operand. A product that wrote elements while still reading its
        // inputs would corrupt the later ones.
        Matrix4x4f left = a;
        MultiplyMatrices4x4(&left, &b, &left);
        ExpectMatrixEq(expected, left);
        Matrix4x4f right = b;
        MultiplyMatrices4x4(&a, &right, &right);
        ExpectMatrixEq(expected, right);
    }
}

TEST(Matrix4x4, MultiplyMatrixArrayWithBaseWritesOverA)
{
    std::mt19937 random(3);
    const Matrix4x4f base = RandomMatrix(random);
    Matrix4x4f a[3], b[3], expected[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = RandomMatrix(random);
        b[i] = RandomMatrix(random);
        // The grouping (base * a) * b matters because the comparison is exact and float products
        // are not associative. The expected values must be ready before the call, which overwrites
        // a.
        expected[i] = ReferenceProduct(ReferenceProduct(base, a[i]), b[i]);
    }
    MultiplyMatrixArrayWithBase4x4(&base, a, b, a, 3);
    for (int i = 0; i < 3; ++i)
        ExpectMatrixEq(expected[i], a[i]);
}

TEST(Matrix4x4, CopyMatrix)
{
    const Matrix4x4f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Matrix4x4f copy = Matrix4x4f::zero;
    CopyMatrix4x4(m.GetPtr(), copy.GetPtr());
    ExpectMatrixEq(m, copy);
}

TEST(Matrix4x4, TransformPoints3x3IgnoresTranslationAndHonoursStrides)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(100, 100, 100), Quaternionf::identity(), Vector3f(2, 3, 4));
    // Points 16 bytes apart (a fourth float between them), transformed in place.
    float data[8] = {1, 1, 1, -7, 1, 2, 3, -7};
    // Strides are in bytes. The -7 after each point has to survive, so nothing beyond the three
    // components may be written.
    TransformPoints3x3(m, reinterpret_cast<Vector3f*>(data), 16, reinterpret_cast<Vector3f*>(data), 16, 2);
    const float expected[8] = {2, 3, 4, -7, 2, 6, 12, -7};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], data[i]) << i;

    // The points were already scaled once in place, so (2, 3, 4) becomes (4, 9, 16) here. Input
    // and output now have different strides.
    Vector3f packed[2];
    TransformPoints3x3(m, reinterpret_cast<Vector3f*>(data), 16, packed, sizeof(Vector3f), 2);
    EXPECT_EQ(Vector3f(4, 9, 16), packed[0]);
    EXPECT_EQ(Vector3f(4, 18, 48), packed[1]);
}

TEST(Matrix4x4, ComputeTransformTypeClasses)
{
    struct Case
    {
        Vector3f scale;
        float tolerance;
        int expected;
    };
    // The tolerance works relative to the scale: 2.00001 against 2 differs by 5e-6 and passes as
    // uniform, 2.0001 differs by 5e-5 and does not. Mirroring is not counted as scale, so -1 is
    // still no scale. A zero scale is classed as non-uniform although its axes are equal.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 1e-5f, kTransformNoScale},
        {Vector3f(1.000004f, 1, 1), 1e-5f, kTransformNoScale},
        {Vector3f(-1, 1, 1), 1e-5f, kTransformNoScale},
        {Vector3f(2, 2, 2), 1e-5f, kTransformUniformScale},
        {Vector3f(-2, 2, 2), 1e-5f, kTransformUniformScale},
        {Vector3f(2, 2.00001f, 2), 1e-5f, kTransformUniformScale},
        {Vector3f(2, 2.0001f, 2), 1e-5f, kTransformNonUniformScale},
        {Vector3f(1, 1, 2), 1e-5f, kTransformNonUniformScale},
        {Vector3f(0, 0, 0), 1e-5f, kTransformNonUniformScale},
        {Vector3f(1.1f, 1, 1), 0.25f, kTransformNoScale},
    };
    // With a rotation in the matrix, the diagonal no longer shows the scale, and the lengths of
    // the axes have to be used.
    const Quaternionf rotation = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.7f));
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(3, 4, 5), rotation, c.scale);
        EXPECT_EQ(c.expected, ComputeTransformType(m, c.tolerance)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, PerspectiveMultiplyPoint)
{
    Matrix4x4f m;
    m.SetPerspective(90.0f, 1.0f, 1.0f, 3.0f);
    Vector3f out;
    // The depth is -2 * -2 - 3 = 1 and w is 2, so each component comes out as 0.5. At z = 0, w is
    // 0 and there is nothing to divide by, so the call reports false.
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(1, 1, -2), out));
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), out);
    EXPECT_FALSE(m.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), out));
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    // The determinant is 64, a power of two, so the inverse and the product are exact in float and
    // can be compared for equality.
    Matrix3x3f m(2, 0, 0, 0, 4, 1, 0, 0, 8);
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    const Matrix3x3f product = m * inverse;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Matrix3x3f::identity.m_Data[i], product.m_Data[i]) << i;

    Matrix3x3f normal = m;
    ASSERT_TRUE(normal.InvertTranspose());
    for (int row = 0; row < 3; ++row)
    {
        // The indices are swapped on one side because the second result is the transpose of the
        // first.
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(inverse(column, row), normal(row, column));
    }

    // The second row is twice the first. A refused InvertTranspose leaves the matrix as it was,
    // unlike InvertFull, which writes zeros; the 2 read back shows this.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
    EXPECT_FALSE(singular.InvertTranspose());
    EXPECT_EQ(2.0f, singular(0, 1));
}

TEST(Matrix3x3, InvertRobustMatchesInverseOfRegularMatrices)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int n = 0; n < 200; ++n)
    {
        Vector4f rows[3];
        Matrix3x3f m;
        for (int i = 0; i < 3; ++i)
        {
            // Each row travels in a four-component vector whose w is padding. It goes in as 0 and
            // has to come out as 0.
            rows[i] = Vector4f(value(random), value(random), value(random), 0.0f);
            for (int j = 0; j < 3; ++j)
                m(i, j) = rows[i][j];
        }
        if (std::fabs(m.GetDeterminant()) < 0.2f)
            continue;
        Matrix3x3f expected = m;
        ASSERT_TRUE(expected.Invert());
        Vector4f out[3];
        InvertMatrix3x3Robust(rows, out);
        for (int i = 0; i < 3; ++i)
        {
            // The tolerance grows with the element: 2e-3 for one near 0, but 0.022 for an expected
            // value of 10.
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(expected(i, j), out[i][j], 2e-3f * (1.0f + std::fabs(expected(i, j))));
            EXPECT_EQ(0.0f, out[i].w);
        }
    }
}

TEST(Matrix3x3, InvertRobustStaysFiniteForSingularMatrices)
{
    // Rank 2: the pseudo-inverse of diag(2, 4, 0) is diag(0.5, 0.25, 0).
    const Vector4f diagonal[3] = {Vector4f(2, 0, 0, 0), Vector4f(0, 4, 0, 0), Vector4f(0, 0, 0, 0)};
    Vector4f out[3];
    InvertMatrix3x3Robust(diagonal, out);
    EXPECT_NEAR(0.5f, out[0].x, 1e-6f);
    EXPECT_NEAR(0.25f, out[1].y, 1e-6f);
    EXPECT_NEAR(0.0f, out[2].z, 1e-6f);

    // Rank 1, rotated; and the zero matrix.
    const Vector4f rankOne[3] = {Vector4f(1, 2, 3, 0), Vector4f(2, 4, 6, 0), Vector4f(-1, -2, -3, 0)};
    const Vector4f zero[3] = {Vector4f::zero, Vector4f::zero, Vector4f::zero};
    // The square of 1e-30 underflows to zero in float, although the matrix is regular and its
    // inverse elements, 1e30, still fit.
    const Vector4f tiny[3] = {Vector4f(1e-30f, 0, 0, 0), Vector4f(0, 1e-30f, 0, 0), Vector4f(0, 0, 1e-30f, 0)};
    // These go straight to the SVD routine, so the check does not depend on which method
    // InvertMatrix3x3Robust picks.
    for (const Vector4f* in : {rankOne, zero, tiny})
    {
        InvertMatrix3x3SVD(in, out);
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(std::isfinite(out[i][j])) << i << " " << j;
        }
    }
    // For rank one a a^T-like matrices the pseudo-inverse satisfies M M+ M = M.
    InvertMatrix3x3Robust(rankOne, out);
    Matrix3x3f m, p;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            m(i, j) = rankOne[i][j];
            p(i, j) = out[i][j];
        }
    }
    // The rows are (1, 2, 3) times 1, 2 and -1, so no ordinary inverse exists. The squared lengths
    // of the two factors are 14 and 6, which makes the pseudo-inverse the transposed matrix
    // divided by 84.
    const Matrix3x3f back = m * p * m;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.m_Data[i], back.m_Data[i], 1e-4f) << i;
}
