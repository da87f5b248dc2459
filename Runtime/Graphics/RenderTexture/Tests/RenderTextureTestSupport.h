#pragma once

#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"

// Registers the render texture class once for every test of the binary.
inline void EnsureRenderTextureClassForTests()
{
    EnsureTextureClassesForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(RenderTexture, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}
