/*
 * Keeps the managed runtime alive across the whole test program; GoogleTest owns the environment
 * object and deletes it.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Runtime.h"

namespace
{
class ManagedRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { managed::InitializeRuntime(); }
    void TearDown() override { managed::ShutdownRuntime(); }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment);
} // namespace
