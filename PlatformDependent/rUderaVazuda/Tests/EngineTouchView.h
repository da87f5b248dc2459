#pragma once

#include "Host/iOS/Touch.h"
#include "Host/iOS/View.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"

// A view that hands every touch callback to the engine's entry functions
// with the event's complete set, as the shell's engine view does.
class EngineTouchView : public ios::View
{
public:
    using ios::View::View;
    void TouchesBegan(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesBegin(t, e->AllTouches()); }
    void TouchesMoved(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesMoved(t, e->AllTouches()); }
    void TouchesEnded(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesEnded(t, e->AllTouches()); }
    void TouchesCancelled(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesCancelled(t, e->AllTouches()); }
};
