#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace Manipulation
{
// A busy or attention icon that keeps turning while its object is shown:
// 2 degrees about its own z axis per frame, whatever the frame's length.
// Main thread only.
class SpinningIcon final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SpinningIcon, VeltoEngine::MonoBehaviour)

public:
    SpinningIcon() = default;

    void Start();
    void Update();
};
} // namespace Manipulation
