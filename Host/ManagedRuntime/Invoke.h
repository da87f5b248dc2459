#pragma once

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Ref.h"

namespace managed
{

class Exception;

// Calls a described method from engine code: the one place where managed
// exceptions meet native frames. Target and arguments are as MethodThunk
// (Class.h) says. Returns the result (a reference, a box for a value, null
// for void). Nothing escapes: a managed exception thrown by the method, any
// other C++ exception (as a System.Exception with its text), a null target
// of an instance method (System.NullReferenceException) or a null method
// (System.ArgumentNullException) is stored in `exception` and the result is
// null. `exception` is cleared first; a null slot drops the exception.
Ref<Object> Invoke(const Method* method, void* target, void** args, Ref<Exception>* exception);

} // namespace managed
