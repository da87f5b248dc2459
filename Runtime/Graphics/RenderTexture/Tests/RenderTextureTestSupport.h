#pragma once

#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"

// Registers the render texture class once for every test of the binary.
inline void EnsureRenderTextureClassForTests()
{
    EnsureTextureClassesForTests();
    static const bool registered = []
    {
        RegisterClass_RenderTexture("Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}
