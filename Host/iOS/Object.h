#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace ios
{

// Base of every reference-counted platform object. The count starts at 0; the
// first Ref takes it to 1 and the last Ref to let go destroys the object.
// Counting is atomic, so references may be taken and dropped on any thread;
// what the object does stays the business of its own thread rules.
class Object
{
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void Retain() const { m_RetainCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t RetainCount() const { return m_RetainCount.load(std::memory_order_relaxed); }

protected:
    virtual ~Object() = default;

private:
    mutable std::atomic<int32_t> m_RetainCount{0};
};

// A strong reference. Storing a value retains it and releases the previous one
// (in that order, so storing the value already held is safe).
template <class T> class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_Object(object) { RetainIfSet(); }
    Ref(const Ref& other) : m_Object(other.m_Object) { RetainIfSet(); }
    Ref(Ref&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    template <class U> Ref(const Ref<U>& other) : m_Object(other.Get()) { RetainIfSet(); }
    ~Ref() { ReleaseIfSet(); }

    Ref& operator=(const Ref& other)
    {
        Reset(other.m_Object);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other)
        {
            T* previous = std::exchange(m_Object, std::exchange(other.m_Object, nullptr));
            if (previous != nullptr)
                previous->Release();
        }
        return *this;
    }

    void Reset(T* object = nullptr)
    {
        if (object != nullptr)
            object->Retain();
        T* previous = std::exchange(m_Object, object);
        if (previous != nullptr)
            previous->Release();
    }

    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    void RetainIfSet()
    {
        if (m_Object != nullptr)
            m_Object->Retain();
    }
    void ReleaseIfSet()
    {
        if (m_Object != nullptr)
            m_Object->Release();
    }

    T* m_Object = nullptr;
};

template <class T, class U> bool operator==(const Ref<T>& a, const Ref<U>& b)
{
    return a.Get() == b.Get();
}
template <class T, class U> bool operator==(const Ref<T>& a, const U* b)
{
    return a.Get() == b;
}

template <class T, class... Args> Ref<T> MakeRef(Args&&... args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// The object as a T, or null when it is not one.
template <class T, class U> Ref<T> RefCast(const Ref<U>& object)
{
    return Ref<T>(dynamic_cast<T*>(object.Get()));
}

} // namespace ios
