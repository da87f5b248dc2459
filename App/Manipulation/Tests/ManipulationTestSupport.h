#pragma once

#include <string>
#include <vector>

#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/EngineClasses.h"

// The frame tests' engine with the physics module and body-part
// manipulation's classes beside the frame classes.
class PhysicsManager;

namespace manipulationtest
{
// A component with an undo operation of its own, as a part controller has:
// each run writes "undo <label>" to Calls().
class UndoProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(UndoProbe, VeltoEngine::MonoBehaviour)

public:
    static std::vector<std::string>& Calls();
    void UndoLast();

    int32_t label = 0;
};

class ManipulationTest : public framestest::ComponentTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A game object with a Camera component.
    GameObject& MakeCamera();

    PhysicsManager* m_Physics = nullptr;
};
} // namespace manipulationtest
