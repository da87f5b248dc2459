#pragma once

#include <cstdint>

#include "ScriptingApi/Core/EngineClasses.h"

namespace Frames
{
// What a switch of the app mode carries from one scene to the next, on an
// object that survives scene loads: a switch is pending, it is done, the mode
// to return to, the frame to open, and the flag sketch mode and the delayed
// scene load set and clear. Plain data; the editors read and write it.
class ModeSwitchRecord final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ModeSwitchRecord, VeltoEngine::MonoBehaviour)

public:
    bool pending = false;
    bool done = false;
    int32_t returnMode = 0;
    int32_t requestedFrame = 0;
    bool flag = false;
};
} // namespace Frames
