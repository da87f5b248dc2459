/*
 * Describes the two formatting interfaces to the runtime as members of the core library's System
 * namespace. Their methods are registered as public, virtual and abstract, matching the pure
 * virtual declarations, because the body comes from each implementing class.
 */
#include "Host/ManagedRuntime/ClassLibrary/Formattable.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void IFormatProvider::Describe(ClassBuilder<IFormatProvider>& d)
{
    d.Name("System", "IFormatProvider", kCorlibFileName);
    d.Method<&IFormatProvider::GetFormat>("GetFormat", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"formatType"});
}
MANAGED_CLASS_DEFINE(IFormatProvider)

void IFormattable::Describe(ClassBuilder<IFormattable>& d)
{
    d.Name("System", "IFormattable", kCorlibFileName);
    d.Method<&IFormattable::ToString>("ToString", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"format", "formatProvider"});
}
MANAGED_CLASS_DEFINE(IFormattable)
} // namespace managed
