#pragma once

#include <string>
#include <vector>

#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/EngineClasses.h"

// The frame tests' engine with the physics module, the text mesh and
// body-part manipulation's classes beside the frame, posing-kit and screen
// classes.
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

// The engine as these tests need it: the frame tests' engine with the
// physics module, the camera, the text mesh and the app's classes up to body-part
// manipulation; the first call sets it up for the whole program.
void EnsureManipulationTestEnvironment();
// The physics manager of one test, and its end.
PhysicsManager* StartTestPhysics();
void StopTestPhysics(PhysicsManager*& physics);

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
