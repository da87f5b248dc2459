/*
 * Carries native gradients to managed code as integer addresses; each address from Gradient_Init
 * must go to Gradient_Cleanup once and not be used afterwards.
 */
#include "Runtime/Export/Gradient.bindings.h"

#include "Runtime/Math/Gradient.h"

intptr_t Gradient_Init()
{
    return reinterpret_cast<intptr_t>(Gradient::Create());
}

void Gradient_Cleanup(intptr_t gradient)
{
    Gradient::Destroy(reinterpret_cast<Gradient*>(gradient));
}

bool Gradient_Internal_Equals(intptr_t gradient, intptr_t other)
{
    return Gradient::Equals(reinterpret_cast<const Gradient*>(gradient), reinterpret_cast<const Gradient*>(other));
}
