/*
 * Follows the platform's touches in a fixed table of slots and, once a frame, turns the slots in
 * use into records in the input manager, which the getters read. ProcessTouchEvents may run
 * several times between two updates and gathers phases and deltas in the slots; UpdateInputTouches
 * publishes them, frees the ended ones and advances the frame counter that separates one frame's
 * events from the next. Scroll steps wait for the same update. With the old input manager
 * disabled, touches are queued as mouse events instead. The new input system's back end, if
 * present, receives the touches either way.
 */
#include "PlatformDependent/rUderaVazuda/TouchInput.h"

#include <algorithm>
#include <vector>

#include <memory>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/Touch.h"
#include "Host/iOS/View.h"
#include "PlatformDependent/rUderaVazuda/NewInput/IOSInputBackend.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/NativeInputBridge.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"

namespace
{
// One finger's state from its began until its end is published. The slot's index is the finger id
// that scripts see, so a touch must stay in its slot.
struct TouchSlot
{
    Touch touch;
    // Null marks a free slot; held while the slot is in use.
    ios::Ref<ios::Touch> platformTouch;
    // The table's frame in which the slot last changed. 0 lies below the counter's first value, so
    // a new slot counts as not yet updated.
    uint32_t lastUpdateFrame = 0;
    // Platform time of the latest event, from which the next event's deltaTime is measured.
    double timestamp = 0.0;
    // An end (ended or cancelled) that came in the frame of the began; it is
    // published one frame later so that scripts always see the began.
    int32_t pendingPhase = 0;
};

struct TouchTable
{
    TouchSlot slots[kMaxTouchSlots];
    // One past the highest slot in use; scans stop there.
    uint32_t highWater = 0;
    // Advanced at the end of each update that handles touches; events between two updates share
    // one value.
    uint32_t frame = 1;
    // False while the old input manager is disabled; the slots are then not used.
    bool legacyTouches = true;
    // The lists hold references, so a view stays alive until its mode is changed. SetViewTouchMode
    // keeps a view in at most one of them.
    std::vector<ios::Ref<ios::View>> ignoredViews;
    std::vector<ios::Ref<ios::View>> mainViewRelativeViews;
};

void ClearTouchSlotsOf(TouchTable& table);

TouchTable& Table()
{
    static TouchTable table;
    // Runs once, on first use, to give each slot its finger id. The table is passed as an argument
    // because calling Table() from here would enter this initialisation again.
    static const bool cleared = (ClearTouchSlotsOf(table), true);
    (void)cleared;
    return table;
}

bool IsEndPhase(int32_t phase)
{
    return phase == Touch::kPhaseEnded || phase == Touch::kPhaseCanceled;
}

bool ContainsView(const std::vector<ios::Ref<ios::View>>& views, const ios::View* view)
{
    return std::any_of(views.begin(), views.end(), [view](const ios::Ref<ios::View>& held) { return held.Get() == view; });
}

void RemoveView(std::vector<ios::Ref<ios::View>>& views, const ios::View* view)
{
    views.erase(std::remove_if(views.begin(), views.end(), [view](const ios::Ref<ios::View>& held) { return held.Get() == view; }), views.end());
}

void ClearTouchSlotsOf(TouchTable& table)
{
    // Assigning a new slot also releases its platform touch. The frame counter and the view lists
    // are left alone.
    table.highWater = 0;
    for (int i = 0; i < kMaxTouchSlots; ++i)
    {
        TouchSlot& slot = table.slots[i];
        slot = TouchSlot();
        slot.touch.fingerId = i;
        slot.touch.phase = Touch::kPhaseCanceled;
    }
}

ios::View* EngineView()
{
    // The callback is optional and may be unset, so callers have to handle a null view.
    const ShellServices& callbacks = GetShellServices();
    return callbacks.engineView != nullptr ? static_cast<ios::View*>(callbacks.engineView()) : nullptr;
}

void ScreenPixelSize(float& width, float& height)
{
    int w = 0;
    int h = 0;
    VeltoRenderingResolution(&w, &h);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
}

// Points of the view, origin top left, to engine-screen pixels, origin
// bottom left. A view without extent maps everything to the origin rather
// than dividing by zero.
void ViewPointToScreenPixels(const ios::View* view, const ios::Point& point, float& x, float& y)
{
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    ScreenPixelSize(screenWidth, screenHeight);
    const double viewWidth = view != nullptr ? view->Bounds().size.width : 0.0;
    const double viewHeight = view != nullptr ? view->Bounds().size.height : 0.0;
    // In a 320x480 view on a 640x960 screen, (240, 360) becomes x = 0.75 * 640 = 480 and y = (1 -
    // 0.75) * 960 = 240. Points outside the view are not clamped.
    x = viewWidth > 0.0 ? static_cast<float>(point.x / viewWidth * screenWidth) : 0.0f;
    y = viewHeight > 0.0 ? static_cast<float>((1.0 - point.y / viewHeight) * screenHeight) : 0.0f;
}

// The new input system's back end, while the player settings ask for it.
std::unique_ptr<IOSInputBackend>& NewInputBackend()
{
    static std::unique_ptr<IOSInputBackend> backend;
    return backend;
}

// A touch's location in its own view, in engine-screen pixels measured in the
// engine's main view.
void NewInputTouchPosition(const ios::Touch& touch, float& x, float& y)
{
    ios::View* engineView = EngineView();
    // Without an engine view, the touch's own view supplies the size.
    ViewPointToScreenPixels(engineView != nullptr ? engineView : touch.GetView(), touch.LocationInView(touch.GetView()), x, y);
}

// Returns the slot that already follows this touch, or else the lowest free one, or -1 when the
// table is full. The caller has to store the touch in the slot, which counts as free until then.
int FindTouchSlot(const ios::Touch* platformTouch)
{
    TouchTable& table = Table();
    for (uint32_t i = 0; i < table.highWater; ++i)
    {
        const TouchSlot& slot = table.slots[i];
        // A slot whose end still waits to be published is passed over even for the same touch
        // object, so that a new began cannot overwrite that end.
        if (slot.platformTouch.Get() != platformTouch || IsEndPhase(slot.pendingPhase))
            continue;
        // The same holds for a touch that ended in this frame and has not been published yet.
        if (slot.lastUpdateFrame == table.frame && IsEndPhase(slot.touch.phase))
            continue;
        return static_cast<int>(i);
    }
    // This scan covers the whole table, since free slots may lie above highWater. If fingers 0 and
    // 1 are down and 0 has been lifted and published, the next touch becomes finger 0 again.
    for (int i = 0; i < kMaxTouchSlots; ++i)
    {
        if (table.slots[i].platformTouch.Get() == nullptr)
        {
            // Taking slot 2 raises the mark to 3; filling a gap below the mark leaves it as it is.
            table.highWater = std::max(table.highWater, static_cast<uint32_t>(i + 1));
            return i;
        }
    }
    return -1;
}

// Clears what adds up within one frame. The timestamp is kept, so the next deltaTime still reaches
// back to the last event across stationary frames.
void ResetSlotForPhase(TouchSlot& slot, int32_t phase)
{
    Touch& touch = slot.touch;
    touch.deltaPositionX = 0.0f;
    touch.deltaPositionY = 0.0f;
    touch.deltaTime = 0.0f;
    touch.tapCount = 0;
    touch.phase = phase;
    slot.pendingPhase = 0;
    // Full pressure stands for touches whose force is not measured; UpdateSlot replaces it where
    // it is.
    touch.pressure = 1.0f;
    touch.maximumPossiblePressure = 1.0f;
    touch.altitudeAngle = 0.0f;
    touch.azimuthAngle = 0.0f;
}

// Merges one platform event into the slot. The first event of a frame starts new sums, and later
// ones add to them and may change the phase.
void UpdateSlot(TouchSlot& slot, ios::Touch& platformTouch)
{
    TouchTable& table = Table();
    // The cast relies on the platform's phases having the same numbers as the Touch constants.
    const int32_t phase = static_cast<int32_t>(platformTouch.Phase());
    if (phase == Touch::kPhaseBegan)
    {
        // Set before the time step is computed below, so a began has a deltaTime of 0.
        slot.timestamp = platformTouch.Timestamp();
        ResetSlotForPhase(slot, phase);
    }
    else if (slot.lastUpdateFrame < table.frame)
    {
        // FindTouchSlot does not return a slot with a deferred end, so clearing pendingPhase here
        // loses none.
        ResetSlotForPhase(slot, phase);
    }
    else if (IsEndPhase(phase))
    {
        // An end after a began in the same frame is deferred; after a move or a stationary phase
        // it replaces the phase at once, and the deltas summed so far stay.
        if (slot.touch.phase == Touch::kPhaseBegan)
            slot.pendingPhase = phase;
        else
            slot.touch.phase = phase;
    }
    else if (phase == Touch::kPhaseMoved && slot.touch.phase == Touch::kPhaseStationary)
    {
        // A move takes precedence over a stationary report of the same frame. A began keeps its
        // phase, and only its position and deltas follow the move.
        slot.touch.phase = Touch::kPhaseMoved;
    }

    ios::View* view = platformTouch.GetView();
    // The view is swapped before anything is measured, so location, previous location and view
    // size all refer to the same view.
    if (ContainsView(table.mainViewRelativeViews, view) && EngineView() != nullptr)
        view = EngineView();
    Touch& touch = slot.touch;
    touch.type = static_cast<int32_t>(platformTouch.Type());
    const ios::Point location = platformTouch.LocationInView(view);
    const ios::Point previous = platformTouch.PreviousLocationInView(view);
    float previousX = 0.0f;
    float previousY = 0.0f;
    ViewPointToScreenPixels(view, location, touch.positionX, touch.positionY);
    ViewPointToScreenPixels(view, previous, previousX, previousY);
    touch.rawPositionX = static_cast<float>(location.x);
    touch.rawPositionY = static_cast<float>(location.y);
    // Summed, so several moves in a frame give one delta. With 480 points on 960 pixels, a move
    // from y 310 to 315 goes from 340 to 330 and adds -10.
    touch.deltaPositionX += touch.positionX - previousX;
    touch.deltaPositionY += touch.positionY - previousY;

    touch.radius = static_cast<float>(platformTouch.MajorRadius());
    touch.radiusVariance = static_cast<float>(platformTouch.MajorRadiusTolerance());
    touch.tapCount = platformTouch.TapCount();
    // A step back in time counts as 0. With events at 0.100, 0.201 and 0.202, the last two in one
    // frame, deltaTime becomes 0.101 and then 0.102.
    touch.deltaTime += std::max(0.0f, static_cast<float>(platformTouch.Timestamp() - slot.timestamp));
    slot.timestamp = platformTouch.Timestamp();
    // Marks the slot as updated in this frame; otherwise the next event would clear the sums and
    // the update would publish the finger as stationary.
    slot.lastUpdateFrame = table.frame;

    if (touch.type == Touch::kTypeStylus || IsForceTouchAvailable())
    {
        touch.pressure = static_cast<float>(platformTouch.Force());
        touch.maximumPossiblePressure = static_cast<float>(platformTouch.MaximumPossibleForce());
    }
    touch.deltaTime = std::max(0.0f, touch.deltaTime);
    slot.timestamp = std::max(0.0, slot.timestamp);
}

void CancelVanishedTouches(const ios::TouchSet& allTouches)
{
    TouchTable& table = Table();
    for (uint32_t i = 0; i < table.highWater; ++i)
    {
        TouchSlot& slot = table.slots[i];
        // Free slots have nothing to cancel, and an end already recorded or deferred keeps its own
        // phase.
        if (slot.platformTouch.Get() == nullptr || IsEndPhase(slot.touch.phase) || IsEndPhase(slot.pendingPhase))
            continue;
        const bool present = std::any_of(allTouches.begin(), allTouches.end(),
            [&slot](const ios::Ref<ios::Touch>& touch) { return touch.Get() == slot.platformTouch.Get(); });
        // The slot's frame number can stay as it is, because the update publishes and frees an
        // ended slot whatever that number is.
        if (!present)
            slot.touch.phase = Touch::kPhaseCanceled;
    }
}

void PostTouchesAsMouseEvents(const ios::TouchSet& touches)
{
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    ScreenPixelSize(screenWidth, screenHeight);
    for (const ios::Ref<ios::Touch>& platformTouch : touches)
    {
        InputEventData event(0);
        // A stationary touch posts no event. The other phases become press, drag and release.
        switch (platformTouch->Phase())
        {
            case ios::TouchPhase::kBegan:
                event.type = InputEventData::kMouseDown;
                event.clickCount = 1;
                break;
            case ios::TouchPhase::kMoved:
                event.type = InputEventData::kMouseDrag;
                break;
            case ios::TouchPhase::kEnded:
            case ios::TouchPhase::kCancelled:
                event.type = InputEventData::kMouseUp;
                event.clickCount = 1;
                break;
            default:
                continue;
        }
        // Each touch acts as the first button, so the events do not tell the fingers apart.
        event.button = 0;
        ios::View* engineView = EngineView();
        ios::View* measuring = engineView != nullptr ? engineView : platformTouch->GetView();
        float x = 0.0f;
        float y = 0.0f;
        ViewPointToScreenPixels(measuring, platformTouch->LocationInView(platformTouch->GetView()), x, y);
        event.mousePosition[0] = x;
        // The GUI event counts y from the top, so the flip is undone: 720 on a screen 960 high
        // becomes 240.
        event.mousePosition[1] = screenHeight - y;
        const bool measuresForce = platformTouch->Type() == ios::TouchType::kStylus || IsForceTouchAvailable();
        event.pressure = measuresForce ? static_cast<float>(platformTouch->Force()) : 1.0f;
        GetGUIEventManager().QueueEvent(event);
    }
}
} // namespace

void InitializeIOSInput()
{
    // A back end that already exists is kept, so a repeated call does not build a second one.
    if (GetPlatformPlayerSettings().enableNativePlatformBackendsForNewInputSystem && NewInputBackend() == nullptr)
    {
        IOSInputBackendPlatform platform;
        platform.touchPosition = &NewInputTouchPosition;
        platform.stylusSupported = IsStylusTouchSupported();
        platform.forceTouchAvailable = IsForceTouchAvailable();
        NewInputBackend() = std::make_unique<IOSInputBackend>(GetNativeInputBridge(), platform);
        NewInputBackend()->Initialize();
    }
    TouchTable& table = Table();
    // Read again at each call; a changed setting takes effect here and not before.
    table.legacyTouches = !GetPlatformPlayerSettings().disableOldInputManagerSupport;
    // The player services get a reset hook only while the slots are in use.
    GetPlayerServices().resetTouches = table.legacyTouches ? &ResetInputTouches : nullptr;
    if (table.legacyTouches)
        ResetInputTouches();
}

void ShutdownIOSInput()
{
    if (NewInputBackend() != nullptr)
    {
        // Shut down while the object still exists, then destroyed. Pointers obtained from
        // GetIOSInputBackend are invalid from here on.
        NewInputBackend()->Shutdown();
        NewInputBackend().reset();
    }
    if (Table().legacyTouches)
        ClearTouchSlotsOf(Table());
}

IOSInputBackend* GetIOSInputBackend()
{
    // Null while the settings have not asked for a back end and after ShutdownIOSInput. Ownership
    // stays here.
    return NewInputBackend().get();
}

void ProcessTouchEvents(const ios::TouchSet& touches, const ios::TouchSet& allTouches)
{
    // Comes before the filters below, so the back end also receives touches on ignored views and
    // touches that find no free slot.
    if (IOSInputBackend* backend = GetIOSInputBackend())
        backend->ProcessTouches(touches);
    TouchTable& table = Table();
    if (!table.legacyTouches)
    {
        PostTouchesAsMouseEvents(touches);
        return;
    }
    for (const ios::Ref<ios::Touch>& platformTouch : touches)
    {
        if (platformTouch.Get() == nullptr || ContainsView(table.ignoredViews, platformTouch->GetView()))
            continue;
        const int index = FindTouchSlot(platformTouch.Get());
        if (index < 0)
        {
            // Logged for each event of a touch without a slot. The remaining touches are still
            // handled.
            ErrorString("Out of free touches!");
            continue;
        }
        TouchSlot& slot = table.slots[index];
        // Storing the touch is what claims the slot; the next search in this loop then sees it as
        // taken.
        slot.platformTouch = platformTouch;
        UpdateSlot(slot, *platformTouch);
    }
    // Runs after the loop, when this event's ends are already in their slots, so an ended touch
    // that is missing from the set is not turned into a cancelled one.
    CancelVanishedTouches(allTouches);
}

namespace
{
struct PendingScroll
{
    // Tells a scroll whose steps add up to zero from no scroll at all; the former still sets the
    // mouse position.
    bool any = false;
    float dx = 0.0f;
    float dy = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

PendingScroll& Scroll()
{
    static PendingScroll scroll;
    return scroll;
}
} // namespace

void QueueScroll(const ios::View* view, const ios::Point& point, float dx, float dy)
{
    PendingScroll& scroll = Scroll();
    scroll.any = true;
    // Steps add up until the next update, while the position is that of the latest step.
    scroll.dx += dx;
    scroll.dy += dy;
    ViewPointToScreenPixels(view, point, scroll.x, scroll.y);
}

namespace
{
// The managed side of the new input system, which drains the bridge's
// queues at each input update; absent when the project does not include the
// managed input module.
bool ManagedInputSystemLoaded()
{
    static const uint32_t proxy = FindScriptingClassProxyIndex("::Scripting::VeltoEngineInternal::Input::NativeInputSystemProxy");
    // The index is looked up once, but the class is checked at each call, so a module loaded later
    // is noticed. An index outside the table counts as absent.
    return proxy < kScriptingClassProxyCount && GetScriptingClassProxyState(proxy).klass != nullptr;
}

// With no managed input system nothing may ever read what the back end
// queues: once the main-thread buffer's first size is filled, the frame
// drops what it holds, or the buffer would grow by every touch and key for
// the whole run. Below that, events wait for a drain as they would for the
// managed one.
void DropUnreadNewInputEvents()
{
    if (NewInputBackend() == nullptr || ManagedInputSystemLoaded())
        return;
    NativeInputBridge& bridge = GetNativeInputBridge();
    // Returns while an event of the largest size would still fit below the first buffer size; the
    // drop therefore comes before the buffer has to grow.
    if (bridge.GetMainThreadQueuedBytes() + kMaxInputEventSize < NativeInputBridge::kMainThreadBufferInitialSize)
        return;
    // The callback does nothing, so draining simply discards the events.
    bridge.DrainEvents([](const InputEventHeader&, void*) {}, nullptr);
}
} // namespace

void UpdateInputTouches()
{
    // Placed before the check below, since the back end can be running while the old input manager
    // is disabled.
    DropUnreadNewInputEvents();
    TouchTable& table = Table();
    if (!table.legacyTouches)
        return;
    // One pass over the slots in use, each slot's steps in order: its
    // deferred end or stationary phase, its record published (in slot order)
    // straight into the input manager, the one store the scripts read, and
    // the slot freed once its touch ended; the slots only follow the
    // platform's fingers.
    InputManager* input = GetInputManager();
    // The mark is an upper bound for the number of records; the list is cut to the real count
    // after the pass. Without an input manager the slots still advance and are freed.
    Touch* published = input != nullptr ? input->ResizeTouches(table.highWater) : nullptr;
    const uint32_t frame = table.frame;
    uint32_t count = 0;
    uint32_t highWater = 0;
    for (uint32_t i = 0; i < table.highWater; ++i)
    {
        TouchSlot& slot = table.slots[i];
        if (slot.platformTouch.Get() == nullptr)
            continue;
        // The record is read once, before the slot's fields are written: a
        // read of fields just stored would wait for the stores.
        Touch touch = slot.touch;
        // No event reached this finger since the last update. For a tap within frame 5, the began
        // goes out in frame 5; in frame 6 the slot's 5 is below 6 and the deferred end goes out.
        if (slot.lastUpdateFrame < frame && !IsEndPhase(touch.phase))
        {
            if (IsEndPhase(slot.pendingPhase))
            {
                touch.phase = slot.pendingPhase;
                slot.pendingPhase = 0;
            }
            else
            {
                touch.phase = Touch::kPhaseStationary;
            }
            // Cleared in the copy and in the slot, or a finger at rest would repeat its last move
            // each frame.
            touch.deltaPositionX = 0.0f;
            touch.deltaPositionY = 0.0f;
            slot.touch.phase = touch.phase;
            slot.touch.deltaPositionX = 0.0f;
            slot.touch.deltaPositionY = 0.0f;
            slot.lastUpdateFrame = frame;
        }
        // Records are packed: slots 0 and 2 in use fill entries 0 and 1, and the finger id inside
        // each record still names the slot.
        if (published != nullptr)
            published[count] = touch;
        ++count;
        // Freed only after its end was copied out. A began with a deferred end does not count as
        // ended yet and keeps its slot for one more frame.
        if (IsEndPhase(touch.phase))
            slot.platformTouch = nullptr;
        else
            highWater = i + 1;
    }
    // From here on, events belong to the next frame, and the first one for each held finger starts
    // new sums.
    ++table.frame;
    // Drops below freed slots at the top: with slots 0 to 2 in use and 2 ended, the mark falls
    // from 3 to 2.
    table.highWater = highWater;

    if (input != nullptr)
    {
        input->ResizeTouches(count);
        float screenWidth = 0.0f;
        float screenHeight = 0.0f;
        ScreenPixelSize(screenWidth, screenHeight);
        input->EmulateMouseFromTouches(published, count, screenHeight);
        // The frame's scroll, after the emulation (which clears it).
        PendingScroll& scroll = Scroll();
        if (scroll.any)
        {
            input->SetScrollDelta(Vector2f(scroll.dx, scroll.dy));
            // While a finger is down, the position set by the emulation stands.
            if (input->GetActiveTouchCount() == 0)
                input->SetMousePosition(Vector2f(scroll.x, scroll.y));
        }
        // Emptied once handed over, so a step counts for one frame.
        scroll = PendingScroll();
    }
}

void ResetInputTouches()
{
    // 1 is again above the 0 that the cleared slots carry. View modes survive the reset.
    Table().frame = 1;
    ClearTouchSlotsOf(Table());
}

// Mode 0 ignores the view's touches, mode 1 measures them in the engine view, and other values
// return the view to normal handling.
void SetViewTouchMode(ios::View* view, int mode)
{
    TouchTable& table = Table();
    // Removing the view from both lists first allows a mode to be changed or set twice without
    // leaving a duplicate.
    RemoveView(table.ignoredViews, view);
    RemoveView(table.mainViewRelativeViews, view);
    if (view == nullptr)
        return;
    if (mode == 0)
        table.ignoredViews.push_back(ios::Ref<ios::View>(view));
    else if (mode == 1)
        table.mainViewRelativeViews.push_back(ios::Ref<ios::View>(view));
}

uint32_t GetTouchCount()
{
    // Reads the records of the last update, not the slots, so events that arrived since then do
    // not show yet.
    const InputManager* input = GetInputManager();
    return input != nullptr ? static_cast<uint32_t>(input->GetTouchCount()) : 0;
}

bool GetTouch(uint32_t index, Touch& touch)
{
    const InputManager* input = GetInputManager();
    // Without an input manager the result is false and the record is left untouched.
    return input != nullptr && input->GetTouch(index, touch);
}

uint32_t GetActiveTouchCount()
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? static_cast<uint32_t>(input->GetActiveTouchCount()) : 0;
}

// While this is false, finger touches keep a pressure of 1 and only stylus touches carry a
// measured force.
bool IsForceTouchAvailable()
{
    // The stand-in screens report no force-touch capability.
    return false;
}

bool IsStylusTouchSupported()
{
    // A host setting: no device model of the stand-in takes a stylus unless
    // the run asks for one.
    return ios::CurrentHostConfiguration().stylus;
}

bool IsTouchPressureSupported()
{
    // With no force touch, the host's stylus setting alone decides the answer.
    return IsForceTouchAvailable() || IsStylusTouchSupported();
}

bool IsMultipleTouchEnabled()
{
    const ios::View* view = EngineView();
    // Without an engine view the answer is false.
    return view != nullptr && view->IsMultipleTouchEnabled();
}
