#pragma once

#include <cstdint>

class GenericPropertyBindingT;

// The binding kind of the line renderer's generic properties.
constexpr int32_t kLineRendererGenericBindingKind = 29;

// The line renderer's animatable floats as one generic property binding,
// made and registered for `LineRenderer` by the class initialisation when
// the animation module is installed (nothing otherwise) and freed at its
// clean-up. Its one entry, "m_Parameters.widthMultiplier", reads the
// parameters' width multiplier; its setter writes it into private parameters
// and does nothing more.
void RegisterLineRendererAnimationBinding();
void UnregisterLineRendererAnimationBinding();
// Null while none is registered.
const GenericPropertyBindingT* GetLineRendererAnimationBinding();
