/*
 * Registers the engine's and the modules' classes in a death-test child, then adds one more class
 * under an ID that is already taken. The process must stop with SIGTRAP and name both classes on
 * standard error.
 */
#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"

namespace
{
// Death tests see the child's standard error only.
bool ClassListDeathStderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

// Never defined: the type serves only as a tag for MutableTypeOf.
struct ClassListIntruder;

void RegisterClassListAndAnIntruder()
{
    SetConsoleHook(ClassListDeathStderrHook, nullptr);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    RegisterAllClasses();
    RegisterComposedModuleClasses();
    TypeRegistrationDesc desc;
    desc.type = MutableTypeOf<ClassListIntruder>();
    desc.init.base = TypeOf<Object>();
    desc.init.className = "ClassListIntruder";
    // PlayerSettings holds this ID after the two registration calls above.
    desc.init.persistentTypeID = 129;
    RegisterEngineType(desc);
}

TEST(ClassListDeathTest, AClassOnATakenIDStopsTheProcess)
{
    EXPECT_EXIT(RegisterClassListAndAnIntruder(), testing::KilledBySignal(SIGTRAP),
                "ClassID 129 \\(ClassListIntruder\\) conflicts with that of another class \\(PlayerSettings\\)\\. Please resolve the "
                "conflict\\.");
}
} // namespace
