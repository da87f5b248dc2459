#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

class Object;
class Type;

// One animatable float of an engine class, as the animation module binds it:
// the attribute is the CRC-32 of the property's path; the getter reads it
// from a target object and the setter writes it.
struct AnimatedFloatProperty
{
    uint32_t attribute;
    float (*get)(Object& target);
    void (*set)(Object& target, float value);
};

// What line renderers need of the animation module: the registration of the
// generic property binding of their animatable floats. The animation module
// installs it; without it (the null default) nothing is registered and
// nothing is animated.
class LineRendererAnimation
{
public:
    virtual ~LineRendererAnimation() = default;
    // The binding of the class's properties, or null when none is made.
    virtual void* RegisterGenericPropertyBinding(const Type* /*type*/, const AnimatedFloatProperty* /*properties*/, int /*count*/)
    {
        return nullptr;
    }
    virtual void FreeGenericPropertyBinding(void* /*binding*/) {}
};
VELTO_SEAM(LineRendererAnimation, GetLineRendererAnimation, "the animation module")

// The line renderer's one animatable float, "m_Parameters.widthMultiplier":
// the getter reads the parameters' width multiplier, the setter writes it
// into private parameters and does nothing more.
const AnimatedFloatProperty& GetLineRendererWidthMultiplierProperty();
