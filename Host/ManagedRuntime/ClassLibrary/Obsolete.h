#pragma once

#include "Host/ManagedRuntime/Attributes.h"

namespace managed
{
// System.ObsoleteAttribute: marks a member kept for old callers; the
// attribute's text (CustomAttribute::text) says what to use instead.
class ObsoleteAttribute final : public Attribute
{
    MANAGED_CLASS(ObsoleteAttribute, Attribute)
};
} // namespace managed
