#pragma once

#include <cstdint>
#include <string_view>

// How animation clips name what they drive on a renderer, and the rounding of
// an animated sorting order.

// Kinds of a packed material property reference (bits 30-31); bits 28-29 hold
// the component (x or r 0 ... w or a 3), bits 0-27 the property.
enum RendererMaterialPropertyKind : uint32_t
{
    kRendererMaterialVectorComponent = 0,
    kRendererMaterialColorComponent = 1,
    kRendererMaterialFloat = 2,
};
inline constexpr uint32_t kRendererMaterialPropertyMask = 0x0FFFFFFF;
inline constexpr int kRendererMaterialComponentShift = 28;
inline constexpr int kRendererMaterialKindShift = 30;

// "m_Materials.Array.data[i]" on an object-reference curve: the slot index i
// (read as a decimal integer after the first "["). Fails on other paths, on
// float curves and on index -1.
bool ParseRendererMaterialSlotPath(std::string_view path, bool isReference, int32_t& slot);

// "material.NAME" (a float) or "material.NAME.C" (component C of a vector,
// x/y/z/w, or of a colour, r/g/b/a) on a float curve: the packed reference
// with the low 28 bits of the name's CRC-32 as the property, and the property
// name, which the caller registers. Fails on other paths, on object-reference
// curves and on a component that is not exactly one of those letters.
bool ParseRendererMaterialPropertyPath(std::string_view path, bool isReference, uint32_t& attribute, std::string_view& propertyName);

// An animated "m_SortingOrder": rounded half up (2.5 -> 3, -2.5 -> -2,
// -2.6 -> -3), then cut to 16 bits; beyond 32 bits or NaN: 0.
int16_t AnimatedSortingOrder(float value);
