#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace Manipulation
{
// Turns a press of the space key into a left click at the desktop cursor.
// Where the desktop cursor calls are missing, the press raises their error,
// which the engine logs; nothing else happens. Main thread only.
class ClickOnSpaceKey final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ClickOnSpaceKey, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kSpaceKey = 32;

    ClickOnSpaceKey() = default;

    void Update();
};
} // namespace Manipulation
