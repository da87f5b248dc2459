/*
 * Hands the managed gradient's create, destroy and compare calls to the native Gradient, whose
 * address leaves as an integer and comes back as a pointer for the comparison.
 */
#include "Runtime/Math/Scripting/Gradient.bindings.h"

#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"

intptr_t Gradient_Init()
{
    return reinterpret_cast<intptr_t>(Gradient::Create());
}

void Gradient_Cleanup(ScriptingObjectPtr self)
{
    Gradient::Destroy(&GetPointerHolderSelf<Gradient>(self));
}

bool Gradient_Internal_Equals(ScriptingObjectPtr self, intptr_t other)
{
    return Gradient::Equals(&GetPointerHolderSelf<Gradient>(self), reinterpret_cast<const Gradient*>(other));
}
