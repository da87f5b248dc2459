#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/New.h"

namespace managed
{

// System.Array: a one-dimensional, zero-based array. Layout: the header, the
// array class at 16, the length (32-bit) at 24, the element size at 28 and the
// elements from 32 on, packed at the element size. Elements start zero (null
// references, zero values).
class ArrayBase : public Object
{
public:
    using Base = Object;
    static const Class* StaticClass();
    static void Describe(ClassBuilder<ArrayBase>& d);
    const Class* GetClass() const override { return m_Class; }

    // The most element bytes one array holds.
    static constexpr uint64_t kMaxBytes = uint64_t(1) << 31;

    // A zero-filled array. Raises System.OverflowException for a negative
    // length and System.OutOfMemoryException for one whose bytes pass
    // kMaxBytes.
    static Ref<ArrayBase> Create(const Class* elementClass, int32_t length);

    int32_t GetLength() const { return m_Length; }
    uint32_t GetElementSize() const { return m_ElementSize; }
    const Class* GetElementClass() const;
    void* GetData() { return reinterpret_cast<unsigned char*>(this) + kElementsOffset; }
    const void* GetData() const { return reinterpret_cast<const unsigned char*>(this) + kElementsOffset; }
    // No index check: callers stay within the length.
    void* GetElementAddress(int32_t index) { return static_cast<unsigned char*>(GetData()) + static_cast<size_t>(index) * m_ElementSize; }
    // Raises System.IndexOutOfRangeException unless 0 <= index < length.
    void CheckIndex(int32_t index) const;

    // Stores a reference into element `index` of an array of references
    // (checked: index, and the object's class against the element class).
    void SetReference(int32_t index, Object* object);
    Object* GetReference(int32_t index) const;

    static constexpr uint32_t kClassOffset = 16;
    static constexpr uint32_t kLengthOffset = 24;
    static constexpr uint32_t kElementSizeOffset = 28;
    static constexpr uint32_t kElementsOffset = 32;

protected:
    ArrayBase(const Class* arrayClass, int32_t length, uint32_t elementSize)
        : m_Class(arrayClass), m_Length(length), m_ElementSize(elementSize)
    {
    }
    ~ArrayBase() override;

private:
    static void CheckLayout();

    const Class* m_Class;
    int32_t m_Length;
    uint32_t m_ElementSize;
};

template <class T> class Array;
template <class E> ArrayBase* ConstructArrayOf(void* memory, const Class* arrayClass, int32_t length, uint32_t elementSize);

// An array whose elements are T (Ref<U> for references). Every array is made
// as the Array of its element class's own C++ type, so view an array only
// through that type (a Player[] as Array<Ref<Player>>, not as
// Array<Ref<Object>>); use ArrayBase for anything else.
template <class T> class Array final : public ArrayBase
{
public:
    static Ref<Array> Create(int32_t length);

    T& operator[](int32_t index)
    {
        CheckIndex(index);
        return Data()[index];
    }
    const T& operator[](int32_t index) const
    {
        CheckIndex(index);
        return Data()[index];
    }
    T* Data() { return static_cast<T*>(GetData()); }
    const T* Data() const { return static_cast<const T*>(GetData()); }
    T* begin() { return Data(); }
    T* end() { return Data() + GetLength(); }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + GetLength(); }

private:
    template <class E> friend ArrayBase* ConstructArrayOf(void*, const Class*, int32_t, uint32_t);
    Array(const Class* arrayClass, int32_t length, uint32_t elementSize) : ArrayBase(arrayClass, length, elementSize) {}
};

template <class E> ArrayBase* ConstructArrayOf(void* memory, const Class* arrayClass, int32_t length, uint32_t elementSize)
{
    static_assert(sizeof(Array<E>) == ArrayBase::kElementsOffset, "typed arrays add no data");
    return ::new (memory) Array<E>(arrayClass, length, elementSize);
}

template <class T> struct ClassOf<Array<T>>
{
    static const Class* Get();
};

// The array class of an element class (made on first use).
const Class* GetArrayClass(const Class* elementClass);
// Element size the runtime uses for the class; the typed view checks it.
uint32_t GetArrayElementSizeOf(const Class* elementClass);

template <class T> const Class* ClassOf<Array<T>>::Get()
{
    return GetArrayClass(ClassOf<T>::Get());
}

template <class T> Ref<Array<T>> Array<T>::Create(int32_t length)
{
    static_assert(alignof(T) <= 16, "array elements start at offset 32");
    Ref<ArrayBase> array = ArrayBase::Create(ClassOf<T>::Get(), length);
    return Ref<Array<T>>::Adopt(static_cast<Array<T>*>(array.DetachObject()));
}

template <class T> Ref<Array<T>> NewArray(int32_t length)
{
    return Array<T>::Create(length);
}

} // namespace managed
