#pragma once

#include <cstdint>

#include "Host/iOS/Responder.h"
#include "Runtime/Input/Touch.h"

namespace ios
{
class View;
}

// The engine's touch slots: 128 of them follow each finger from its began
// event to its release, the engine view's touch callbacks update them between
// frames, and once per frame they are published to the input manager (the
// store the input queries read), which then emulates the mouse from them. A
// finger past the last free slot logs "Out of free touches!". Main thread
// only.
constexpr int kMaxTouchSlots = 128;

// Start-up right after the engine's graphics: keeps the slots unless the old
// input manager is disabled (touches then become GUI mouse events). Installs
// the reset in the player hooks.
// With the player setting "enableNativePlatformBackendsForNewInputSystem" it
// also creates the new input system's back end (GetIOSInputBackend), which
// the shut-down stops and destroys.
void InitializeIOSInput();
void ShutdownIOSInput();
class IOSInputBackend;
// Null while the new input system's back end does not run.
IOSInputBackend* GetIOSInputBackend();

// One touch callback of the engine view: the callback's touches (first to the
// new input system's back end, when it runs) and the event's complete set. Touches of the set that hold a slot and vanished from
// the complete set are cancelled.
void ProcessTouchEvents(const ios::TouchSet& touches, const ios::TouchSet& allTouches);
// The per-frame publication, then the mouse emulation from it.
void UpdateInputTouches();
// A scroll over the view at the point (its points): added to the scroll delta
// the next UpdateInputTouches gives the input manager, which also puts the
// mouse position there while no finger is down.
void QueueScroll(const ios::View* view, const ios::Point& point, float dx, float dy);
// Empties every slot without reporting a phase.
void ResetInputTouches();
// Mode 0 ignores the view's touches, 1 measures them in the engine view,
// anything else neither.
void SetViewTouchMode(ios::View* view, int mode);

// The last publication, read from the input manager (none: no touch): every
// touch of the frame, ended ones included.
uint32_t GetTouchCount();
bool GetTouch(uint32_t index, Touch& touch);
// Published touches not ended or cancelled, not indirect.
uint32_t GetActiveTouchCount();

bool IsForceTouchAvailable();
bool IsStylusTouchSupported();
bool IsTouchPressureSupported();
bool IsMultipleTouchEnabled();
