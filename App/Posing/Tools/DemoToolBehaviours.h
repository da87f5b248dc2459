#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/Transform.h"

// Small behaviours that show single features of the IK kit in a scene.
// Main thread only.
namespace Posing
{
class RotationLimitBase;
class AimIkComponent;

// Every frame the "Aim IK" solver's aim transform looks at the pointer and
// the solver's target is the behaviour's own position.
class AimPointer final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AimPointer, VeltoEngine::MonoBehaviour)

public:
    AimPointer() = default;

    void Update();

    managed::Ref<AimIkComponent> aimIk;
    managed::Ref<VeltoEngine::Transform> pointer;

private:
    void OpenUserManual();
    void OpenScriptReference();
};

// One bone of a LimitedLookAt and its rotation limit (taken on first use).
class LimitedLookAtBone final : public managed::Object
{
    MANAGED_CLASS(LimitedLookAtBone, managed::Object)

public:
    LimitedLookAtBone() = default;

    managed::Ref<VeltoEngine::Transform> bone;
    managed::Ref<RotationLimitBase> rotationLimit;
};

// Every frame each bone looks at the target (its own up as up) and is then
// kept within its rotation limit, which it switches to manual application
// once.
class LimitedLookAt final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LimitedLookAt, VeltoEngine::MonoBehaviour)

public:
    LimitedLookAt();

    void LateUpdate();

    managed::Ref<VeltoEngine::Transform> target;
    managed::Ref<managed::Array<managed::Ref<LimitedLookAtBone>>> bones;

private:
    void OpenUserManual();
    void OpenScriptReference();
};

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
