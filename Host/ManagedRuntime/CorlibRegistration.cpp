/*
 * Fills the corlib image with the classes the runtime itself builds on, from Object and the
 * primitives to strings, arrays, exceptions, iterators and stack traces. The list runs once from
 * top to bottom and then hands the same image to RegisterClassLibraryClasses, which appends the
 * rest.
 */
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryRegistration.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/StackTrace.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Type.h"

namespace managed
{

// The core class library's classes, in registration order. The class
// library adds its classes at the end of this list.
void RegisterCorlibClasses(Image& corlib)
{
    corlib.Register<Object>();
    // The C++ classes behind System.ValueType and System.Enum are private to their source file, so
    // their class objects are passed instead of a template argument.
    corlib.Register(GetValueTypeClass());
    corlib.Register(GetEnumClass());
    // The primitives have no StaticClass; ClassOf is specialized for each of them, void included,
    // and void* stands for System.IntPtr.
    corlib.Register<void>();
    corlib.Register<bool>();
    corlib.Register<char16_t>();
    corlib.Register<int8_t>();
    corlib.Register<uint8_t>();
    corlib.Register<int16_t>();
    corlib.Register<uint16_t>();
    corlib.Register<int32_t>();
    corlib.Register<uint32_t>();
    corlib.Register<int64_t>();
    corlib.Register<uint64_t>();
    corlib.Register<float>();
    corlib.Register<double>();
    corlib.Register<void*>();
    corlib.Register<String>();
    corlib.Register<ArrayBase>();
    corlib.Register<Attribute>();
    corlib.Register<Exception>();
    corlib.Register<SystemException>();
    corlib.Register<NullReferenceException>();
    corlib.Register<InvalidCastException>();
    corlib.Register<IndexOutOfRangeException>();
    corlib.Register<InvalidOperationException>();
    corlib.Register<OverflowException>();
    corlib.Register<OutOfMemoryException>();
    corlib.Register<MissingMethodException>();
    corlib.Register<ArgumentException>();
    corlib.Register<ArgumentNullException>();
    corlib.Register<NotSupportedException>();
    corlib.Register<IEnumerator>();
    corlib.Register<IteratorEnumerator>();
    corlib.Register<Type>();
    corlib.Register<FixedBufferAttribute>();
    corlib.Register<NotImplementedException>();
    corlib.Register<StackFrame>();
    corlib.Register<StackTrace>();
    // Must stay last to keep the core classes ahead of the class library's.
    RegisterClassLibraryClasses(corlib);
}

} // namespace managed
