#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{

// System.Exception. A null message reads as the class's default text.
class Exception : public Object
{
    MANAGED_CLASS(Exception, Object)

public:
    Exception() = default;
    explicit Exception(String* message) : m_Message(message) {}
    Exception(String* message, Exception* innerException) : m_Message(message), m_InnerException(innerException) {}

    // System.Exception::get_Message.
    virtual Ref<String> GetMessage();
    Ref<Exception> GetInnerException() const { return m_InnerException; }
    Ref<String> GetStackTrace() const { return m_StackTrace; }
    void SetStackTrace(String* stackTrace) { m_StackTrace = stackTrace; }
    int32_t GetHResult() const { return m_HResult; }
    void SetHResult(int32_t hresult) { m_HResult = hresult; }

    // "Namespace.Name: message", the form logs show.
    Ref<String> ToString() override;

protected:
    // The message of an exception made without one.
    virtual core::string GetDefaultMessage();

private:
    friend Ref<Exception> CreateExceptionOfClass(const Class* klass, String* message);

    Ref<String> m_Message;
    Ref<Exception> m_InnerException;
    Ref<String> m_StackTrace;
    int32_t m_HResult = static_cast<int32_t>(0x80131500);
};

#define MANAGED_EXCEPTION_CLASS(Type, BaseType)                                                                                            \
    MANAGED_CLASS(Type, BaseType)                                                                                                          \
public:                                                                                                                                    \
    using BaseType::BaseType;

class SystemException : public Exception
{
    MANAGED_EXCEPTION_CLASS(SystemException, Exception)
};

class NullReferenceException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(NullReferenceException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

class InvalidCastException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(InvalidCastException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

class IndexOutOfRangeException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(IndexOutOfRangeException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

class InvalidOperationException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(InvalidOperationException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

class OverflowException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(OverflowException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

class OutOfMemoryException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(OutOfMemoryException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

class NotSupportedException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(NotSupportedException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

class NotImplementedException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(NotImplementedException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

// The message is the asked-for signature text, exactly.
class MissingMethodException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(MissingMethodException, SystemException)
};

// System.ArgumentException: a message and the name of the parameter.
class ArgumentException : public SystemException
{
    MANAGED_CLASS(ArgumentException, SystemException)

public:
    ArgumentException() = default;
    explicit ArgumentException(String* message) : SystemException(message) {}
    ArgumentException(String* message, String* paramName) : SystemException(message), m_ParamName(paramName) {}

    Ref<String> GetParamName() const { return m_ParamName; }

protected:
    core::string GetDefaultMessage() override;

private:
    Ref<String> m_ParamName;
};

class ArgumentNullException : public ArgumentException
{
    MANAGED_CLASS(ArgumentNullException, ArgumentException)

public:
    ArgumentNullException() = default;
    // Made from the parameter name, with the default message.
    explicit ArgumentNullException(String* paramName) : ArgumentException(nullptr, paramName) {}
    ArgumentNullException(String* paramName, String* message) : ArgumentException(message, paramName) {}

protected:
    core::string GetDefaultMessage() override;
};

// A new exception of class E with a UTF-8 message (null: the default text).
template <class E> Ref<E> CreateException(const char* message)
{
    return New<E>(String::Create(message).Get());
}

// A new exception of a class known only by its metadata (System.Exception or
// a class derived from it) with the given message (null: the class's default
// text). Null for any other class, or one that cannot be made without a
// constructor.
Ref<Exception> CreateExceptionOfClass(const Class* klass, String* message);

// Throws the exception as a ManagedException; a null exception raises
// System.NullReferenceException instead.
[[noreturn]] void Raise(const Ref<Exception>& exception);
template <class E> [[noreturn]] void Raise(const char* message)
{
    Raise(Ref<Exception>(CreateException<E>(message)));
}

[[noreturn]] void RaiseNullReferenceException(const char* message);
[[noreturn]] void RaiseArgumentException(const char* message, const char* paramName = nullptr);
[[noreturn]] void RaiseArgumentNullException(const char* paramName);
[[noreturn]] void RaiseInvalidOperationException(const char* message);
[[noreturn]] void RaiseIndexOutOfRangeException();
[[noreturn]] void RaiseNotImplementedException();
[[noreturn]] void RaiseMissingMethodException(const char* signature);
// "Unable to cast object of type 'From' to type 'To'."
[[noreturn]] void RaiseInvalidCastException(const Class* from, const Class* to);
[[noreturn]] void RaiseOverflowException();
[[noreturn]] void RaiseOutOfMemoryException();

} // namespace managed
