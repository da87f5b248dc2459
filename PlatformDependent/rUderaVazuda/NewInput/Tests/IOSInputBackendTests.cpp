/*
 * Drives IOSInputBackend through the scripted platform and checks the raw events it leaves in a
 * NativeInputBridge. Touches travel from the application's touch delivery through the engine view
 * to g_Backend, while keys and text are passed straight to the back end, and controllers and
 * sensors arrive through their scripted classes. A test first declares its sensors, then calls
 * Start, acts, and drains the bridge with Events. Fields are read by byte offset from the start of
 * an event, with a state's format code at 20 and its data from 24, so a layout change in the back
 * end shows up here as wrong values.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Application.h"
#include "Host/iOS/GameController.h"
#include "Host/iOS/KeyCommand.h"
#include "Host/iOS/MotionManager.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Touch.h"
#include "Host/iOS/View.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/NewInput/IOSInputBackend.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/Tests/NativeInputTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace inputtests;

namespace
{
// Non-owning pointer to the fixture's m_Backend, set by Start. Tests set it to null while the back
// end lives on, which makes the view swallow touches the back end then never hears of.
IOSInputBackend* g_Backend = nullptr;

// The engine view: hands its touches to the back end while one is attached.
class BackendView : public ios::View
{
public:
    using ios::View::View;
    // The four callbacks can share one path because ProcessTouches receives only the touch set;
    // the phase has to come from the touches themselves. Stylus touches take this path too.
    void TouchesBegan(const ios::TouchSet& t, ios::Event*) override { Forward(t); }
    void TouchesMoved(const ios::TouchSet& t, ios::Event*) override { Forward(t); }
    void TouchesEnded(const ios::TouchSet& t, ios::Event*) override { Forward(t); }
    void TouchesCancelled(const ios::TouchSet& t, ios::Event*) override { Forward(t); }

private:
    static void Forward(const ios::TouchSet& touches)
    {
        if (g_Backend != nullptr)
            g_Backend->ProcessTouches(touches);
    }
};

// Neither flips nor scales, so the coordinates given to the fixture's Touch come back unchanged in
// the events: a touch at (10, 20) is read as 10 and 20.
void TouchPositionInView(const ios::Touch& touch, float& x, float& y)
{
    const ios::Point point = touch.LocationInView(touch.GetView());
    x = static_cast<float>(point.x);
    y = static_cast<float>(point.y);
}

// Builds the application, window and view for each test but leaves the back end to Start, because
// the stylus flag and the declared sensors have to be settled before Initialize runs.
class IOSInputBackendTest : public ios::test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Scripted sensors and controllers are static state that outlives a test. They are cleared
        // here and again in TearDown, so that one test's devices don't appear in the next test's
        // device list.
        ios::MotionSensors::Reset();
        ios::GCController::Reset();
        m_Application = ios::Application::Launch(ios::MakeRef<ios::ApplicationDelegate>());
        m_Window = ios::MakeRef<ios::Window>();
        ios::Ref<ios::ViewController> controller = ios::MakeRef<ios::ViewController>();
        ios::Ref<BackendView> view = ios::MakeRef<BackendView>(ios::Rect(0, 0, 375, 667));
        // UIKit views take only one touch at a time by default; the test that holds touches 1 and
        // 2 down together needs both delivered.
        view->SetMultipleTouchEnabled(true);
        controller->SetView(view);
        m_Window->SetRootViewController(controller);
        m_Window->MakeKeyAndVisible();
    }
    void TearDown() override
    {
        // Detach the view first, so that no touch can reach the back end while it is being
        // destroyed.
        g_Backend = nullptr;
        // The back end goes before the bridge: it holds a reference to the bridge, and its sensor
        // devices queue their 'DREM' events there when they are destroyed.
        m_Backend.reset();
        m_Bridge.reset();
        ios::GCController::Reset();
        ios::MotionSensors::Reset();
        m_Window = nullptr;
        m_Application = nullptr;
        ios::Application::Shutdown();
        PlatformTest::TearDown();
    }

    // Creates a new bridge and back end. The bridge is replaced first, so a test that calls this
    // twice must reset m_Backend beforehand, or the old back end would be left with a reference to
    // a destroyed bridge.
    void Start(bool stylus = false)
    {
        IOSInputBackendPlatform platform;
        platform.touchPosition = &TouchPositionInView;
        platform.stylusSupported = stylus;
        m_Bridge = std::make_unique<NativeInputBridge>();
        m_Backend = std::make_unique<IOSInputBackend>(*m_Bridge, platform);
        m_Backend->Initialize();
        g_Backend = m_Backend.get();
        // Discards whatever start-up queued, so that the event counts in a test cover only its own
        // actions.
        Drain(*m_Bridge);
    }

    // Delivers one report through the application, as the platform would. The same id must be used
    // from began to ended for the reports to belong to one touch.
    void Touch(int id, ios::TouchPhase phase, double x, double y, ios::TouchType type = ios::TouchType::kDirect)
    {
        ios::TouchReport report;
        report.id = id;
        report.phase = phase;
        report.location = ios::Point{x, y};
        report.type = type;
        if (type == ios::TouchType::kStylus)
        {
            // Force over maximum force is 2.0 / 4.0, the 0.5 pressure that the pen test expects at
            // offset 48.
            report.force = 2.0;
            report.maximumForce = 4.0;
        }
        m_Application->Touches().Deliver(report);
    }

    std::vector<DrainedEvent> Events() { return Drain(*m_Bridge); }

    // Returns the whole JSON description of each device, not just its type, in the bridge's order.
    // Tests use back() for the device registered last.
    std::vector<std::string> DeviceTypes() const
    {
        std::vector<std::string> types;
        for (const NativeInputDeviceEntry& device : m_Bridge->GetDevices())
            types.emplace_back(device.description.c_str());
        return types;
    }

    // Finds a key's bit in the payload, whose first four bytes hold the format code. Bit 12, for
    // example, is in byte 4 + 12 / 8 = 5, at shift 12 % 8 = 4.
    static bool KeyBit(const DrainedEvent& event, int bit) { return (event.payload[4 + bit / 8] >> (bit % 8)) & 1; }

    LogCapture m_Log;
    ios::Ref<ios::Application> m_Application;
    ios::Ref<ios::Window> m_Window;
    // Declared before m_Backend, so that member destruction, which runs in reverse, also destroys
    // the back end before the bridge it refers to.
    std::unique_ptr<NativeInputBridge> m_Bridge;
    std::unique_ptr<IOSInputBackend> m_Backend;
};

TEST_F(IOSInputBackendTest, StartUpRegistersTheKeyboardAndTouchscreenAndAPenOnlyWithStylusSupport)
{
    Start();
    const std::string prefix = "{\"interface\":\"iOS\",\"type\":\"";
    const std::string rest = "\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}";
    // Compares the complete list, so it also proves that no sensor or pen was registered: SetUp
    // cleared the sensors and stylus support is off.
    EXPECT_EQ((std::vector<std::string>{prefix + "Keyboard" + rest, prefix + "Touchscreen" + rest}), DeviceTypes());
    EXPECT_EQ(0, m_Backend->GetPenDeviceId());

    // The old back end has to be gone before Start replaces its bridge.
    m_Backend.reset();
    g_Backend = nullptr;
    Start(true);
    EXPECT_EQ(prefix + "Pen" + rest, DeviceTypes().back());
    EXPECT_NE(0, m_Backend->GetPenDeviceId());
}

TEST_F(IOSInputBackendTest, ATapBeginsWithANewIdAndEndsWithTheSameOneWhichIsThenFree)
{
    Start();
    Touch(1, ios::TouchPhase::kBegan, 10, 20);
    Touch(1, ios::TouchPhase::kEnded, 12, 22);
    Touch(2, ios::TouchPhase::kBegan, 30, 40);
    const std::vector<DrainedEvent> events = Events();
    ASSERT_EQ(3u, events.size());
    for (const DrainedEvent& event : events)
    {
        EXPECT_EQ(kInputEventState, event.header.type);
        EXPECT_EQ(60, event.header.sizeInBytes);
        EXPECT_EQ(m_Backend->GetTouchscreenDeviceId(), event.header.deviceId);
        EXPECT_EQ(kInputFormatTouch, event.Format());
    }
    // Offset 24 holds the touch id and 56 the phase: 1 for began, 2 for moved, 3 for ended. The
    // position is at 28 and 32.
    EXPECT_EQ(1, events[0].Read<int32_t>(24));
    EXPECT_EQ(1, events[0].Read<uint8_t>(56));
    EXPECT_EQ(10.0f, events[0].Read<float>(28));
    EXPECT_EQ(20.0f, events[0].Read<float>(32));
    EXPECT_EQ(1.0f, events[0].Read<float>(44));
    EXPECT_EQ(20.0f, events[0].Read<float>(48));
    EXPECT_EQ(1, events[1].Read<int32_t>(24));
    EXPECT_EQ(3, events[1].Read<uint8_t>(56));
    // Ids count upwards: the second tap gets 2 although id 1 had already been released.
    EXPECT_EQ(2, events[2].Read<int32_t>(24));
    EXPECT_EQ(1, events[2].Read<uint8_t>(56));
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(IOSInputBackendTest, ATouchFirstSeenMovingBeginsWithANewIdAndAnEndWithoutAnIdIsDropped)
{
    Start();
    // With the view detached, the back end misses both began phases and so has no id for either
    // touch.
    g_Backend = nullptr;
    Touch(1, ios::TouchPhase::kBegan, 10, 20);
    Touch(2, ios::TouchPhase::kBegan, 50, 60);
    g_Backend = m_Backend.get();
    // The first move of an unknown touch allocates an id and is reported as began (phase 1); only
    // the second move is reported as moved (phase 2). The end of touch 2 finds no id, so it queues
    // nothing and logs the message checked below.
    Touch(1, ios::TouchPhase::kMoved, 11, 21);
    Touch(1, ios::TouchPhase::kMoved, 12, 22);
    Touch(2, ios::TouchPhase::kEnded, 50, 60);
    const std::vector<DrainedEvent> events = Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(1, events[0].Read<int32_t>(24));
    EXPECT_EQ(1, events[0].Read<uint8_t>(56));
    EXPECT_EQ(1, events[1].Read<int32_t>(24));
    EXPECT_EQ(2, events[1].Read<uint8_t>(56));
    EXPECT_EQ(std::vector<std::string>{"Touch was already deallocated"}, m_Log.Messages());
}

TEST_F(IOSInputBackendTest, StylusSamplesMakePenEventsWithTheTipBitFromBeganToEndedAndNoTouches)
{
    Start(true);
    Touch(1, ios::TouchPhase::kBegan, 10, 20, ios::TouchType::kStylus);
    Touch(1, ios::TouchPhase::kMoved, 11, 21, ios::TouchType::kStylus);
    Touch(1, ios::TouchPhase::kEnded, 12, 22, ios::TouchType::kStylus);
    const std::vector<DrainedEvent> events = Events();
    ASSERT_EQ(3u, events.size());
    // Bit 0 of the field at 56 is the tip: set while the stylus is down and cleared by the ended
    // sample, which still queues an event with its final position.
    const uint16_t expectedTip[] = {1, 1, 0};
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kInputFormatPen, events[i].Format());
        EXPECT_EQ(m_Backend->GetPenDeviceId(), events[i].header.deviceId);
        EXPECT_EQ(expectedTip[i], events[i].Read<uint16_t>(56));
        EXPECT_EQ(0.5f, events[i].Read<float>(48));
        EXPECT_NEAR(0.0f, events[i].Read<float>(40), 1e-6f);
    }
    EXPECT_EQ(12.0f, events[2].Read<float>(24));
}

// The samples are discarded rather than turned into finger touches, so the queue stays completely
// empty.
TEST_F(IOSInputBackendTest, WithoutStylusSupportStylusSamplesAreDropped)
{
    Start(false);
    Touch(1, ios::TouchPhase::kBegan, 10, 20, ios::TouchType::kStylus);
    Touch(1, ios::TouchPhase::kEnded, 10, 20, ios::TouchType::kStylus);
    EXPECT_TRUE(Events().empty());
}

TEST_F(IOSInputBackendTest, TheKeyTableNamesTheEngineKeysItMaps)
{
    uint8_t table[kKeyTranslationTableSize];
    FillKeyTranslationTable(table);
    struct Case
    {
        const char* name;
        uint8_t bit;
    };
    // Digits follow keyboard order, so "1" to "9" run from 41 to 49 and "0" comes after them at
    // 50. The last two names have no entry and give 0.
    const Case cases[] = {{"backspace", 65}, {"return", 2}, {"space", 1}, {"0", 50}, {"1", 41},  {"9", 49},        {"a", 15},
                          {"z", 40},         {"[0]", 84},   {"[9]", 93},  {"[.]", 82}, {"enter", 77}, {"left cmd", 57}, {"caps lock", 72},
                          {"right shift", 0}, {".", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int code = KeyCodeFromName(c.name);
        // Both bounds are asserted, not just expected, because the code indexes the table two
        // lines further on.
        ASSERT_GT(code, 0);
        ASSERT_LT(code, kKeyTranslationTableSize);
        EXPECT_EQ(c.bit, table[code]);
    }
}

TEST_F(IOSInputBackendTest, KeysSetTheirBitsAndKeysWithoutAnEntryToggleBitZero)
{
    Start();
    m_Backend->KeyEvent(KeyCodeFromName("["), true);
    m_Backend->KeyEvent(KeyCodeFromName("]"), true);
    m_Backend->KeyEvent(KeyCodeFromName("["), false);
    m_Backend->KeyEvent(KeyCodeFromName("right shift"), true);
    m_Backend->KeyEvent(KeyCodeFromName("."), false);
    // The table covers codes 0 to 310, so 311 is just past its end and is ignored: six calls give
    // five events.
    m_Backend->KeyEvent(311, true);
    const std::vector<DrainedEvent> events = Events();
    ASSERT_EQ(5u, events.size());
    for (const DrainedEvent& event : events)
    {
        EXPECT_EQ(40, event.header.sizeInBytes);
        EXPECT_EQ(kInputFormatKeyboard, event.Format());
        EXPECT_EQ(m_Backend->GetKeyboardDeviceId(), event.header.deviceId);
    }
    // Each event carries the whole keyboard state, not just the change. Releasing "[" (bit 12)
    // therefore leaves "]" (bit 11) set in the third event.
    EXPECT_TRUE(KeyBit(events[0], 12));
    EXPECT_FALSE(KeyBit(events[0], 11));
    EXPECT_TRUE(KeyBit(events[1], 11));
    EXPECT_FALSE(KeyBit(events[2], 12));
    EXPECT_TRUE(KeyBit(events[2], 11));
    // Keys without an entry share bit 0, so releasing "." clears the bit that pressing "right
    // shift" had set.
    EXPECT_TRUE(KeyBit(events[3], 0));
    EXPECT_FALSE(KeyBit(events[4], 0));
}

TEST_F(IOSInputBackendTest, AKeyCommandQueuesOneTextEventPerUtf16Unit)
{
    Start();
    m_Backend->TextInput(ios::KeyCommand("ab", 0, nullptr));
    // UTF-8 for U+00E9, which is one UTF-16 unit, and U+1F600, which needs the surrogate pair D83D
    // DE00. With "a" and "b" that makes five events.
    m_Backend->TextInput(ios::KeyCommand("\xC3\xA9\xF0\x9F\x98\x80", 0, nullptr));
    const std::vector<DrainedEvent> events = Events();
    ASSERT_EQ(5u, events.size());
    const uint32_t expected[] = {97, 98, 0xE9, 0xD83D, 0xDE00};
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(kInputEventText, events[i].header.type);
        EXPECT_EQ(24, events[i].header.sizeInBytes);
        EXPECT_EQ(m_Backend->GetKeyboardDeviceId(), events[i].header.deviceId);
        EXPECT_EQ(expected[i], events[i].Read<uint32_t>(20));
    }
}

TEST_F(IOSInputBackendTest, ControllersRegisterOnConnectionAndQueueDremOnDisconnection)
{
    Start();
    ios::Ref<ios::GCController> pad = ios::GCController::ConnectScripted(1, ios::GCController::kExtendedGamepad, "", true);
    const int32_t first = m_Backend->GetControllerDeviceId(pad.Get());
    ASSERT_NE(0, first);
    // An empty vendor name is registered as "Unknown". The capabilities value is JSON inside a
    // JSON string, hence the doubly escaped quotes; controllerType is 1 for an extended gamepad
    // and 0 for a plain one.
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"iOSGameController\",\"product\":\"Unknown\",\"manufacturer\":\"\",\"serial\":\"\","
              "\"version\":\"\",\"capabilities\":\"{\\\"controllerType\\\":1}\"}",
              DeviceTypes().back());
    ios::GCController::DisconnectScripted(1);
    std::vector<DrainedEvent> events = Events();
    // Connecting queued nothing, so the removal is the only event.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kInputEventDeviceRemoved, events[0].header.type);
    EXPECT_EQ(first, events[0].header.deviceId);

    pad = ios::GCController::ConnectScripted(1, ios::GCController::kGamepad, "Acme", true);
    const int32_t second = m_Backend->GetControllerDeviceId(pad.Get());
    // Reconnecting under the same scripted number gives a new, higher device id; ids held from
    // before the disconnection don't carry over.
    EXPECT_GT(second, first);
    EXPECT_NE(std::string::npos, DeviceTypes().back().find("\"product\":\"Acme\""));
    EXPECT_NE(std::string::npos, DeviceTypes().back().find("controllerType\\\":0"));
}

TEST_F(IOSInputBackendTest, ThePauseButtonGivesAPressThenAReleaseAndSticksMoveTheirOwnAxes)
{
    Start();
    ios::Ref<ios::GCController> pad = ios::GCController::ConnectScripted(1, ios::GCController::kExtendedGamepad, "Pad", true);
    const int32_t id = m_Backend->GetControllerDeviceId(pad.Get());
    Events();
    // A single pause signal has to produce both the press and the release, hence two events from
    // one call.
    pad->PressPause();
    std::vector<DrainedEvent> events = Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kInputFormatGameController, events[0].Format());
    EXPECT_EQ(108, events[0].header.sizeInBytes);
    EXPECT_EQ(id, events[0].header.deviceId);
    // Buttons appear twice in the state: as a bit in the mask at 24 and as a float in the array
    // from 28. Button 14 is bit 14, and its float is at 28 + 14 * 4 = 84.
    EXPECT_EQ(1u << 14, events[0].Read<uint32_t>(24));
    EXPECT_EQ(1.0f, events[0].Read<float>(28 + 14 * 4));
    EXPECT_EQ(0u, events[1].Read<uint32_t>(24));
    EXPECT_EQ(0.0f, events[1].Read<float>(28 + 14 * 4));

    pad->SetElement("rightx", 0.5f);
    pad->SetElement("righty", -0.25f);
    pad->SetElement("leftx", 1.0f);
    events = Events();
    ASSERT_EQ(3u, events.size());
    // Rows are events and columns are left x, left y, right x, right y, stored from offset 92.
    // Each event repeats the axes set earlier, so the last row still holds the right stick's 0.5
    // and -0.25.
    const float axesAfter[3][4] = {{0, 0, 0.5f, 0}, {0, 0, 0.5f, -0.25f}, {1.0f, 0, 0.5f, -0.25f}};
    for (size_t i = 0; i < 3; ++i)
        for (size_t axis = 0; axis < 4; ++axis)
            EXPECT_EQ(axesAfter[i][axis], events[i].Read<float>(92 + 4 * axis)) << i << " axis " << axis;

    pad->SetElement("a", 1.0f);
    pad->SetElement("up", 1.0f);
    events = Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(1u << 12, events[0].Read<uint32_t>(24));
    // "a" is button 12 and "up" is button 0. "a" is still held when "up" is pressed, so both bits
    // are set.
    EXPECT_EQ((1u << 12) | 1u, events[1].Read<uint32_t>(24));
    EXPECT_EQ(1.0f, events[1].Read<float>(28));
}

TEST_F(IOSInputBackendTest, SensorsAnswerTheirCommandsAndDeviceMotionQueuesThreeEventsAtOneTime)
{
    // The flags stand for accelerometer, gyroscope and device motion, in that order. This must
    // come before Start, which creates a device only for the sensors declared.
    ios::MotionSensors::DeclareScripted(true, false, true);
    Start();
    ASSERT_NE(nullptr, m_Backend->GetAccelerometer());
    EXPECT_EQ(nullptr, m_Backend->GetGyroscope());
    ASSERT_NE(nullptr, m_Backend->GetMotion());
    const int32_t gravity = m_Backend->GetMotion()->GetGravityDeviceId();
    const int32_t attitude = m_Backend->GetMotion()->GetAttitudeDeviceId();
    const int32_t linear = m_Backend->GetMotion()->GetLinearAccelerationDeviceId();

    float frequency = 60.0f;
    EXPECT_EQ(1, m_Bridge->SendDeviceCommand(attitude, kSensorCommandSamplingFrequency, &frequency, 4));
    uint16_t small = 0;
    // Two bytes can't hold the float frequency, so the command is refused with -1.
    EXPECT_EQ(-1, m_Bridge->SendDeviceCommand(attitude, kSensorCommandSamplingFrequency, &small, 2));
    // Preset to 7 so that the 0 checked below must have been written by the command.
    uint8_t enabled = 7;
    EXPECT_EQ(1, m_Bridge->SendDeviceCommand(gravity, kSensorCommandQueryEnabled, &enabled, 1));
    EXPECT_EQ(0, enabled);
    EXPECT_EQ(-1, m_Bridge->SendDeviceCommand(gravity, InputFourCC("NOPE"), nullptr, 0));

    ios::DeviceMotion sample;
    sample.userAcceleration = {0.1, 0.2, 0.3};
    sample.gravity = {0, -1, 0};
    sample.attitude = {0, 0, 0, 1};
    ios::MotionSensors::PushDeviceMotion(sample);
    EXPECT_TRUE(Events().empty()) << "idle until enabled";

    // The three motion ids belong to one MotionDevice. Enabling it through the linear acceleration
    // id therefore also makes the gravity id report enabled, and one sample feeds all three.
    EXPECT_EQ(1, m_Bridge->SendDeviceCommand(linear, kSensorCommandEnable, nullptr, 0));
    EXPECT_EQ(1, m_Bridge->SendDeviceCommand(gravity, kSensorCommandQueryEnabled, &enabled, 1));
    EXPECT_EQ(1, enabled);
    sample.timestamp = ios::Clock::Main().Now();
    ios::MotionSensors::PushDeviceMotion(sample);
    const std::vector<DrainedEvent> events = Events();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(kInputFormatLinearAcceleration, events[0].Format());
    EXPECT_EQ(linear, events[0].header.deviceId);
    EXPECT_EQ(0.2f, events[0].Read<float>(28));
    EXPECT_EQ(kInputFormatAttitude, events[1].Format());
    // Attitude has four floats where the other two have three: 24 + 4 * 4 = 40 bytes, with the
    // fourth component at 36.
    EXPECT_EQ(40, events[1].header.sizeInBytes);
    EXPECT_EQ(1.0f, events[1].Read<float>(36));
    EXPECT_EQ(kInputFormatGravity, events[2].Format());
    EXPECT_EQ(-1.0f, events[2].Read<float>(28));
    // All three events come from one sample, so their times must be exactly equal.
    EXPECT_EQ(events[0].Time(), events[1].Time());
    EXPECT_EQ(events[1].Time(), events[2].Time());

    m_Backend->Shutdown();
    const std::vector<DrainedEvent> removed = Events();
    // One id for the accelerometer and three for device motion. The count leaves no room for a
    // removal of the keyboard or touchscreen.
    EXPECT_EQ(4u, removed.size()) << "one 'DREM' per sensor id";
}

TEST_F(IOSInputBackendTest, ASixtyHertzSamplingCommandSetsTheIntervalOfItsSensor)
{
    ios::MotionSensors::DeclareScripted(true, true, false);
    Start();
    float frequency = 60.0f;
    EXPECT_EQ(1, m_Bridge->SendDeviceCommand(m_Backend->GetAccelerometer()->GetDeviceId(), kSensorCommandSamplingFrequency, &frequency, 4));
    // The frequency becomes an interval in seconds, 1 / 60. The gyroscope keeps its 0.01, which
    // shows that the command reaches only the sensor it is addressed to.
    EXPECT_EQ(1.0 / 60.0, m_Backend->GetMotionManager()->AccelerometerUpdateInterval());
    EXPECT_EQ(0.01, m_Backend->GetMotionManager()->GyroUpdateInterval());
    EXPECT_EQ(1, m_Bridge->SendDeviceCommand(m_Backend->GetGyroscope()->GetDeviceId(), kSensorCommandEnable, nullptr, 0));
    ios::GyroData gyro;
    gyro.rotationRate = {1, 2, 3};
    ios::MotionSensors::PushGyro(gyro);
    const std::vector<DrainedEvent> events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kInputFormatGyroscope, events[0].Format());
    // The rotation's x, y and z are at 24, 28 and 32, so this reads z.
    EXPECT_EQ(3.0f, events[0].Read<float>(32));
}
} // namespace
