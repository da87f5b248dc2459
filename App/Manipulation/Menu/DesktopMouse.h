#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Runtime/Utilities/Seam.h"

namespace Manipulation
{
// A point of the desktop cursor, in screen pixels.
struct CursorPoint
{
    MANAGED_STRUCT(CursorPoint)

    int32_t x;
    int32_t y;
};

// The desktop system's cursor calls in "user32.dll". Where the desktop's
// player provides them (DesktopCursorServices: the window's X display) the
// platform entries are its answers; elsewhere (a device, a headless run)
// each entry, resolved at its call, raises the runtime's missing-entry error
// naming it, which the engine logs for the calling message. Main thread
// only.
class DesktopMouse final : public managed::Object
{
    MANAGED_CLASS(DesktopMouse, managed::Object)

public:
    // Left button down (2) and up (4): a click at the cursor.
    static constexpr int32_t kLeftClickFlags = 6;

    // Whether the system accepted the position.
    static bool SetCursorPosition(int32_t x, int32_t y);
    static bool SetCursorPositionAt(CursorPoint point);
    // (0, 0) when the system's call fails.
    static CursorPoint GetCursorPosition();
    // The event at the cursor position, read first.
    static void SendMouseEvent(int32_t flags);
    static void ClickAtCursor(int32_t flags);

    // The platform entries themselves.
    static bool SetCursorPos(int32_t x, int32_t y);
    static bool GetCursorPos(CursorPoint* point);
    static void mouse_event(int32_t flags, int32_t x, int32_t y, int32_t data, int32_t extraInfo);
};
// The desktop's cursor: its position in the desktop's pixels, a move of it,
// and the system's mouse event at it (flags: left button down 2, up 4, as
// the platform entry takes them). A null entry is a missing platform entry.
struct DesktopCursorServices
{
    bool (*getCursor)(int32_t* x, int32_t* y) = nullptr;
    bool (*setCursor)(int32_t x, int32_t y) = nullptr;
    void (*mouseEvent)(int32_t flags) = nullptr;
};
VELTO_SEAM(DesktopCursorServices, GetDesktopCursorServices, "")
} // namespace Manipulation
