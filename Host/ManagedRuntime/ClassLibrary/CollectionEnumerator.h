#pragma once

#include <cstdint>
#include <iterator>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/New.h"

namespace managed::Collections::Generic
{
// The walk every versioned collection shares. A collection (the Source)
// offers
//   int32_t GetVersion() const;                        // changes with every edit
//   bool NextItem(int32_t& cursor, T& item) const;     // the element at the cursor,
//                                                      // moving it on; false past the end
//   static const Class* EnumeratorDefinition();        // "List`1/Enumerator", ...
// and a walk that sees the version change raises
// System.InvalidOperationException.

// Range-for over a collection in C++: the elements by value.
template <class Source, class T> class CollectionIterator
{
public:
    explicit CollectionIterator(const Source* source) : m_Source(source), m_Version(source->GetVersion()) { Advance(); }
    T operator*() const { return m_Item; }
    CollectionIterator& operator++()
    {
        Advance();
        return *this;
    }
    bool operator!=(std::default_sentinel_t) const { return m_HasItem; }

private:
    void Advance()
    {
        if (m_Source->GetVersion() != m_Version)
            RaiseCollectionModified();
        m_HasItem = m_Source->NextItem(m_Cursor, m_Item);
    }

    const Source* m_Source;
    int32_t m_Cursor = 0;
    int32_t m_Version;
    bool m_HasItem = false;
    T m_Item{};
};

// For a collection that reaches its elements in walk order through
//   const T& At(int32_t offset) const;   // offset below GetCount()
// (the queue from the oldest, the stack from the top): its NextItem step and
// its elements copied in that order (ToArray).
template <class Source, class T> bool NextItemInWalkOrder(const Source& source, int32_t& cursor, T& item)
{
    if (cursor >= source.GetCount())
        return false;
    item = source.At(cursor++);
    return true;
}

template <class T, class Source> Ref<Array<T>> ToArrayInWalkOrder(const Source& source)
{
    Ref<Array<T>> result = NewArray<T>(source.GetCount());
    for (int32_t i = 0; i < source.GetCount(); ++i)
        result->Data()[i] = source.At(i);
    return result;
}

// The managed enumerator of a collection ("List`1/Enumerator" and the like,
// named by the source's EnumeratorDefinition and its generic arguments).
template <class Source, class T> class CollectionEnumerator final : public Object, public IEnumerator<T>
{
    MANAGED_CLASS(CollectionEnumerator, Object)

public:
    CollectionEnumerator() = default;
    explicit CollectionEnumerator(Source* source) : m_Source(source), m_Version(source->GetVersion()) {}

    bool MoveNext() override
    {
        CheckVersion();
        if (m_Source->NextItem(m_Cursor, m_Current))
            return true;
        m_Current = T();
        return false;
    }
    T GetTypedCurrent() override { return m_Current; }
    Ref<Object> GetCurrent() override { return ElementAsObject(m_Current); }
    void Reset() override
    {
        CheckVersion();
        m_Cursor = 0;
        m_Current = T();
    }
    void Dispose() override {}

private:
    void CheckVersion() const
    {
        if (!m_Source)
            RaiseInvalidOperationException("The enumerator has no collection.");
        if (m_Source->GetVersion() != m_Version)
            RaiseCollectionModified();
    }

    Ref<Source> m_Source;
    int32_t m_Cursor = 0;
    int32_t m_Version = 0;
    T m_Current{};
};
} // namespace managed::Collections::Generic

#include "Host/ManagedRuntime/Describe.h"

namespace managed::Collections::Generic
{
template <class Source, class T> const Class* CollectionEnumerator<Source, T>::StaticClass()
{
    static ClassSlot s_Slot;
    return s_Slot.Get(&BuildClass<CollectionEnumerator>);
}

template <class Source, class T> void CollectionEnumerator<Source, T>::Describe(ClassBuilder<CollectionEnumerator>& d)
{
    d.GenericInstanceOf(Source::EnumeratorDefinition(), Source::StaticClass()->GetGenericArguments());
    d.template Implements<IEnumerator<T>>();
    d.template Implements<IDisposable>();
    d.Field("_source", &CollectionEnumerator::m_Source, kFieldPrivate);
    d.Field("_cursor", &CollectionEnumerator::m_Cursor, kFieldPrivate);
    d.Field("_version", &CollectionEnumerator::m_Version, kFieldPrivate);
    d.Field("_current", &CollectionEnumerator::m_Current, kFieldPrivate);
    d.template Method<&CollectionEnumerator::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual);
    d.template Property<&CollectionEnumerator::GetTypedCurrent>("Current", kMethodPublic | kMethodVirtual);
    d.template Method<&CollectionEnumerator::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
}
} // namespace managed::Collections::Generic
