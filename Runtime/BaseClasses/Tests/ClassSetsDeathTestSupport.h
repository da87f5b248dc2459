#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Logging/LogHooks.h"

// Whether test support sets can share a process: every ordered pair of them
// set up in a forked child.
namespace classsetstest
{
struct ClassSet
{
    const char* name;
    void (*ensure)();
};

// Death tests see the child's standard error only.
inline bool ChildStderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

// The first set, the second, the first again (its fixture's next test), then
// each record checked under its id: exits 0 when all went well, 3 naming a
// record that is not found. With `mustBeRegistered` false a record that has
// no id (neither set registers it) passes.
[[noreturn]] inline void SetUpBothAndCheck(const ClassSet& first, const ClassSet& second, const std::vector<const Type*>& records,
                                           bool mustBeRegistered)
{
    SetConsoleHook(&ChildStderrHook, nullptr);
    first.ensure();
    second.ensure();
    first.ensure();
    for (const Type* record : records)
        if ((mustBeRegistered || record->GetPersistentTypeID() != -1) && !IsClassRegisteredForTests(record))
        {
            fprintf(stderr, "%s is not found under its id %d\n", record->GetName(), record->GetPersistentTypeID());
            std::_Exit(3);
        }
    std::exit(0);
}

// Every ordered pair of distinct sets: a pair fails when its child stops (a
// class id registered twice) or misses a record.
inline void ExpectEveryOrderedPairSharesAProcess(const std::vector<ClassSet>& sets, const std::vector<const Type*>& records,
                                                 bool mustBeRegistered)
{
    for (const ClassSet& first : sets)
        for (const ClassSet& second : sets)
        {
            if (&first == &second)
                continue;
            EXPECT_EXIT(SetUpBothAndCheck(first, second, records, mustBeRegistered), testing::ExitedWithCode(0), "")
                << first.name << " then " << second.name;
        }
}
} // namespace classsetstest
