#include "Runtime/Math/Matrix4x4.h"

#include <cstring>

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
        {
            const float t = Get(row, column);
            Get(row, column) = Get(column, row);
            Get(column, row) = t;
        }
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    MultiplyMatrices4x4(this, &m, this);
    return *this;
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const float* l = a->m_Data;
    const float* r = b->m_Data;
    float result[16];
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            result[row + column * 4] =
                l[row] * r[column * 4] + l[row + 4] * r[column * 4 + 1] + l[row + 8] * r[column * 4 + 2] + l[row + 12] * r[column * 4 + 3];
        }
    }
    std::memcpy(out->m_Data, result, sizeof(result));
}

void CopyMatrix4x4(const float* source, float* destination)
{
    std::memmove(destination, source, 16 * sizeof(float));
}
