#pragma once

#include <string>

// The player's --api metal: no Metal exists on this platform, so the run
// makes the memory-backed Metal device (Host/Metal) the system's default and
// installs the engine's Metal device factory with the platform layer's glue.
// The device records and validates every call and draws no pixel: its
// validation errors and leaks go to standard error as they are found, and
// with a calls file (--metal-calls FILE, not empty) each presented frame's
// recorded calls (every command buffer committed since the last present, in
// commit order, one call a line) replace the file, so after the run it holds
// the last presented frame. Call before the shell starts.
void RunOnMemoryMetalDevice(const std::string& callsFile);
// The calls file must name a file in an existing folder (false with the
// reason otherwise).
bool PrepareMetalCallsFile(const std::string& path, std::string* error);
