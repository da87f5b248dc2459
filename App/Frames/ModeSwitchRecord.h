#pragma once

#include <cstdint>

#include "ScriptingApi/Core/EngineClasses.h"

namespace Frames
{
// What a switch of the app mode (a guided tour) carries from one scene to the
// next, on an object that survives scene loads and is found by name: a tour
// runs (set by the save before the switch, cleared when the tour loads the
// mode's scene again), the saved project is to be reopened at the requested
// frame on return, the app mode to return to, and whether the sketch overlay
// is on. Plain data; the editors read and write it.
class ModeSwitchRecord final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ModeSwitchRecord, VeltoEngine::MonoBehaviour)

public:
    bool pending = false;
    bool openFrame = false;
    int32_t targetMode = 0;
    int32_t requestedFrame = 0;
    bool sketchActive = false;

    // The switch is over without a scene load (the load was refused): no
    // tour runs, nothing is reopened.
    void Cancel()
    {
        pending = false;
        openFrame = false;
    }

private:
    // Keeps the record's object across scene loads.
    void Awake();
};
} // namespace Frames
