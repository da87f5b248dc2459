/*
 * Keeps the device's matrix state consistent while callers set world, view and projection. The
 * view, its inverse, the converted projection and their product live in the built-in shader
 * values; the world matrix and the projection as given are plain members. The view and projection
 * setters mark those values dirty and raise change bits, while the world-view product is computed
 * when it is asked for. Setting a projection leaves the view-projection product as it was, so
 * UpdateViewProjectionMatrix or SetViewMatrix has to follow.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The device's matrices: world, view and projection as set, the device
// projection (converted to the back end's clip space) and the derived matrices
// in the built-in shader values.

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The flip below works in place, so a repeated call with the same value must stop here: a
    // second negation would undo the first.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_StateDirty = true;
    m_BuiltinValues.projectionYSign = enable ? -1.0f : 1.0f;
    Matrix4x4f& deviceProjection = m_BuiltinValues.GetWritableMatrix(kShaderMatProjection);
    // Elements are stored by column, so column * 4 + 1 visits 1, 5, 9 and 13, the row that yields
    // clip y.
    for (int column = 0; column < 4; ++column)
        deviceProjection.m_Data[column * 4 + 1] = -deviceProjection.m_Data[column * 4 + 1];
    m_MatrixChangeBits |= kGfxMatrixChangeProjection;
    m_BuiltinValues.isDirty = true;
    MultiplyMatrices4x4(&deviceProjection, &m_BuiltinValues.GetMatrix(kShaderMatView),
                        &m_BuiltinValues.GetWritableMatrix(kShaderMatViewProjection));
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    // Only the bit of value 4 counts here: type 5 inverts the winding, type 3 does not.
    SetInvertedWinding((transformType & 4) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_WorldViewMatrixStale = true;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewMatrixStale = true;
    m_BuiltinValues.isDirty = true;
    m_BuiltinValues.GetWritableMatrix(kShaderMatView) = matrix;
    Matrix4x4f::InvertAffine(matrix, m_BuiltinValues.GetWritableMatrix(kShaderMatInverseView));
    // A new view resets the world matrix to identity, so the world matrix has to be set after the
    // view.
    m_WorldMatrix = Matrix4x4f::identity;
    MultiplyMatrices4x4(&m_BuiltinValues.GetMatrix(kShaderMatProjection), &matrix, &m_BuiltinValues.GetWritableMatrix(kShaderMatViewProjection));
    m_MatrixChangeBits |= kGfxMatrixChangeView;
    if (m_StereoState.GetSharedViewFlag())
    {
        SetStereoMatrix(0, kStereoMatrixView, matrix);
        SetStereoMatrix(1, kStereoMatrixView, matrix);
    }
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinValues.isDirty = true;
    Matrix4x4f& deviceProjection = m_BuiltinValues.GetWritableMatrix(kShaderMatProjection);
    deviceProjection = matrix;
    ConvertToDeviceProjection(deviceProjection);
    // Kept unconverted for GetProjectionMatrix; GetDeviceProjectionMatrix answers the converted
    // one.
    m_ProjectionMatrix = matrix;
    m_MatrixChangeBits |= kGfxMatrixChangeProjection;
    if (m_StereoState.GetSharedViewFlag())
    {
        SetStereoMatrix(0, kStereoMatrixProjection, matrix);
        SetStereoMatrix(1, kStereoMatrixProjection, matrix);
    }
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    m_BuiltinValues.isDirty = true;
    MultiplyMatrices4x4(&m_BuiltinValues.GetMatrix(kShaderMatProjection), &m_BuiltinValues.GetMatrix(kShaderMatView),
                        &m_BuiltinValues.GetWritableMatrix(kShaderMatViewProjection));
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if (m_WorldViewMatrixStale)
    {
        MultiplyMatrices4x4(&m_BuiltinValues.GetMatrix(kShaderMatView), &m_WorldMatrix, &m_WorldViewMatrix);
        m_WorldViewMatrixStale = false;
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix()
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix()
{
    return m_BuiltinValues.GetMatrix(kShaderMatView);
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix()
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix()
{
    return m_BuiltinValues.GetMatrix(kShaderMatProjection);
}

void GfxDevice::CalculateDeviceProjection(Matrix4x4f& matrix, bool openGLConventions, bool invertProjection)
{
    float* m = matrix.m_Data;
    const bool reverseZ = GetGraphicsCaps().usesReverseZ;
    if (openGLConventions)
    {
        // On this path invertProjection has no effect; reversed depth just negates clip z.
        if (reverseZ)
        {
            for (int column = 0; column < 4; ++column)
                m[column * 4 + 2] = -m[column * 4 + 2];
        }
        return;
    }
    if (invertProjection)
    {
        for (int column = 0; column < 4; ++column)
            m[column * 4 + 1] = -m[column * 4 + 1];
    }
    // Clip depth from -w..w to 0..w (reversed: w at the near plane).
    const float scale = reverseZ ? -0.5f : 0.5f;
    // With w = 2, z = -2 gives 0.5 * -2 + 0.5 * 2 = 0, or reversed -0.5 * -2 + 1 = 2; z = 2 gives
    // 2, or reversed 0.
    for (int column = 0; column < 4; ++column)
        m[column * 4 + 2] = scale * m[column * 4 + 2] + 0.5f * m[column * 4 + 3];
}

RectInt GfxDevice::GetViewportCopy()
{
    return GetViewport();
}
