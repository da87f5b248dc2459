#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Touch.h"

namespace ios
{

// One line of the scripted event feed (see Host/iOS/README.md for the grammar).
struct FeedEvent
{
    enum class Kind
    {
        kScreen,
        kTouch,
        kKey,
        kKeyUp,
        kText,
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
    };

    double time = 0.0;
    int line = 0;
    Kind kind = Kind::kQuit;
    TouchReport touch;
    std::string keyInput;
    int64_t keyModifierFlags = 0;
    std::string text;
    ScreenSpec screen;
    int number = 0;
};

// Parses a feed: one event a line, "<seconds> <event> <arguments>", times in
// virtual seconds that never go back, "#" comments (a whole line, or the rest
// of a line after white space). Every line is checked before anything runs:
// unknown events, missing or unknown arguments, touches that move before they
// begin, and lines after "quit" are refused with "<file>:<line>: <reason>".
bool ParseEventFeed(const std::string& text, const std::string& fileName, std::vector<FeedEvent>* events, std::string* error);
bool LoadEventFeed(const std::string& path, std::vector<FeedEvent>* events, std::string* error);

// The key command (input and modifier flags) of a key name: one printable
// character ("a", "Q" with shift, "/"), or "space", "tab", "return", "enter"
// (return on the keypad), "backspace", "escape", "up", "down", "left",
// "right", each optionally after modifiers "shift+", "ctrl+", "alt+", "cmd+",
// "capslock+", "numpad+".
bool ParseKeyName(const std::string& name, std::string* input, int64_t* modifierFlags);

// Runs the feed's events on the main run loop: each at the first pass whose
// clock time is at or after its time (on the virtual clock: the first tick).
// Events go to the shared application; "capture frame" calls the capture hook.
class EventFeedSource : public InputSource
{
public:
    explicit EventFeedSource(std::vector<FeedEvent> events);

    // Applies the "screen" lines at time 0 that come before any other event
    // (the screen the app launches on); answers whether there were any.
    bool TakeInitialScreen(ScreenSpec* spec);
    void SetCaptureHook(std::function<void()> hook) { m_CaptureHook = std::move(hook); }
    bool IsFinished() const { return m_Next >= m_Events.size(); }

    bool Poll(double now) override;
    double NextInputTime() const override;

private:
    void Apply(const FeedEvent& event);

    std::vector<FeedEvent> m_Events;
    size_t m_Next = 0;
    std::function<void()> m_CaptureHook;
};

} // namespace ios
