/*
 * Registers the array texture classes for tests: the volume helper runs first, then a
 * function-local static adds the two array classes and initialises the type registry once, however
 * many suites call it.
 */
#pragma once

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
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
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2DArray, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(CubemapArray, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}
