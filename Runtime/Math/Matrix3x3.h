#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Matrix4x4f;

// 3x3 float matrix, column-major: element (row, col) is m_Data[row + col * 3].
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator()(int row, int column) { return m_Data[row + column * 3]; }
    const float& operator()(int row, int column) const { return m_Data[row + column * 3]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int column) const { return Vector3f(m_Data + column * 3); }
    void SetColumn(int column, const Vector3f& v)
    {
        m_Data[column * 3 + 0] = v.x;
        m_Data[column * 3 + 1] = v.y;
        m_Data[column * 3 + 2] = v.z;
    }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z, m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& Transpose();
    float GetDeterminant() const;
    // False (and the matrix unchanged) when the determinant is 0.
    bool Invert();
    // The transpose of the inverse (the normal matrix under non-uniform scale); false when singular.
    bool InvertTranspose();
    Matrix3x3f& operator*=(const Matrix3x3f& m);

    // The upper-left 3x3 of a 4x4 matrix.
    static Matrix3x3f FromMatrix4x4(const Matrix4x4f& m);

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

constexpr Matrix3x3f Matrix3x3f::identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
constexpr Matrix3x3f Matrix3x3f::zero(0, 0, 0, 0, 0, 0, 0, 0, 0);

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// The rotation turning the unit vector from into the unit vector to: the identity when
// from . to > 0.999999, a half turn about an axis perpendicular to from when it is below -0.999999.
Matrix3x3f FromToRotationMatrix(const Vector3f& from, const Vector3f& to);
// The rotation by angle (radians) about a unit axis.
Matrix3x3f AxisAngleToMatrix(const Vector3f& axis, float angle);
// Columns: right, up, the normalised direction. False (and the identity) when the direction is
// shorter than 1e-5 or parallel to up.
bool MatrixFromLookRotation(const Vector3f& direction, const Vector3f& up, Matrix3x3f* out);

// Inverse of a 3x3 matrix given as three 4-float rows (or columns: the result follows the
// layout of the input), through a singular-value decomposition: singular directions are left
// out, so a singular or nearly singular matrix still gives finite values. w components are 0.
void InvertMatrix3x3Robust(const Vector4f in[3], Vector4f out[3]);
inline void InvertMatrix3x3SVD(const Vector4f in[3], Vector4f out[3])
{
    InvertMatrix3x3Robust(in, out);
}
