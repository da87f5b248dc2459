#pragma once

#include <cstddef>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct Quaternionf;
class Matrix3x3f;

// 4x4 float matrix, column-major: element (row, col) is m_Data[row + col * 4], so
// the translation sits in m_Data[12..14]. Points are column vectors: M * p.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]);
    constexpr Matrix4x4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21,
                         float m22, float m23, float m30, float m31, float m32, float m33)
        : m_Data{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33}
    {
    }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator()(int row, int column) { return m_Data[row + column * 4]; }
    const float& operator()(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector4f GetColumn(int column) const { return Vector4f(m_Data + column * 4); }
    Vector4f GetRow(int row) const { return Vector4f(m_Data[row], m_Data[row + 4], m_Data[row + 8], m_Data[row + 12]); }
    void SetColumn(int column, const Vector4f& v)
    {
        m_Data[column * 4 + 0] = v.x;
        m_Data[column * 4 + 1] = v.y;
        m_Data[column * 4 + 2] = v.z;
        m_Data[column * 4 + 3] = v.w;
    }
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& v)
    {
        m_Data[12] = v.x;
        m_Data[13] = v.y;
        m_Data[14] = v.z;
    }

    // The point (w = 1) transformed, the projective row ignored.
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    // The direction (w = 0) transformed by the upper-left 3x3.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z, m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // The point divided by its w; false (and the undivided point) when w is 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& Transpose();
    // Accumulated in double precision.
    float Determinant() const;
    Matrix4x4f& operator*=(const Matrix4x4f& m);

    // Translation x rotation x scale (ComposeTRSMatrix with the rotation's
    // entries).
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& position);
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTranslateRotate(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Rewrites the depth mapping of a projection for new clip planes.
    void AdjustDepthRange(float zNear, float zFar);
    // Multiplies the first three columns by scale.x, .y and .z.
    Matrix4x4f& ScaleAxes(const Vector3f& scale);
    // Column lengths, the first negated when the 3x3 part mirrors.
    Vector3f GetLossyScale() const;

    // General inverse; a singular source gives the zero matrix and false. src may be dst.
    static bool InvertFull(const Matrix4x4f& src, Matrix4x4f& dst);
    // Inverse of a rotation-scale-translation matrix; a singular 3x3 part gives the zero matrix and false.
    static bool InvertAffine(const Matrix4x4f& src, Matrix4x4f& dst);
    // Rows 0, 1, 2 hold a, b, c; no translation.
    static Matrix4x4f FromAxes(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    static Matrix4x4f FromMatrix3x3(const Matrix3x3f& m);
    static bool ApproximatelyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

    static const Matrix4x4f identity;
    static const Matrix4x4f zero;

    // Stored as "Matrix4x4f" with sixteen fields "e00" to "e33", "eRC" the
    // element of row R and column C, row by row.
    static const char* GetTypeString() { return "Matrix4x4f"; }
    static constexpr size_t kSerializedMinimumSize = 64;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m_Data[row + column * 4], kNames[row * 4 + column]);
    }
};

constexpr Matrix4x4f Matrix4x4f::identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
constexpr Matrix4x4f Matrix4x4f::zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

// out = a * b. out may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4(&a, &b, &r);
    return r;
}
void CopyMatrix4x4(const float* source, float* destination);
// out[i] = base * a[i] * b[i]; out may be a.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// Multiplies count 3-float points by m's upper-left 3x3 (no translation); strides in bytes; in may be out.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count);
// A matrix whose first three columns are the axes (w 0) and whose last column is (0, 0, 0, 1).
void Matrix3x3FromAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z, Matrix4x4f& out);

// Scale class of a matrix's axes, see ComputeTransformType.
enum TransformScaleClass
{
    kTransformNoScale = 0,
    kTransformUniformScale = 1,
    kTransformNonUniformScale = 2
};
// 0 when the squared lengths of the three axis columns all lie within [1 - tolerance, 1 + tolerance];
// 1 when the smallest is not 0 and sqrt(largest) / sqrt(smallest) < 1 + tolerance; else 2.
int ComputeTransformType(const Matrix4x4f& matrix, float tolerance);

// Translation x rotation x scale from the rotation's nine entries
// (column-major, as QuaternionRotationColumns gives them): SetTRS's
// arithmetic, inline for a loop that reads the matrix right after it is made.
inline void ComposeTRSMatrix(Matrix4x4f& m, const Vector3f& position, const float rotation[9], const Vector3f& scale)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            m(row, column) = rotation[row + column * 3] * scale[column];
        m(3, column) = 0.0f;
    }
    m.m_Data[12] = position.x;
    m.m_Data[13] = position.y;
    m.m_Data[14] = position.z;
    m.m_Data[15] = 1.0f;
}
