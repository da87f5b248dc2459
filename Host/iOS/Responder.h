#pragma once

#include <vector>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/KeyCommand.h"
#include "Host/iOS/Object.h"

namespace ios
{

class Event;
class Touch;
using TouchSet = std::vector<Ref<Touch>>;

// Something that takes part in event handling: views, view controllers. Touch
// methods pass the touches on to the next responder unless overridden. There
// is one first responder for the process (the key window's).
class Responder : public Object
{
public:
    virtual Responder* NextResponder() const { return nullptr; }

    virtual bool CanBecomeFirstResponder() const { return false; }
    // Answers whether it became (or already was) the first responder; the
    // previous one resigns first.
    virtual bool BecomeFirstResponder();
    virtual bool ResignFirstResponder();
    bool IsFirstResponder() const { return FirstResponder() == this; }
    static Responder* FirstResponder();

    // Keys this responder handles while it is in the chain from the first responder.
    virtual std::vector<Ref<KeyCommand>> KeyCommands() { return {}; }

    virtual void TouchesBegan(const TouchSet& touches, Event* event);
    virtual void TouchesMoved(const TouchSet& touches, Event* event);
    virtual void TouchesEnded(const TouchSet& touches, Event* event);
    virtual void TouchesCancelled(const TouchSet& touches, Event* event);
    // A pointer's scroll (a mouse wheel, a trackpad's two-finger scroll) over
    // the responder at the location (the receiver's points), by steps of the
    // wheel: positive y away from the user, positive x to the right. Passed
    // to the next responder unless a responder takes it.
    virtual void ScrollWheelMoved(const Point& location, double dx, double dy);

protected:
    ~Responder() override;
    // Called when this responder stops being the first responder.
    virtual void DidResignFirstResponder() {}
};

} // namespace ios
