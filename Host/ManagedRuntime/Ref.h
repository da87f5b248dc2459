#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/SafePoint.h"

namespace managed
{

class Class;
class Interlocked;

// Raises System.NullReferenceException (defined with the exception classes).
[[noreturn]] void RaiseNullReferenceException();

namespace interface_detail
{
// Where the interface's table pointer sits in the object (from its class's
// interface table, through base classes and the interfaces' own bases), or
// -1 when the object's class does not implement it.
int32_t FindInterfaceOffset(const Object* object, const Class* interfaceClass);

// The offsets of one interface in the classes that used it last, keyed by
// the object's C++ table pointer (which names its class): four entries of
// (table pointer << 16 | offset), picked by bits of the table pointer.
struct OffsetCache
{
    std::atomic<uint64_t> entries[4];
};
template <class I> inline OffsetCache g_OffsetCache{};

inline std::atomic<uint64_t>& CacheEntry(OffsetCache& cache, uintptr_t table)
{
    return cache.entries[(table >> 4) & 3];
}

template <class I> I* InterfaceOfSlow(const Object* object, uintptr_t table)
{
    const int32_t offset = FindInterfaceOffset(object, I::StaticClass());
    if (offset < 0)
    {
        // A C++ base the class's description does not list: correct, but slow.
        return dynamic_cast<I*>(const_cast<Object*>(object));
    }
    if (offset < 0x10000 && table < (uint64_t(1) << 48))
        CacheEntry(g_OffsetCache<I>, table).store((uint64_t(table) << 16) | uint64_t(offset), std::memory_order_relaxed);
    return reinterpret_cast<I*>(reinterpret_cast<unsigned char*>(const_cast<Object*>(object)) + offset);
}
} // namespace interface_detail

// The interface I of an object known to implement it (null for null): the
// class's interface table gives the offset, and a small cache per interface
// keeps the offsets of the classes used last, so that most calls cost a table
// read and a compare.
template <class I> I* InterfaceOf(const Object* object) noexcept
{
    if (!object)
        return nullptr;
    // The object's first word, its C++ table pointer, keys the cache.
    uintptr_t table;
    std::memcpy(&table, static_cast<const void*>(object), sizeof(table));
    const uint64_t cached = interface_detail::CacheEntry(interface_detail::g_OffsetCache<I>, table).load(std::memory_order_relaxed);
    if ((cached >> 16) == table)
        return reinterpret_cast<I*>(reinterpret_cast<unsigned char*>(const_cast<Object*>(object)) + (cached & 0xFFFF));
    return interface_detail::InterfaceOfSlow<I>(object, table);
}

// A counted reference to a managed object: the only form in which a managed
// object holds another. It stores the object's start (the header), so a Ref
// field is one pointer that the collector can read without knowing T, and a
// Ref to an interface holds the object that implements it (its -> finds the
// interface through InterfaceOf). All bits zero is null, so zero-filled
// memory holds valid null references. Any Ref converts to Ref<Object>.
//
// Dereferencing a null Ref raises System.NullReferenceException.
template <class T> class Ref
{
public:
    Ref() noexcept : m_Object(nullptr) {}
    Ref(std::nullptr_t) noexcept : m_Object(nullptr) {}
    // The safe point comes before the slot is filled: a collection must
    // never see a slot whose reference is not counted yet.
    Ref(T* object) noexcept : m_Object(AfterSafePoint(ToObject(object)))
    {
        if (m_Object)
            m_Object->Retain();
    }
    Ref(const Ref& other) noexcept : m_Object(AfterSafePoint(other.m_Object))
    {
        if (m_Object)
            m_Object->Retain();
    }
    Ref(Ref&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> || std::is_same_v<T, Object>>>
    Ref(const Ref<U>& other) noexcept : m_Object(AfterSafePoint(other.GetObject()))
    {
        if (m_Object)
            m_Object->Retain();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> || std::is_same_v<T, Object>>>
    Ref(Ref<U>&& other) noexcept : m_Object(other.DetachObject())
    {
    }
    ~Ref()
    {
        if (m_Object)
            m_Object->Release();
    }

    Ref& operator=(const Ref& other) noexcept
    {
        Reset(other.m_Object);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        SafePoint();
        if (this != &other)
        {
            Object* old = m_Object;
            m_Object = other.m_Object;
            other.m_Object = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept
    {
        Reset(nullptr);
        return *this;
    }

    // Takes over a reference the caller already counted.
    static Ref Adopt(T* object) noexcept
    {
        Ref result;
        result.m_Object = ToObject(object);
        return result;
    }
    // An object known to be a T (the caller checked its class).
    static Ref FromObject(Object* object) noexcept
    {
        SafePoint();
        Ref result;
        result.m_Object = object;
        if (object)
            object->Retain();
        return result;
    }

    T* Get() const noexcept { return FromObjectPointer(m_Object); }
    Object* GetObject() const noexcept { return m_Object; }
    T* operator->() const
    {
        if (!m_Object)
            RaiseNullReferenceException();
        return FromObjectPointer(m_Object);
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const noexcept { return m_Object != nullptr; }

    // Gives up the reference without releasing it.
    Object* DetachObject() noexcept
    {
        Object* object = m_Object;
        m_Object = nullptr;
        return object;
    }

private:
    // Compare-and-swap on a Ref field reaches the slot itself.
    friend class Interlocked;

    static constexpr bool IsInterface() { return !std::is_base_of_v<Object, T>; }

    static Object* AfterSafePoint(Object* object) noexcept
    {
        SafePoint();
        return object;
    }

    static Object* ToObject(T* object) noexcept
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return const_cast<Object*>(static_cast<const Object*>(object));
        else
        {
            // The object base sits at the start of every managed object
            // (interfaces never come first), so the complete object is it.
            return static_cast<Object*>(dynamic_cast<void*>(object));
        }
    }
    static T* FromObjectPointer(Object* object) noexcept
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(object);
        else
            return InterfaceOf<T>(object);
    }

    void Reset(Object* object) noexcept
    {
        SafePoint();
        if (object)
            object->Retain();
        Object* old = m_Object;
        m_Object = object;
        if (old)
            old->Release();
    }

    Object* m_Object;
};

template <class T, class U> bool operator==(const Ref<T>& a, const Ref<U>& b)
{
    return a.GetObject() == b.GetObject();
}
template <class T> bool operator==(const Ref<T>& a, std::nullptr_t)
{
    return a.GetObject() == nullptr;
}
template <class T> bool operator==(const Ref<T>& a, const Object* b)
{
    return a.GetObject() == b;
}

} // namespace managed
