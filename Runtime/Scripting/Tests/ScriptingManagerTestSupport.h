#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
// A scripting manager in slot 5 with its common classes and type tables
// built from the test assemblies, for the length of a test.
class ScriptingManagerTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        m_Manager = CreateObjectFromCode<ScriptingManager>(kMemManager);
        FillCommonScriptingClasses(m_Manager->GetCommonClasses());
        m_Manager->BuildScriptingTypeTables();
    }
    void TearDown() override
    {
        ClearCommonScriptingClasses(m_Manager->GetCommonClasses());
        Object::DeleteInstance(m_Manager);
        m_Manager = nullptr;
    }

    ScriptingManager* m_Manager = nullptr;
};
} // namespace scriptingtest
