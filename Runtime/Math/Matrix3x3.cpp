#include "Runtime/Math/Matrix3x3.h"

#include <algorithm>
#include <cmath>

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

Matrix3x3f FromToRotationMatrix(const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    if (e > 0.999999f)
        return Matrix3x3f::identity;
    if (e < -0.999999f)
    {
        // Half turn about a unit axis a perpendicular to from: 2 a a^T - I.
        const Vector3f a = OrthogonalVector(from);
        Matrix3x3f r;
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
                r(row, column) = 2.0f * a[row] * a[column] - (row == column ? 1.0f : 0.0f);
        }
        return r;
    }
    // e I + h v v^T + [v]x with v = from x to and h = 1 / (1 + e).
    const Vector3f v = Cross(from, to);
    const float h = 1.0f / (1.0f + e);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;
    return Matrix3x3f(e + hvx * v.x, hvxy - v.z, hvxz + v.y, hvxy + v.z, e + h * v.y * v.y, hvyz - v.x, hvxz - v.y, hvyz + v.x,
                      e + hvz * v.z);
}

Matrix3x3f AxisAngleToMatrix(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    return Matrix3x3f(t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c, t * y * z - s * x,
                      t * x * z - s * y, t * y * z + s * x, t * z * z + c);
}

bool MatrixFromLookRotation(const Vector3f& direction, const Vector3f& up, Matrix3x3f* out)
{
    *out = Matrix3x3f::identity;
    // Written as "not at least" so that NaN input fails too.
    const float length = Magnitude(direction);
    if (!(length >= 1e-5f))
        return false;
    const Vector3f z = direction / length;
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (!(xLength >= 1e-5f))
        return false;
    x /= xLength;
    const Vector3f y = Cross(z, x);
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) <= 1e-6f))
        return false;
    out->SetColumn(0, x);
    out->SetColumn(1, y);
    out->SetColumn(2, z);
    return true;
}

namespace
{
struct Symmetric3
{
    float m[3][3];
};
} // namespace

// One approximate Jacobi rotation in the (p, q) plane: the half angle comes from the
// 2x2 block, clamped to pi/8 when the block asks for more, so every step is cheap
// and the sweeps still converge.
static void JacobiRotate(Symmetric3& s, float v[3][3], int p, int q)
{
    const float kGamma = 5.828427f; // 3 + 2 sqrt(2): tan^2(pi/8) = 1 / kGamma
    const float kCosPi8 = 0.9238795f;
    const float kSinPi8 = 0.3826834f;
    float ch = 2.0f * (s.m[p][p] - s.m[q][q]);
    float sh = s.m[p][q];
    if (kGamma * sh * sh < ch * ch)
    {
        const float w = 1.0f / std::sqrt(ch * ch + sh * sh);
        ch *= w;
        sh *= w;
    }
    else
    {
        ch = kCosPi8;
        sh = kSinPi8;
    }
    const float c = ch * ch - sh * sh;
    const float sn = 2.0f * ch * sh;

    // s = G^T s G and v = v G, G the identity with (p,p) = (q,q) = c, (p,q) = -sn, (q,p) = sn.
    for (int k = 0; k < 3; ++k)
    {
        const float kp = s.m[k][p];
        const float kq = s.m[k][q];
        s.m[k][p] = c * kp + sn * kq;
        s.m[k][q] = -sn * kp + c * kq;
    }
    for (int k = 0; k < 3; ++k)
    {
        const float pk = s.m[p][k];
        const float qk = s.m[q][k];
        s.m[p][k] = c * pk + sn * qk;
        s.m[q][k] = -sn * pk + c * qk;
    }
    for (int k = 0; k < 3; ++k)
    {
        const float kp = v[k][p];
        const float kq = v[k][q];
        v[k][p] = c * kp + sn * kq;
        v[k][q] = -sn * kp + c * kq;
    }
}

void InvertMatrix3x3Robust(const Vector4f in[3], Vector4f out[3])
{
    float a[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            a[i][j] = in[i][j];
    }

    // Eigenvectors of A^T A are the right singular vectors V.
    Symmetric3 s;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            s.m[i][j] = a[0][i] * a[0][j] + a[1][i] * a[1][j] + a[2][i] * a[2][j];
    }
    float v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int kSweeps = 5;
    for (int sweep = 0; sweep < kSweeps; ++sweep)
    {
        JacobiRotate(s, v, 0, 1);
        JacobiRotate(s, v, 0, 2);
        JacobiRotate(s, v, 1, 2);
    }

    // B = A V: column j is sigma_j u_j.
    float b[3][3];
    float sigma[3];
    float sigmaMax = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        for (int i = 0; i < 3; ++i)
            b[i][j] = a[i][0] * v[0][j] + a[i][1] * v[1][j] + a[i][2] * v[2][j];
        sigma[j] = std::sqrt(b[0][j] * b[0][j] + b[1][j] * b[1][j] + b[2][j] * b[2][j]);
        sigmaMax = std::max(sigmaMax, sigma[j]);
    }

    // A^-1 = V S^-1 U^T = sum over j of (v_j / sigma_j) (b_j / sigma_j)^T, leaving out the singular
    // directions and those whose inverse would overflow.
    for (int i = 0; i < 3; ++i)
        out[i] = Vector4f::zero;
    if (!std::isfinite(sigmaMax))
        return;
    const float kRelativeTolerance = 1e-6f;
    for (int j = 0; j < 3; ++j)
    {
        const float inv = 1.0f / sigma[j];
        if (!(sigma[j] > sigmaMax * kRelativeTolerance) || !std::isfinite(inv))
            continue;
        for (int i = 0; i < 3; ++i)
        {
            for (int k = 0; k < 3; ++k)
                out[i][k] += (v[i][j] * inv) * (b[k][j] * inv);
        }
    }
}
