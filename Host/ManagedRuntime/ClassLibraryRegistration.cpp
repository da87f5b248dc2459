/*
 * Adds the wider .NET class library to the corlib image: further exceptions, interfaces, text and
 * number helpers, delegates, collections, console, threading, diagnostics and the application
 * domain. A single function makes the calls in a fixed order, and RegisterCorlibClasses runs it as
 * its last step, so these classes come after Object, the primitives, String and the basic
 * exceptions. A class with one C++ type is named as a template argument; an open generic class has
 * no such type, so the class object itself is passed.
 */
#include "Host/ManagedRuntime/ClassLibraryRegistration.h"

#include "Host/ManagedRuntime/AppDomain.h"
#include "Host/ManagedRuntime/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Console.h"
#include "Host/ManagedRuntime/Convert.h"
#include "Host/ManagedRuntime/CultureInfo.h"
#include "Host/ManagedRuntime/Delegate.h"
#include "Host/ManagedRuntime/Diagnostics.h"
#include "Host/ManagedRuntime/Dictionary.h"
#include "Host/ManagedRuntime/Enumerable.h"
#include "Host/ManagedRuntime/Environment.h"
#include "Host/ManagedRuntime/Formattable.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Interlocked.h"
#include "Host/ManagedRuntime/List.h"
#include "Host/ManagedRuntime/ManualResetEvent.h"
#include "Host/ManagedRuntime/Monitor.h"
#include "Host/ManagedRuntime/Stack.h"
#include "Host/ManagedRuntime/StringBuilder.h"
#include "Host/ManagedRuntime/StringOperations.h"
#include "Host/ManagedRuntime/SynchronizationContext.h"
#include "Host/ManagedRuntime/SystemMath.h"
#include "Host/ManagedRuntime/TextWriter.h"

namespace managed
{
// Changes the image in place and returns nothing. A class inserted between two others shifts the
// registration order of those after it.
void RegisterClassLibraryClasses(Image& corlib)
{
    // Exceptions.
    corlib.Register<FormatException>();
    corlib.Register<ArgumentOutOfRangeException>();
    corlib.Register<ObjectDisposedException>();
    corlib.Register<Collections::Generic::KeyNotFoundException>();
    corlib.Register<SynchronizationLockException>();
    // Interfaces.
    corlib.Register<IDisposable>();
    corlib.Register<IEnumerable>();
    corlib.Register(Collections::Generic::GetEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetEnumerableDefinition());
    corlib.Register<IFormatProvider>();
    corlib.Register<IFormattable>();
    // Text, numbers and conversions.
    corlib.Register<StringComparison>();
    corlib.Register<StringBuilder>();
    corlib.Register<CultureInfo>();
    corlib.Register<Convert>();
    corlib.Register<Math>();
    // Delegates.
    corlib.Register<Delegate>();
    corlib.Register<MulticastDelegate>();
    corlib.Register<Action<>>();
    // Action<> above takes no arguments and is not generic; these are the generic definitions for
    // one to four arguments.
    for (int arity = 1; arity <= 4; ++arity)
        corlib.Register(delegate_detail::GetActionDefinition(arity));
    // In .NET the last type parameter of Func is its result, so arities 1 to 5 stand for zero to
    // four arguments, the same range as Action. Arity 3, for instance, takes two arguments and
    // returns the third type.
    for (int arity = 1; arity <= 5; ++arity)
        corlib.Register(delegate_detail::GetFuncDefinition(arity));
    corlib.Register(delegate_detail::GetPredicateDefinition());
    corlib.Register(delegate_detail::GetComparisonDefinition());
    // Collections.
    corlib.Register(Collections::Generic::GetListDefinition());
    // The enumerators are nested classes with definitions of their own, so each is registered
    // beside its collection.
    corlib.Register(Collections::Generic::GetListEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetDictionaryDefinition());
    corlib.Register(Collections::Generic::GetDictionaryEntryDefinition());
    corlib.Register(Collections::Generic::GetDictionaryEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetKeyValuePairDefinition());
    corlib.Register(Collections::Generic::GetQueueDefinition());
    corlib.Register(Collections::Generic::GetQueueEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetStackDefinition());
    corlib.Register(Collections::Generic::GetStackEnumeratorDefinition());
    // Console output.
    corlib.Register<TextWriter>();
    corlib.Register<ConsoleOutWriter>();
    corlib.Register<Console>();
    // Threads.
    corlib.Register<Monitor>();
    corlib.Register<Interlocked>();
    corlib.Register<Thread>();
    corlib.Register<ManualResetEvent>();
    corlib.Register<SendOrPostCallback>();
    corlib.Register<SynchronizationContext>();
    // Process, diagnostics and the domain.
    corlib.Register<Environment>();
    corlib.Register<Stopwatch>();
    corlib.Register<Debugger>();
    corlib.Register<EventArgs>();
    corlib.Register<UnhandledExceptionEventArgs>();
    corlib.Register<UnhandledExceptionEventHandler>();
    corlib.Register<AppDomain>();
}
} // namespace managed
