/*
 * Registers the non-generic collection interfaces and classes with the runtime under their
 * System.Collections names, and defines the few members that are more than a plain forward to the
 * generic collection inside. Each Describe ties a managed member name to the C++ method that
 * serves it. The interfaces register their members as abstract, and ArrayList and Hashtable
 * register matching ones of their own as virtual. A call on one of the classes ends in its m_Items
 * or m_Entries, which holds the elements.
 */
#include "Host/ManagedRuntime/ClassLibrary/NonGenericCollections.h"

#include "Host/ManagedRuntime/Describe.h"

namespace managed
{
// A member added to the interface needs an entry here and, in ArrayList, both an override and an
// entry in its own Describe.
void IList::Describe(ClassBuilder<IList>& d)
{
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name("System.Collections", "IList", kCorlibFileName).Implements<IEnumerable>();
    // Count is given a getter alone and so is read-only, while Item below names a getter and a
    // setter.
    d.Property<&IList::get_Count>("Count", kAbstract);
    // Only the index is named; the setter's second parameter, the new value, is not listed.
    d.Property<&IList::get_Item, &IList::set_Item>("Item", kAbstract).Params({"index"});
    d.Method<&IList::Add>("Add", kAbstract).Params({"value"});
    d.Method<&IList::Contains>("Contains", kAbstract).Params({"value"});
    d.Method<&IList::Clear>("Clear", kAbstract);
    d.Method<&IList::IndexOf>("IndexOf", kAbstract).Params({"value"});
    d.Method<&IList::Insert>("Insert", kAbstract).Params({"index", "value"});
    d.Method<&IList::Remove>("Remove", kAbstract).Params({"value"});
    d.Method<&IList::RemoveAt>("RemoveAt", kAbstract).Params({"index"});
}
MANAGED_CLASS_DEFINE(IList)

void IDictionary::Describe(ClassBuilder<IDictionary>& d)
{
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name("System.Collections", "IDictionary", kCorlibFileName).Implements<IEnumerable>();
    d.Property<&IDictionary::get_Count>("Count", kAbstract);
    // The indexer is keyed by an object here, not by a position as in IList.
    d.Property<&IDictionary::get_Item, &IDictionary::set_Item>("Item", kAbstract).Params({"key"});
    d.Method<&IDictionary::Add>("Add", kAbstract).Params({"key", "value"});
    d.Method<&IDictionary::Contains>("Contains", kAbstract).Params({"key"});
    d.Method<&IDictionary::Clear>("Clear", kAbstract);
    d.Method<&IDictionary::Remove>("Remove", kAbstract).Params({"key"});
}
MANAGED_CLASS_DEFINE(IDictionary)
} // namespace managed

namespace managed::Collections
{
int32_t ArrayList::Add(Object* value)
{
    m_Items->Add(Ref<Object>(value));
    // The list appends at its end, so the new element's index is the count less one: adding to a
    // list of 2 makes the count 3 and returns 2.
    return m_Items->GetCount() - 1;
}

void ArrayList::Describe(ClassBuilder<ArrayList>& d)
{
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("System.Collections", "ArrayList", kCorlibFileName).Serializable().Implements<IList>();
    d.Field("m_Items", &ArrayList::m_Items, kFieldPrivate);
    d.Method<&ArrayList::GetEnumerator>("GetEnumerator", kVirtual);
    d.Property<&ArrayList::get_Count>("Count", kVirtual);
    d.Property<&ArrayList::get_Item, &ArrayList::set_Item>("Item", kVirtual).Params({"index"});
    d.Method<&ArrayList::Add>("Add", kVirtual).Params({"value"});
    // Parameter names are set per class and need not match the interface: this one is "item" and
    // Remove's is "obj", where IList has "value" for both.
    d.Method<&ArrayList::Contains>("Contains", kVirtual).Params({"item"});
    d.Method<&ArrayList::Clear>("Clear", kVirtual);
    d.Method<&ArrayList::IndexOf>("IndexOf", kVirtual).Params({"value"});
    d.Method<&ArrayList::Insert>("Insert", kVirtual).Params({"index", "value"});
    d.Method<&ArrayList::Remove>("Remove", kVirtual).Params({"obj"});
    d.Method<&ArrayList::RemoveAt>("RemoveAt", kVirtual).Params({"index"});
}
MANAGED_CLASS_DEFINE(ArrayList)

void Stack::Describe(ClassBuilder<Stack>& d)
{
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    // Only enumeration is promised as an interface; Push, Pop and Peek are the class's own members
    // and belong to neither IList nor IDictionary.
    d.Name("System.Collections", "Stack", kCorlibFileName).Serializable().Implements<IEnumerable>();
    d.Field("m_Items", &Stack::m_Items, kFieldPrivate);
    d.Method<&Stack::GetEnumerator>("GetEnumerator", kVirtual);
    d.Property<&Stack::get_Count>("Count", kVirtual);
    d.Method<&Stack::Push>("Push", kVirtual).Params({"obj"});
    d.Method<&Stack::Pop>("Pop", kVirtual);
    d.Method<&Stack::Peek>("Peek", kVirtual);
    d.Method<&Stack::Contains>("Contains", kVirtual).Params({"obj"});
    d.Method<&Stack::Clear>("Clear", kVirtual);
    d.Method<&Stack::ToArray>("ToArray", kVirtual);
}
MANAGED_CLASS_DEFINE(Stack)

Ref<Object> Hashtable::get_Item(Object* key)
{
    Ref<Object> value;
    // The lookup's result is dropped on purpose: for a missing key `value` stays the null it began
    // as. A key stored with a null value therefore reads the same, and only Contains tells the two
    // apart.
    m_Entries->TryGetValue(Ref<Object>(key), value);
    return value;
}

void Hashtable::Describe(ClassBuilder<Hashtable>& d)
{
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("System.Collections", "Hashtable", kCorlibFileName).Serializable().Implements<IDictionary>();
    d.Field("m_Entries", &Hashtable::m_Entries, kFieldPrivate);
    d.Method<&Hashtable::GetEnumerator>("GetEnumerator", kVirtual);
    d.Property<&Hashtable::get_Count>("Count", kVirtual);
    d.Property<&Hashtable::get_Item, &Hashtable::set_Item>("Item", kVirtual).Params({"key"});
    d.Method<&Hashtable::Add>("Add", kVirtual).Params({"key", "value"});
    d.Method<&Hashtable::Contains>("Contains", kVirtual).Params({"key"});
    // Not part of IDictionary; it forwards to Contains, so the two always agree.
    d.Method<&Hashtable::ContainsKey>("ContainsKey", kVirtual).Params({"key"});
    d.Method<&Hashtable::Clear>("Clear", kVirtual);
    d.Method<&Hashtable::Remove>("Remove", kVirtual).Params({"key"});
}
MANAGED_CLASS_DEFINE(Hashtable)
} // namespace managed::Collections
