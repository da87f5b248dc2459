#pragma once

#include <cstdint>

// The loop condition of the player loop's "FixedUpdate" phase: non-zero while
// another fixed step is due (TimeManager::StepFixedTime of the time manager),
// so the phase's systems run once for every fixed step of the frame. The
// player loop asks it before each pass; 0 ends the phase. 0 without a time
// manager.
int32_t FixedUpdateCondition();
