/*
 * Implements delegates that hold either one bound call or a list of them. GetEntries shows both
 * shapes as an array of entries, and counting, Combine, Remove and Equals work on that view.
 * Combine and Remove leave their arguments unchanged: they return one of them, an existing entry,
 * null, or a new delegate from MakeDelegate. CreateDelegate and CreateStaticDelegate start from a
 * reflected method instead, check it against the delegate class's Invoke and leave the
 * construction to that class's binder.
 */
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Reflection.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{
void Delegate::Describe(ClassBuilder<Delegate>& d)
{
    d.Name("System", "Delegate", kCorlibFileName).Flags(kTypeAbstract | kTypeSerializable);
    d.Field("m_Target", &Delegate::m_Target, kFieldPrivate);
    d.NativeField("m_Invoker", &Delegate::m_Invoker, kFieldPrivate);
    d.NativeField("m_Function0", &Delegate::m_Function0, kFieldPrivate);
    d.NativeField("m_Function1", &Delegate::m_Function1, kFieldPrivate);
    d.NativeField("m_Method", &Delegate::m_Method, kFieldPrivate);
    d.Property<&Delegate::GetTarget>("Target");
    d.Method<&Delegate::GetInvocationList>("GetInvocationList", kMethodPublic | kMethodVirtual);
    d.Method<&Delegate::Combine>("Combine", kMethodPublic | kMethodStatic).Params({"a", "b"});
    d.Method<&Delegate::Remove>("Remove", kMethodPublic | kMethodStatic).Params({"source", "value"});
    d.Method<&Delegate::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"obj"});
    d.Method<&Delegate::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Delegate)

void MulticastDelegate::Describe(ClassBuilder<MulticastDelegate>& d)
{
    d.Name("System", "MulticastDelegate", kCorlibFileName).Flags(kTypeAbstract | kTypeSerializable);
    // Stays unset in a delegate with a single entry; GetEntries tells the two shapes apart by it.
    d.Field("m_InvocationList", &MulticastDelegate::m_InvocationList, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(MulticastDelegate)

namespace
{
const MulticastDelegate* AsMulticast(const Delegate* d)
{
    return IsInstanceOf<MulticastDelegate>(d) ? static_cast<const MulticastDelegate*>(d) : nullptr;
}

// Spreads the input over all 64 bits. The shifts bring high bits down, which matters because
// GetHashCode keeps only the low 31. Each step can be undone, so two different inputs never give
// the same result.
uint64_t MixBits(uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    return value;
}
} // namespace

// Returns a pointer to `count` entries without allocating. For a single delegate the array is the
// caller's own `self` variable, so the pointer is valid only while that variable lives. For a list
// it points into the list's storage and `self` is left alone.
Delegate* const* Delegate::GetEntries(int32_t& count, Delegate*& self) const
{
    const MulticastDelegate* multicast = AsMulticast(this);
    if (multicast && multicast->m_InvocationList)
    {
        count = multicast->m_InvocationList->GetLength();
        static_assert(sizeof(Ref<Delegate>) == sizeof(Delegate*), "a reference element is one object pointer");
        // Reads the Ref elements as plain pointers, which relies on a Ref being nothing more than
        // one pointer, as the assertion above checks by size.
        return reinterpret_cast<Delegate* const*>(multicast->m_InvocationList->Data());
    }
    count = 1;
    self = const_cast<Delegate*>(this);
    return &self;
}

int32_t Delegate::GetInvocationCount() const
{
    int32_t count = 0;
    Delegate* self = nullptr;
    GetEntries(count, self);
    return count;
}

// Fills a new array on each call, so a caller that changes the result does not alter the delegate.
Ref<Array<Ref<Delegate>>> Delegate::GetInvocationList()
{
    int32_t count = 0;
    Delegate* self = nullptr;
    Delegate* const* entries = GetEntries(count, self);
    Ref<Array<Ref<Delegate>>> list = NewArray<Ref<Delegate>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*list)[i] = entries[i];
    return list;
}

// Two entries match when they have the same class, target and bound function. Targets are compared
// by identity: two separate objects that are Equal still make different entries.
bool Delegate::EntriesEqual(const Delegate& a, const Delegate& b)
{
    return a.GetClass() == b.GetClass() && a.m_Target.GetObject() == b.m_Target.GetObject() && a.m_Invoker == b.m_Invoker &&
           a.m_Function0 == b.m_Function0 && a.m_Function1 == b.m_Function1 && a.m_Method == b.m_Method;
}

// A reflected method takes precedence and is then the only part filled in; otherwise the invoker
// and its two function values identify the call. A combined delegate answers for its last entry,
// whose fields MakeDelegate copies.
DelegateMethod Delegate::GetMethod() const
{
    DelegateMethod value;
    if (m_Method)
        value.method = m_Method;
    else
    {
        value.invoker = m_Invoker;
        value.function0 = m_Function0;
        value.function1 = m_Function1;
    }
    return value;
}

// No entries give null and one entry gives that same delegate back, not a copy, so a list built
// here has at least two entries. `klass` must be the class of the entries, as both callers ensure.
Ref<Delegate> Delegate::MakeDelegate(const Class* klass, Delegate* const* entries, int32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return Ref<Delegate>(entries[0]);
    Ref<Object> instance = klass->CreateInstance();
    // Has to come before the list is set, since only a MulticastDelegate has a field for it.
    if (!IsInstanceOf<MulticastDelegate>(instance.Get()))
        RaiseArgumentException("The delegate class cannot be combined.");
    Ref<MulticastDelegate> combined = Ref<MulticastDelegate>::FromObject(instance.Get());
    combined->m_InvocationList = NewArray<Ref<Delegate>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*combined->m_InvocationList)[i] = entries[i];
    // The combined delegate's own fields mirror its last entry; GetMethod and GetHashCode read
    // them without looking at the list.
    const Delegate& last = *entries[count - 1];
    combined->m_Target = last.m_Target;
    combined->m_Invoker = last.m_Invoker;
    combined->m_Function0 = last.m_Function0;
    combined->m_Function1 = last.m_Function1;
    combined->m_Method = last.m_Method;
    return combined;
}

Ref<Delegate> Delegate::Combine(Delegate* a, Delegate* b)
{
    if (!a)
        return Ref<Delegate>(b);
    if (!b)
        return Ref<Delegate>(a);
    if (a->GetClass() != b->GetClass())
        RaiseArgumentException("Delegates must be of the same type.");
    int32_t countA = 0;
    int32_t countB = 0;
    Delegate* selfA = nullptr;
    Delegate* selfB = nullptr;
    Delegate* const* entriesA = a->GetEntries(countA, selfA);
    Delegate* const* entriesB = b->GetEntries(countB, selfB);
    // Compares by subtraction so that the sum is not formed before it is known to fit.
    if (countA > 0x3FFFFFFF - countB)
        RaiseOutOfMemoryException();
    dynamic_array<Delegate*> entries(kMemTempAlloc);
    entries.reserve(static_cast<size_t>(countA + countB));
    // Entries are copied one by one, so lists stay flat: [x, y] combined with z gives [x, y, z],
    // not a list inside a list. The order, `a` before `b`, is kept.
    entries.insert(entries.end(), entriesA, entriesA + countA);
    entries.insert(entries.end(), entriesB, entriesB + countB);
    return MakeDelegate(a->GetClass(), entries.data(), countA + countB);
}

Ref<Delegate> Delegate::Remove(Delegate* source, Delegate* value)
{
    if (!source)
        return nullptr;
    if (!value || source->GetClass() != value->GetClass())
        return Ref<Delegate>(source);
    int32_t sourceCount = 0;
    int32_t valueCount = 0;
    Delegate* sourceSelf = nullptr;
    Delegate* valueSelf = nullptr;
    Delegate* const* sourceEntries = source->GetEntries(sourceCount, sourceSelf);
    Delegate* const* valueEntries = value->GetEntries(valueCount, valueSelf);
    // Searches from the end, so the last matching run is removed: [A, B, A, C] without [A] gives
    // [A, B, C]. The run must be contiguous, so [A, C, B] without [A, B] stays as it is. When
    // `value` has more entries than `source`, `start` begins negative and the source is returned.
    for (int32_t start = sourceCount - valueCount; start >= 0; --start)
    {
        int32_t matched = 0;
        while (matched < valueCount && EntriesEqual(*sourceEntries[start + matched], *valueEntries[matched]))
            ++matched;
        if (matched != valueCount)
            continue;
        dynamic_array<Delegate*> rest(kMemTempAlloc);
        rest.insert(rest.end(), sourceEntries, sourceEntries + start);
        rest.insert(rest.end(), sourceEntries + start + valueCount, sourceEntries + sourceCount);
        // Removing every entry gives null, and a single remaining entry is returned as itself.
        return MakeDelegate(source->GetClass(), rest.data(), static_cast<int32_t>(rest.size()));
    }
    return Ref<Delegate>(source);
}

bool Delegate::Equals(Object* other)
{
    if (other == this)
        return true;
    // The class test also makes the cast below valid.
    if (!other || other->GetClass() != GetClass())
        return false;
    const Delegate* that = static_cast<const Delegate*>(other);
    int32_t count = 0;
    int32_t otherCount = 0;
    Delegate* self = nullptr;
    Delegate* otherSelf = nullptr;
    Delegate* const* entries = GetEntries(count, self);
    Delegate* const* otherEntries = that->GetEntries(otherCount, otherSelf);
    if (count != otherCount)
        return false;
    // Position counts: [A, B] does not equal [B, A].
    for (int32_t i = 0; i < count; ++i)
        if (!EntriesEqual(*entries[i], *otherEntries[i]))
            return false;
    return true;
}

// Shifting `m_Function1` and `m_Method` keeps equal values in two fields from cancelling each
// other under the exclusive or.
int32_t Delegate::GetHashCode()
{
    // The fields mirror the last entry, so equal delegates hash alike.
    const uint64_t bits = MixBits(reinterpret_cast<uintptr_t>(m_Invoker) ^ MixBits(m_Function0 ^ (m_Function1 << 1)) ^
                                  reinterpret_cast<uintptr_t>(m_Target.GetObject()) ^ (reinterpret_cast<uintptr_t>(m_Method) << 3));
    // The mask keeps the hash from being negative. Lists that differ only before the last entry,
    // such as [A, C] and [B, C], share a hash and are told apart by Equals.
    return static_cast<int32_t>(bits & 0x7FFFFFFF);
}

namespace
{
// A delegate parameter fits a method parameter it can be passed to: value
// types only to the same class, references to a base, an interface or
// System.Object. A by-reference parameter fits only its own kind and class.
bool DelegateParameterFits(const TypeRef& delegateParameter, const TypeRef& methodParameter)
{
    // The method may write through a by-reference parameter, so a base class will not do: a method
    // taking a reference to Object could store some other object in a String variable.
    if (delegateParameter.byRef || methodParameter.byRef)
        return delegateParameter.byRef == methodParameter.byRef && delegateParameter.klass == methodParameter.klass;
    const Class* from = delegateParameter.klass;
    const Class* to = methodParameter.klass;
    if (from == to)
        return true;
    if (!from || !to || from->IsValueType() || to->IsValueType())
        return false;
    // The direction matters: a delegate that passes a String fits a method that takes an Object,
    // but not the reverse.
    return IsAssignableTo(from, to);
}

// Returns the binder once the signatures agree and raises otherwise, so callers need no null test
// on the class or the method after it.
DelegateBinder CheckDelegateBinding(const Class* delegateClass, const Method* method)
{
    if (!delegateClass)
        RaiseArgumentNullException("type");
    if (!method)
        RaiseArgumentNullException("method");
    const Method* invoke = delegateClass->FindMethod("Invoke");
    if (!delegateClass->GetDelegateBinder() || !invoke)
        RaiseArgumentException(Format("Type '%s' is not a delegate type that binds methods.", delegateClass->GetFullName().c_str()).c_str(),
                               "type");
    // The return class must be identical, unlike the parameters, which may widen. Comparing the
    // counts first keeps the loop below from asking the method for a parameter it does not have.
    bool fits = invoke->GetParameterCount() == method->GetParameterCount() &&
                invoke->GetReturnType().klass == method->GetReturnType().klass;
    for (int i = 0; fits && i < invoke->GetParameterCount(); ++i)
        fits = DelegateParameterFits(invoke->GetParameterType(i), method->GetParameterType(i));
    if (!fits)
        RaiseArgumentException(Format("Cannot bind to the target method '%s.%s' because its signature differs from that of the delegate type '%s'.",
                                      method->GetClass()->GetFullName().c_str(), method->GetName(), delegateClass->GetFullName().c_str())
                                   .c_str());
    return delegateClass->GetDelegateBinder();
}
} // namespace

Ref<Delegate> CreateDelegate(const Class* delegateClass, Object* target, const Method* method)
{
    // Runs first because it refuses a null `method`, which the next test dereferences.
    const DelegateBinder binder = CheckDelegateBinding(delegateClass, method);
    if (!method->IsInstance())
        RaiseArgumentException(Format("The method '%s' is static; a delegate over a target needs an instance method.", method->GetName()).c_str(),
                               "method");
    if (!target)
        RaiseArgumentException("A delegate of an instance method needs a target.", "target");
    // The object must belong to the class that declares the method, or the call would run on an
    // object of another type. This is settled here, before the binder receives the pair.
    if (!target->GetClass()->IsSubclassOf(method->GetClass()))
        RaiseArgumentException(Format("The target of type '%s' has no method '%s.%s'.", target->GetClass()->GetFullName().c_str(),
                                      method->GetClass()->GetFullName().c_str(), method->GetName())
                                   .c_str(),
                               "target");
    Ref<Object> bound = binder(target, method);
    return Ref<Delegate>::FromObject(bound.Get());
}

Ref<Delegate> CreateStaticDelegate(const Class* delegateClass, const Method* method)
{
    const DelegateBinder binder = CheckDelegateBinding(delegateClass, method);
    if (method->IsInstance())
        RaiseArgumentException(Format("The method '%s' is an instance method; it needs a target.", method->GetName()).c_str(), "method");
    // A static method has no object to run on, so the binder gets a null target.
    Ref<Object> bound = binder(nullptr, method);
    return Ref<Delegate>::FromObject(bound.Get());
}

namespace delegate_detail
{
Ref<Object> CallThunk(const Method* method, Object* target, void** arguments)
{
    return CallMethodThunk(method, target, arguments);
}

// Appends the parameter count to the name, so "Action" with arity 2 becomes "Action`2" and each
// arity gets a definition name of its own.
static const Class* DefineArityClass(const char* name, int arity)
{
    return DefineGenericClass("System", Format("%s`%d", name, arity).c_str(), kCorlibFileName, arity);
}

const Class* GetActionDefinition(int arity)
{
    return DefineArityClass("Action", arity);
}

const Class* GetFuncDefinition(int arity)
{
    return DefineArityClass("Func", arity);
}

const Class* GetPredicateDefinition()
{
    return DefineGenericClass("System", "Predicate`1", kCorlibFileName, 1);
}

const Class* GetComparisonDefinition()
{
    return DefineGenericClass("System", "Comparison`1", kCorlibFileName, 1);
}
} // namespace delegate_detail
} // namespace managed
