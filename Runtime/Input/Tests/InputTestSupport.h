#pragma once

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Input/InputManager.h"

namespace inputtests
{
inline void EnsureInputClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(InputManager, "Core");
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        return true;
    }();
    (void)registered;
}

// An input manager in its slot with the key-name map built, and an empty GUI
// event queue.
class InputManagerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureInputClassesForTests();
        InitializeManagerContext();
        InputManager::InitializeClass();
        GetGUIEventManager().Clear();
        m_Input = CreateObjectFromCode<InputManager>();
    }

    void TearDown() override
    {
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
        GetGUIEventManager().Clear();
    }

    InputAxis& Axis(size_t index) { return m_Input->GetAxes()[index]; }

    InputManager* m_Input = nullptr;
};

// An input manager in its slot for the scope, with the key-name map built,
// for fixtures that have another base: the platform's touch publication and
// the scripts' touch reads meet in it. A fixture whose environment has
// registered the class keeps its registry.
class ScopedInputManager
{
public:
    ScopedInputManager()
    {
        if (FindTypeByName("InputManager") == nullptr)
            EnsureInputClassesForTests();
        InputManager::InitializeClass();
        GetGUIEventManager().Clear();
        m_Input = CreateObjectFromCode<InputManager>();
    }
    ~ScopedInputManager()
    {
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
        GetGUIEventManager().Clear();
    }
    ScopedInputManager(const ScopedInputManager&) = delete;
    ScopedInputManager& operator=(const ScopedInputManager&) = delete;

    InputManager& Get() { return *m_Input; }

private:
    InputManager* m_Input = nullptr;
};

// Indices of the default axes.
constexpr size_t kKeyHorizontal = 0;
constexpr size_t kKeyVertical = 1;
constexpr size_t kMouseX = 6;
constexpr size_t kJoystickHorizontal = 9;
constexpr size_t kJoystickVertical = 10;
} // namespace inputtests
