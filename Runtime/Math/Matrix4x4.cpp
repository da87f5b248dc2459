/*
 * Builds, inverts, multiplies and classifies 4x4 float matrices stored column-major, with
 * translation in column 3. Vectors are columns, so in a * b the transform b acts first. The Set
 * methods replace the whole matrix and return it for chaining, whereas AdjustDepthRange and
 * ScaleAxes change elements already there. Matrix products share one kernel that reads its inputs
 * fully before it writes, which lets operator*= pass one matrix as input and output. Both inverses
 * answer a singular input with false and a zeroed destination.
 */
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#define VELTO_MATRIX_SSE 1
#endif

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    }
    return *this;
}

float Matrix4x4f::Determinant() const
{
    // The product of two floats is exact in double, so the subtractions below lose far less to
    // cancellation than in float.
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = m_Data[i];
    // 2x2 minors of the two left columns and the two right columns (index = row + col * 4).
    const double a0 = m[0] * m[5] - m[1] * m[4];
    const double a1 = m[0] * m[6] - m[2] * m[4];
    const double a2 = m[0] * m[7] - m[3] * m[4];
    const double a3 = m[1] * m[6] - m[2] * m[5];
    const double a4 = m[1] * m[7] - m[3] * m[5];
    const double a5 = m[2] * m[7] - m[3] * m[6];
    const double b0 = m[8] * m[13] - m[9] * m[12];
    const double b1 = m[8] * m[14] - m[10] * m[12];
    const double b2 = m[8] * m[15] - m[11] * m[12];
    const double b3 = m[9] * m[14] - m[10] * m[13];
    const double b4 = m[9] * m[15] - m[11] * m[13];
    const double b5 = m[10] * m[15] - m[11] * m[14];
    // Each left minor meets the right minor of the other two rows, signed by the row pair: a1
    // covers rows 0 and 2, b4 rows 1 and 3, and their product is subtracted.
    return static_cast<float>(a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0);
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    MultiplyMatrices4x4(this, &m, this);
    return *this;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    const Vector4f r = MultiplyVector4(Vector4f(v, 1.0f));
    // At w = 0 out gets the undivided xyz. A negative w still returns true, as for a point behind
    // a SetPerspective camera, where w = -z.
    if (r.w == 0.0f)
    {
        out = r.xyz();
        return false;
    }
    out = r.xyz() / r.w;
    return true;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    ComposeTRSMatrix(*this, position, r.m_Data, scale);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslateRotate(const Vector3f& position, const Quaternionf& rotation)
{
    return SetTRS(position, rotation, Vector3f::one);
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& position)
{
    *this = identity;
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    *this = zero;
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    *this = zero;
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    // Depth goes from -1 at z = -zNear to 1 at z = -zFar: planes 1 and 3 give scale -1 and offset
    // -2, so z = -3 becomes 3 - 2 = 1.
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(right + left) / (right - left);
    Get(1, 3) = -(top + bottom) / (top - bottom);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    const float cotangent = 1.0f / std::tan(Deg2Rad(fovYDegrees) * 0.5f);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Must follow SetPerspectiveCotan, which clears the matrix and gives x the plain cotangent. A
    // 90 degree angle gives 1, which aspect 2 turns into 0.5.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    *this = zero;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    // Makes w = -z. With planes 1 and 3 row 2 holds -2 and -3, so z = -3 gives (6 - 3) / 3 = 1.
    Get(3, 2) = -1.0f;
    return *this;
}

void Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    // A bottom row of exactly 0, 0, 0, 1 marks an orthographic matrix; anything else is handled as
    // perspective with w = -z. Only two depth elements change, so x and y scales and offsets
    // survive.
    const bool orthographic = Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f;
    if (orthographic)
    {
        Get(2, 2) = -2.0f / (zFar - zNear);
        Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    }
    else
    {
        Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
        Get(2, 3) = -2.0f * zNear * zFar / (zFar - zNear);
    }
}

Matrix4x4f& Matrix4x4f::ScaleAxes(const Vector3f& scale)
{
    // Same as multiplying by a scale matrix on the right: the bottom row is scaled too, and the
    // translation column stays.
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 4; ++row)
            Get(row, column) *= scale[column];
    }
    return *this;
}

static float Determinant3x3(const Matrix4x4f& m)
{
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

Vector3f Matrix4x4f::GetLossyScale() const
{
    Vector3f scale(Magnitude(GetAxisX()), Magnitude(GetAxisY()), Magnitude(GetAxisZ()));
    // Lengths carry no sign, so a negative determinant reveals mirroring and the flip is put on x:
    // scale (1, -2, 3) reads back as (-1, 2, 3).
    if (Determinant3x3(*this) < 0.0f)
        scale.x = -scale.x;
    return scale;
}

// Gauss-Jordan elimination: the row operations that turn the left half into the identity turn the
// right half into the inverse. Working on a copy lets dst be src.
bool Matrix4x4f::InvertFull(const Matrix4x4f& src, Matrix4x4f& dst)
{
    // Rows of the augmented matrix [src | identity].
    float rows[4][8];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            rows[row][column] = src(row, column);
            rows[row][column + 4] = row == column ? 1.0f : 0.0f;
        }
    }

    for (int column = 0; column < 4; ++column)
    {
        // The largest candidate limits rounding error and gets past a zero on the diagonal. Rows
        // above already hold finished pivots.
        int pivotRow = column;
        for (int row = column + 1; row < 4; ++row)
        {
            if (std::fabs(rows[row][column]) > std::fabs(rows[pivotRow][column]))
                pivotRow = row;
        }
        if (rows[pivotRow][column] == 0.0f)
        {
            dst = zero;
            return false;
        }
        if (pivotRow != column)
            std::swap(rows[pivotRow], rows[column]);

        const float scale = 1.0f / rows[column][column];
        for (int k = 0; k < 8; ++k)
            rows[column][k] *= scale;
        // Clearing above the pivot as well as below it makes back substitution unnecessary.
        for (int row = 0; row < 4; ++row)
        {
            if (row == column)
                continue;
            const float factor = rows[row][column];
            if (factor == 0.0f)
                continue;
            for (int k = 0; k < 8; ++k)
                rows[row][k] -= factor * rows[column][k];
        }
    }

    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            dst(row, column) = rows[row][column + 4];
    }
    return true;
}

// The bottom row is taken to be 0, 0, 0, 1 without a check; a projection needs InvertFull.
bool Matrix4x4f::InvertAffine(const Matrix4x4f& src, Matrix4x4f& dst)
{
    const Matrix4x4f& m = src;
    const float c00 = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
    const float c01 = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
    const float c02 = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
    const float det = m(0, 0) * c00 + m(0, 1) * c01 + m(0, 2) * c02;
    // Squaring drops the sign; the limit is |det| of about 3.2e-13, so a uniform scale of 1e-4
    // inverts and 1e-5 does not.
    if (det * det < 1e-25f)
    {
        dst = zero;
        return false;
    }
    const float inv = 1.0f / det;
    Matrix4x4f r;
    r(0, 0) = c00 * inv;
    r(1, 0) = c01 * inv;
    r(2, 0) = c02 * inv;
    r(0, 1) = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) * inv;
    r(1, 1) = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * inv;
    r(2, 1) = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * inv;
    r(0, 2) = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * inv;
    r(1, 2) = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) * inv;
    r(2, 2) = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * inv;
    const Vector3f t = m.GetPosition();
    // Undoes p' = M p + t as M^-1 p' - M^-1 t, so the 3x3 part must be complete first. Scale 2
    // with t.x = 6 gives -3.
    for (int row = 0; row < 3; ++row)
        r(row, 3) = -(r(row, 0) * t.x + r(row, 1) * t.y + r(row, 2) * t.z);
    r(3, 0) = 0.0f;
    r(3, 1) = 0.0f;
    r(3, 2) = 0.0f;
    r(3, 3) = 1.0f;
    dst = r;
    return true;
}

Matrix4x4f Matrix4x4f::FromAxes(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Matrix4x4f(a.x, a.y, a.z, 0, b.x, b.y, b.z, 0, c.x, c.y, c.z, 0, 0, 0, 0, 1);
}

Matrix4x4f Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    Matrix4x4f r = identity;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            r(row, column) = m(row, column);
    }
    return r;
}

bool Matrix4x4f::ApproximatelyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // The negated test makes NaN count as different; two equal infinities also differ, since
        // their difference is NaN.
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

// Each result element is ((a0 * b0 + a1 * b1) + a2 * b2) + a3 * b3 in both forms, so
// the vector and the scalar products agree to the bit.
static inline void MultiplyColumnMajor(const float* a, const float* b, float* out)
{
#if VELTO_MATRIX_SSE
    const __m128 c0 = _mm_loadu_ps(a);
    const __m128 c1 = _mm_loadu_ps(a + 4);
    const __m128 c2 = _mm_loadu_ps(a + 8);
    const __m128 c3 = _mm_loadu_ps(a + 12);
    // Kept until both inputs are fully read, so out may overlap either of them.
    __m128 results[4];
    for (int column = 0; column < 4; ++column)
    {
        const float* bc = b + column * 4;
        __m128 r = _mm_mul_ps(c0, _mm_set1_ps(bc[0]));
        r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_set1_ps(bc[1])));
        r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(bc[2])));
        r = _mm_add_ps(r, _mm_mul_ps(c3, _mm_set1_ps(bc[3])));
        results[column] = r;
    }
    for (int column = 0; column < 4; ++column)
        _mm_storeu_ps(out + column * 4, results[column]);
#else
    float result[16];
    for (int column = 0; column < 4; ++column)
    {
        const float* bc = b + column * 4;
        for (int row = 0; row < 4; ++row)
            result[row + column * 4] = a[row] * bc[0] + a[row + 4] * bc[1] + a[row + 8] * bc[2] + a[row + 12] * bc[3];
    }
    std::memcpy(out, result, sizeof(result));
#endif
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyColumnMajor(a->m_Data, b->m_Data, out->m_Data);
}

void CopyMatrix4x4(const float* source, float* destination)
{
    std::memmove(destination, source, 16 * sizeof(float));
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // out may be the array a or b, but must not hold base, which is read again for every
        // element.
        float baseTimesA[16];
        MultiplyColumnMajor(base->m_Data, a[i].m_Data, baseTimesA);
        MultiplyColumnMajor(baseTimesA, b[i].m_Data, out[i].m_Data);
    }
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    const char* source = reinterpret_cast<const char*>(in);
    char* destination = reinterpret_cast<char*>(out);
    // Strides are in bytes. Copying through p needs no alignment, leaves data between the vectors
    // untouched and permits in-place use with equal strides.
    for (size_t i = 0; i < count; ++i, source += inStride, destination += outStride)
    {
        float p[3];
        std::memcpy(p, source, sizeof(p));
        const Vector3f r = m.MultiplyVector3(Vector3f(p));
        std::memcpy(destination, &r, sizeof(p));
    }
}

// Passes the components in the transposed order of FromAxes, so the same axes give the transposed
// matrix.
void Matrix3x3FromAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z, Matrix4x4f& out)
{
    out = Matrix4x4f(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, 0, 0, 0, 1);
}

int ComputeTransformType(const Matrix4x4f& matrix, float tolerance)
{
    const float lengths[3] = {SqrMagnitude(matrix.GetAxisX()), SqrMagnitude(matrix.GetAxisY()), SqrMagnitude(matrix.GetAxisZ())};
    bool unit = true;
    for (float length : lengths)
    {
        // Lengths are squared here, so tolerance 0.001 admits true lengths of about 0.9995 to
        // 1.0005. Mirrored axes pass as well; NaN does not.
        if (!(length >= 1.0f - tolerance && length <= 1.0f + tolerance))
            unit = false;
    }
    if (unit)
        return kTransformNoScale;
    const float smallest = std::min({lengths[0], lengths[1], lengths[2]});
    const float largest = std::max({lengths[0], lengths[1], lengths[2]});
    // This ratio is of true lengths: axes 2, 2, 2 give 1 and count as uniform. A zero axis skips
    // the division and ends up non-uniform.
    if (smallest != 0.0f && std::sqrt(largest) / std::sqrt(smallest) < 1.0f + tolerance)
        return kTransformUniformScale;
    return kTransformNonUniformScale;
}
