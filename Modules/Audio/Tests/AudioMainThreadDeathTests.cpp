/*
 * Checks that an audio call made off the main thread ends the process with a message naming the
 * function.
 */
#include <cstdarg>
#include <cstdio>

#include <gtest/gtest.h>

#include <thread>

#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// Death tests see the child's standard error only.
bool StderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

TEST(AudioMainThreadDeathTest, ACallFromAnotherThreadStopsTheProcess)
{
    AssertAudioMainThread("void SoundManager::Update()"); // the main thread passes
    // The hook and the thread belong to the statement run in the child, so the parent's console
    // stays as it was.
    EXPECT_DEATH(
        {
            SetConsoleHook(StderrHook, nullptr);
            std::thread other([] { GetSoundManager(); });
            other.join();
        },
        "Function SoundManager \\*GetSoundManager\\(\\) may only be called from main thread!");
}
} // namespace
