#pragma once

#include "App/Posing/Tools/HitReaction.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
// The hit reaction's demo: a click casts a ray from the camera through the
// pointer and hits what it meets (within 100 units) with the ray's
// direction times hitForce. At its start the layered clip, if named, plays
// on layer 1 of the legacy animation, limited to the mixing root's part of
// the figure. Its GUI tells what to do and names the collider hit last.
// Main thread only.
class HitReactionDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(HitReactionDemo, VeltoEngine::MonoBehaviour)

public:
    HitReactionDemo() = default;

    // The engine-run entries ("Start", "Update", "OnGUI").
    void SetUpEntry();
    void FrameEntry();
    void OnGui();

    managed::Ref<managed::String> lastHitName;
    managed::Ref<managed::String> layeredClip;
    managed::Ref<VeltoEngine::Transform> mixingRoot;
    managed::Ref<VeltoEngine::Camera> viewCamera;
    managed::Ref<HitReaction> hitReaction;
    float hitForce = 1.0f;

private:
    void Start() { SetUpEntry(); }
    void Update() { FrameEntry(); }
    void OnGUI() { OnGui(); }
};
} // namespace Posing
