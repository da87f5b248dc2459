#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Vector.h"

// The screen (size in pixels of the rendering surface, dots per inch, safe
// area, cursor lock), display modes as text, and the displays the shell
// reports with their system and rendering sizes. The engine rebuilds the
// display list through Display.RecreateDisplayList and announces changes
// through Display.FireDisplaysUpdated, both by name.
namespace VeltoEngine
{
class Screen final : public managed::Object
{
    MANAGED_CLASS(Screen, managed::Object)

public:
    void Construct() {}
    static int32_t get_width();
    static int32_t get_height();
    // 0 when unknown.
    static float get_dpi();
    static Rect get_safeArea();
    // True hides the cursor, then locks it; false unlocks it, then shows it.
    static void set_lockCursor(bool value);
};

struct Resolution
{
    MANAGED_STRUCT(Resolution)

    int32_t get_width() const { return m_Width; }
    void set_width(int32_t value) { m_Width = value; }
    int32_t get_height() const { return m_Height; }
    void set_height(int32_t value) { m_Height = value; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    void set_refreshRate(int32_t value) { m_RefreshRate = value; }
    // "1920 x 1080 @ 60Hz".
    managed::Ref<managed::String> ToString() const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RefreshRate = 0;
};
static_assert(sizeof(Resolution) == 12, "VeltoEngine.Resolution is the engine's 12-byte display mode");

class Display;
namespace delegate_tags
{
struct DisplaysUpdatedDelegateTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

class Display final : public managed::Object
{
    MANAGED_CLASS(Display, managed::Object)

public:
    using DisplaysUpdatedDelegate = managed::DelegateOf<delegate_tags::DisplaysUpdatedDelegateTag, void()>;
    using DisplayArray = managed::Array<managed::Ref<Display>>;
    using NativeHandleArray = managed::Array<void*>;

    // The managed constructors: handle 0, or the given handle.
    void Construct() { nativeDisplay = nullptr; }
    void ConstructWithHandle(void* handle) { nativeDisplay = handle; }
    static managed::Ref<Display> Create(void* handle);

    // The sizes the shell gives this display's surface; 0 while it gives
    // none (handle 0 among them).
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();

    // The position relative to the display under it, that display's index
    // in z; (0, 0, 0) here, where no display follows the mouse on its own.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    static managed::Ref<Display> get_main();

    // The engine's entries. An empty list changes nothing; a null list
    // raises System.NullReferenceException.
    static void RecreateDisplayList(NativeHandleArray* nativeDisplay);
    static void FireDisplaysUpdated();

    // The statics: the list (one display of handle 0 until the shell reports
    // its displays), the main display (the first) and the change callback.
    static managed::Ref<DisplayArray>& displays();
    static managed::Ref<Display>& mainDisplay();
    static managed::Ref<DisplaysUpdatedDelegate>& onDisplaysUpdated();

    static void GetSystemExtImpl(void* nativeDisplay, int32_t& w, int32_t& h);
    static void GetRenderingExtImpl(void* nativeDisplay, int32_t& w, int32_t& h);
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry);

    void* nativeDisplay = nullptr;
};
static_assert(sizeof(Display) == 24, "VeltoEngine.Display holds its native handle alone, right after the 16-byte header");

class DisplayStatics final : public managed::Object
{
    MANAGED_CLASS(DisplayStatics, managed::Object)

public:
    // The static constructor.
    void Initialize();

    managed::Ref<Display::DisplayArray> displays;
    managed::Ref<Display> mainDisplay;
    managed::Ref<Display::DisplaysUpdatedDelegate> onDisplaysUpdated;
};

template <class R, class... A, class Builder> void delegate_tags::DisplaysUpdatedDelegateTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "DisplaysUpdatedDelegate", "VeltoEngine.CoreModule.dll").template NestedIn<Display>();
}

// The screen queries of the UI toolkit answered by Screen and Display; the
// player installs them (Seam<ScreenQueries>::Install) before its scripts run.
void InstallEngineScreenQueries();
} // namespace VeltoEngine
