#pragma once

#include <functional>

#include "Host/Metal/Metal.h"

namespace mtl
{
// The system's default device (what MTLCreateSystemDefaultDevice answers).
// No GPU exists on this platform, so there is none until a test or a
// developer run makes the memory-backed device the system's: from then on
// every call answers a new device of the given profile and completion mode,
// with one reference, until the system has none again.
Ref<Device> CreateSystemDefaultDevice();
void SetSystemDefaultDevice(const DeviceProfile& profile, CompletionMode mode = CompletionMode::Synchronous);
void ClearSystemDefaultDevice();
bool HasSystemDefaultDevice();
// Every device the system answers from then on follows its command buffers
// with this observer (Device::setCommitObserver); an empty function: none.
void SetSystemDefaultDeviceCommitObserver(std::function<void(CommandBuffer*)> observer);
} // namespace mtl
