#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/XR/XRInputSubsystem.h"

// The listener that turns connected XR devices into tracked nodes (eyes,
// head and the devices of the other roles) and tells managed code
// (`InputTracking.InvokeTrackingEvent` of "VeltoEngine.dll") when a node is
// added or removed and when its tracking is acquired or lost. Events collect
// while devices connect, disconnect and update, and are delivered in order at
// the end of each update pass once a scene load has armed the module.
class XRInputTracking : public IXRInputSubsystemListener
{
public:
    enum EventType : int32_t
    {
        kNodeAdded = 0,
        kNodeRemoved = 1,
        kTrackingAcquired = 2,
        kTrackingLost = 3,
    };
    struct Node
    {
        core::string name;
        int32_t nodeType;
        uint64_t deviceId;
        XRInputDeviceRecord* device;
        int32_t position;
        int32_t rotation;
        int32_t velocity;
        int32_t angularVelocity;
        int32_t acceleration;
        int32_t angularAcceleration;
        int32_t trackingState;
        int32_t isTracked;
        bool tracked;
    };
    struct Event
    {
        int32_t eventType;
        int32_t nodeType;
        uint64_t deviceId;
        bool tracked;
    };

    XRInputTracking();
    ~XRInputTracking() override;

    void Reset() override {}
    void OnDeviceConnected(XRInputDeviceRecord* device) override;
    void OnDeviceDisconnected(XRInputDeviceRecord* device) override;
    void OnUpdate(uint32_t pass) override;

    const std::vector<Node>& GetNodes() const { return m_Nodes; }
    const std::vector<Event>& GetPendingEvents() const { return m_PendingEvents; }
    uint32_t GetUpdateCount() const { return m_UpdateCount; }

    // The process-wide flags: armed by a finished scene load (never
    // cleared); the look-up-again flag is raised when the managed-class
    // caches clear.
    static bool IsArmed();
    static void Arm();
    static void DisarmForTests();
    static void RequestLookUpAgain();

private:
    void Dispatch();

    ScriptingClass m_Class = nullptr;
    ScriptingMethod m_Method = nullptr;
    std::vector<Node> m_Nodes;
    std::vector<Event> m_PendingEvents;
    uint32_t m_UpdateCount = 0;
};
