#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Class.h"

namespace managed
{

// System.Reflection.BindingFlags: which methods a lookup considers.
enum BindingFlags : uint32_t
{
    kBindingInstance = 4,
    kBindingStatic = 8,
    kBindingPublic = 16,
    kBindingNonPublic = 32,
};

// Whether a value of class `from` may be passed where `to` is declared: the
// same class, a derived class, an implemented interface, or any class to
// System.Object.
bool IsAssignableTo(const Class* from, const Class* to);

// A method found by name and parameter classes among the class's own methods
// and the non-private methods of its base classes, as `bindingFlags` allow
// (instance or static, public or non-public). A method qualifies when it takes
// as many parameters as requested, none of them by reference, and each
// requested class is assignable to its parameter. A method taking exactly the
// requested classes wins; otherwise the qualifying method of the most derived
// class, the first described there. Null when none qualifies.
const Method* FindMethodByParameters(const Class* klass, const char* name, const Class* const* parameterClasses, int parameterCount,
                                     uint32_t bindingFlags);

// Type.GetType(name, false): "Namespace.Name", nested classes joined by '+',
// optionally followed by ", Assembly" and any of ", Version=...",
// ", Culture=...", ", PublicKeyToken=..." (ignored). Without an assembly the
// core library is searched. Empty, malformed and unknown names, and array,
// pointer, by-reference and generic-argument forms, answer null.
const Class* FindClassByTypeName(const char* typeName);

} // namespace managed
