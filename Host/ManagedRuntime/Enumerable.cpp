#include "Host/ManagedRuntime/Enumerable.h"

#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void IDisposable::Describe(ClassBuilder<IDisposable>& d)
{
    d.Name("System", "IDisposable", kCorlibFileName);
    d.Method<&IDisposable::Dispose>("Dispose", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IDisposable)

namespace Collections
{
void IEnumerator::Describe(ClassBuilder<IEnumerator>& d)
{
    d.Name("System.Collections", "IEnumerator", kCorlibFileName);
    d.Method<&IEnumerator::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&IEnumerator::GetCurrentObject>("get_Current", kMethodPublic | kMethodVirtual | kMethodAbstract | kMethodSpecialName);
    d.Method<&IEnumerator::Reset>("Reset", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IEnumerator)

void IEnumerable::Describe(ClassBuilder<IEnumerable>& d)
{
    d.Name("System.Collections", "IEnumerable", kCorlibFileName);
    d.Method<&IEnumerable::GetObjectEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IEnumerable)
} // namespace Collections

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
