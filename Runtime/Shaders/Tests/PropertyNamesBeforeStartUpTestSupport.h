#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Shaders/ShaderPropertyNames.h"

// Whether code that runs before the property-name registry exists leaves
// start-up a record of a name made on its stack (a temporary or a plain
// local): start-up then writes that name's id into stack memory the code no
// longer owns. The code runs with the registry taken down; the registry then
// starts while a pattern covers the stack the code ran on, and any byte of the
// pattern start-up changed is such a write.
//
// For a child process only (a death test): the registry made again gives the
// names kept in statics elsewhere in the process other ids.
namespace property_names_before_start_up
{
constexpr size_t kCoveredStackBytes = 64 * 1024;
constexpr unsigned char kPatternByte = 0xA5;

// The code's frames start below a gap, so that the pattern made by the next
// call from the same frame covers them whole.
[[gnu::noinline]] inline void RunBelowAGap(void (*call)(void*), void* context)
{
    volatile unsigned char gap[512];
    gap[0] = 0;
    call(context);
    gap[sizeof(gap) - 1] = gap[0];
}

// The offset of the first byte start-up changed, -1 when none.
[[gnu::noinline]] inline long StartUpUnderAPattern()
{
    volatile unsigned char pattern[kCoveredStackBytes];
    for (size_t i = 0; i < kCoveredStackBytes; ++i)
        pattern[i] = kPatternByte;
    InitializeShaderPropertyNames();
    InitializeWellKnownConstantBufferNames();
    for (size_t i = 0; i < kCoveredStackBytes; ++i)
        if (pattern[i] != kPatternByte)
            return static_cast<long>(i);
    return -1;
}

template <typename Call>
void Trampoline(void* context)
{
    (*static_cast<Call*>(context))();
}
} // namespace property_names_before_start_up

// Runs the call before start-up, starts the registry, and exits 0 when
// start-up wrote into none of the stack the call used, 1 when it did.
template <typename Call>
[[noreturn]] void RunBeforeStartUpAndExit(Call call)
{
    using namespace property_names_before_start_up;
    CleanupShaderPropertyNames();
    RunBelowAGap(&Trampoline<Call>, &call);
    const long written = StartUpUnderAPattern();
    if (written >= 0)
    {
        std::fprintf(stderr, "start-up wrote into the gone stack of a call made before it, %ld bytes into the covered stack\n",
                     written);
        std::_Exit(1);
    }
    std::_Exit(0);
}
