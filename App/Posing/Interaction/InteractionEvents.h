#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"

namespace Posing
{
class InteractionObjectComponent;
class InteractionTimedEvent;

namespace delegate_tags
{
struct InteractionEventHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
struct InteractionTimedEventHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

// Raised by an interaction system for one effector kind and the object it
// interacts with; every added target in the order of adding.
using InteractionEventHandler = managed::DelegateOf<delegate_tags::InteractionEventHandlerTag, void(int32_t, InteractionObjectComponent*)>;
// The same, with the timed event of the object that fired.
using InteractionTimedEventHandler =
    managed::DelegateOf<delegate_tags::InteractionTimedEventHandlerTag, void(int32_t, InteractionObjectComponent*, InteractionTimedEvent*)>;

template <class R, class... A, class Builder> void delegate_tags::InteractionEventHandlerTag::Describe(Builder& d)
{
    d.Name("Posing", "InteractionEventHandler", "VeltoApp.dll");
}

template <class R, class... A, class Builder> void delegate_tags::InteractionTimedEventHandlerTag::Describe(Builder& d)
{
    d.Name("Posing", "InteractionTimedEventHandler", "VeltoApp.dll");
}
} // namespace Posing
