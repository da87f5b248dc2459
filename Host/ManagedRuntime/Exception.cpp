/*
 * Implements the managed exception classes and the helpers that throw them from native code. The
 * Describe functions give a ClassBuilder the metadata, while the Raise helpers make an exception
 * object and hand it to Raise, which adds a stack trace if none is set and throws a
 * ManagedException around it. Message text is settled on reading: a stored message wins, otherwise
 * GetMessage asks the virtual GetDefaultMessage, so a helper without a custom text stores none.
 */
#include "Host/ManagedRuntime/Exception.h"

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{

// ---- System.Exception ----

void Exception::Describe(ClassBuilder<Exception>& d)
{
    d.Name("System", "Exception", kCorlibFileName).Serializable();
    d.Field("m_Message", &Exception::m_Message, kFieldPrivate);
    d.Field("m_InnerException", &Exception::m_InnerException, kFieldPrivate);
    d.Field("m_StackTrace", &Exception::m_StackTrace, kFieldPrivate);
    d.Field("m_HResult", &Exception::m_HResult, kFieldPrivate);
    d.Property<&Exception::GetMessage>("Message", kMethodPublic | kMethodVirtual);
    d.Property<&Exception::GetInnerException>("InnerException");
    d.Property<&Exception::GetStackTrace>("StackTrace", kMethodPublic | kMethodVirtual);
    // The described setter has family (protected) access, although the C++ SetHResult is public:
    // native code may set the value freely, while the metadata offers it to derived classes only.
    d.Property<&Exception::GetHResult, &Exception::SetHResult>("HResult").SetterAccess(kMethodFamily);
    d.Method<&Exception::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Exception)

Ref<String> Exception::GetMessage()
{
    // Only a null message falls back to the default. An empty string counts as a message and is
    // returned as it is.
    if (m_Message)
        return m_Message;
    // The default text is not stored in m_Message, so it is built again on each read and the field
    // stays null.
    return String::Create(GetDefaultMessage().c_str());
}

core::string Exception::GetDefaultMessage()
{
    // GetClass gives the object's actual class, so a derived class without its own default still
    // reports its own name: a MissingMethodException with a null message reads "Exception of type
    // 'System.MissingMethodException' was thrown."
    return Format("Exception of type '%s' was thrown.", GetClass()->GetFullName().c_str());
}

Ref<String> Exception::ToString()
{
    core::string text = GetClass()->GetFullName();
    core::string message = String::ToUTF8(GetMessage().Get());
    // An empty message drops the ": " as well. A NullReferenceException made with "" prints
    // "System.NullReferenceException"; made without a message it prints
    // "System.NullReferenceException: Object reference not set to an instance of an object."
    if (!message.empty())
    {
        text += ": ";
        text += message;
    }
    return String::Create(text.c_str());
}

// ---- The exceptions the runtime raises ----

#define MANAGED_DESCRIBE_EXCEPTION(Type)                                                                                                   \
    void Type::Describe(ClassBuilder<Type>& d)                                                                                             \
    {                                                                                                                                      \
        d.Name("System", #Type, kCorlibFileName).Serializable();                                                                           \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Type)

// The macro turns the C++ class name into the managed name, so renaming one of these classes also
// renames it in the metadata. It suits only classes that describe no members of their own;
// ArgumentException has a field and a property and is therefore written out below, and
// ArgumentNullException relies on that base description for ParamName.
MANAGED_DESCRIBE_EXCEPTION(SystemException)
MANAGED_DESCRIBE_EXCEPTION(NullReferenceException)
MANAGED_DESCRIBE_EXCEPTION(InvalidCastException)
MANAGED_DESCRIBE_EXCEPTION(IndexOutOfRangeException)
MANAGED_DESCRIBE_EXCEPTION(InvalidOperationException)
MANAGED_DESCRIBE_EXCEPTION(OverflowException)
MANAGED_DESCRIBE_EXCEPTION(OutOfMemoryException)
MANAGED_DESCRIBE_EXCEPTION(MissingMethodException)
MANAGED_DESCRIBE_EXCEPTION(NotSupportedException)
MANAGED_DESCRIBE_EXCEPTION(NotImplementedException)
MANAGED_DESCRIBE_EXCEPTION(ArgumentNullException)
#undef MANAGED_DESCRIBE_EXCEPTION

void ArgumentException::Describe(ClassBuilder<ArgumentException>& d)
{
    d.Name("System", "ArgumentException", kCorlibFileName).Serializable();
    d.Field("m_ParamName", &ArgumentException::m_ParamName, kFieldPrivate);
    d.Property<&ArgumentException::GetParamName>("ParamName", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(ArgumentException)

core::string NullReferenceException::GetDefaultMessage()
{
    return core::string("Object reference not set to an instance of an object.");
}

core::string InvalidCastException::GetDefaultMessage()
{
    return core::string("Specified cast is not valid.");
}

core::string IndexOutOfRangeException::GetDefaultMessage()
{
    return core::string("Index was outside the bounds of the array.");
}

core::string InvalidOperationException::GetDefaultMessage()
{
    return core::string("Operation is not valid due to the current state of the object.");
}

core::string OverflowException::GetDefaultMessage()
{
    return core::string("Arithmetic operation resulted in an overflow.");
}

core::string OutOfMemoryException::GetDefaultMessage()
{
    return core::string("Insufficient memory to continue the execution of the program.");
}

core::string NotSupportedException::GetDefaultMessage()
{
    return core::string("Specified method is not supported.");
}

core::string NotImplementedException::GetDefaultMessage()
{
    return core::string("The method or operation is not implemented.");
}

core::string ArgumentException::GetDefaultMessage()
{
    return core::string("Value does not fall within the expected range.");
}

core::string ArgumentNullException::GetDefaultMessage()
{
    return core::string("Value cannot be null.");
}

Ref<Exception> CreateExceptionOfClass(const Class* klass, String* message)
{
    // The parent check has to pass before the object is made, because the code below treats the
    // result as an Exception and writes its field.
    if (!klass || !klass->HasParent(Exception::StaticClass()))
        return nullptr;
    Ref<Object> made = klass->CreateInstance();
    if (!made)
        return nullptr;
    Ref<Exception> exception = Ref<Exception>::FromObject(made.Get());
    // CreateInstance is given no message, so the private field is set afterwards, which the friend
    // declaration in the class permits. A null message leaves GetMessage on its default path.
    exception->m_Message = message;
    return exception;
}

// ---- Raising ----

void Raise(const Ref<Exception>& exception)
{
    // RaiseNullReferenceException enters Raise again with a new object and does not return, so the
    // code below can dereference the exception.
    if (!exception)
        RaiseNullReferenceException();
    // The trace is taken where the exception is first raised; a rethrow
    // keeps it. With no recorded frame it stays null.
    if (!exception->GetStackTrace() && GetRecordedFrameCount() > 0)
        exception->SetStackTrace(String::Create(FormatRecordedFrames(0).c_str()).Get());
    // The C++ type thrown is ManagedException whatever the managed class is, so native handlers
    // must catch that type and not managed::Exception.
    throw ManagedException(exception);
}

void RaiseNullReferenceException()
{
    Raise(Ref<Exception>(New<NullReferenceException>()));
}

void RaiseNullReferenceException(const char* message)
{
    Raise<NullReferenceException>(message);
}

void RaiseArgumentException(const char* message, const char* paramName)
{
    // The message comes first and the parameter name second, the reverse of the two-string
    // constructor of ArgumentNullException.
    Raise(Ref<Exception>(New<ArgumentException>(String::Create(message).Get(), String::Create(paramName).Get())));
}

void RaiseArgumentNullException(const char* paramName)
{
    // The one-string constructor of ArgumentNullException takes the parameter name. The Raise
    // template would pass its message text to that same constructor, so the object is made here
    // directly.
    Raise(Ref<Exception>(New<ArgumentNullException>(String::Create(paramName).Get())));
}

void RaiseInvalidOperationException(const char* message)
{
    Raise<InvalidOperationException>(message);
}

void RaiseIndexOutOfRangeException()
{
    Raise(Ref<Exception>(New<IndexOutOfRangeException>()));
}

void RaiseNotImplementedException()
{
    Raise(Ref<Exception>(New<NotImplementedException>()));
}

void RaiseMissingMethodException(const char* signature)
{
    // A null signature becomes an empty message, not a null one, which keeps GetMessage from
    // answering with the generic "Exception of type" text.
    Raise<MissingMethodException>(signature ? signature : "");
}

void RaiseInvalidCastException(const Class* from, const Class* to)
{
    // Both classes are dereferenced, so neither may be null.
    core::string message =
        Format("Unable to cast object of type '%s' to type '%s'.", from->GetFullName().c_str(), to->GetFullName().c_str());
    // The text is a local, but Raise copies it into a managed String before it throws, so
    // unwinding this frame does not harm the message.
    Raise<InvalidCastException>(message.c_str());
}

void RaiseOverflowException()
{
    Raise(Ref<Exception>(New<OverflowException>()));
}

void RaiseOutOfMemoryException()
{
    Raise(Ref<Exception>(New<OutOfMemoryException>()));
}

} // namespace managed
