#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"

namespace
{
// Death tests see the child's standard error only.
bool ChildStderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

struct ClassSet
{
    const char* name;
    void (*ensure)();
};

// The audio set registers the rigid body and the player settings, which the
// physics module's classes and the player settings' set register too.
const ClassSet kClassSets[] = {
    {"audio", [] { EnsureAudioClassesForTests(); }},
    {"physics classes", [] { EnsurePhysicsModuleClassesForTests(); }},
    {"player settings", [] { EnsurePlayerSettingsClassesForTests(); }},
};

[[noreturn]] void SetUpBothAndCheck(const ClassSet& first, const ClassSet& second)
{
    SetConsoleHook(&ChildStderrHook, nullptr);
    first.ensure();
    second.ensure();
    first.ensure();
    for (const Type* record : {TypeOf<Rigidbody>(), TypeOf<PlayerSettings>()})
        if (!IsClassRegisteredForTests(record))
        {
            fprintf(stderr, "%s is not found under its id %d\n", record->GetName(), record->GetPersistentTypeID());
            std::_Exit(3);
        }
    std::exit(0);
}
} // namespace

// Any two of the sets in one process, in either order, register each shared
// class once.
TEST(AudioClassSetsDeathTest, TheAudioSetSharesAProcessWithThePhysicsAndPlayerSettingsSetsInEitherOrder)
{
    for (const ClassSet& first : kClassSets)
        for (const ClassSet& second : kClassSets)
        {
            if (&first == &second)
                continue;
            EXPECT_EXIT(SetUpBothAndCheck(first, second), testing::ExitedWithCode(0), "") << first.name << " then " << second.name;
        }
}
