#pragma once

#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Input/Tests/InputTestSupport.h"

// The object model this program's other tests share, with the texture
// classes joined once, and the texture classes' hooks run.
inline void EnsureTextureClassesForMesaTests()
{
    inputtests::EnsureInputClassesForTests();
    static const bool registered = []
    {
        RegisterClass_Texture("Core");
        RegisterClass_RenderTexture("Core");
        RegisterClass_Texture2D("Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    Texture::InitializeClass();
    Texture2D::InitializeClass();
}
