#pragma once

#include <cstdint>

// The Metal device's frame numbers: CurrentFrameNumber, advanced (full
// barrier) at every frame start, and CompletedFrameNumber, set by the
// completion handler of each frame's command buffer to the number that frame
// had. Buffers, textures and scratch ranges stamped with frame f may be
// reused once f is below CompletedFrameNumber.
uint32_t GetMetalCurrentFrameNumber();
// Adds one and answers the new number.
uint32_t AdvanceMetalCurrentFrameNumber();
uint32_t GetMetalCompletedFrameNumber();
void SetMetalCompletedFrameNumber(uint32_t frame);
// Tests: both numbers set at once.
void SetMetalFrameNumbersForTests(uint32_t current, uint32_t completed);
