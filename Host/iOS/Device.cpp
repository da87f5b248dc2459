/*
 * Answers for the device from the host configuration, asked again on each call, and keeps two
 * things of its own: the orientation state in memory and the vendor identifier in a file. The
 * generic model and, where none is configured, the idiom are derived from the start of the machine
 * model text. An orientation change is stored first and posted afterwards, only while the count of
 * notification users is above zero.
 */
#include "Host/iOS/Device.h"

#include <cctype>
#include <cstdio>
#include <unistd.h>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/SystemLog.h"

namespace ios
{

const char* const kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

namespace
{
bool IsUuidText(const std::string& text)
{
    // 36 is 32 hex digits and four dashes. Both letter cases pass, and the version and variant
    // digits are not checked.
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

std::string MakeRandomUuid()
{
    unsigned char bytes[16] = {};
    FILE* random = std::fopen("/dev/urandom", "rb");
    if (random != nullptr)
    {
        if (std::fread(bytes, 1, sizeof(bytes), random) != sizeof(bytes))
            Log("short read from /dev/urandom while making the vendor identifier");
        std::fclose(random);
    }
    // Marks the bytes as a random (version 4) UUID with the standard variant: 0xFF becomes 0x4F
    // here and 0xBF in byte 8, so the third group begins with 4 and the fourth with 8, 9, A or B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                  bytes[15]);
    return text;
}
} // namespace

Device& Device::Current()
{
    // Never deleted, so it can still be used while static objects are destroyed at exit.
    static Device* device = new Device();
    return *device;
}

std::string Device::SystemName() const
{
    return CurrentHostConfiguration().systemName;
}

std::string Device::SystemVersion() const
{
    return CurrentHostConfiguration().systemVersion;
}

std::string Device::MachineModel() const
{
    return CurrentHostConfiguration().model;
}

std::string Device::Model() const
{
    const std::string machine = MachineModel();
    // rfind with position 0 can only match at the start, so this is a prefix test: "iPad7,3"
    // matches. Text with neither prefix, empty text included, counts as an iPhone.
    if (machine.rfind("iPad", 0) == 0)
        return "iPad";
    if (machine.rfind("iPod", 0) == 0)
        return "iPod touch";
    return "iPhone";
}

std::string Device::Name() const
{
    char name[256] = {};
    // One byte less than the zeroed buffer is offered, so a host name that is cut short still ends
    // in a null.
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return Model();
    return name;
}

int Device::UserInterfaceIdiom() const
{
    // A negative idiom in the configuration means that the model text decides.
    if (CurrentHostConfiguration().idiom >= 0)
        return CurrentHostConfiguration().idiom;
    return MachineModel().rfind("iPad", 0) == 0 ? kUserInterfaceIdiomPad : kUserInterfaceIdiomPhone;
}

std::string Device::IdentifierForVendor() const
{
    const std::string path = JoinPath(LibraryFolder(), "identifierForVendor");
    std::string stored;
    if (ReadWholeFile(path, &stored))
    {
        // The file is written with a line end, which has to go before the length check.
        while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r'))
            stored.pop_back();
        if (IsUuidText(stored))
            return stored;
    }
    const std::string made = MakeRandomUuid();
    // A missing or malformed file is replaced. When the write fails the new identifier is still
    // returned, but the next call makes another.
    if (!WriteFileReplacing(path, made + "\n"))
        Log("could not keep the vendor identifier in %s", path.c_str());
    return made;
}

void Device::SetOrientation(int orientation)
{
    if (orientation < 0 || orientation > 6 || orientation == m_Orientation)
        return;
    // Stored before posting, so an observer that reads Orientation() gets the new value.
    m_Orientation = orientation;
    if (IsGeneratingDeviceOrientationNotifications())
        NotificationCenter::Default().Post(kDeviceOrientationDidChangeNotification);
}

void Device::EndGeneratingDeviceOrientationNotifications()
{
    // Stops at zero: with a count of -1 after an unmatched end, the next begin would only reach 0
    // and leave notifications off.
    if (m_OrientationNotificationCount > 0)
        --m_OrientationNotificationCount;
}

void Device::Reset()
{
    m_Orientation = 1;
    m_OrientationNotificationCount = 0;
}

} // namespace ios
