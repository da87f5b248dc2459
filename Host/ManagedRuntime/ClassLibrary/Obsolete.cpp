/*
 * Registers the attribute class under its System name in the core library image, sealed against
 * derivation; it has no behaviour.
 */
#include "Host/ManagedRuntime/ClassLibrary/Obsolete.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void ObsoleteAttribute::Describe(ClassBuilder<ObsoleteAttribute>& d)
{
    d.Name("System", "ObsoleteAttribute", kCorlibFileName).Flags(kTypeSealed);
}
MANAGED_CLASS_DEFINE(ObsoleteAttribute)
} // namespace managed
