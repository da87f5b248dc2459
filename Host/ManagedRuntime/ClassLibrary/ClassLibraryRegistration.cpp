/*
 * Fills the corlib image with the class library's classes in one pass from top to bottom. An
 * ordinary class is registered by its C++ type, an open generic one by the Class pointer that its
 * definition function returns. String is the exception: it is already a core class, so it is not
 * registered here and only gains members. Apart from that step nothing is guarded, so each call
 * registers the whole list in the image it is given.
 */
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryRegistration.h"

#include <mutex>

#include "Host/ManagedRuntime/ClassLibrary/AppDomain.h"
#include "Host/ManagedRuntime/ClassLibrary/AttributeUsage.h"
#include "Host/ManagedRuntime/ClassLibrary/Obsolete.h"
#include "Host/ManagedRuntime/ClassLibrary/BinaryStreams.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"
#include "Host/ManagedRuntime/ClassLibrary/Console.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "Host/ManagedRuntime/ClassLibrary/DateTime.h"
#include "Host/ManagedRuntime/ClassLibrary/CultureInfo.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/ClassLibrary/Formattable.h"
#include "Host/ManagedRuntime/ClassLibrary/Guid.h"
#include "Host/ManagedRuntime/ClassLibrary/InteropExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/ManualResetEvent.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/ClassLibrary/NonGenericCollections.h"
#include "Host/ManagedRuntime/ClassLibrary/HashSet.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/ClassLibrary/StringBuilder.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/ClassLibrary/BackgroundWorker.h"
#include "Host/ManagedRuntime/ClassLibrary/SynchronizationContext.h"
#include "Host/ManagedRuntime/ClassLibrary/SystemMath.h"
#include "Host/ManagedRuntime/ClassLibrary/TextWriter.h"
#include "Host/ManagedRuntime/ClassLibrary/WebRequest.h"

namespace managed
{
void RegisterClassLibraryClasses(Image& corlib)
{
    // System.String's class-library members join the core class once per process.
    static std::once_flag s_StringMembers;
    // The flag is static, so a second image does not attach the members again. A thread that
    // arrives during the first call waits until the members are in place.
    std::call_once(s_StringMembers, [] { AttachMembers<String>(&Strings::DescribeMembers); });
    // Exceptions.
    corlib.Register<FormatException>();
    // The class derives from ArgumentException, which is not in this list: the runtime's own
    // exceptions are registered before this function runs.
    corlib.Register<ArgumentOutOfRangeException>();
    corlib.Register<ObjectDisposedException>();
    corlib.Register<Collections::Generic::KeyNotFoundException>();
    corlib.Register<SynchronizationLockException>();
    corlib.Register<Reflection::TargetInvocationException>();
    // Platform calls.
    corlib.Register<TypeLoadException>();
    corlib.Register<EntryPointNotFoundException>();
    // Interfaces.
    corlib.Register<IDisposable>();
    corlib.Register<IEnumerable>();
    // A C++ template has no single type to pass to Register, so the open definition goes in as a
    // pointer. Closed instances are not listed; the enumerators, for example, name their
    // definition through GenericInstanceOf in their own Describe.
    corlib.Register(Collections::Generic::GetEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetEnumerableDefinition());
    corlib.Register<IFormatProvider>();
    corlib.Register<IFormattable>();
    // CompareObjects falls back on this interface for objects that are neither two strings nor two
    // like boxed primitives.
    corlib.Register<IComparable>();
    corlib.Register(Collections::Generic::GetEqualityComparerDefinition());
    // Text, numbers and conversions.
    corlib.Register<StringComparison>();
    corlib.Register<StringBuilder>();
    corlib.Register<CultureInfo>();
    corlib.Register<Convert>();
    corlib.Register<Math>();
    // Delegates.
    corlib.Register<Delegate>();
    corlib.Register<MulticastDelegate>();
    // With no type arguments Action is an ordinary class, so it is registered by type; the forms
    // with arguments follow as definitions.
    corlib.Register<Action<>>();
    // Registers Action`1 to Action`4. A delegate with more parameters needs a higher bound here.
    for (int arity = 1; arity <= 4; ++arity)
        corlib.Register(delegate_detail::GetActionDefinition(arity));
    // The last type argument of a Func is its result, so the bound is one higher than for Action:
    // Func`1 takes no parameter and Func`5 takes four, the same most as Action`4.
    for (int arity = 1; arity <= 5; ++arity)
        corlib.Register(delegate_detail::GetFuncDefinition(arity));
    // Predicate and Comparison have one type parameter each in .NET, so there is no arity to pass.
    corlib.Register(delegate_detail::GetPredicateDefinition());
    corlib.Register(delegate_detail::GetComparisonDefinition());
    // Collections.
    corlib.Register(Collections::Generic::GetListDefinition());
    // The enumerator is a nested class with a definition of its own, "List`1/Enumerator", and
    // registering the list does not name it. The other generic collections below pair up in the
    // same way.
    corlib.Register(Collections::Generic::GetListEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetDictionaryDefinition());
    // Dictionary also brings its nested Entry class. KeyValuePair, further down, is a top-level
    // class in the same managed namespace.
    corlib.Register(Collections::Generic::GetDictionaryEntryDefinition());
    corlib.Register(Collections::Generic::GetDictionaryEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetKeyValuePairDefinition());
    corlib.Register(Collections::Generic::GetQueueDefinition());
    corlib.Register(Collections::Generic::GetQueueEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetStackDefinition());
    corlib.Register(Collections::Generic::GetStackEnumeratorDefinition());
    corlib.Register(Collections::Generic::GetHashSetDefinition());
    corlib.Register(Collections::Generic::GetHashSetEnumeratorDefinition());
    // Console output.
    corlib.Register<TextWriter>();
    corlib.Register<ConsoleOutWriter>();
    corlib.Register<Console>();
    // Threads.
    corlib.Register<Monitor>();
    corlib.Register<Interlocked>();
    // In .NET a Thread is constructed from one of these two delegates; the second passes an object
    // to the thread's method.
    corlib.Register<ThreadStart>();
    corlib.Register<ParameterizedThreadStart>();
    corlib.Register<ThreadInterruptedException>();
    corlib.Register<Thread>();
    corlib.Register<ManualResetEvent>();
    // The delegate type that Send and Post of a SynchronizationContext take in .NET.
    corlib.Register<SendOrPostCallback>();
    corlib.Register<SynchronizationContext>();
    corlib.Register<DoWorkEventArgs>();
    corlib.Register<RunWorkerCompletedEventArgs>();
    corlib.Register<DoWorkEventHandler>();
    corlib.Register<RunWorkerCompletedEventHandler>();
    corlib.Register<BackgroundWorker>();
    // Process, diagnostics and the domain.
    corlib.Register<Environment>();
    corlib.Register<Stopwatch>();
    corlib.Register<Debugger>();
    corlib.Register<EventArgs>();
    corlib.Register<UnhandledExceptionEventArgs>();
    corlib.Register<UnhandledExceptionEventHandler>();
    corlib.Register<AppDomain>();
    // Streams.
    corlib.Register<IOException>();
    // BinaryReader raises this one when the stream ends in the middle of a value.
    corlib.Register<EndOfStreamException>();
    // BinaryWriter::Seek takes this type in its signature.
    corlib.Register<SeekOrigin>();
    corlib.Register<FileMode>();
    corlib.Register<Stream>();
    corlib.Register<MemoryStream>();
    corlib.Register<FileStream>();
    corlib.Register<BufferedStream>();
    // Only Encoding itself is listed; the holder of its two shared instances, EncodingStatics, is
    // not registered by this function.
    corlib.Register<Encoding>();
    corlib.Register<BinaryReader>();
    corlib.Register<BinaryWriter>();
    // The web request.
    corlib.Register<Net::WebException>();
    corlib.Register<Net::WebRequest>();
    corlib.Register<Net::HttpWebRequest>();
    corlib.Register<Net::WebResponse>();
    corlib.Register<Net::HttpWebResponse>();
    corlib.Register<Net::WebResponseStream>();
    // The web classes end above. The rest is a mixed group: identifiers and dates, attributes,
    // then the non-generic collections.
    corlib.Register<Guid>();
    corlib.Register<DateTimeKind>();
    corlib.Register<DateTime>();
    corlib.Register<AttributeUsageAttribute>();
    corlib.Register<ObsoleteAttribute>();
    corlib.Register<IList>();
    corlib.Register<IDictionary>();
    corlib.Register<Collections::ArrayList>();
    corlib.Register<Collections::Hashtable>();
    // The non-generic System.Collections.Stack, a different class from the Stack`1 definition
    // registered earlier, hence the qualified name.
    corlib.Register<Collections::Stack>();
}
} // namespace managed
