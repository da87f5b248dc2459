#include "Host/ManagedRuntime/ClassLibrary/AttributeUsage.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void AttributeUsageAttribute::Describe(ClassBuilder<AttributeUsageAttribute>& d)
{
    d.Name("System", "AttributeUsageAttribute", kCorlibFileName).Flags(kTypeSealed);
}
MANAGED_CLASS_DEFINE(AttributeUsageAttribute)
} // namespace managed
