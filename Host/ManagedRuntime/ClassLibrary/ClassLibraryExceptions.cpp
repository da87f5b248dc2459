/*
 * Binds the library's exception classes to their managed names and default messages, and holds the
 * raise functions through which other code reports these errors. Each Describe hands the class
 * builder a managed namespace and name as strings, so the C++ namespace a class sits in does not
 * decide what managed code sees. The raise functions build the exception object and do not return,
 * so a caller needs no fallback value after them.
 */
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{
void FormatException::Describe(ClassBuilder<FormatException>& d)
{
    d.Name("System", "FormatException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(FormatException)

core::string FormatException::GetDefaultMessage()
{
    return "One of the identified items was in an invalid format.";
}

void ArgumentOutOfRangeException::Describe(ClassBuilder<ArgumentOutOfRangeException>& d)
{
    d.Name("System", "ArgumentOutOfRangeException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(ArgumentOutOfRangeException)

core::string ArgumentOutOfRangeException::GetDefaultMessage()
{
    return "Specified argument was out of the range of valid values.";
}

namespace Collections::Generic
{
void KeyNotFoundException::Describe(ClassBuilder<KeyNotFoundException>& d)
{
    d.Name("System.Collections.Generic", "KeyNotFoundException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(KeyNotFoundException)

core::string KeyNotFoundException::GetDefaultMessage()
{
    return "The given key was not present in the dictionary.";
}
} // namespace Collections::Generic

namespace Reflection
{
void TargetInvocationException::Describe(ClassBuilder<TargetInvocationException>& d)
{
    // The C++ class is not marked final; the seal exists only in this flag, and no other exception
    // here carries it.
    d.Name("System.Reflection", "TargetInvocationException", kCorlibFileName).Flags(kTypeSealed).Serializable();
}
MANAGED_CLASS_DEFINE(TargetInvocationException)

core::string TargetInvocationException::GetDefaultMessage()
{
    return "Exception has been thrown by the target of an invocation.";
}
} // namespace Reflection

void ObjectDisposedException::Describe(ClassBuilder<ObjectDisposedException>& d)
{
    // The base is InvalidOperationException, so a handler for that class also catches this one.
    d.Name("System", "ObjectDisposedException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(ObjectDisposedException)

core::string ObjectDisposedException::GetDefaultMessage()
{
    return "Cannot access a disposed object.";
}

void SynchronizationLockException::Describe(ClassBuilder<SynchronizationLockException>& d)
{
    // The C++ class sits directly in managed, with no Threading namespace around it; only this
    // string places it in System.Threading.
    d.Name("System.Threading", "SynchronizationLockException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(SynchronizationLockException)

core::string SynchronizationLockException::GetDefaultMessage()
{
    return "Object synchronization method was called from an unsynchronized block of code.";
}

void RaiseFormatException(const char* message)
{
    Raise<FormatException>(message);
}

void RaiseArgumentOutOfRangeException(const char* paramName, const char* message)
{
    // The constructor takes the parameter name first, the reverse of its ArgumentException base.
    // Both are String pointers, so swapped arguments would still compile. The two temporary Refs
    // last until the whole expression ends, which covers the constructor call.
    Raise(New<ArgumentOutOfRangeException>(String::Create(paramName).Get(), String::Create(message).Get()));
}

void RaiseKeyNotFoundException()
{
    Raise<Collections::Generic::KeyNotFoundException>(nullptr);
}

void RaiseObjectDisposedException(const char* objectName)
{
    // For "MemoryStream" the second line of the text reads: Object name: 'MemoryStream'. The
    // formatted string is a temporary that outlives the call it is passed to.
    Raise<ObjectDisposedException>(Format("Cannot access a disposed object.\nObject name: '%s'.", objectName).c_str());
}

void RaiseSynchronizationLockException()
{
    Raise<SynchronizationLockException>(nullptr);
}

// CollectionIterator and CollectionEnumerator call this when the version they stored at the start
// of a walk differs from the collection's present one.
void RaiseCollectionModified()
{
    RaiseInvalidOperationException("Collection was modified; enumeration operation may not execute.");
}
} // namespace managed
