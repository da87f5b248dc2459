#pragma once

#include "Runtime/Graphics/CubemapArrayTexture/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D/Tests/Texture3DTestSupport.h"

// The texture classes with Texture3D, Texture2DArray and CubemapArray
// registered.
inline void EnsureTextureArrayClassesForTests()
{
    EnsureTexture3DClassForTests();
    static const bool registered = []
    {
        RegisterClass_Texture2DArray("Core");
        RegisterClass_CubemapArray("Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}
