/*
 * Keeps one process-wide list of controllers, fed by SDL2 pads and by scripted ones. Asking for
 * the list polls SDL2: the poll opens and closes pads, reads their state and gathers what changed,
 * and only afterwards are notifications posted and handlers called. Scripted controllers skip the
 * poll; connecting, disconnecting or setting an element tells observers at once. Both paths
 * compare the state before and after to find the changed elements, and both call handlers through
 * the same two methods, which keep the controller alive meanwhile.
 */
#include "Host/iOS/GameController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include <SDL2/SDL.h>
#include <time.h>

#include "Host/iOS/NotificationCenter.h"

namespace ios
{

const char* const kGCControllerDidConnectNotification = "GCControllerDidConnectNotification";
const char* const kGCControllerDidDisconnectNotification = "GCControllerDidDisconnectNotification";

namespace
{
bool operator!=(const ControllerButton& a, const ControllerButton& b)
{
    // Values are compared exactly, with no dead zone, so the slightest movement of a trigger
    // counts as a change even while pressed stays the same.
    return a.value != b.value || a.pressed != b.pressed;
}

bool operator!=(const ControllerStick& a, const ControllerStick& b)
{
    return a.x != b.x || a.y != b.y;
}

// The elements whose values differ between two states, in element order.
std::vector<GamepadElement> ChangedElements(const GamepadState& before, const GamepadState& after)
{
    std::vector<GamepadElement> changed;
    auto check = [&changed](bool differs, GamepadElement element) {
        if (differs)
            changed.push_back(element);
    };
    check(before.buttonA != after.buttonA, GamepadElement::kButtonA);
    check(before.buttonB != after.buttonB, GamepadElement::kButtonB);
    check(before.buttonX != after.buttonX, GamepadElement::kButtonX);
    check(before.buttonY != after.buttonY, GamepadElement::kButtonY);
    check(before.leftShoulder != after.leftShoulder, GamepadElement::kLeftShoulder);
    check(before.rightShoulder != after.rightShoulder, GamepadElement::kRightShoulder);
    check(before.leftTrigger != after.leftTrigger, GamepadElement::kLeftTrigger);
    check(before.rightTrigger != after.rightTrigger, GamepadElement::kRightTrigger);
    // The four directions make one element, so going from rest to up and right together is
    // reported once. The pad's x and y are derived from these buttons and need no check of their
    // own; left and right pressed together leave x at 0 but are still reported.
    check(before.dpad.up != after.dpad.up || before.dpad.down != after.dpad.down || before.dpad.left != after.dpad.left ||
              before.dpad.right != after.dpad.right,
          GamepadElement::kDirectionPad);
    check(before.leftThumbstick != after.leftThumbstick, GamepadElement::kLeftThumbstick);
    check(before.rightThumbstick != after.rightThumbstick, GamepadElement::kRightThumbstick);
    return changed;
}

void PostConnection(const char* name, const Ref<GCController>& controller)
{
    NotificationCenter::Default().Post(name, controller);
}
} // namespace

// The connected controllers in connection order, and the SDL2 controllers
// opened by joystick instance id.
struct ControllerList
{
    struct SDLController
    {
        SDL_GameController* handle = nullptr;
        Ref<GCController> controller;
        // The start button as the last poll saw it, so that holding it over several polls gives a
        // single pause press.
        bool startDown = false;
    };

    // While no SDL2 pad is open, SDL2's update only looks for new devices
    // (a system call each time); it runs at most this often then. With a pad
    // open it runs every poll, for the pad's values.
    static constexpr std::chrono::milliseconds kDeviceSearchInterval{500};

    // An SDL2 pad is held both here and in the map below, and has to leave both when it goes; a
    // scripted controller is held only here.
    std::vector<Ref<GCController>> connected;
    std::map<SDL_JoystickID, SDLController> sdl;
    // Set at the first attempt whatever its outcome, so a failed start of SDL2 is not repeated at
    // every poll; Reset allows another.
    bool sdlTried = false;
    bool sdlInitialised = false;
    // Makes the first poll search without regard to the clock, also after Reset, which leaves
    // lastSearch as it was.
    bool searchedOnce = false;
    std::chrono::nanoseconds lastSearch{0};
    // A pause handler asking for the list while SDL2 is polled gets it as is.
    bool polling = false;

    static ControllerList& Get()
    {
        static ControllerList list;
        return list;
    }

    void Remove(GCController* controller)
    {
        // This drops the list's reference, possibly the last one. Callers that still need the
        // controller must hold their own before calling.
        connected.erase(
            std::remove_if(connected.begin(), connected.end(), [controller](const Ref<GCController>& c) { return c.Get() == controller; }),
            connected.end());
    }

    static float Axis(SDL_GameController* handle, SDL_GameControllerAxis axis)
    {
        // SDL2's axes run from -32768 to 32767, so the lowest value divides to slightly less than
        // -1 and is clamped.
        return std::clamp(SDL_GameControllerGetAxis(handle, axis) / 32767.0f, -1.0f, 1.0f);
    }

    static ControllerButton Button(SDL_GameController* handle, SDL_GameControllerButton button)
    {
        const bool down = SDL_GameControllerGetButton(handle, button) != 0;
        return {down ? 1.0f : 0.0f, down};
    }

    static ControllerButton Trigger(SDL_GameController* handle, SDL_GameControllerAxis axis)
    {
        // Negative readings count as released. A raw 16383 gives just under 0.5 and is not
        // pressed; 16384 gives just over and is.
        const float value = std::max(0.0f, Axis(handle, axis));
        return {value, value > 0.5f};
    }

    // What one poll found, told once the poll is over.
    struct PollResults
    {
        // These are owning references: a pad that was unplugged has already left the list and the
        // map, yet must live until its notification is posted.
        std::vector<Ref<GCController>> paused;
        std::vector<Ref<GCController>> connectedNow;
        std::vector<Ref<GCController>> disconnectedNow;
        std::vector<std::pair<Ref<GCController>, GamepadElement>> changed;
    };

    void PollSDL()
    {
        if (polling)
            return;
        polling = true;
        PollResults results;
        PollSDLControllers(&results);
        // Cleared before anyone is told, so a handler that asks for the controllers starts a poll
        // of its own. The results are local to each call, so such a nested poll does not disturb
        // the loops below.
        polling = false;
        for (const Ref<GCController>& controller : results.disconnectedNow)
            PostConnection(kGCControllerDidDisconnectNotification, controller);
        // Connections are posted before values and pauses, so an observer that installs its
        // handlers on the notification also receives what this same poll read from the new pad.
        for (const Ref<GCController>& controller : results.connectedNow)
            PostConnection(kGCControllerDidConnectNotification, controller);
        for (const auto& [controller, element] : results.changed)
            controller->ValueChanged(element);
        for (const Ref<GCController>& controller : results.paused)
            controller->PressPause();
    }

    void PollSDLControllers(PollResults* results)
    {
        if (!sdlTried)
        {
            sdlTried = true;
            // Pads are read through the kernel's joystick devices, not
            // SDL2's HID drivers: those keep threads of their own running
            // to the process's end, where the leak checker of the sanitizer
            // builds cannot stop them.
            SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
            sdlInitialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        }
        if (!sdlInitialised)
            return;
        // SDL2's update reads the open pads and looks for devices; without
        // an open pad only the search is due, at most once an interval.
        // Pads SDL2 lists without it (its virtual joysticks) are opened at
        // every poll all the same.
        // The coarse clock (a few milliseconds' steps) costs a fraction of
        // the precise one, and the interval needs no more.
        timespec coarse = {};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
        const std::chrono::nanoseconds now = std::chrono::seconds(coarse.tv_sec) + std::chrono::nanoseconds(coarse.tv_nsec);
        bool updated = false;
        // With no pad open, a search at 10.0 s makes a poll at 10.3 s skip the update and one at
        // 10.5 s run it.
        if (!sdl.empty() || !searchedOnce || now - lastSearch >= kDeviceSearchInterval)
        {
            SDL_GameControllerUpdate();
            updated = true;
            searchedOnce = true;
            lastSearch = now;
        }
        // Gone: closed controllers leave the list.
        for (auto it = sdl.begin(); it != sdl.end();)
        {
            if (SDL_GameControllerGetAttached(it->second.handle))
            {
                ++it;
                continue;
            }
            // Recorded before Remove, and the handle closed before the entry that holds it is
            // erased.
            results->disconnectedNow.push_back(it->second.controller);
            Remove(it->second.controller.Get());
            SDL_GameControllerClose(it->second.handle);
            it = sdl.erase(it);
        }
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
        {
            // Device indices shift as pads come and go, while the instance id stays with a pad for
            // as long as it is connected; the map is therefore keyed by the id.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            if (!SDL_IsGameController(i) || sdl.count(id) != 0)
                continue;
            SDL_GameController* handle = SDL_GameControllerOpen(i);
            // A pad that fails to open is not entered in the map, so the next poll tries it again.
            if (handle == nullptr)
                continue;
            // The defaults of the class make it an extended, attached gamepad with script id 0,
            // which the lookup of scripted controllers never matches.
            Ref<GCController> controller = MakeRef<GCController>();
            const char* name = SDL_GameControllerName(handle);
            controller->m_VendorName = name != nullptr ? name : "";
            // Start counts as up until the first read, so a pad connected with start held reports
            // a pause in the same poll.
            sdl[id] = {handle, controller, false};
            connected.push_back(controller);
            results->connectedNow.push_back(controller);
        }
        // A pad opened in a poll without SDL2's update has not been read yet.
        if (!updated && !sdl.empty())
            SDL_GameControllerUpdate();
        for (auto& [id, entry] : sdl)
        {
            (void)id;
            SDL_GameController* h = entry.handle;
            GamepadState& s = entry.controller->m_State;
            // A copy, since s refers to the live state. For a new pad it is all zeros, so only
            // controls away from rest are reported.
            const GamepadState before = s;
            // SDL2's y axes point down.
            s.leftThumbstick = {Axis(h, SDL_CONTROLLER_AXIS_LEFTX), -Axis(h, SDL_CONTROLLER_AXIS_LEFTY)};
            s.rightThumbstick = {Axis(h, SDL_CONTROLLER_AXIS_RIGHTX), -Axis(h, SDL_CONTROLLER_AXIS_RIGHTY)};
            s.dpad.up = Button(h, SDL_CONTROLLER_BUTTON_DPAD_UP);
            s.dpad.right = Button(h, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            s.dpad.down = Button(h, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            s.dpad.left = Button(h, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            // Opposite directions cancel: right and left both down give 1 - 1 = 0.
            s.dpad.x = s.dpad.right.value - s.dpad.left.value;
            s.dpad.y = s.dpad.up.value - s.dpad.down.value;
            s.leftShoulder = Button(h, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
            s.rightShoulder = Button(h, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
            s.leftTrigger = Trigger(h, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
            s.rightTrigger = Trigger(h, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
            s.buttonA = Button(h, SDL_CONTROLLER_BUTTON_A);
            s.buttonB = Button(h, SDL_CONTROLLER_BUTTON_B);
            s.buttonX = Button(h, SDL_CONTROLLER_BUTTON_X);
            s.buttonY = Button(h, SDL_CONTROLLER_BUTTON_Y);
            const bool startDown = SDL_GameControllerGetButton(h, SDL_CONTROLLER_BUTTON_START) != 0;
            // Handlers run after every pad has been read, so during the first of several changes
            // they already see the complete new state.
            for (GamepadElement element : ChangedElements(before, s))
                results->changed.emplace_back(entry.controller, element);
            // Only the step from up to down counts. The start button has no place in GamepadState,
            // so this is the only way it is reported.
            if (startDown && !entry.startDown)
                results->paused.push_back(entry.controller);
            entry.startDown = startDown;
        }
    }
};

// Returns a copy made after the notifications and handlers have run. It includes what they
// connected or removed, and the caller can iterate over it while the list changes. Pads are read
// only through this call, so handlers hear of SDL2 input no more often than it is made.
std::vector<Ref<GCController>> GCController::Controllers()
{
    ControllerList& list = ControllerList::Get();
    list.PollSDL();
    return list.connected;
}

Ref<GCController> GCController::ConnectScripted(int id, Profile profile, const std::string& vendorName, bool attached)
{
    // Observers of a reused id see the old controller's disconnection before the new one's
    // connection. With id 0 nothing is found to replace, so such controllers accumulate and cannot
    // be looked up by id.
    DisconnectScripted(id);
    Ref<GCController> controller = MakeRef<GCController>();
    controller->m_Profile = profile;
    controller->m_VendorName = vendorName;
    controller->m_Attached = attached;
    controller->m_ScriptId = id;
    // Joins the list before the post, so that an observer asking for the controllers finds it
    // there.
    ControllerList::Get().connected.push_back(controller);
    PostConnection(kGCControllerDidConnectNotification, controller);
    return controller;
}

void GCController::DisconnectScripted(int id)
{
    if (GCController* found = Scripted(id))
    {
        // The list may hold the last reference, and the notification still needs the controller
        // after its removal.
        Ref<GCController> controller(found);
        ControllerList::Get().Remove(found);
        PostConnection(kGCControllerDidDisconnectNotification, controller);
    }
}

GCController* GCController::Scripted(int id)
{
    // Id 0 marks controllers without a script id, SDL2's among them, so it matches none. The
    // pointer returned is borrowed from the list and holds no reference.
    for (const Ref<GCController>& controller : ControllerList::Get().connected)
        if (id != 0 && controller->m_ScriptId == id)
            return controller.Get();
    return nullptr;
}

bool GCController::SetElement(const std::string& name, float value)
{
    // Accepted for every profile, and handled before the state is touched because a pause is an
    // event without a stored value.
    if (name == "pause")
    {
        PressPause();
        return true;
    }
    GamepadState& s = m_State;
    const GamepadState before = s;
    const float stick = std::clamp(value, -1.0f, 1.0f);
    // Clamped to 0 to 1, with pressed taken from the value as given: 0.7 is stored as 0.7 and
    // pressed, 1.5 as 1 and pressed, 0.5 is not pressed, and -3 becomes 0.
    const ControllerButton button = {std::clamp(value, 0.0f, 1.0f), value > 0.5f};
    const bool extended = m_Profile == kExtendedGamepad;
    const bool gamepad = HasGamepad();
    // Each name is tested together with the profile that offers it, so a name the profile lacks
    // falls through to the end and returns false with the state unchanged. On a micro gamepad "x"
    // is set while "b" is refused.
    if (extended && name == "leftx")
        s.leftThumbstick.x = stick;
    else if (extended && name == "lefty")
        s.leftThumbstick.y = stick;
    else if (extended && name == "rightx")
        s.rightThumbstick.x = stick;
    else if (extended && name == "righty")
        s.rightThumbstick.y = stick;
    else if (name == "up")
        s.dpad.up = button;
    else if (name == "right")
        s.dpad.right = button;
    else if (name == "down")
        s.dpad.down = button;
    else if (name == "left")
        s.dpad.left = button;
    else if (gamepad && name == "l1")
        s.leftShoulder = button;
    else if (gamepad && name == "r1")
        s.rightShoulder = button;
    else if (extended && name == "l2")
        s.leftTrigger = button;
    else if (extended && name == "r2")
        s.rightTrigger = button;
    else if (name == "a")
        s.buttonA = button;
    else if (gamepad && name == "b")
        s.buttonB = button;
    else if (name == "x")
        s.buttonX = button;
    else if (gamepad && name == "y")
        s.buttonY = button;
    else
        return false;
    // Derived again after every set, whichever element it was. Analog directions subtract too: up
    // at 1 with down at 0.25 gives y = 0.75.
    s.dpad.x = s.dpad.right.value - s.dpad.left.value;
    s.dpad.y = s.dpad.up.value - s.dpad.down.value;
    // One call sets one control, so the handler runs at most once, and not at all when the value
    // is the one already held.
    for (GamepadElement element : ChangedElements(before, s))
        ValueChanged(element);
    return true;
}

void GCController::ValueChanged(GamepadElement element)
{
    if (!m_ValueChangedHandler)
        return;
    // The handler may disconnect this controller and so drop its last reference; this one lasts
    // until the handler returns.
    Ref<GCController> keep(this);
    // Called through a copy, because a handler that replaces or clears itself would otherwise
    // destroy the function while it runs.
    ValueChangedHandler handler = m_ValueChangedHandler;
    handler(this, element);
}

void GCController::SetMotion(const ControllerMotion& motion)
{
    m_Motion = motion;
    // Nothing here clears this again, so once a motion has been set Motion() stays non-null for
    // the controller's life.
    m_HasMotion = true;
}

void GCController::PressPause()
{
    if (m_PausedHandler)
    {
        // The handler may drop the last reference (it sees the list).
        Ref<GCController> keep(this);
        // Copied so that the handler may replace itself during the call.
        std::function<void(GCController*)> handler = m_PausedHandler;
        handler(this);
    }
}

void GCController::Reset()
{
    // No disconnections are posted. Pads are closed first because their handles are not valid once
    // the subsystem has quit.
    ControllerList& list = ControllerList::Get();
    for (auto& [id, entry] : list.sdl)
    {
        (void)id;
        SDL_GameControllerClose(entry.handle);
    }
    // SDL2 counts the starts of a subsystem, so only a start that succeeded is matched with a
    // quit.
    if (list.sdlInitialised)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    list.sdl.clear();
    list.connected.clear();
    // With these flags cleared, the next request for the controllers starts SDL2 afresh and
    // searches at once.
    list.sdlTried = false;
    list.sdlInitialised = false;
    list.searchedOnce = false;
}

} // namespace ios
