/*
 * Derives the vectors that orient billboards from a view matrix and writes them, with the keyword,
 * into the shader state. SetBillboardCameraParams does this in one go for cameras and for shadow
 * views alike. BillboardCameraScope copies the state when it is built, and its destructor writes
 * the copies back through the same helpers if Set has run.
 */
#include "Runtime/Graphics/Billboard/BillboardRendering.h"

#include <cmath>

int32_t BillboardFaceCameraPosKeyword()
{
    // The index is asked for on each call and not kept in a static, so it stays right when the
    // keyword registry is cleaned up and filled again, as the tests do.
    return ShaderKeyword::Create("BILLBOARD_FACE_CAMERA_POS", kShaderKeywordTypeModule);
}

BillboardCameraValues ComputeBillboardCameraValues(const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    // The rows of a world-to-camera rotation are the camera's axes in world space, so row 2 is its
    // z axis.
    const Vector3f forward(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2));
    const Vector3f up(0.0f, 1.0f, 0.0f);
    // Works out to (-forward.z, 0, forward.x), so it is always horizontal.
    Vector3f tangent = Cross(forward, up);
    const float tangentSq = Dot(tangent, tangent);
    // The limit applies to the squared length, so it means a length of 0.001. Below that the
    // direction is mostly rounding noise.
    if (tangentSq <= 1e-6f)
        tangent = Vector3f(worldToCamera.Get(0, 0), worldToCamera.Get(0, 1), worldToCamera.Get(0, 2));
    else
        tangent = tangent / std::sqrt(tangentSq);
    Vector3f normal = Cross(up, tangent);
    // The normal is (tangent.z, 0, -tangent.x). It is zero when the fallback axis is vertical, and
    // then stays zero instead of becoming NaN.
    const float normalLength = std::sqrt(Dot(normal, normal));
    if (normalLength > 0.0f)
        normal = normal / normalLength;
    // The tangent's length cancels out here, so the unnormalised fallback does not disturb the
    // angle. A tangent of (1, 0, 0) gives -pi/2, which becomes 3 pi/2.
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += 6.2831855f;
    return {Vector4f(tangent, 0.0f), Vector4f(normal, 0.0f), Vector4f(cameraPosition, angle)};
}

namespace
{
void WriteVector(BuiltinShaderValues& values, int32_t index, const Vector4f& value)
{
    values.vectors[index] = value;
    values.isDirty = true;
}

void SetKeyword(ShaderKeywordSet& keywords, bool on)
{
    const int32_t keyword = BillboardFaceCameraPosKeyword();
    if (on)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}
} // namespace

float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderValues& values, bool faceCameraPosition,
                               const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    // The flag affects the keyword alone; the vectors are the same either way.
    SetKeyword(keywords, faceCameraPosition);
    const BillboardCameraValues computed = ComputeBillboardCameraValues(worldToCamera, cameraPosition);
    WriteVector(values, kBuiltinBillboardTangent, computed.tangent);
    WriteVector(values, kBuiltinBillboardNormal, computed.normal);
    WriteVector(values, kBuiltinBillboardCameraParams, computed.cameraParams);
    return computed.cameraParams.w;
}

BillboardCameraScope::BillboardCameraScope(ShaderKeywordSet& keywords, BuiltinShaderValues& values)
    : m_Keywords(keywords), m_Values(values), m_Tangent(values.vectors[kBuiltinBillboardTangent]),
      m_Normal(values.vectors[kBuiltinBillboardNormal]), m_CameraParams(values.vectors[kBuiltinBillboardCameraParams]),
      m_KeywordWasOn(keywords.IsEnabled(BillboardFaceCameraPosKeyword()))
{
}

BillboardCameraScope::~BillboardCameraScope()
{
    // An unused scope must not overwrite what others wrote meanwhile, nor mark the values dirty.
    if (!m_Armed)
        return;
    SetKeyword(m_Keywords, m_KeywordWasOn);
    WriteVector(m_Values, kBuiltinBillboardTangent, m_Tangent);
    WriteVector(m_Values, kBuiltinBillboardNormal, m_Normal);
    WriteVector(m_Values, kBuiltinBillboardCameraParams, m_CameraParams);
}

void BillboardCameraScope::Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    SetBillboardCameraParams(m_Keywords, m_Values, faceCameraPosition, worldToCamera, cameraPosition);
    m_Armed = true;
}
