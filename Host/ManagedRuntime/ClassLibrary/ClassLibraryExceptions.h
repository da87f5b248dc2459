#pragma once

#include "Host/ManagedRuntime/Exception.h"

namespace managed
{
// The exceptions the class library adds to the runtime's own.

// System.FormatException: a malformed format pattern, number format or Base64 text.
class FormatException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(FormatException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

// System.ArgumentOutOfRangeException.
class ArgumentOutOfRangeException : public ArgumentException
{
    MANAGED_CLASS(ArgumentOutOfRangeException, ArgumentException)

public:
    ArgumentOutOfRangeException() = default;
    ArgumentOutOfRangeException(String* paramName, String* message) : ArgumentException(message, paramName) {}

protected:
    core::string GetDefaultMessage() override;
};

namespace Collections::Generic
{
// System.Collections.Generic.KeyNotFoundException.
class KeyNotFoundException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(KeyNotFoundException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};
} // namespace Collections::Generic

// System.ObjectDisposedException: a disposed object was used.
class ObjectDisposedException : public InvalidOperationException
{
    MANAGED_EXCEPTION_CLASS(ObjectDisposedException, InvalidOperationException)
protected:
    core::string GetDefaultMessage() override;
};

// System.Threading.SynchronizationLockException: a monitor released by a
// thread that does not hold it.
class SynchronizationLockException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(SynchronizationLockException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

namespace Reflection
{
// System.Reflection.TargetInvocationException: wraps what a method called
// through reflection raised (the inner exception).
class TargetInvocationException : public Exception
{
    MANAGED_EXCEPTION_CLASS(TargetInvocationException, Exception)
protected:
    core::string GetDefaultMessage() override;
};
} // namespace Reflection

[[noreturn]] void RaiseFormatException(const char* message = nullptr);
[[noreturn]] void RaiseArgumentOutOfRangeException(const char* paramName, const char* message = nullptr);
[[noreturn]] void RaiseKeyNotFoundException();
[[noreturn]] void RaiseSynchronizationLockException();
[[noreturn]] void RaiseObjectDisposedException(const char* objectName);
// "Collection was modified; enumeration operation may not execute."
[[noreturn]] void RaiseCollectionModified();
} // namespace managed
