#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

// The values that shaders read as built-ins: a flag that tells the back end
// to upload them again, the built-in vectors, matrices and texture entries by
// their built-in index, then the values after them. Every device keeps one
// set. GPU program upload reads the block by offset (flag 0, vectors 4,
// matrices 1940, textures 3284), which the shader module checks at compile
// time.

constexpr int kBuiltinShaderVectorCount = 121;
constexpr int kBuiltinShaderMatrixCount = 21;
constexpr int kBuiltinShaderTextureCount = 25;
// The eight light positions start at this vector; their x starts at 1.
constexpr int kBuiltinShaderLightPositionFirst = 8;
constexpr int kBuiltinShaderLightPositionCount = 8;

// A built-in texture: the first six words of a sheet's texture record.
struct BuiltinShaderTexture
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t expectedDimension = 1; // any
    int32_t extraWord = 0;
    int32_t multisampled = 0;
    int32_t defaultTextureName = -1;
};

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
    bool isDirty;
    Vector4f vectors[kBuiltinShaderVectorCount];
    Matrix4x4f matrices[kBuiltinShaderMatrixCount];
    BuiltinShaderTexture textures[kBuiltinShaderTextureCount];
    // +1.0, or -1.0 while the device flips its projection vertically.
    float projectionYSign;

    BuiltinShaderValues()
    {
        for (Vector4f& v : vectors)
            v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < kBuiltinShaderLightPositionCount; ++i)
            vectors[kBuiltinShaderLightPositionFirst + i].x = 1.0f;
        for (Matrix4x4f& m : matrices)
            m = Matrix4x4f::identity;
        projectionYSign = 1.0f;
        isDirty = true;
    }

    const Matrix4x4f& GetMatrix(BuiltinShaderMatrix index) const { return matrices[index]; }
    Matrix4x4f& GetWritableMatrix(BuiltinShaderMatrix index) { return matrices[index]; }
};
