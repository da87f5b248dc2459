/*
 * Feeds XR devices into the input manager as joysticks. On connection a device's usages are
 * resolved once into mappings from feature to axis or button; each early update then reads the
 * current values through those mappings. Values go to the device's own joystick, while buttons are
 * also merged over all devices into joystick 0. The merged states sit in two columns, this pass
 * and the one before, which swap at the end of a pass so that just changes are sent.
 */
#include "Runtime/XR/XRInputManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"

namespace
{
// One usage with its targets for device roles 2 and 3. type uses the XRInputFeatureType numbers
// and must equal the feature's own type. Primary2DAxis on role 2 sends x to axis 0 and the negated
// y to axis 1; on role 3 it uses axes 3 and 4.
struct ControllerUsage
{
    const char* usage;
    int32_t type;
    int32_t role2[3];
    int32_t role3[3];
};

// Targets: first, second (-1: none), invert y (1: y negated).
const ControllerUsage kControllerUsages[] = {
    {"Primary2DAxis", 4, {0, 1, 1}, {3, 4, 1}},    {"DPad", 4, {5, 6, 0}, {5, 6, 0}},
    {"Trigger", 3, {8, -1, 0}, {9, -1, 0}},        {"Grip", 3, {10, -1, 0}, {11, -1, 0}},
    {"IndexTouch", 3, {12, -1, 0}, {13, -1, 0}},   {"ThumbTouch", 3, {14, -1, 0}, {15, -1, 0}},
    {"Secondary2DAxis", 4, {16, 17, 1}, {18, 19, 1}}, {"IndexFinger", 3, {20, -1, 0}, {21, -1, 0}},
    {"MiddleFinger", 3, {22, -1, 0}, {23, -1, 0}}, {"RingFinger", 3, {24, -1, 0}, {25, -1, 0}},
    {"PinkyFinger", 3, {26, -1, 0}, {27, -1, 0}},  {"CombinedTrigger", 3, {2, -1, 0}, {2, -1, 0}},
    {"PrimaryButton", 1, {2, -1, 0}, {0, -1, 0}},  {"PrimaryTouch", 1, {12, -1, 0}, {10, -1, 0}},
    {"SecondaryButton", 1, {3, -1, 0}, {1, -1, 0}}, {"SecondaryTouch", 1, {13, -1, 0}, {11, -1, 0}},
    {"GripButton", 1, {4, -1, 0}, {5, -1, 0}},     {"TriggerButton", 1, {14, -1, 0}, {15, -1, 0}},
    {"MenuButton", 1, {6, -1, 0}, {7, -1, 0}},     {"2DAxisClick", 1, {8, -1, 0}, {9, -1, 0}},
    {"2DAxisTouch", 1, {16, -1, 0}, {17, -1, 0}},  {"Thumbrest", 1, {18, -1, 0}, {19, -1, 0}},
};
static_assert(sizeof(kControllerUsages) / sizeof(kControllerUsages[0]) == 22, "22 controller usages per role");

// The usage names, hashed once.
struct UsageNames
{
    // These strings own the characters that the XRUsageName entries below point to, so they must
    // live as long and stay unchanged.
    std::vector<std::string> buttonTexts;
    std::vector<std::string> axisTexts;
    std::vector<XRUsageName> buttons;
    std::vector<XRUsageName> axes;
    // Parallel to kControllerUsages: entry i is the hashed name of row i.
    std::vector<XRUsageName> controller;

    UsageNames()
    {
        for (int n = 0; n < XRInputManager::kButtonCount; ++n)
            buttonTexts.push_back("ButtonId" + std::to_string(n));
        // Axis names count from 1 and button names from 0, so "AxisId1" is stored at index 0.
        for (int n = 1; n <= 28; ++n)
            axisTexts.push_back("AxisId" + std::to_string(n));
        // Pointers are taken after the text vectors are complete, because a growing vector can
        // move its strings and leave the earlier pointers dangling.
        for (const std::string& text : buttonTexts)
            buttons.emplace_back(text.c_str());
        for (const std::string& text : axisTexts)
            axes.emplace_back(text.c_str());
        for (const ControllerUsage& usage : kControllerUsages)
            controller.emplace_back(usage.usage);
    }
};

const UsageNames& JoystickUsages()
{
    static const UsageNames s_Names;
    return s_Names;
}
} // namespace

XRInputManager::XRInputManager()
{
    std::memset(m_ButtonStates, kNotReported, sizeof(m_ButtonStates));
    ConnectExistingDevices();
}

// Forgets both columns but keeps the devices and their mappings, so the next pass sends a key
// state for each button a device reports, changed or not.
void XRInputManager::Reset()
{
    std::memset(m_ButtonStates, kNotReported, sizeof(m_ButtonStates));
    m_CurrentColumn = 0;
}

void XRInputManager::OnDeviceConnected(XRInputDeviceRecord* device)
{
    if (device == nullptr)
        return;
    // The entry is made with the first mapping. A device with no matching feature is not stored,
    // so OnUpdate never handles it. The pointer stays valid because the list grows at most once
    // per call.
    Device* entry = nullptr;
    auto add = [&](const Mapping& mapping) {
        if (entry == nullptr)
        {
            m_Devices.push_back(Device{static_cast<int64_t>(device->deviceId), device, {}});
            entry = &m_Devices.back();
        }
        entry->mappings.push_back(mapping);
    };
    const UsageNames& usages = JoystickUsages();
    for (int n = 0; n < kButtonCount; ++n)
    {
        const int feature = device->FindFeatureByUsage(usages.buttons[n]);
        // A usage hint on a feature of another type is passed over, since ReadBinary would refuse
        // it on each pass.
        if (feature >= 0 && device->GetFeatureType(feature) == kXRInputFeatureBinary)
            add({feature, kXRInputFeatureBinary, n, -1, 0});
    }
    for (int n = 1; n <= 28; ++n)
    {
        const int feature = device->FindFeatureByUsage(usages.axes[n - 1]);
        if (feature < 0)
            continue;
        // A 1D feature on "AxisId5" drives axis 4, a 2D one axes 4 and 5. The 28th axis has no
        // successor, so a 2D feature there delivers just its x.
        const int32_t type = device->GetFeatureType(feature);
        if (type == kXRInputFeatureAxis1D)
            add({feature, kXRInputFeatureAxis1D, n - 1, -1, 0});
        else if (type == kXRInputFeatureAxis2D)
            add({feature, kXRInputFeatureAxis2D, n - 1, n == 28 ? -1 : n, 0});
    }
    // The controller table has targets for these two roles only; other devices keep the mappings
    // found so far.
    if (device->deviceRole != 2 && device->deviceRole != 3)
        return;
    for (size_t row = 0; row < usages.controller.size(); ++row)
    {
        const ControllerUsage& usage = kControllerUsages[row];
        const int feature = device->FindFeatureByUsage(usages.controller[row]);
        if (feature < 0 || device->GetFeatureType(feature) != usage.type)
            continue;
        const int32_t* targets = device->deviceRole == 2 ? usage.role2 : usage.role3;
        // Added to the numbered mappings, not in place of them. When both name the same axis, this
        // one is written last in OnUpdate.
        add({feature, usage.type, targets[0], targets[1], static_cast<uint8_t>(targets[2])});
    }
}

void XRInputManager::OnDeviceDisconnected(XRInputDeviceRecord* device)
{
    if (device == nullptr)
        return;
    // Matched by id and not by record address.
    auto found = std::find_if(m_Devices.begin(), m_Devices.end(),
                              [device](const Device& entry) { return entry.deviceId == static_cast<int64_t>(device->deviceId); });
    if (found == m_Devices.end())
        return;
    if (InputManager* input = GetInputManager())
        input->SetJoystickConnected(device->deviceName.c_str(), false);
    m_Devices.erase(found);
}

void XRInputManager::OnUpdate(uint32_t pass)
{
    // Other passes must not get through: the columns would swap again and the comparison would no
    // longer be against the last early pass.
    if (pass != kXRInputUpdateEarly || m_Devices.empty())
        return;
    const int column = m_CurrentColumn;
    const int other = 1 - column;
    // This column still holds the states of two passes ago. Clearing it lets a button that no
    // device reports show as not reported instead of stale.
    for (int b = 0; b < kButtonCount; ++b)
        m_ButtonStates[b * 2 + column] = kNotReported;

    InputManager* input = GetInputManager();
    for (const Device& entry : m_Devices)
    {
        const XRInputDeviceRecord& device = *entry.record;
        int32_t joystick = -1;
        if (input != nullptr)
        {
            // Joystick 0 is the merged one, so number 2 becomes joystick 3. With -1 the device
            // gets no axis or key of its own, but its buttons still count for joystick 0. A
            // joystick above 0 also proves input is not null, which the calls below rely on.
            const int32_t number = input->GetJoystickNumberByName(device.deviceName.c_str());
            // A device past the input manager's named joysticks has no row of
            // its own (docs/decisions/runtime-xr.md#an-xr-device-past-the-named).
            joystick = number >= 0 ? number + 1 : -1;
            input->SetJoystickConnected(device.deviceName.c_str(), true);
        }
        for (const Mapping& mapping : entry.mappings)
        {
            if (mapping.featureType == kXRInputFeatureAxis2D)
            {
                float x = 0.0f;
                float y = 0.0f;
                if (device.ReadAxis2D(mapping.feature, x, y) && joystick > 0)
                {
                    input->SetJoystickAxisValue(joystick, mapping.firstTarget, x);
                    if (mapping.secondTarget != -1)
                        input->SetJoystickAxisValue(joystick, mapping.secondTarget, mapping.invertY == 1 ? -y : y);
                }
            }
            else if (mapping.featureType == kXRInputFeatureAxis1D)
            {
                float value = 0.0f;
                if (device.ReadAxis1D(mapping.feature, value) && joystick > 0)
                    input->SetJoystickAxisValue(joystick, mapping.firstTarget, value);
            }
            else if (mapping.featureType == kXRInputFeatureBinary)
            {
                bool value = false;
                if (!device.ReadBinary(mapping.feature, value))
                    continue;
                if (joystick > 0)
                    input->SetKeyPressed(JoystickButtonKeyCode(joystick, mapping.firstTarget), value);
                // Two bytes per button: button 3 in column 1 is byte 7.
                uint8_t& state = m_ButtonStates[mapping.firstTarget * 2 + column];
                // The first report replaces the marker and later ones are combined with OR, so 0
                // from one controller and 1 from another count as pressed.
                state = state == kNotReported ? static_cast<uint8_t>(value) : static_cast<uint8_t>(state | static_cast<uint8_t>(value));
            }
        }
    }
    for (int b = 0; b < kButtonCount; ++b)
    {
        const uint8_t now = m_ButtonStates[b * 2 + column];
        // Only a change is sent. A button that goes from 1 to not reported counts as released,
        // because the value passed is true for 1 alone.
        if (now != m_ButtonStates[b * 2 + other] && input != nullptr)
            input->SetKeyPressed(JoystickButtonKeyCode(0, b), now == 1);
    }
    // Has to follow the device loop, which has just written the axes. Key states are not cleared
    // here.
    if (input != nullptr && !IsWorldPlaying())
        input->ClearJoystickAxes();
    // Swapped last, so the states just gathered become the previous pass for the next call.
    m_CurrentColumn = static_cast<uint8_t>(other);
}
