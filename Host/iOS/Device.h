#pragma once

#include <string>

namespace ios
{

extern const char* const kDeviceOrientationDidChangeNotification;

enum UserInterfaceIdiom : int
{
    kUserInterfaceIdiomPhone = 0,
    kUserInterfaceIdiomPad = 1,
};

// The device's facts, from the host configuration: model text (the hardware
// model, "iPhone10,1"), system name and version, idiom, and an identifier for
// the vendor that is made once and kept under the home folder.
class Device
{
public:
    static Device& Current();

    std::string SystemName() const;
    std::string SystemVersion() const;
    // The hardware model text ("iPhone10,1").
    std::string MachineModel() const;
    // The generic model: "iPhone", "iPad" or "iPod touch" by the model text.
    std::string Model() const;
    // The device's name: the machine's host name.
    std::string Name() const;
    int UserInterfaceIdiom() const;
    // A UUID text made from random bytes on first use and kept in
    // "<home>/Library/identifierForVendor", so runs with the same home folder
    // answer the same.
    std::string IdentifierForVendor() const;

    // The physical orientation (1 to 4; 0 unknown). Setting it posts
    // kDeviceOrientationDidChangeNotification while notifications are generated.
    int Orientation() const { return m_Orientation; }
    void SetOrientation(int orientation);
    void BeginGeneratingDeviceOrientationNotifications() { ++m_OrientationNotificationCount; }
    void EndGeneratingDeviceOrientationNotifications();
    bool IsGeneratingDeviceOrientationNotifications() const { return m_OrientationNotificationCount > 0; }

    void Reset();

private:
    Device() = default;

    int m_Orientation = 1;
    int m_OrientationNotificationCount = 0;
};

} // namespace ios
