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

// Fresh name registries for each test, as engine start-up makes them, and
// gamma colour space. The property-name registry is made once and kept, as
// it is for a whole engine run: the engine interns its own property names
// once, into statics, and a registry made again would give their ids to other
// names (the ids of a later test would depend on which tests ran before).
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
        CleanupShaderNameRegistries();
        InitShaderNameRegistries();
        InitializeShaderPropertyNames();
        InitializeWellKnownConstantBufferNames();
    }
};

// For tests of the property ids themselves (their numbering from start-up,
// their order of registration): the property-name registry made afresh too,
// which leaves the engine's static names interned by earlier tests naming
// other ids.
class FreshPropertyNamesTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        CleanupShaderPropertyNames();
        ShaderRegistriesTest::SetUp();
    }
};
