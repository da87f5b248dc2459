#pragma once

#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Ref.h"

namespace managed
{

// System.Collections.IEnumerator.
class IEnumerator : public Interface
{
    MANAGED_INTERFACE(IEnumerator)

    virtual bool MoveNext() = 0;
    // get_Current.
    virtual Ref<Object> GetCurrent() = 0;
    virtual void Reset() = 0;
};

} // namespace managed
