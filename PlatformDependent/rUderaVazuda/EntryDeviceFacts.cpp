#include <string>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/ProcessInfo.h"
#include "PlatformDependent/rUderaVazuda/PlatformSeams.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"

namespace
{
// Facts that do not change while the process runs, read once each.
const char* RememberFact(std::string& slot, const std::string& value)
{
    if (slot.empty())
        slot = value;
    return slot.c_str();
}

bool DeferEdge(int bit)
{
    return (GetPlatformPlayerSettings().deferSystemGesturesMode & bit) != 0;
}
} // namespace

bool VeltoHideHomeIndicator()
{
    return GetPlatformPlayerSettings().hideHomeButton;
}

bool VeltoDeferTopEdge()
{
    return DeferEdge(1);
}

bool VeltoDeferLeftEdge()
{
    return DeferEdge(2);
}

bool VeltoDeferBottomEdge()
{
    return DeferEdge(4);
}

bool VeltoDeferRightEdge()
{
    return DeferEdge(8);
}

const char* VeltoLaunchStoryboardName()
{
    static const std::string name = ios::Bundle::Main()->InfoValue("UILaunchStoryboardName").AsString();
    return name.empty() ? nullptr : name.c_str();
}

int VeltoAccelerometerFrequency()
{
    return GetPlatformPlayerSettings().accelerometerFrequency;
}

int GetProcessorCount()
{
    return ios::ProcessInfo::ProcessorCount();
}

const char* GetDeviceModelName()
{
    static std::string model;
    return RememberFact(model, ios::Device::Current().MachineModel());
}

const char* VeltoVendorIdentifier()
{
    static std::string identifier;
    return RememberFact(identifier, ios::Device::Current().IdentifierForVendor());
}

const char* VeltoDeviceName()
{
    static std::string name;
    return RememberFact(name, ios::Device::Current().Name());
}

const char* VeltoSystemName()
{
    static std::string name;
    return RememberFact(name, ios::Device::Current().SystemName());
}

const char* VeltoSystemVersion()
{
    static std::string version;
    return RememberFact(version, ios::Device::Current().SystemVersion());
}

const char* VeltoDocumentsPath()
{
    static std::string path;
    return RememberFact(path, ios::DocumentsFolder());
}

const char* VeltoCachesPath()
{
    static std::string path;
    return RememberFact(path, ios::CachesFolder());
}
