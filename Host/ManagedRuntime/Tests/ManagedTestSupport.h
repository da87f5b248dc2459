#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace managedtest
{

inline constexpr const char* kTestAssembly = "ManagedRuntimeTests.dll";

// Starts the runtime once for the test program (the environment in
// ManagedTestEnvironment.cpp shuts it down) and checks that a test leaves no
// managed object behind.
class ManagedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        managed::InitializeRuntime();
        m_LiveAtStart = managed::ObjectHeap::GetLiveObjectCount();
    }
    void TearDown() override
    {
        managed::RunPendingFinalizers();
        EXPECT_EQ(m_LiveAtStart, managed::ObjectHeap::GetLiveObjectCount()) << "the test left managed objects alive";
    }

    size_t m_LiveAtStart = 0;
};

// Runs `body` and returns the full class name and message of the managed
// exception it raised ("" when none).
template <class F> std::string CatchManaged(F&& body)
{
    try
    {
        body();
    }
    catch (const managed::ManagedException& exception)
    {
        const managed::Ref<managed::Exception>& e = exception.GetException();
        std::string text = e->GetClass()->GetFullName().c_str();
        text += ": ";
        text += managed::String::ToUTF8(e->GetMessage().Get()).c_str();
        return text;
    }
    return "";
}

// Runs `body` and returns the full class name of the managed exception it
// raised ("" when none).
template <class F> std::string CatchManagedClass(F&& body)
{
    try
    {
        body();
    }
    catch (const managed::ManagedException& exception)
    {
        return exception.GetException()->GetClass()->GetFullName().c_str();
    }
    return "";
}

// The string's text as UTF-8, "<null>" for a null reference.
inline std::string Text(const managed::Ref<managed::String>& s)
{
    return s ? std::string(managed::String::ToUTF8(s.Get()).c_str()) : std::string("<null>");
}

} // namespace managedtest
