#pragma once

#include <cstdint>

// The internal calls of VeltoEngine.Gradient, whose managed object holds its
// native gradient in m_Ptr.

// A new default gradient (two white keys and two alpha keys of 1, at times 0
// and 65535).
intptr_t Gradient_Init();
// Destroys and frees the gradient; 0 is ignored.
void Gradient_Cleanup(intptr_t gradient);
// The same pointer: true; either 0: false; else the keys, their counts and
// the mode compared.
bool Gradient_Internal_Equals(intptr_t gradient, intptr_t other);
