#pragma once

#include <vector>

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

protected:
    ~Responder() override;
    // Called when this responder stops being the first responder.
    virtual void DidResignFirstResponder() {}
};

} // namespace ios
