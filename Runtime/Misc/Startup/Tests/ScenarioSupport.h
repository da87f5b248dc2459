#pragma once

#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Threads/ThreadRegistry.h"

// Engine initialisation runs once per process, so a scenario that initialises
// the engine runs in a process of its own (the death-test machinery forks one
// per statement) and reports through its exit code: 0 when none of its
// expectations failed.
namespace startup_tests
{
// The failed expectations go to standard error, which the test shows.
template <class Scenario> void RunScenario(Scenario scenario)
{
    scenario();
    fflush(stdout);
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed())
            fprintf(stderr, "%s:%d: %s\n", result->GetTestPartResult(i).file_name(), result->GetTestPartResult(i).line_number(),
                    result->GetTestPartResult(i).message());
    fflush(stderr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// The names of the engine's threads, read from its thread records.
inline std::set<std::string> EngineThreadNames()
{
    std::set<std::string> names;
    GetThreadRegistry()->ForEachThread([](void* userData, const ThreadDescription& thread)
                                       { static_cast<std::set<std::string>*>(userData)->insert(thread.name); },
                                       &names);
    return names;
}

// The names once every named thread has entered the records, which a started
// thread does from its own first steps; after 5 s the names as they are.
inline std::set<std::string> EngineThreadNamesOnceRunning(std::initializer_list<const char*> expected)
{
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        std::set<std::string> names = EngineThreadNames();
        bool all = true;
        for (const char* name : expected)
            all = all && names.count(name) != 0;
        if (all)
            return names;
        usleep(10000);
    }
    return EngineThreadNames();
}
} // namespace startup_tests

#define EXPECT_SCENARIO_PASSES(scenario) EXPECT_EXIT(::startup_tests::RunScenario(scenario), ::testing::ExitedWithCode(0), "")
