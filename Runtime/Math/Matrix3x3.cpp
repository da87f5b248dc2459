#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    for (int row = 0; row < 3; ++row)
    {
        for (int column = row + 1; column < 3; ++column)
        {
            const float t = Get(row, column);
            Get(row, column) = Get(column, row);
            Get(column, row) = t;
        }
    }
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    const Matrix3x3f& m = *this;
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

bool Matrix3x3f::Invert()
{
    const Matrix3x3f& m = *this;
    const float det = GetDeterminant();
    if (det == 0.0f)
        return false;
    const float inv = 1.0f / det;
    Matrix3x3f r;
    r(0, 0) = (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) * inv;
    r(0, 1) = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) * inv;
    r(0, 2) = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * inv;
    r(1, 0) = (m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) * inv;
    r(1, 1) = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * inv;
    r(1, 2) = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) * inv;
    r(2, 0) = (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) * inv;
    r(2, 1) = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * inv;
    r(2, 2) = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * inv;
    *this = r;
    return true;
}

bool Matrix3x3f::InvertTranspose()
{
    if (!Invert())
        return false;
    Transpose();
    return true;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& m)
{
    *this = *this * m;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            r(row, column) = a(row, 0) * b(0, column) + a(row, 1) * b(1, column) + a(row, 2) * b(2, column);
    }
    return r;
}

Matrix3x3f Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    Matrix3x3f r;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            r(row, column) = m(row, column);
    }
    return r;
}
