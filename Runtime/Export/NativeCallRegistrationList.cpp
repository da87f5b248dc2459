#include "Runtime/Scripting/NativeCallRegistration.h"

// The registration functions of the binding units, in a fixed order, one line
// each (Register<Class>Bindings, beside the unit's native functions).
void RegisterAllNativeCalls()
{
}
