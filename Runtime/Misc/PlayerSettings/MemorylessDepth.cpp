/*
 * Combines the player setting, read afresh on each query, with one shared flag byte to decide
 * whether depth may be memoryless. The byte sits in a runtime static that listens for scene
 * unloads as long as it lives. Callers fetch the byte's address and pass it back in, so the
 * decision itself touches no static.
 */
#include "Runtime/Misc/PlayerSettings/MemorylessDepth.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
int32_t MemorylessMode()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->GetFramebufferDepthMemorylessMode() : kFramebufferDepthMemorylessOff;
}

// The flag byte, with its scene-unload hook for as long as it exists.
struct MemorylessGrabFlag
{
    // The object's address is the callback's user data, so the destructor must unregister with the
    // same pair, and a copy would unregister an address that was never registered.
    MemorylessGrabFlag() { GetGlobalCallbacks().sceneUnloaded.RegisterEither(nullptr, &OnSceneUnloaded, this); }
    ~MemorylessGrabFlag() { GetGlobalCallbacks().sceneUnloaded.Unregister(&OnSceneUnloaded, this); }
    MemorylessGrabFlag(const MemorylessGrabFlag&) = delete;
    MemorylessGrabFlag& operator=(const MemorylessGrabFlag&) = delete;

    static void OnSceneUnloaded(void* userData, SceneHandle) { static_cast<MemorylessGrabFlag*>(userData)->value = 1; }

    uint8_t value = 1;
};

RuntimeStatic<MemorylessGrabFlag> s_MemorylessGrabFlag(kMemDefault, 16, "Graphics", "MemorylessGrabFlag", kRuntimeStaticCreateAtInitialize);
} // namespace

bool MemorylessDepthForced()
{
    return MemorylessMode() == kFramebufferDepthMemorylessAlways;
}

bool MemorylessDepthAllowed(const uint8_t* flag)
{
    const int32_t mode = MemorylessMode();
    // With mode 2, a flag of 0 or a null pointer gives false; with mode 1 the flag is not looked
    // at.
    return mode == kFramebufferDepthMemorylessAlways || (mode == kFramebufferDepthMemorylessAutomatic && flag != nullptr && *flag != 0);
}

uint8_t* GetMemorylessGrabFlag()
{
    return &s_MemorylessGrabFlag.Get()->value;
}

void SetMemorylessGrabFlag(uint8_t* flag, uint8_t value)
{
    *flag = value;
}
