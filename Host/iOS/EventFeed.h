#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/MotionManager.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Touch.h"

namespace ios
{

// The scripted event feed of headless runs (--events FILE): one event a
// line, "<seconds> <event> <arguments>", locations in points of the key
// window with the origin at the top left. The events:
//   screen WxH@S [rate=R]     the main screen's size in points, scale and
//                             maximum rate (at time 0 before other events:
//                             the screen the app launches on)
//   touch began|moved|ended|cancelled id=N x=X y=Y
//                             a finger; a touch begins before it moves or ends
//   key NAME, keyup NAME      a key press (ParseKeyName), held and repeating
//                             until its keyup (which delivers nothing: key
//                             commands report presses only)
//   text "..."                typed text for the input being edited, one
//                             change per composed character (escapes \",
//                             \\, \n, \t)
//   paste "..."               pasted text: one change
//   select LOC LEN            selects that range (UTF-16 units) of the input
//   backspace                 deletes the composed character before the caret,
//                             or the selection
//   keyboard done|cancel|return|dismiss
//                             the toolbar's Done or Cancel, the return key, the
//                             dismiss key (the input stops editing)
//   resign, activate, background, foreground, memory-warning
//                             lifecycle events
//   rotate O                  the device turns to orientation O (1 to 4)
//   screen-connect WxH@S [rate=R], screen-disconnect N
//                             another screen comes or goes (N: its index in
//                             the screen list, from 1)
//   capture frame             writes the last presented frame as PNG
//   accelerometer X Y Z       an accelerometer reading in g
//   gyro X Y Z                a gyroscope reading in radians per second
//   motion gravity|user|rate X Y Z, motion attitude X Y Z W
//                             one part of the device-motion reading (the
//                             others keep their last values), then the reading
//   controller-connect N extended|gamepad|micro VENDOR [wired|wireless]
//                             a scripted game controller N (1 to 16) with that
//                             profile and vendor name (a word or a quoted text)
//   controller-disconnect N   it goes
//   controller N ELEMENT [V]  sets an element of controller N (see
//                             GCController::SetElement: sticks -1 to 1,
//                             buttons 0 to 1); "pause" takes no value
//                             (sensor values within +-1,000)
//   quit                      the terminate path; nothing may follow it
// Numbers are whole words, in range: times 0 to 1,000,000 s, ids and
// selections 0 to 1,000,000, locations within +-1,000,000 points; a number
// too large or too small to represent has its own reason.
//
// One line of the feed.
struct FeedEvent
{
    enum class Kind
    {
        kScreen,
        kTouch,
        kKey,
        kKeyUp,
        kText,
        kPaste,
        kSelect,
        kBackspace,
        kKeyboard,
        kResign,
        kActivate,
        kBackground,
        kForeground,
        kMemoryWarning,
        kRotate,
        kScreenConnect,
        kScreenDisconnect,
        kCaptureFrame,
        kQuit,
        kAccelerometer,
        kGyro,
        kMotion,
        kControllerConnect,
        kControllerDisconnect,
        kController,
    };

    double time = 0.0;
    int line = 0;
    Kind kind = Kind::kQuit;
    TouchReport touch;
    std::string keyInput;
    int64_t keyModifierFlags = 0;
    std::string text;
    ScreenSpec screen;
    // kSelect: location and length; kKeyboard: the keyboard key; kRotate,
    // kScreenDisconnect: the orientation or screen index.
    int number = 0;
    int length = 0;
    // Sensor lines: the vector (or quaternion); kController: the value.
    // kMotion: the part in text; kController: the element in text;
    // kControllerConnect: the vendor in text, the profile in length
    // (GCController::Profile) and values[0] 1 for wired, 0 for wireless.
    std::vector<double> values;
};

// The keys of the system keyboard's `keyboard` event.
enum FeedKeyboardKey : int
{
    kFeedKeyboardDone,
    kFeedKeyboardCancel,
    kFeedKeyboardReturn,
    kFeedKeyboardDismiss,
};

// What a feed may hold: its whole size and one line's (without the line
// break), in bytes, and the latest time of an event, in seconds.
constexpr size_t kMaximumFeedBytes = 16 * 1024 * 1024;
constexpr size_t kMaximumFeedLineBytes = 64 * 1024;
constexpr double kMaximumFeedTime = 1000000.0;

// Parses a feed: one event a line, "<seconds> <event> <arguments>", times in
// virtual seconds that never go back, "#" comments (a whole line, or the rest
// of a line after white space). Every line is checked before anything runs:
// unknown events, missing or unknown arguments, numbers that are not whole
// numbers (a NUL byte in one too) or lie out of range, touches that move
// before they begin, lines past the line limit and lines after "quit" are
// refused with "<file>:<line>: <reason>"; a feed past the size limit with
// "<file>: <reason>".
bool ParseEventFeed(const std::string& text, const std::string& fileName, std::vector<FeedEvent>* events, std::string* error);
// Reads the feed from a regular file only (a FIFO, a device or a folder is
// refused without being read), at most kMaximumFeedBytes of it.
bool LoadEventFeed(const std::string& path, std::vector<FeedEvent>* events, std::string* error);

// The key command (input and modifier flags) of a key name: one printable
// character ("a", "Q" with shift, "/"), or "space", "tab", "return", "enter"
// (return on the keypad), "backspace", "escape", "up", "down", "left",
// "right", each optionally after modifiers "shift+", "ctrl+", "alt+", "cmd+",
// "capslock+", "numpad+" (or "keypad+"); or a modifier alone ("shift",
// "ctrl", "alt", "cmd", "capslock"), whose command has an empty input.
bool ParseKeyName(const std::string& name, std::string* input, int64_t* modifierFlags);

// Runs the feed's events on the main run loop: each at the first pass whose
// clock time is at or after its time (on the virtual clock: the first tick).
// Events go to the shared application; "capture frame" calls the capture hook.
// A pressed key is held: it repeats after kKeyRepeatDelay and then every
// kKeyRepeatInterval until its `keyup`.
using DeviceMotionReading = DeviceMotion;

class EventFeedSource : public InputSource
{
public:
    static constexpr double kKeyRepeatDelay = 0.4;
    static constexpr double kKeyRepeatInterval = 0.1;

    // Declares the sensors the feed's lines script (MotionSensors).
    explicit EventFeedSource(std::vector<FeedEvent> events);

    // Applies the "screen" lines at time 0 that come before any other event
    // (the screen the app launches on); answers whether there were any.
    bool TakeInitialScreen(ScreenSpec* spec);
    void SetCaptureHook(std::function<void()> hook) { m_CaptureHook = std::move(hook); }
    bool IsFinished() const { return m_Next >= m_Events.size(); }
    // Whether any of its lines captures a frame.
    bool CapturesFrames() const;

    bool Poll(double now) override;
    double NextInputTime() const override;

private:
    void Apply(const FeedEvent& event, double now);
    void HoldKey(const FeedEvent& event, double now);
    void ReleaseKey(const FeedEvent& event);
    bool RepeatHeldKeys(double now);

    struct HeldKey
    {
        std::string input;
        int64_t modifierFlags;
        double nextRepeat;
    };
    std::vector<FeedEvent> m_Events;
    std::vector<HeldKey> m_HeldKeys;
    DeviceMotionReading m_Motion;
    size_t m_Next = 0;
    std::function<void()> m_CaptureHook;
};

} // namespace ios
