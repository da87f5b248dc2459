/*
 * Moves, reads and clicks the desktop cursor through a table of function pointers fetched anew on
 * each call. The platform entries each check their own pointer and raise the missing-entry error
 * when it is null; the other methods are built on those entries and do not touch the table. A
 * click runs from ClickAtCursor through SendMouseEvent to GetCursorPosition and then mouse_event,
 * so it needs both the read and the event pointer. The class keeps no state.
 */
#include "App/Manipulation/Menu/DesktopMouse.h"

#include "App/Manipulation/UndoAndSelectionKit.h"
#include "Host/ManagedRuntime/ClassLibrary/InteropExceptions.h"

namespace Manipulation
{
namespace
{
// Goes only into the text of the raised error; nothing is loaded by this name here.
constexpr const char* kCursorLibrary = "user32.dll";
} // namespace

void CursorPoint::Describe(managed::ClassBuilder<CursorPoint>& d)
{
    d.Name(kManipulationNamespace, "CursorPoint", kAppAssembly);
    d.Field("x", &CursorPoint::x, managed::kFieldPublic);
    d.Field("y", &CursorPoint::y, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(CursorPoint)

void DesktopMouse::Describe(managed::ClassBuilder<DesktopMouse>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "DesktopMouse", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&DesktopMouse::SetCursorPosition>("SetCursorPosition", kMethodPublic).Params({"x", "y"});
    // Shares its managed name with the two-integer form above; the parameters tell them apart.
    d.Method<&DesktopMouse::SetCursorPositionAt>("SetCursorPosition", kMethodPublic).Params({"point"});
    d.Method<&DesktopMouse::GetCursorPosition>("GetCursorPosition", kMethodPublic);
    d.Method<&DesktopMouse::SendMouseEvent>("SendMouseEvent", kMethodPublic).Params({"flags"});
    d.Method<&DesktopMouse::ClickAtCursor>("ClickAtCursor", kMethodPublic).Params({"eventFlags"});
}
MANAGED_CLASS_DEFINE(DesktopMouse)

bool DesktopMouse::SetCursorPos(int32_t x, int32_t y)
{
    const DesktopCursorServices& desktop = GetDesktopCursorServices();
    if (desktop.setCursor == nullptr)
        managed::RaiseEntryPointNotFound("SetCursorPos", kCursorLibrary);
    return desktop.setCursor(x, y);
}

bool DesktopMouse::GetCursorPos(CursorPoint* point)
{
    const DesktopCursorServices& desktop = GetDesktopCursorServices();
    if (desktop.getCursor == nullptr)
        managed::RaiseEntryPointNotFound("GetCursorPos", kCursorLibrary);
    return desktop.getCursor(&point->x, &point->y);
}

// The position goes with the call as the system's takes it; without the
// move flag the event is at the cursor.
void DesktopMouse::mouse_event(int32_t flags, int32_t, int32_t, int32_t, int32_t)
{
    const DesktopCursorServices& desktop = GetDesktopCursorServices();
    if (desktop.mouseEvent == nullptr)
        managed::RaiseEntryPointNotFound("mouse_event", kCursorLibrary);
    // Only the flags travel on: with 6 the desktop gets one call carrying both down (2) and up
    // (4).
    desktop.mouseEvent(flags);
}

bool DesktopMouse::SetCursorPosition(int32_t x, int32_t y)
{
    return SetCursorPos(x, y);
}

bool DesktopMouse::SetCursorPositionAt(CursorPoint point)
{
    return SetCursorPos(point.x, point.y);
}

CursorPoint DesktopMouse::GetCursorPosition()
{
    CursorPoint point{0, 0};
    // A failed read gives a fresh zero point, so a half-written one cannot leak out. Callers
    // cannot tell this from a cursor really at (0, 0).
    if (!GetCursorPos(&point))
        return CursorPoint{0, 0};
    return point;
}

void DesktopMouse::SendMouseEvent(int32_t flags)
{
    // When the read entry is missing, its error leaves here and no event is sent.
    const CursorPoint point = GetCursorPosition();
    mouse_event(flags, point.x, point.y, 0, 0);
}

void DesktopMouse::ClickAtCursor(int32_t flags)
{
    SendMouseEvent(flags);
}
} // namespace Manipulation
