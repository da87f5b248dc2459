#include "Host/Metal/MetalSystemDevice.h"

#include <mutex>
#include <optional>

namespace mtl
{
namespace
{
struct SystemDevice
{
    DeviceProfile profile;
    CompletionMode mode = CompletionMode::Synchronous;
};

std::mutex& SystemDeviceLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<SystemDevice>& TheSystemDevice()
{
    static std::optional<SystemDevice> device;
    return device;
}
} // namespace

Ref<Device> CreateSystemDefaultDevice()
{
    std::optional<SystemDevice> device;
    {
        std::lock_guard<std::mutex> lock(SystemDeviceLock());
        device = TheSystemDevice();
    }
    if (!device)
        return Ref<Device>();
    return Device::Create(device->profile, device->mode);
}

void SetSystemDefaultDevice(const DeviceProfile& profile, CompletionMode mode)
{
    std::lock_guard<std::mutex> lock(SystemDeviceLock());
    TheSystemDevice() = SystemDevice{profile, mode};
}

void ClearSystemDefaultDevice()
{
    std::lock_guard<std::mutex> lock(SystemDeviceLock());
    TheSystemDevice().reset();
}

bool HasSystemDefaultDevice()
{
    std::lock_guard<std::mutex> lock(SystemDeviceLock());
    return TheSystemDevice().has_value();
}
} // namespace mtl
