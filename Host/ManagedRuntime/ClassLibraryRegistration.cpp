#include "Host/ManagedRuntime/ClassLibraryRegistration.h"

#include "Host/ManagedRuntime/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Enumerable.h"
#include "Host/ManagedRuntime/Formattable.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/StringOperations.h"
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
    corlib.Register<StringComparison>();
    corlib.Register<IFormatProvider>();
    corlib.Register<IFormattable>();
    corlib.Register<IDisposable>();
    corlib.Register<Collections::IEnumerator>();
    corlib.Register<Collections::IEnumerable>();
    corlib.Register(Collections::Generic::GetEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetEnumerableDefinition());
}
} // namespace managed
