#pragma once

// Every text the screens and cameras write to the log or show of their own,
// in one place.
namespace Screens::ScreensTexts
{
// The orbit camera's lines: at a press, when it places itself, and the
// warning of a frame in which it may not move.
inline constexpr const char* kOrbitPressed = "Orbit camera: press offset taken";
inline constexpr const char* kOrbitPlaced = "Orbit camera: placed at its press offset";
inline constexpr const char* kOrbitHeld = "Orbit camera: no target, or a two-finger pan is in progress; the camera stands still";

// The pinch-and-pan camera's diagnostics, and the drag camera's.
inline constexpr const char* kPinchPanPan = "Pinch-and-pan camera: two fingers pan";
inline constexpr const char* kPinchPanDeltas = "Pinch-and-pan camera: finger deltas ";
inline constexpr const char* kMouseDragPan = "Mouse drag camera: pan";

// The tag of the object whose camera the pinch zooms (its first child holds
// the second camera).
inline constexpr const char* kPinchCameraTag = "MainCamera";
} // namespace Screens::ScreensTexts
