#pragma once

#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Ref.h"

namespace Manipulation
{
// A reference the scene must have set: the managed null-reference failure at
// its first use when it is missing or destroyed, as managed code would raise.
template <class T> T& RequirePresent(const managed::Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return *reference;
}
} // namespace Manipulation
