#include "Host/ManagedRuntime/ClassLibrary/GC.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"

namespace managed
{
void GC::SuppressFinalize(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNullException("obj");
    // The collector and the last release skip objects marked finalized.
    ObjectInternals::SetFlags(object, kObjectFinalized);
}
} // namespace managed
