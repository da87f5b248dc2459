#pragma once

#include <gtest/gtest.h>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// The name of an id.
inline const char* PropertyIdName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

// Fresh registries for each test, as engine start-up makes them, and gamma
// colour space.
class ShaderRegistriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetShaderRegistries();
        SetActiveColorSpace(kGammaColorSpace);
    }
    void TearDown() override { SetActiveColorSpace(kGammaColorSpace); }

public:
    static void ResetShaderRegistries()
    {
        CleanupShaderPropertyNames();
        CleanupShaderNameRegistries();
        InitShaderNameRegistries();
        InitializeShaderPropertyNames();
        InitializeWellKnownConstantBufferNames();
    }
};
