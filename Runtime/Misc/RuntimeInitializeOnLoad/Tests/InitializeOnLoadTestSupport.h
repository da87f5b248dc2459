#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Object.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/RuntimeInitializeOnLoad/RuntimeInitializeOnLoadManager.h"

// The managed classes whose static methods the manager's tests list, in
// "InitOnLoadTests.dll": Game.Probe, Game.Derived (of Game.BaseProbe) and
// VeltoEngine.EngineStartup.
namespace initonloadtests
{
inline constexpr const char* kTestAssembly = "InitOnLoadTests.dll";

// Every method records its name in the journal.
class Probe : public managed::Object
{
    MANAGED_CLASS(Probe, managed::Object)
public:
    static void First();
    static void Second();
    static void Throws();
    // Empties every order list and lists Second alone for the project.
    static void EditsTheLists();
    // Drops every method record.
    static void DropsTheRecords();
    static void TakesOne(int32_t value);
    void Instance();

    static inline std::vector<std::string> s_Journal;
};

class BaseProbe : public managed::Object
{
    MANAGED_CLASS(BaseProbe, managed::Object)
public:
    static void FromBase();
};

class Derived : public BaseProbe
{
    MANAGED_CLASS(Derived, BaseProbe)
};

class EngineStartup : public managed::Object
{
    MANAGED_CLASS(EngineStartup, managed::Object)
public:
    static void Boot();
};

// Starts the managed runtime with the test assembly, the object model and
// the manager's class once; class look-ups by assembly go to the loaded
// images.
void EnsureInitializeOnLoadTestEnvironment();

// A manager in slot 16 whose records name the test classes:
//   assemblies 0 "InitOnLoadTests.dll", 1 "Missing.dll";
//   namespaces 0 "Game", 1 "VeltoEngine";
//   classes 0 Game.Probe, 1 VeltoEngine.EngineStartup (the engine's),
//     2 Game.Missing, 3 Game.Derived, 4 Game.Probe of "Missing.dll".
class InitializeOnLoadTest : public testing::Test
{
protected:
    enum ClassRecord
    {
        kProbe = 0,
        kEngineStartup = 1,
        kMissingClass = 2,
        kDerived = 3,
        kProbeInMissingAssembly = 4,
    };

    void SetUp() override;
    void TearDown() override;

    // Appends a method record; answers its index.
    int32_t AddMethod(int32_t classIndex, const char* name);
    static RuntimeInitializeOnLoadManager::OrderList Orders(std::initializer_list<int32_t> indices);

    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};
} // namespace initonloadtests
