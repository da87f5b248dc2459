#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"

#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void IDisposable::Describe(ClassBuilder<IDisposable>& d)
{
    d.Name("System", "IDisposable", kCorlibFileName);
    d.Method<&IDisposable::Dispose>("Dispose", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IDisposable)

void IEnumerable::Describe(ClassBuilder<IEnumerable>& d)
{
    d.Name("System.Collections", "IEnumerable", kCorlibFileName);
    d.Method<&IEnumerable::GetEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IEnumerable)

namespace Collections::Generic
{
const Class* GetEnumeratorDefinition()
{
    return DefineGenericClass("System.Collections.Generic", "IEnumerator`1", kCorlibFileName, 1);
}

const Class* GetEnumerableDefinition()
{
    return DefineGenericClass("System.Collections.Generic", "IEnumerable`1", kCorlibFileName, 1);
}
} // namespace Collections::Generic
} // namespace managed
