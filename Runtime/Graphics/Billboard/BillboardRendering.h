#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// Built-in vectors that billboard shaders orient their quads by.
inline constexpr int32_t kBuiltinBillboardNormal = 108;       // (normal, 0)
inline constexpr int32_t kBuiltinBillboardTangent = 109;      // (tangent, 0)
inline constexpr int32_t kBuiltinBillboardCameraParams = 110; // (camera position, facing angle in [0, 2 pi))

// The index of the keyword "BILLBOARD_FACE_CAMERA_POS" (registered on first
// use).
int32_t BillboardFaceCameraPosKeyword();

struct BillboardCameraValues
{
    Vector4f tangent;
    Vector4f normal;
    Vector4f cameraParams;
};

// From the view matrix: tangent = camera z x (0, 1, 0), normalised (the
// camera's x axis, unnormalised, when it looks straight up or down); normal =
// normalize((0, 1, 0) x tangent); angle = atan2(-tangent.x, tangent.z) in
// [0, 2 pi).
BillboardCameraValues ComputeBillboardCameraValues(const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

// Sets or clears the keyword, writes the three vectors (marking the values
// dirty) and returns the facing angle.
float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderValues& values, bool faceCameraPosition,
                               const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

// Saves the three vectors and the keyword; once Set has run, its destruction
// puts them back, else it changes nothing.
class BillboardCameraScope
{
public:
    BillboardCameraScope(ShaderKeywordSet& keywords, BuiltinShaderValues& values);
    ~BillboardCameraScope();
    BillboardCameraScope(const BillboardCameraScope&) = delete;
    BillboardCameraScope& operator=(const BillboardCameraScope&) = delete;

    void Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderValues& m_Values;
    Vector4f m_Tangent;
    Vector4f m_Normal;
    Vector4f m_CameraParams;
    bool m_KeywordWasOn;
    bool m_Armed = false;
};
