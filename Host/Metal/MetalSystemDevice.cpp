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

std::function<void(CommandBuffer*)>& TheCommitObserver()
{
    static std::function<void(CommandBuffer*)> observer;
    return observer;
}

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
    std::function<void(CommandBuffer*)> observer;
    {
        std::lock_guard<std::mutex> lock(SystemDeviceLock());
        device = TheSystemDevice();
        observer = TheCommitObserver();
    }
    if (!device)
        return Ref<Device>();
    Ref<Device> made = Device::Create(device->profile, device->mode);
    if (observer)
        made->setCommitObserver(std::move(observer));
    return made;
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

void SetSystemDefaultDeviceCommitObserver(std::function<void(CommandBuffer*)> observer)
{
    std::lock_guard<std::mutex> lock(SystemDeviceLock());
    TheCommitObserver() = std::move(observer);
}

bool HasSystemDefaultDevice()
{
    std::lock_guard<std::mutex> lock(SystemDeviceLock());
    return TheSystemDevice().has_value();
}
} // namespace mtl
