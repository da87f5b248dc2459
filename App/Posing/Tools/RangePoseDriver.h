#pragma once

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Solvers/BoneChainSolver.h"
#include "App/Posing/Tools/PoseRangeSelector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// Plays the clip of the range the target's direction lies in, limited to
// one part of the figure, and then reaches that part's two chains for the
// target: the clip poses the part roughly, the solvers finish the reach.
// The direction is measured from the first chain's first bone, in the
// driver's own space. The driver solves both chains itself after the
// frame's animation; their components no longer solve by themselves.
class RangePoseDriver final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(RangePoseDriver, VeltoEngine::MonoBehaviour)

public:
    // A selector, two IK components each with its solver, the first solver
    // a chain solver whose first bone is present. The first failure warns
    // (when asked) and gives false.
    bool CheckValid(bool log);
    // Finds the range of the target's direction and, when it changed since
    // last time, cross-fades to its clip and makes it the current range.
    void SelectRange();

    managed::Ref<PoseRangeSelector> selector;
    managed::Ref<IkSolverComponent> firstIk;
    managed::Ref<IkSolverComponent> secondIk;
    managed::Ref<VeltoEngine::Transform> mixingTransform;
    VeltoEngine::Vector3 targetPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<PoseRange> currentRange;
    managed::Ref<PoseRange> lastRange;
    managed::Ref<VeltoEngine::Behaviour> legacyAnimation;
    bool isSetUp = false;

private:
    // Once the check passes: the ranges' clips limited to the mixing
    // transform's part, both components taken out of their own schedule.
    // Tried again each frame until it succeeds.
    void SetUp();
    void Start();
    void LateUpdate();
    bool FailCheck(bool log, const char* message);
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
