/*
 * Boxes values through their class and checks that a box may be read as a given value class.
 */
#include "Host/ManagedRuntime/Box.h"

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"

namespace managed
{

Ref<Object> BoxValue(const Class* valueClass, const void* value)
{
    // A missing class or value gives a null box, not an exception.
    if (!valueClass || !value)
        return nullptr;
    return valueClass->Box(value);
}

void CheckUnbox(Object* box, const Class* valueClass)
{
    if (!box)
        RaiseNullReferenceException();
    const Class* boxClass = box->GetClass();
    if (boxClass == valueClass)
        return;
    // An enum and its base class unbox as each other, both ways; two enums sharing a base do not.
    if (boxClass->GetEnumBaseClass() == valueClass ||
        (valueClass->GetEnumBaseClass() != nullptr && valueClass->GetEnumBaseClass() == boxClass))
        return;
    RaiseInvalidCastException(boxClass, valueClass);
}

} // namespace managed
