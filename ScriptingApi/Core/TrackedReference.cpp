/*
 * Compares and hashes managed references by the engine address they hold, with a null reference
 * treated like one whose address is 0.
 */
#include "ScriptingApi/Core/TrackedReference.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"

namespace VeltoEngine
{
bool TrackedReference::op_Equality(TrackedReference* x, TrackedReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return y->m_Ptr == 0;
    if (y == nullptr)
        return x->m_Ptr == 0;
    return x->m_Ptr == y->m_Ptr;
}

// An object of another class becomes null in the cast, so it compares equal when this address is
// 0.
bool TrackedReference::Equals(managed::Object* other)
{
    return op_Equality(this, managed::As<TrackedReference>(other).Get());
}

int32_t TrackedReference::GetHashCode()
{
    // Equal addresses give equal hashes, but unequal ones may collide: 0x100000010 and 0x10 both
    // give 16.
    return static_cast<int32_t>(m_Ptr);
}

void TrackedReference::Describe(managed::ClassBuilder<TrackedReference>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "TrackedReference", "VeltoEngine.CoreModule.dll");
    d.Field("m_Ptr", &TrackedReference::m_Ptr, kFieldAssembly);
    d.Method<&TrackedReference::op_Equality>("op_Equality", kMethodPublic | kMethodStatic | kMethodSpecialName).Params({"x", "y"});
    d.Method<&TrackedReference::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"o"});
    d.Method<&TrackedReference::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(TrackedReference)
} // namespace VeltoEngine
