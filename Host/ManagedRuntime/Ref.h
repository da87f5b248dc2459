#pragma once

#include <cstddef>
#include <type_traits>

#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"

namespace managed
{

// Raises System.NullReferenceException (defined with the exception classes).
[[noreturn]] void RaiseNullReferenceException();

// A counted reference to a managed object: the only form in which a managed
// object holds another. It stores the object's start (the header), so a Ref
// field is one pointer that the collector can read without knowing T, and a
// Ref to an interface holds the object that implements it. All bits zero is
// null, so zero-filled memory holds valid null references.
//
// Dereferencing a null Ref raises System.NullReferenceException.
template <class T> class Ref
{
public:
    Ref() noexcept : m_Object(nullptr) {}
    Ref(std::nullptr_t) noexcept : m_Object(nullptr) {}
    Ref(T* object) noexcept : m_Object(ToObject(object))
    {
        if (m_Object)
            m_Object->Retain();
    }
    Ref(const Ref& other) noexcept : m_Object(other.m_Object)
    {
        if (m_Object)
            m_Object->Retain();
    }
    Ref(Ref&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : m_Object(other.GetObject())
    {
        if (m_Object)
            m_Object->Retain();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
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
    static constexpr bool IsInterface() { return !std::is_base_of_v<Object, T>; }

    static Object* ToObject(T* object) noexcept
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return const_cast<Object*>(static_cast<const Object*>(object));
        else
            return object ? dynamic_cast<Object*>(object) : nullptr;
    }
    static T* FromObjectPointer(Object* object) noexcept
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(object);
        else
            return object ? dynamic_cast<T*>(object) : nullptr;
    }

    void Reset(Object* object) noexcept
    {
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
