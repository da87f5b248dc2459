#pragma once

#include <cstdint>

// Facts about the device that the graphics capabilities read. Each is read
// once and kept.

// Physical memory in MB; 0 when it cannot be read.
int32_t GetPhysicalMemoryMB();
// A quarter of the physical memory in MB, the memory first rounded up to a
// power of two.
int32_t GetVideoMemoryMB();
// major x 10000 + minor x 100 + patch of the system version the host
// reports; missing parts count 0, and a text that starts with no number
// gives 0.
int32_t GetOSVersionValue();
// The same of any version text ("12.4.1" -> 120401).
int32_t ParseOSVersionValue(const char* versionText);
