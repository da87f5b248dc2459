/*
 * Takes input reports from the shell and hands them to the engine's touch, key, joystick, web
 * camera and motion code. Touch, key, joystick and camera reports that come through the entry
 * functions are dropped once the engine has shut down. VeltoPollInput pulls from the other side:
 * it makes the shell push its sensor values, updates the touches and then polls the controllers.
 * Motion reports are only stored, in one shared record that VeltoMotionState exposes. A keyboard
 * request sets a flag that a later deferred run carries out.
 */
#include <cstring>
#include <deque>

#include "Host/iOS/AlertController.h"
#include "Host/iOS/Application.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/KeyCommand.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Window.h"
#include "Modules/Video/WebCamCapture.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/NewInput/IOSInputBackend.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Misc/PlayerServices.h"

namespace
{
VeltoMotionReadings& Motion()
{
    static VeltoMotionReadings readings;
    return readings;
}

// A flag and not a count: several requests before the next deferred run show the keyboard once.
bool g_KeyboardShowRequested = false;

// The target must have room for three floats.
void StoreVector(float* target, float x, float y, float z)
{
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

// The view's four touch callbacks hand their sets to the one processor: each
// touch carries its own phase, so a began, moved, ended or cancelled set takes
// the same road.
void SendTouches(const ios::TouchSet& touches, const ios::TouchSet& allTouches)
{
    if (!VeltoIsEngineShutDown())
        ProcessTouchEvents(touches, allTouches);
}
} // namespace

void StartShellMotionSensors()
{
    if (!GetPlatformPlayerSettings().disableOldInputManagerSupport && GetShellServices().startMotionSensors != nullptr)
        GetShellServices().startMotionSensors();
}

void VeltoPollInput()
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown || GetPlayerPauseState() != kPlayerRunning)
        return;
    // Until the engine has loaded, a known splash state of 0 or 1 holds input back. Once loaded is
    // set the splash state is not asked for at all, and an unknown state does not block.
    if (int splashState = 0; !state.loaded && GetLaunchSplashScreenState(splashState) && splashState <= 1)
        return;
    // The first poll that gets past the checks above discards touches gathered until then. The
    // mark is set even when no reset service is installed, so later polls do not try again.
    if (!state.inputStarted)
    {
        if (GetPlayerServices().resetTouches != nullptr)
            GetPlayerServices().resetTouches();
        state.inputStarted = true;
    }
    const ShellServices& shell = GetShellServices();
    // Shell services are optional function pointers; one that is not installed is skipped and the
    // rest of the poll goes on.
    if (shell.pushGyroAndMotion != nullptr)
        shell.pushGyroAndMotion();
    if (shell.pushAccelerometer != nullptr)
        shell.pushAccelerometer();
    UpdateInputTouches();
    if (shell.pollGameControllers != nullptr)
        shell.pollGameControllers();
}

void VeltoSendScroll(const ios::View* view, double x, double y, double dx, double dy)
{
    QueueScroll(view, ios::Point{x, y}, static_cast<float>(dx), static_cast<float>(dy));
}

void VeltoSendTouchesBegin(const ios::TouchSet& touches, const ios::TouchSet& allTouches)
{
    SendTouches(touches, allTouches);
}

void VeltoSendTouchesMoved(const ios::TouchSet& touches, const ios::TouchSet& allTouches)
{
    SendTouches(touches, allTouches);
}

void VeltoSendTouchesEnded(const ios::TouchSet& touches, const ios::TouchSet& allTouches)
{
    SendTouches(touches, allTouches);
}

void VeltoSendTouchesCancelled(const ios::TouchSet& touches, const ios::TouchSet& allTouches)
{
    SendTouches(touches, allTouches);
}

void VeltoSetTouchViewMode(void* view, int mode)
{
    SetViewTouchMode(static_cast<ios::View*>(view), mode);
}

void RequestKeyboardShow()
{
    g_KeyboardShowRequested = true;
}

bool IsKeyboardShowRequested()
{
    return g_KeyboardShowRequested;
}

void RunDeferredShellRequests()
{
    if (!g_KeyboardShowRequested)
        return;
    // Cleared before the call, so a request made while the keyboard is being shown is kept for the
    // next run and not wiped.
    g_KeyboardShowRequested = false;
    if (GetShellKeyboard().show != nullptr)
        GetShellKeyboard().show();
}

void VeltoRunDeferredRequests()
{
    if (!VeltoIsEngineShutDown())
        RunDeferredShellRequests();
}

void VeltoSetJoystickAxis(int joystick, int axis, float value)
{
    // The shutdown check is made only here; SetJoystickAxis itself just needs an input manager.
    if (!VeltoIsEngineShutDown())
        SetJoystickAxis(joystick, axis, value);
}

void SetJoystickAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManager())
        input->SetJoystickAxisValue(joystick, axis, value);
}

namespace
{
// One key's report: its state in the input manager (when there is one) and
// its GUI event.
void SendKeyEventTo(InputManager* input, GUIEventManager& events, int keyCode, bool down)
{
    // The input manager keeps 670 key codes; others have no bit to set.
    if (input != nullptr && keyCode >= 0 && keyCode < kKeyCodeCount)
        input->SetKeyPressed(keyCode, down);
    // Codes 1 to 127 are the ASCII range and can stand for typed text. Other codes still queue a
    // key event, but with no character set by this code.
    const bool character = keyCode >= 1 && keyCode <= 127;
    const int64_t type = down ? InputEventData::kKeyDown : InputEventData::kKeyUp;
    events.QueueNewEvent(type, 0, [keyCode, character](InputEventData& event) {
        event.keyCode = static_cast<uint16_t>(keyCode);
        if (character)
        {
            const char* name = KeyNameFromCode(keyCode);
            // A key name of one character supplies that character. With a longer name the code
            // itself is used, so code 13 would give character 13.
            event.character = std::strlen(name) == 1 ? static_cast<char16_t>(name[0]) : static_cast<char16_t>(keyCode);
        }
    });
    // Only the press adds to the typed text; otherwise pressing and releasing a key would enter
    // its character twice.
    if (down && character && input != nullptr)
        input->AppendInputCharacter(static_cast<char>(keyCode & 0xFF));
}
} // namespace

void SendKeyEvent(int keyCode, bool down)
{
    SendKeyEventTo(GetInputManager(), GetGUIEventManager(), keyCode, down);
}

// Both arrays must hold at least count entries. The reports go out in array order, so a press and
// release of one key in the same list keep their sequence.
void SendKeyEvents(const int* keyCodes, const bool* down, size_t count)
{
    // A report neither adds nor removes a manager: both are looked up once.
    InputManager* input = GetInputManager();
    GUIEventManager& events = GetGUIEventManager();
    for (size_t i = 0; i < count; ++i)
        SendKeyEventTo(input, events, keyCodes[i], down[i]);
}

void GetJoystickNames(std::vector<core::string>& names)
{
    // Cleared before the service is checked, so without one the caller gets an empty list and not
    // its old names.
    names.clear();
    const ShellServices& shell = GetShellServices();
    if (shell.gameControllerNames == nullptr)
        return;
    for (const std::string& name : shell.gameControllerNames())
        names.push_back(core::string(name.c_str(), name.size()));
}

void OpenURL(const char* url)
{
    if (url != nullptr && GetShellServices().openURL != nullptr)
        GetShellServices().openURL(url);
}

void ShowDebugAlert(const char* message, void (*callback)())
{
    // The button's action writes to this local by reference. That holds because the function does
    // not return before the action has run.
    bool dismissed = false;
    ios::Ref<ios::AlertController> alert = ios::MakeRef<ios::AlertController>("Debug", message != nullptr ? message : "");
    alert->AddAction("Ok", [&dismissed] { dismissed = true; });
    ios::Application* application = ios::Application::Shared();
    ios::Window* window = application != nullptr ? application->KeyWindow() : nullptr;
    alert->Show(window != nullptr ? window->RootViewController() : nullptr);
    ios::RunLoop& loop = ios::RunLoop::Main();
    // Blocks the caller but keeps the main run loop turning, without which the tap on the button
    // would never be handled. Each turn waits at most 0.1 seconds, so the callback keeps being
    // called while nobody touches the screen.
    while (!dismissed)
    {
        if (callback != nullptr)
            callback();
        loop.RunOnce(ios::kDefaultRunLoopMode, ios::Clock::Main().Now() + 0.1);
    }
}

void ShowDebuggerWaitAlert(const char* message)
{
    ShowDebugAlert(message, nullptr);
}

void VeltoSetButtonState(int keyCode, bool pressed)
{
    if (GetPlatformPlayerSettings().disableOldInputManagerSupport || VeltoIsEngineShutDown())
        return;
    SendKeyEvent(keyCode, pressed);
}

void VeltoSetButtonStates(const int* keyCodes, const bool* pressed, size_t count)
{
    // No report changes the setting or shuts the engine down: both are read
    // once for the whole list.
    if (count == 0 || GetPlatformPlayerSettings().disableOldInputManagerSupport || VeltoIsEngineShutDown())
        return;
    SendKeyEvents(keyCodes, pressed, count);
}

void VeltoSetKeyState(int keyCode, bool pressed)
{
    // The new input system hears of the key whatever the old input manager's setting is. The call
    // below makes its own checks, so with both systems active each gets the report.
    if (IOSInputBackend* backend = GetIOSInputBackend(); backend != nullptr && !VeltoIsEngineShutDown())
        backend->KeyEvent(keyCode, pressed);
    VeltoSetButtonState(keyCode, pressed);
}

void VeltoSendKeyCommand(void* keyCommand)
{
    // Only the new input system takes key commands.
    IOSInputBackend* backend = GetIOSInputBackend();
    // The pointer comes untyped through the entry function and must really be an ios::KeyCommand,
    // as the cast cannot check it.
    if (backend != nullptr && keyCommand != nullptr && !VeltoIsEngineShutDown())
        backend->TextInput(*static_cast<const ios::KeyCommand*>(keyCommand));
}

int VeltoKeyCodeFromName(const char* name)
{
    return name != nullptr ? KeyCodeFromName(name) : 0;
}

void VeltoReportAcceleration(float x, float y, float z, double timestamp)
{
    std::deque<VeltoMotionReadings::Acceleration>& queue = Motion().accelerations;
    // A full queue loses its oldest reading, so the newest ones survive when nobody drains it.
    // Testing for equality is enough because each call adds just one entry.
    if (queue.size() == kVeltoMaxQueuedAccelerations)
        queue.pop_front();
    queue.push_back({x, y, z, timestamp});
}

void VeltoReportGyroRate(float x, float y, float z)
{
    // Only the latest rate is kept, as with the other vectors below; accelerations alone are
    // queued with their timestamps.
    StoreVector(Motion().gyroRate, x, y, z);
}

void VeltoReportUnbiasedRotationRate(float x, float y, float z)
{
    StoreVector(Motion().unbiasedRotationRate, x, y, z);
}

void VeltoReportGravity(float x, float y, float z)
{
    StoreVector(Motion().gravity, x, y, z);
}

void VeltoReportUserAcceleration(float x, float y, float z)
{
    StoreVector(Motion().userAcceleration, x, y, z);
}

void VeltoReportAttitude(float x, float y, float z, float w)
{
    // Four components, x, y, z and w, which is why StoreVector does not serve here.
    float* attitude = Motion().attitude;
    attitude[0] = x;
    attitude[1] = y;
    attitude[2] = z;
    attitude[3] = w;
}

WebCamFrameReceiver SeamDefault(const WebCamFrameReceiver*)
{
    // The two functions take their arguments in opposite order, so the default receiver swaps
    // them.
    return {[](void* webcam, uintptr_t texture) { WebCamCaptureFrameArrived(texture, webcam); }};
}

void VeltoReceiveWebCamFrame(void* webcam, uintptr_t texture)
{
    if (VeltoIsEngineShutDown())
        return;
    const WebCamFrameReceiver& receiver = GetWebCamFrameReceiver();
    if (receiver.receiveWebCamFrame != nullptr)
        receiver.receiveWebCamFrame(webcam, texture);
}

const VeltoMotionReadings& VeltoMotionState()
{
    // A reference to the live record: later reports change what the caller sees, so copy it to
    // keep one moment's values.
    return Motion();
}

void VeltoResetMotionState()
{
    // Empties the acceleration queue and puts every reading back to its initial value.
    Motion() = VeltoMotionReadings();
}

// Both outputs are written without a test, so neither pointer may be null.
int VeltoDisplayManager_RelativeMouseAt(float x, float y, float* relativeX, float* relativeY)
{
    (void)x;
    (void)y;
    *relativeX = 0.0f;
    *relativeY = 0.0f;
    return 0;
}
