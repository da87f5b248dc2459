#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/KeyCode.h"

// Small behaviours that show single features of the IK kit in a scene.
// Main thread only.
namespace Posing
{
// Slows the engine's time while the left or right mouse button (when its
// flag is set) or any listed key is held.
class SlowMotionKey final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SlowMotionKey, VeltoEngine::MonoBehaviour)

public:
    SlowMotionKey();

    void Update();

    managed::Ref<managed::Array<VeltoEngine::KeyCode>> keyCodes;
    bool leftMouseButton = false;
    bool rightMouseButton = false;
    float slowTimeScale = 0.3f;

private:
    bool SlowHeld();
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
