/*
 * Builds tracked nodes from device records and reports their changes to managed code. At
 * connection a fixed table is matched against the device's role and features, and each match
 * becomes a node. Connecting, disconnecting and updating append to one event queue, which an
 * update pass empties into managed calls once the module is armed. The armed and look-up-again
 * flags are process-wide, set by global callbacks, and apply to whichever instance runs the next
 * pass.
 */
#include "Runtime/XR/XRInputTracking.h"

#include <string>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int kLoadModeWithoutArming = 6;

struct NodeEntry
{
    int32_t role;
    const char* prefix;
    int32_t nodeType;
};
// Each row holds a device role, a usage prefix and a node type. A device can match several rows:
// one of role 1 with both CenterEyeRotation and CameraRotation gets two nodes of type 2. Row order
// sets the order of nodes and of their added events.
const NodeEntry kNodeTable[] = {
    {1, "LeftEye", 0}, {1, "RightEye", 1}, {1, "CenterEye", 2}, {1, "Camera", 2}, {1, "Device", 3},
    {2, "Device", 4},  {3, "Device", 5},   {4, "Device", 6},    {5, "Device", 7}, {6, "Device", 8},
};
constexpr size_t kNodeEntryCount = sizeof(kNodeTable) / sizeof(kNodeTable[0]);
// The order is fixed by the part numbers 0 to 5 that OnDeviceConnected passes to Usage.
const char* const kUsageSuffixes[6] = {"Position", "Rotation", "Velocity", "AngularVelocity", "Acceleration", "AngularAcceleration"};
const char* const kEyeNames[4] = {"Left Eye", "Right Eye", "Center Eye", "Head"};

// The six usage names of every node entry, hashed once.
struct NodeUsages
{
    std::vector<std::string> texts;
    std::vector<XRUsageName> names;
    XRUsageName trackingState{"TrackingState"};
    XRUsageName isTracked{"IsTracked"};

    NodeUsages()
    {
        texts.reserve(kNodeEntryCount * 6);
        for (const NodeEntry& entry : kNodeTable)
            for (const char* suffix : kUsageSuffixes)
                texts.push_back(std::string(entry.prefix) + suffix);
        // Names are made only after all texts are in place, so no growth of the vector can move
        // the characters a name was built from.
        for (const std::string& text : texts)
            names.emplace_back(text.c_str());
    }
    // Example: entry 5 (role 2, "Device") with part 1 gives index 31, the name "DeviceRotation".
    const XRUsageName& Usage(size_t entry, int part) const { return names[entry * 6 + part]; }
};

const NodeUsages& TrackingNodeUsages()
{
    static const NodeUsages s_Usages;
    return s_Usages;
}

bool s_Armed = false;
bool s_LookUpAgain = false;

void ArmAfterSceneLoad(SceneHandle, AwakeQueue&, int loadMode)
{
    // A load in the excepted mode leaves the flag as it was; it does not disarm.
    if (loadMode != kLoadModeWithoutArming)
        XRInputTracking::Arm();
}

void LookUpAgainAfterCachesClear()
{
    XRInputTracking::RequestLookUpAgain();
}
} // namespace

bool XRInputTracking::IsArmed()
{
    return s_Armed;
}

void XRInputTracking::Arm()
{
    s_Armed = true;
}

void XRInputTracking::DisarmForTests()
{
    s_Armed = false;
}

void XRInputTracking::RequestLookUpAgain()
{
    // Only raises the flag; the lookup itself waits for the next Dispatch that has events, which
    // checks the flag before it uses the cached method.
    s_LookUpAgain = true;
}

XRInputTracking::XRInputTracking()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.sceneObjectsAwakened.IsRegistered(&ArmAfterSceneLoad))
        callbacks.sceneObjectsAwakened.Register(&ArmAfterSceneLoad);
    if (!callbacks.clearManagedAttributeCaches.IsRegistered(&LookUpAgainAfterCachesClear))
        callbacks.clearManagedAttributeCaches.Register(&LookUpAgainAfterCachesClear);
    // Nodes for devices already connected are made here; their added events wait in the queue
    // until an armed pass.
    ConnectExistingDevices();
}

XRInputTracking::~XRInputTracking()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneObjectsAwakened.Unregister(&ArmAfterSceneLoad);
    callbacks.clearManagedAttributeCaches.Unregister(&LookUpAgainAfterCachesClear);
}

void XRInputTracking::OnDeviceConnected(XRInputDeviceRecord* device)
{
    if (device == nullptr)
        return;
    const NodeUsages& usages = TrackingNodeUsages();
    for (size_t e = 0; e < kNodeEntryCount; ++e)
    {
        const NodeEntry& entry = kNodeTable[e];
        if (entry.role != device->deviceRole)
            continue;
        // Rotation is the one feature a node must have. The others may be missing and are then
        // stored as -1.
        const int rotation = device->FindFeatureByUsage(usages.Usage(e, 1));
        if (rotation == -1)
            continue;
        Node node;
        // Types 0 to 3 index kEyeNames: a device "Visor" with type 1 is named "Visor - Right Eye".
        // Higher types would run past that table and take the plain device name.
        node.name = entry.nodeType <= 3 ? Format("%s - %s", device->deviceName.c_str(), kEyeNames[entry.nodeType]) : device->deviceName;
        node.nodeType = entry.nodeType;
        node.deviceId = device->deviceId;
        // OnUpdate reads through this pointer, so the record must stay valid until
        // OnDeviceDisconnected removes the node.
        node.device = device;
        node.position = device->FindFeatureByUsage(usages.Usage(e, 0));
        node.rotation = rotation;
        node.velocity = device->FindFeatureByUsage(usages.Usage(e, 2));
        node.angularVelocity = device->FindFeatureByUsage(usages.Usage(e, 3));
        node.acceleration = device->FindFeatureByUsage(usages.Usage(e, 4));
        node.angularAcceleration = device->FindFeatureByUsage(usages.Usage(e, 5));
        node.trackingState = device->FindFeatureByUsage(usages.trackingState);
        node.isTracked = device->FindFeatureByUsage(usages.isTracked);
        // Starts untracked, so the first armed pass that finds the node tracked reports the
        // acquisition, after the added event.
        node.tracked = false;
        m_Nodes.push_back(node);
        m_PendingEvents.push_back({kNodeAdded, entry.nodeType, device->deviceId, false});
    }
}

void XRInputTracking::OnDeviceDisconnected(XRInputDeviceRecord* device)
{
    if (device == nullptr)
        return;
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();)
    {
        if (it->deviceId != device->deviceId)
        {
            ++it;
            continue;
        }
        // The tracking-lost event sent at removal carries tracked = true.
        if (it->tracked)
            m_PendingEvents.push_back({kTrackingLost, it->nodeType, it->deviceId, true});
        // Queued before the erase, while the node can still be read. A tracked node yields lost
        // then removed, both with tracked true; an untracked one yields only removed, with false.
        m_PendingEvents.push_back({kNodeRemoved, it->nodeType, it->deviceId, it->tracked});
        it = m_Nodes.erase(it);
    }
}

void XRInputTracking::OnUpdate(uint32_t)
{
    // Until a scene load arms the module, nothing is read or delivered and the update count stands
    // still; events from connections stay queued.
    if (!s_Armed)
        return;
    for (Node& node : m_Nodes)
    {
        // A node without an IsTracked feature counts as tracked. With one, a failed read counts as
        // not tracked.
        bool tracked = true;
        if (node.isTracked != -1)
        {
            bool value = false;
            tracked = node.device->ReadBinary(node.isTracked, value) && value;
        }
        // Reports changes only: a node that stays tracked over many passes gives a single acquired
        // event.
        if (tracked != node.tracked)
        {
            m_PendingEvents.push_back({tracked ? kTrackingAcquired : kTrackingLost, node.nodeType, node.deviceId, tracked});
            node.tracked = tracked;
        }
    }
    ++m_UpdateCount;
    Dispatch();
}

void XRInputTracking::Dispatch()
{
    std::vector<Event> events;
    // Takes the whole queue first, so an event added while managed code runs lands in the emptied
    // queue for a later pass and does not disturb the loop below.
    events.swap(m_PendingEvents);
    if (events.empty())
        return;
    // A missing class is looked up again at each dispatch with events. A class found without the
    // method is not, until the flag is raised.
    if (s_LookUpAgain || m_Class == nullptr)
    {
        m_Class = FindScriptingClass("VeltoEngine.dll", "VeltoEngine.XR", "InputTracking");
        m_Method = m_Class != nullptr ? FindScriptingMethodByArgCount(m_Class, "InvokeTrackingEvent", 4) : nullptr;
        s_LookUpAgain = false;
    }
    // The events have already left the queue, so without the method they are dropped, not kept for
    // later.
    if (m_Method == nullptr)
        return;
    for (const Event& event : events)
    {
        // A managed exception is logged by the call, and the next event
        // still goes.
        ScriptingMethodCall call(m_Method);
        // The arguments go in the order the four-parameter managed method takes them: event type,
        // node type, device id, tracked.
        call.AddInt(event.eventType);
        call.AddInt(event.nodeType);
        call.AddUInt64(event.deviceId);
        call.AddBool(event.tracked);
        call.Invoke();
    }
}
