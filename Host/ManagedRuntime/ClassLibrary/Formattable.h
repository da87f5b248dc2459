#pragma once

#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{
// System.IFormatProvider. The class library formats in the invariant culture
// whatever provider is given.
class IFormatProvider : public Interface
{
    MANAGED_INTERFACE(IFormatProvider)

public:
    virtual Ref<Object> GetFormat(Object* formatType) = 0;
};

// System.IFormattable: an object whose text takes a format (null: the
// general one) and a provider (null: the current culture).
class IFormattable : public Interface
{
    MANAGED_INTERFACE(IFormattable)

public:
    virtual Ref<String> ToString(String* format, IFormatProvider* formatProvider) = 0;
};
} // namespace managed
