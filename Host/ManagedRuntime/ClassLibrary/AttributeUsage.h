#pragma once

#include "Host/ManagedRuntime/Attributes.h"

namespace managed
{
// System.AttributeUsageAttribute: the mark an attribute class carries; it
// holds nothing here.
class AttributeUsageAttribute final : public Attribute
{
    MANAGED_CLASS(AttributeUsageAttribute, Attribute)
};
} // namespace managed
