#include "Host/ManagedRuntime/ClassLibraryRegistration.h"

#include "Host/ManagedRuntime/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/SystemMath.h"

namespace managed
{
void RegisterClassLibraryClasses(Image& corlib)
{
    corlib.Register<FormatException>();
    corlib.Register<ArgumentOutOfRangeException>();
    corlib.Register<KeyNotFoundException>();
    corlib.Register<SynchronizationLockException>();
    corlib.Register<Math>();
}
} // namespace managed
