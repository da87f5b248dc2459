#pragma once

// The internal calls of VeltoEngine.Time.

// Seconds of real time since start-up; 0 without a time manager.
float Time_get_realtimeSinceStartup();
