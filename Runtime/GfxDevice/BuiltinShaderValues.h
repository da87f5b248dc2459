#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

// The values that shaders read as built-ins: the built-in vectors and matrices
// by their built-in index, then the values after them, and a flag that tells
// the back end to upload them again. Every device keeps one set; the shader
// module adds the values it fills.

constexpr int kBuiltinShaderVectorCount = 121;
constexpr int kBuiltinShaderMatrixCount = 21;

// The built-in matrices the device itself keeps.
enum BuiltinShaderMatrix
{
    kShaderMatProjection = 0, // the device projection
    kShaderMatView = 1,
    kShaderMatInverseView = 2,
    kShaderMatViewProjection = 3,
};

struct BuiltinShaderValues
{
    Vector4f vectors[kBuiltinShaderVectorCount];
    Matrix4x4f matrices[kBuiltinShaderMatrixCount];
    // +1.0, or -1.0 while the device flips its projection vertically.
    float projectionYSign;
    bool isDirty;

    BuiltinShaderValues()
    {
        for (Vector4f& v : vectors)
            v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        for (Matrix4x4f& m : matrices)
            m = Matrix4x4f::identity;
        projectionYSign = 1.0f;
        isDirty = true;
    }

    const Matrix4x4f& GetMatrix(BuiltinShaderMatrix index) const { return matrices[index]; }
    Matrix4x4f& GetWritableMatrix(BuiltinShaderMatrix index) { return matrices[index]; }
};
