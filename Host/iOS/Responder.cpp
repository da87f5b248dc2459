/*
 * Keeps the process's one first responder in a shared reference and passes events along the
 * responder chain. Taking the place first makes the old holder resign, and an event that no
 * responder overrides is dropped where NextResponder answers null.
 */
#include "Host/iOS/Responder.h"

namespace ios
{

namespace
{
Ref<Responder> g_FirstResponder;
} // namespace

Responder::~Responder() = default;

Responder* Responder::FirstResponder()
{
    return g_FirstResponder.Get();
}

bool Responder::BecomeFirstResponder()
{
    if (IsFirstResponder())
        return true;
    if (!CanBecomeFirstResponder())
        return false;
    // A previous responder that refuses to resign makes this call answer false before the global
    // is changed.
    if (Responder* previous = FirstResponder(); previous != nullptr && !previous->ResignFirstResponder())
        return false;
    g_FirstResponder = this;
    return true;
}

bool Responder::ResignFirstResponder()
{
    if (!IsFirstResponder())
        return true;
    // The global may hold the last reference, so without this one clearing it could destroy the
    // object before DidResignFirstResponder runs.
    Ref<Responder> keepAlive(this);
    g_FirstResponder = nullptr;
    DidResignFirstResponder();
    return true;
}

void Responder::ScrollWheelMoved(const Point& location, double dx, double dy)
{
    if (Responder* next = NextResponder())
        next->ScrollWheelMoved(location, dx, dy);
}

void Responder::TouchesBegan(const TouchSet& touches, Event* event)
{
    if (Responder* next = NextResponder())
        next->TouchesBegan(touches, event);
}

void Responder::TouchesMoved(const TouchSet& touches, Event* event)
{
    if (Responder* next = NextResponder())
        next->TouchesMoved(touches, event);
}

void Responder::TouchesEnded(const TouchSet& touches, Event* event)
{
    if (Responder* next = NextResponder())
        next->TouchesEnded(touches, event);
}

void Responder::TouchesCancelled(const TouchSet& touches, Event* event)
{
    if (Responder* next = NextResponder())
        next->TouchesCancelled(touches, event);
}

} // namespace ios
