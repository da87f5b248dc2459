#pragma once

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Object.h"

// The managed runtime as the director's tests use it: started once with the
// test assembly "DirectorTests.dll" loaded, the bridge's GC handles
// installed, and lookups by assembly answered from the loaded images.
namespace directortest
{
inline constexpr const char* kTestAssembly = "DirectorTests.dll";

class Walker : public managed::Object
{
    MANAGED_CLASS(Walker, managed::Object)
};

void EnsureDirectorScriptingEnvironment();

class DirectorScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureDirectorScriptingEnvironment(); }
};
} // namespace directortest
