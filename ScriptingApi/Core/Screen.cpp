/*
 * Implements the screen, resolution and display classes that scripts see, and answers the UI
 * toolkit's screen queries from the same classes. Sizes are not cached here: each getter goes
 * through an internal call slot to the engine at the time it is asked. The shared state is the
 * display list, the main display and the change callback, all held in DisplayStatics. It starts as
 * one display with a null handle, RecreateDisplayList replaces the list and the main display, and
 * FireDisplaysUpdated separately runs the callback. EngineScreenQueries reads that same list, so
 * the toolkit and scripts see the same displays.
 */
#include "ScriptingApi/Core/Screen.h"

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/SystemInfo.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// Each slot pairs a managed signature, as text, with a C++ function type. The compiler cannot
// check one against the other, so they must be changed together: System.IntPtr is void*,
// System.Int32& is int32_t*, and a Rect comes back through a pointer instead of as a return value.
InternalCallSlot<int32_t()> s_ScreenGetWidth("VeltoEngine.Screen::get_width()");
InternalCallSlot<int32_t()> s_ScreenGetHeight("VeltoEngine.Screen::get_height()");
InternalCallSlot<float()> s_ScreenGetDpi("VeltoEngine.Screen::get_dpi()");
InternalCallSlot<void(Rect*)> s_ScreenGetSafeArea("VeltoEngine.Screen::get_safeArea_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(void*, int32_t*, int32_t*)>
    s_DisplayGetSystemExtImpl("VeltoEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
InternalCallSlot<void(void*, int32_t*, int32_t*)>
    s_DisplayGetRenderingExtImpl("VeltoEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
InternalCallSlot<int32_t(int32_t, int32_t, int32_t*, int32_t*)>
    s_DisplayRelativeMouseAtImpl("VeltoEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)");

// Truncated toward zero; NaN and values outside the 32-bit range give the
// most negative integer, as the processor's own conversion does.
int32_t DisplayCoordinateToInt32(float value)
{
    // The lower bound is the next float below -2147483648, as floats of that size are 256 apart,
    // so -2147483648 itself still passes. The upper bound is excluded because 2147483648 does not
    // fit; the largest float that passes is 2147483520. The test is written as a negated range
    // because NaN fails both comparisons and so lands in this branch; casting such values directly
    // would be undefined behaviour in C++. In range, -3.7 gives -3.
    if (!(value > -2147483904.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

DisplayStatics& TheDisplayStatics()
{
    return *managed::GetStatics<DisplayStatics>();
}

// The UI toolkit's screen queries over the managed screen and display API.
class EngineScreenQueries final : public ScreenQueries
{
public:
    int32_t ScreenWidth() override { return Screen::get_width(); }
    int32_t ScreenHeight() override { return Screen::get_height(); }
    float ScreenDpi() override { return Screen::get_dpi(); }
    int32_t DisplayCount() override
    {
        const Ref<Display::DisplayArray> list = Display::displays();
        // The list is a public static field that can be set to null, which counts as no displays.
        return list ? list->GetLength() : 0;
    }
    void DisplaySystemSize(int32_t index, int32_t& width, int32_t& height) override
    {
        // Cleared first, so that an index with no display reports 0 x 0 and does not leave the
        // caller's old values in place.
        width = height = 0;
        if (Ref<Display> display = DisplayAt(index))
        {
            width = display->get_systemWidth();
            height = display->get_systemHeight();
        }
    }
    void DisplayRenderingSize(int32_t index, int32_t& width, int32_t& height) override
    {
        width = height = 0;
        if (Ref<Display> display = DisplayAt(index))
        {
            width = display->get_renderingWidth();
            height = display->get_renderingHeight();
        }
    }
    Vector3 RelativeMouseAt(Vector3 position) override { return Display::RelativeMouseAt(position); }

private:
    static Ref<Display> DisplayAt(int32_t index)
    {
        // Holds its own reference, so the bounds check and the read below use the same array even
        // if the static is given a new list in between.
        const Ref<Display::DisplayArray> list = Display::displays();
        if (!list || index < 0 || index >= list->GetLength())
            return Ref<Display>();
        return (*list)[index];
    }
};

// Has static storage because its address is handed to the seam, and it keeps no state of its own.
EngineScreenQueries s_EngineScreenQueries;
} // namespace

// ---- Screen ----

void Screen::Describe(managed::ClassBuilder<Screen>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Screen", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&Screen::Construct>(".ctor", kMethodPublic);
    d.Method<&Screen::get_width>("get_width", kStatic);
    d.Method<&Screen::get_height>("get_height", kStatic);
    d.Method<&Screen::get_dpi>("get_dpi", kStatic);
    d.Method<&Screen::get_safeArea>("get_safeArea", kStatic);
    d.Method<&Screen::set_lockCursor>("set_lockCursor", kStatic).Params({"value"});
}
MANAGED_CLASS_DEFINE(Screen)

int32_t Screen::get_width()
{
    return s_ScreenGetWidth();
}

int32_t Screen::get_height()
{
    return s_ScreenGetHeight();
}

float Screen::get_dpi()
{
    return s_ScreenGetDpi();
}

Rect Screen::get_safeArea()
{
    // Starts as an empty rectangle, which is what the caller gets if the engine call writes
    // nothing.
    Rect result(0.0f, 0.0f, 0.0f, 0.0f);
    s_ScreenGetSafeArea(&result);
    return result;
}

void Screen::set_lockCursor(bool value)
{
    // The branches mirror each other, so the state between the two calls is hidden and unlocked in
    // both directions, and a change of lock does not pass through a cursor that is visible but
    // locked.
    if (value)
    {
        Cursor::set_visible(false);
        Cursor::set_lockState(CursorLockMode::Locked);
    }
    else
    {
        Cursor::set_lockState(CursorLockMode::None);
        Cursor::set_visible(true);
    }
}

// ---- Resolution ----

void Resolution::Describe(managed::ClassBuilder<Resolution>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Resolution", kCoreModuleAssembly);
    d.Field("m_Width", &Resolution::m_Width, kFieldPrivate);
    d.Field("m_Height", &Resolution::m_Height, kFieldPrivate);
    d.Field("m_RefreshRate", &Resolution::m_RefreshRate, kFieldPrivate);
    d.Property<&Resolution::get_width, &Resolution::set_width>("width");
    d.Property<&Resolution::get_height, &Resolution::set_height>("height");
    d.Property<&Resolution::get_refreshRate, &Resolution::set_refreshRate>("refreshRate");
    d.Method<&Resolution::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Resolution)

Ref<managed::String> Resolution::ToString() const
{
    // The values fill the placeholders in order, so a default Resolution reads "0 x 0 @ 0Hz".
    return managed::Strings::Format(managed::String::Create("{0} x {1} @ {2}Hz").Get(), m_Width, m_Height, m_RefreshRate);
}

// ---- Display ----

void Display::Describe(managed::ClassBuilder<Display>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "Display", kCoreModuleAssembly);
    d.Field("nativeDisplay", &Display::nativeDisplay, kFieldAssembly);
    d.StaticField("displays", &DisplayStatics::displays, kFieldPublic);
    d.StaticField("mainDisplay", &DisplayStatics::mainDisplay, kFieldAssembly);
    d.StaticField("onDisplaysUpdated", &DisplayStatics::onDisplaysUpdated, kFieldPublic);
    // Both constructors are registered under the same name and are told apart by their parameters
    // alone.
    d.Method<&Display::Construct>(".ctor", kMethodAssembly);
    d.Method<&Display::ConstructWithHandle>(".ctor", kMethodAssembly).Params({"nativeDisplay"});
    d.Method<&Display::get_renderingWidth>("get_renderingWidth");
    d.Method<&Display::get_renderingHeight>("get_renderingHeight");
    d.Method<&Display::get_systemWidth>("get_systemWidth");
    d.Method<&Display::get_systemHeight>("get_systemHeight");
    d.Method<&Display::RelativeMouseAt>("RelativeMouseAt", kStatic).Params({"inputMouseCoordinates"});
    d.Method<&Display::get_main>("get_main", kStatic);
    d.Method<&Display::RecreateDisplayList>("RecreateDisplayList", kPrivateStatic).Params({"nativeDisplay"});
    d.Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated", kPrivateStatic);
    d.Method<&Display::GetSystemExtImpl>("GetSystemExtImpl", kPrivateStatic).Params({"nativeDisplay", "w", "h"});
    d.Method<&Display::GetRenderingExtImpl>("GetRenderingExtImpl", kPrivateStatic).Params({"nativeDisplay", "w", "h"});
    d.Method<&Display::RelativeMouseAtImpl>("RelativeMouseAtImpl", kPrivateStatic).Params({"x", "y", "rx", "ry"});
}
MANAGED_CLASS_DEFINE(Display)

void DisplayStatics::Describe(managed::ClassBuilder<DisplayStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Display/Statics", kCoreModuleAssembly);
    // The same statics are also declared on Display through StaticField; names and access flags
    // have to agree in both places.
    d.Field("displays", &DisplayStatics::displays, kFieldPublic | kFieldStatic);
    d.Field("mainDisplay", &DisplayStatics::mainDisplay, kFieldAssembly | kFieldStatic);
    d.Field("onDisplaysUpdated", &DisplayStatics::onDisplaysUpdated, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(DisplayStatics)

void DisplayStatics::Initialize()
{
    displays = Display::DisplayArray::Create(1);
    (*displays)[0] = Display::Create(nullptr);
    // The main display is the same object as the list's first element, not a second display;
    // RecreateDisplayList keeps this rule.
    mainDisplay = (*displays)[0];
    onDisplaysUpdated = Ref<Display::DisplaysUpdatedDelegate>();
}

Ref<Display> Display::Create(void* handle)
{
    Ref<Display> display = managed::New<Display>();
    display->ConstructWithHandle(handle);
    return display;
}

// The engine call returns both extents at once, so each size getter makes a full call and drops
// the half it does not need. Width and height read one after the other therefore come from two
// separate calls.
int32_t Display::get_renderingWidth()
{
    int32_t w = 0;
    int32_t h = 0;
    GetRenderingExtImpl(nativeDisplay, w, h);
    return w;
}

int32_t Display::get_renderingHeight()
{
    int32_t w = 0;
    int32_t h = 0;
    GetRenderingExtImpl(nativeDisplay, w, h);
    return h;
}

int32_t Display::get_systemWidth()
{
    int32_t w = 0;
    int32_t h = 0;
    GetSystemExtImpl(nativeDisplay, w, h);
    return w;
}

int32_t Display::get_systemHeight()
{
    int32_t w = 0;
    int32_t h = 0;
    GetSystemExtImpl(nativeDisplay, w, h);
    return h;
}

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0;
    int32_t ry = 0;
    // Only x and y are sent, cut to whole pixels; the input's z is not read. For (100.9, 50.2, 7)
    // the engine is asked about 100 and 50, and if it answers 100, 50 and display 1, the result is
    // (100, 50, 1).
    const int32_t x = DisplayCoordinateToInt32(inputMouseCoordinates.x);
    const int32_t y = DisplayCoordinateToInt32(inputMouseCoordinates.y);
    const int32_t display = RelativeMouseAtImpl(x, y, rx, ry);
    return Vector3(static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(display));
}

Ref<Display> Display::get_main()
{
    return TheDisplayStatics().mainDisplay;
}

void Display::RecreateDisplayList(NativeHandleArray* nativeDisplay)
{
    if (nativeDisplay == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    const int32_t count = nativeDisplay->GetLength();
    // Leaving here keeps the previous list and main display, and guarantees that element 0 exists
    // when the main display is set below.
    if (count == 0)
        return;
    // Each display keeps the handle the shell gave for it, so that its sizes
    // are asked of that screen.
    Ref<DisplayArray> list = DisplayArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*list)[i] = Create((*nativeDisplay)[i]);
    // The statics change only after the new list is filled, so a partly built list is not visible
    // through them. The displays are new objects: one that a script kept from the old list still
    // holds its old handle. The callback is not run from here.
    DisplayStatics& statics = TheDisplayStatics();
    statics.displays = list;
    statics.mainDisplay = (*list)[0];
}

void Display::FireDisplaysUpdated()
{
    // The local reference keeps the delegate for the whole call, even if a handler replaces or
    // clears the static. With no handler set, nothing happens.
    if (Ref<DisplaysUpdatedDelegate> callback = TheDisplayStatics().onDisplaysUpdated)
        callback->Invoke();
}

// Returns the static slot itself, not a copy, so assigning to the result replaces the list for
// everyone; the two accessors after it work the same way.
Ref<Display::DisplayArray>& Display::displays()
{
    return TheDisplayStatics().displays;
}

Ref<Display>& Display::mainDisplay()
{
    return TheDisplayStatics().mainDisplay;
}

Ref<Display::DisplaysUpdatedDelegate>& Display::onDisplaysUpdated()
{
    return TheDisplayStatics().onDisplaysUpdated;
}

void Display::GetSystemExtImpl(void* nativeDisplay, int32_t& w, int32_t& h)
{
    s_DisplayGetSystemExtImpl(nativeDisplay, &w, &h);
}

void Display::GetRenderingExtImpl(void* nativeDisplay, int32_t& w, int32_t& h)
{
    s_DisplayGetRenderingExtImpl(nativeDisplay, &w, &h);
}

int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    return s_DisplayRelativeMouseAtImpl(x, y, &rx, &ry);
}

void InstallEngineScreenQueries()
{
    Seam<ScreenQueries>::Install(&s_EngineScreenQueries);
}
} // namespace VeltoEngine
