#pragma once

#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture3D/Texture3D.h"

// The texture classes with Texture3D registered, for tests of this module and
// of the modules above it.
inline void EnsureTexture3DClassForTests()
{
    EnsureTextureClassesForTests();
    static const bool registered = []
    {
        RegisterClass_Texture3D("Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}
