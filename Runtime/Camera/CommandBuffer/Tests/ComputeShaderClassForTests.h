#pragma once

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"

// The texture classes and the compute shader class, registered once per
// process, so that commands find compute shaders by instance id.
inline void EnsureComputeShaderClassForTests()
{
    EnsureTextureClassesForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(ComputeShader, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}
