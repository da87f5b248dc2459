/*
 * Checks XRInputTracking, which makes tracking nodes from the rotation features of devices and
 * reports their changes to a managed class. Events collect in a queue until Arm is called; from
 * then on an update hands them to InputTracking.InvokeTrackingEvent, which here writes them into a
 * list of strings. The managed runtime is started by the first test that needs it and shut down
 * once, after all tests.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/XR/Tests/XRTestSupport.h"
#include "Runtime/XR/XRInputTracking.h"

using namespace xrtests;

namespace VeltoEngine
{
namespace XR
{
// The managed tracking class as the engine's assembly has it; it records the
// events and throws for the ones asked.
class InputTracking : public managed::Object
{
    MANAGED_CLASS(InputTracking, managed::Object)
public:
    static void InvokeTrackingEvent(int32_t eventType, int32_t nodeType, uint64_t deviceId, bool tracked)
    {
        // Writes event, node type, device and tracked flag. The mask drops the subsystem's half of
        // the id, so "2 4 1 1" is event 2 for node type 4 of device 1, tracked.
        s_Events.push_back(std::to_string(eventType) + " " + std::to_string(nodeType) + " " + std::to_string(deviceId & 0xFFFF) + " " +
                           (tracked ? "1" : "0"));
        // Counted from 1, and after the event was recorded, so the throwing call is in the list
        // too; 0 never matches.
        if (s_ThrowFor == static_cast<int>(s_Events.size()))
            managed::RaiseInvalidOperationException("handler failed");
    }
    static inline std::vector<std::string> s_Events;
    static inline int s_ThrowFor = 0;
};

void InputTracking::Describe(managed::ClassBuilder<InputTracking>& d)
{
    d.Name("VeltoEngine.XR", "InputTracking", "VeltoEngine.dll");
    d.Method<&InputTracking::InvokeTrackingEvent>("InvokeTrackingEvent").Params({"eventType", "nodeType", "uniqueID", "tracked"});
}
MANAGED_CLASS_DEFINE(InputTracking)
} // namespace XR
} // namespace VeltoEngine

namespace
{
using VeltoEngine::XR::InputTracking;

void RegisterEngineAssembly(managed::Image& image)
{
    image.Register<InputTracking>();
}

ScriptingClass FindLoadedClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image != nullptr ? image->FindClass(nameSpace, name) : nullptr;
}

class ManagedRuntimeEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        // The tests that ran may not have needed the managed class, and then there is no runtime
        // to shut down.
        if (s_Started)
            managed::ShutdownRuntime();
    }
    static inline bool s_Started = false;
};
// Registered during static initialisation, before the tests run, so no main of its own is needed;
// GoogleTest owns and deletes the object.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment);

class XRInputTrackingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Arming is shared by the whole process; it is undone before and after each test so that
        // no test starts armed.
        XRInputTracking::DisarmForTests();
        InputTracking::s_Events.clear();
        InputTracking::s_ThrowFor = 0;
    }
    void TearDown() override { XRInputTracking::DisarmForTests(); }
    static void LoadManagedClass()
    {
        if (!ManagedRuntimeEnvironment::s_Started)
        {
            managed::InitializeRuntime();
            ASSERT_TRUE(managed::LoadAssembly({"VeltoEngine.dll", &RegisterEngineAssembly}));
            ManagedRuntimeEnvironment::s_Started = true;
        }
    }
    void Connect(TestDevice& device) { XRInputSubsystemRegistry::Get().ConnectDevice(&device.record); }
    void Disconnect(TestDevice& device) { XRInputSubsystemRegistry::Get().DisconnectDevice(&device.record); }
    void Update() { XRInputSubsystemRegistry::Get().Update(kXRInputUpdateEarly); }

    Seam<ScriptingClassLookupServices>::ScopedOverride m_Lookup;
    TestSubsystem m_Subsystem;
};

TEST_F(XRInputTrackingTest, RotationUsagesMakeNamedNodesAndDevicesWithoutOneMakeNone)
{
    XRInputTracking tracking;
    TestDevice& hand = m_Subsystem.Add(1, "Right Hand", 2);
    hand.AddFeature(kXRInputFeatureAxis2D, {"DevicePosition"});
    hand.AddFeature(kXRInputFeatureAxis2D, {"DeviceRotation"});
    TestDevice& head = m_Subsystem.Add(2, "Headset", 1);
    head.AddFeature(kXRInputFeatureAxis2D, {"CenterEyeRotation"});
    TestDevice& plain = m_Subsystem.Add(3, "Plain", 2);
    plain.AddFeature(kXRInputFeatureAxis2D, {"DevicePosition"});
    Connect(hand);
    Connect(head);
    Connect(plain);
    // Three devices make two nodes, as "Plain" has a position and no rotation.
    ASSERT_EQ(2u, tracking.GetNodes().size());
    EXPECT_EQ("Right Hand", std::string(tracking.GetNodes()[0].name.c_str()));
    // Role 2 gives node type 4 here. The numbers that follow are feature indexes, position 0 and
    // rotation 1, with -1 where the device has no such feature.
    EXPECT_EQ(4, tracking.GetNodes()[0].nodeType);
    EXPECT_EQ(0, tracking.GetNodes()[0].position);
    EXPECT_EQ(1, tracking.GetNodes()[0].rotation);
    EXPECT_EQ(-1, tracking.GetNodes()[0].isTracked);
    EXPECT_EQ("Headset - Center Eye", std::string(tracking.GetNodes()[1].name.c_str()));
    EXPECT_EQ(2, tracking.GetNodes()[1].nodeType);
    ASSERT_EQ(2u, tracking.GetPendingEvents().size());
    EXPECT_EQ(XRInputTracking::kNodeAdded, tracking.GetPendingEvents()[0].eventType);
    EXPECT_EQ(4, tracking.GetPendingEvents()[0].nodeType);
    Disconnect(hand);
    Disconnect(head);
    Disconnect(plain);
}

TEST_F(XRInputTrackingTest, EventsWaitForArmingAndTrackingIsAcquiredOnceThenLostAtRemoval)
{
    LoadManagedClass();
    // Points the class lookup at the loaded image; without this the events would find no class, as
    // the last test shows.
    m_Lookup->classFromAssembly = &FindLoadedClass;
    XRInputTracking tracking;
    TestDevice& hand = m_Subsystem.Add(1, "Hand", 2);
    hand.AddFeature(kXRInputFeatureAxis2D, {"DeviceRotation"});
    TestDevice& pad = m_Subsystem.Add(2, "Pad", 3);
    pad.AddFeature(kXRInputFeatureAxis2D, {"DeviceRotation"});
    const int isTracked = pad.AddFeature(kXRInputFeatureBinary, {"IsTracked"});
    Connect(hand);
    Connect(pad);
    Update();
    EXPECT_TRUE(InputTracking::s_Events.empty()) << "not armed";
    EXPECT_EQ(0u, tracking.GetUpdateCount());

    XRInputTracking::Arm();
    Update();
    Update();
    // Both additions waited for arming. Hand has no "IsTracked" feature and counts as tracked from
    // the first armed update, reported once for two updates; Pad has one that was never set and is
    // not reported as acquired.
    EXPECT_EQ((std::vector<std::string>{"0 4 1 0", "0 5 2 0", "2 4 1 1"}), InputTracking::s_Events);
    // The update before arming was not counted.
    EXPECT_EQ(2u, tracking.GetUpdateCount());

    InputTracking::s_Events.clear();
    Disconnect(hand);
    Disconnect(pad);
    Update();
    // Removing a tracked node gives a loss (3) and then the removal (1); Pad was never tracked, so
    // it gets the removal alone.
    EXPECT_EQ((std::vector<std::string>{"3 4 1 1", "1 4 1 1", "1 5 2 0"}), InputTracking::s_Events);
    (void)isTracked;
}

TEST_F(XRInputTrackingTest, WithoutTheManagedClassEventsAreDroppedAndAThrowingHandlerStopsNoOtherEvent)
{
    XRInputTracking tracking;
    XRInputTracking::Arm();
    TestDevice& first = m_Subsystem.Add(1, "First", 4);
    first.AddFeature(kXRInputFeatureAxis2D, {"DeviceRotation"});
    Connect(first);
    Update();
    EXPECT_TRUE(tracking.GetPendingEvents().empty()) << "consumed although no class answers";
    EXPECT_TRUE(InputTracking::s_Events.empty());

    LoadManagedClass();
    m_Lookup->classFromAssembly = &FindLoadedClass;
    TestDevice& second = m_Subsystem.Add(2, "Second", 5);
    second.AddFeature(kXRInputFeatureAxis2D, {"DeviceRotation"});
    TestDevice& third = m_Subsystem.Add(3, "Third", 6);
    third.AddFeature(kXRInputFeatureAxis2D, {"DeviceRotation"});
    Connect(second);
    Connect(third);
    Disconnect(first);
    // The first event in the queue is the addition of Second, so that call throws. The additions
    // and the loss and removal of First come in the order of the calls above; the acquisitions
    // follow last, made by the update.
    InputTracking::s_ThrowFor = 1;
    LogCapture log;
    Update();
    // The first event's handler throws; every later one is still delivered.
    EXPECT_EQ((std::vector<std::string>{"0 7 2 0", "0 8 3 0", "3 6 1 1", "1 6 1 1", "2 7 2 1", "2 8 3 1"}), InputTracking::s_Events);
    EXPECT_FALSE(log.Messages().empty()) << "the exception is logged";
    Disconnect(second);
    Disconnect(third);
}
} // namespace
