/*
 * Registers two classes under persistent ID 212 in a death test's child process and expects the
 * second registration to end it with SIGTRAP, after a message that names both classes.
 */
#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// Death tests see the child's standard error only.
bool TypeRegistryDeathStderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

void RegisterTwoClassesWithOneID()
{
    SetConsoleHook(TypeRegistryDeathStderrHook, nullptr);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    static Type root, first, second;
    static TypeRegistry registry(&root);
    TypeRegistrationDesc desc;
    desc.type = &first;
    desc.init.base = &root;
    desc.init.className = "FirstClass";
    desc.init.persistentTypeID = 212;
    registry.RegisterType(desc);
    // The descriptor is reused, so the base and the ID 212 carry over; only the record and the
    // name differ.
    desc.type = &second;
    desc.init.className = "SecondClass";
    registry.RegisterType(desc);
}

TEST(TypeRegistryDeathTest, TakenPersistentIDStopsTheProcess)
{
    EXPECT_EXIT(RegisterTwoClassesWithOneID(), testing::KilledBySignal(SIGTRAP),
                "ClassID 212 \\(SecondClass\\) conflicts with that of another class \\(FirstClass\\)\\. Please resolve the conflict\\.");
}
} // namespace
