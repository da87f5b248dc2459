#pragma once

#include <cstdint>

// The internal calls of VeltoEngine.Time, read from the time manager (its
// active clock: the frame's, or the fixed step's inside FixedUpdate). Without
// a time manager the getters answer 0 and the setters do nothing.

float Time_get_time();
float Time_get_deltaTime();
float Time_get_unscaledTime();
float Time_get_unscaledDeltaTime();
// Below 0 is refused with "Time.timeScale is out of range. The value cannot
// be less than 0.0"; the old scale stays.
void Time_set_timeScale(float scale);
int32_t Time_get_frameCount();
// Seconds of real time since start-up.
float Time_get_realtimeSinceStartup();
int32_t Time_get_captureFramerate();
// Stored unchecked; 0 or less steps game time with real time.
void Time_set_captureFramerate(int32_t rate);
