#pragma once

#include <cstdint>

// Whether the back buffer's depth may be memoryless (kept in tile memory
// only), by the player setting "framebufferDepthMemorylessMode": 0 off,
// 1 always, 2 automatic. In automatic mode the grab flag decides: it is 1
// when created and after every scene unload, and the device clears it when
// it had to refuse a pixel grab from a back buffer with memoryless depth, so
// memoryless depth stays off from that grab until the next scene unload.
// Without loaded player settings the mode is 0.

enum FramebufferDepthMemorylessMode : int32_t
{
    kFramebufferDepthMemorylessOff = 0,
    kFramebufferDepthMemorylessAlways = 1,
    kFramebufferDepthMemorylessAutomatic = 2,
};

// The setting is 1.
bool MemorylessDepthForced();
// The setting is 1, or 2 and the flag byte is non-zero.
bool MemorylessDepthAllowed(const uint8_t* flag);

// The grab flag byte (created on first use, set to 1, and set to 1 again by
// every scene unload). The main and the device thread read and write it
// without a lock.
uint8_t* GetMemorylessGrabFlag();
void SetMemorylessGrabFlag(uint8_t* flag, uint8_t value);
