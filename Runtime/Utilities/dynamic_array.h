#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Logging/LogAssert.h"

// The engine's growable array. It carries the memory label its storage is
// allocated and freed under (kMemDynamicArray unless given). The low bit of the
// stored capacity marks storage the array does not own: such storage (a view set
// by assign_external) is never freed; growing past it copies the elements into
// an owned block. Clearing the bit with set_owns_data(true) hands the block to
// the array, which then frees it under its label.

namespace dynamic_array_detail
{
// The byte-level state of every dynamic_array; the size-generic growth code
// works on it.
struct Storage
{
    void* data;
    MemLabelId label;
    size_t size;
    size_t capacityBits; // capacity << 1 | kNotOwnedBit

    size_t Capacity() const { return capacityBits >> 1; }
    bool OwnsData() const { return (capacityBits & kNotOwnedBit) == 0; }
    void SetCapacity(size_t capacity, bool owned) { capacityBits = (capacity << 1) | (owned ? 0 : kNotOwnedBit); }

    static constexpr size_t kNotOwnedBit = 1;
};

// Capacity after growing to hold `needed` elements: the larger of `needed` and
// twice the capacity, at least 1.
size_t GrowCapacity(size_t capacity, size_t needed);
// A byte count that does not fit in size_t asks for an impossible block, which
// the memory manager reports as out of memory.
void* AllocateElements(size_t count, size_t elementSize, size_t alignment, MemLabelId label);
void FreeElements(void* data, MemLabelId label);
// For trivially copyable elements: moves the elements to an owned block of
// exactly `capacity` elements (no block when 0). The old block is freed only
// when owned. `capacity` must not be below the size.
void RelocateTrivial(Storage& storage, size_t capacity, size_t elementSize, size_t alignment);
} // namespace dynamic_array_detail

template <class T, size_t Align = alignof(T)> class dynamic_array
{
public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    static constexpr size_t kAlignment = Align > alignof(T) ? Align : alignof(T);

    dynamic_array() : dynamic_array(kMemDynamicArray) {}
    explicit dynamic_array(MemLabelId label) : m_Storage{nullptr, label, 0, 0} {}
    // Value-initialised elements (zero for plain types).
    explicit dynamic_array(size_t count, MemLabelId label = kMemDynamicArray) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        resize_initialized(count, value);
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other, other.get_memory_label()) {}
    dynamic_array(const dynamic_array& other, MemLabelId label) : dynamic_array(label) { assign(other.begin(), other.end()); }
    // Takes the storage, its ownership and its label.
    dynamic_array(dynamic_array&& other) noexcept : m_Storage(other.m_Storage) { other.m_Storage = {nullptr, m_Storage.label, 0, 0}; }
    ~dynamic_array() { Release(); }

    // Keeps this array's label.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            m_Storage = other.m_Storage;
            other.m_Storage = {nullptr, m_Storage.label, 0, 0};
        }
        return *this;
    }

    T* data() { return static_cast<T*>(m_Storage.data); }
    const T* data() const { return static_cast<const T*>(m_Storage.data); }
    size_t size() const { return m_Storage.size; }
    size_t capacity() const { return m_Storage.Capacity(); }
    bool empty() const { return m_Storage.size == 0; }
    MemLabelId get_memory_label() const { return m_Storage.label; }
    bool owns_data() const { return m_Storage.OwnsData(); }
    // Setting ownership makes the array free the block under its label.
    void set_owns_data(bool owns) { m_Storage.SetCapacity(capacity(), owns); }

    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    T& operator[](size_t index)
    {
        DebugAssertMsg(index < size(), "dynamic_array index out of range");
        return data()[index];
    }
    const T& operator[](size_t index) const
    {
        DebugAssertMsg(index < size(), "dynamic_array index out of range");
        return data()[index];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size() - 1]; }
    const T& back() const { return (*this)[size() - 1]; }

    void push_back(const T& value)
    {
        if (size() == capacity())
        {
            T copy(value); // value may live in the storage that grow() frees
            grow();
            ::new (static_cast<void*>(end())) T(std::move(copy));
        }
        else
        {
            ::new (static_cast<void*>(end())) T(value);
        }
        ++m_Storage.size;
    }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args> T& emplace_back(Args&&... args)
    {
        if (size() == capacity())
        {
            T made(std::forward<Args>(args)...); // arguments may refer to elements
            grow();
            ::new (static_cast<void*>(end())) T(std::move(made));
        }
        else
        {
            ::new (static_cast<void*>(end())) T(std::forward<Args>(args)...);
        }
        return data()[m_Storage.size++];
    }
    // Appends a slot the caller fills.
    T* emplace_back_uninitialized()
    {
        static_assert(std::is_trivially_destructible_v<T>, "uninitialised slots hold plain data only");
        if (size() == capacity())
            grow();
        return data() + m_Storage.size++;
    }
    void pop_back()
    {
        DebugAssertMsg(!empty(), "pop_back on an empty dynamic_array");
        --m_Storage.size;
        end()->~T();
    }

    // Doubles the capacity (at least 1).
    void grow() { Relocate(dynamic_array_detail::GrowCapacity(capacity(), capacity() + 1)); }
    // Only grows: when count exceeds the capacity, the capacity becomes exactly
    // count (storage not owned is copied into an owned block first).
    void reserve(size_t count)
    {
        if (count > capacity())
            Relocate(count);
    }
    // Sets a new capacity even when the present one suffices: count when exact,
    // else the larger of count and twice the capacity. Never below the size.
    void grow_to(size_t count, bool exact)
    {
        size_t target = exact ? count : dynamic_array_detail::GrowCapacity(capacity(), count);
        if (target < size())
            target = size();
        if (target != capacity() || !owns_data())
            Relocate(target);
    }

    // New elements are left as they are in memory.
    void resize_uninitialized(size_t count)
    {
        static_assert(std::is_trivially_destructible_v<T>, "uninitialised elements hold plain data only");
        EnsureCapacity(count);
        m_Storage.size = count;
    }
    // New elements are value-initialised (zero for plain types).
    void resize_initialized(size_t count)
    {
        if (count <= size())
            return Shrink(count);
        EnsureCapacity(count);
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>)
            std::memset(static_cast<void*>(end()), 0, (count - size()) * sizeof(T));
        else
            for (T* p = end(); p != data() + count; ++p)
                ::new (static_cast<void*>(p)) T();
        m_Storage.size = count;
    }
    void resize_initialized(size_t count, const T& value)
    {
        if (count <= size())
            return Shrink(count);
        T copy(value);
        EnsureCapacity(count);
        for (T* p = end(); p != data() + count; ++p)
            ::new (static_cast<void*>(p)) T(copy);
        m_Storage.size = count;
    }

    iterator insert(const_iterator position, const T& value) { return insert(position, &value, &value + 1); }
    // The range may lie in this array.
    iterator insert(const_iterator position, const T* first, const T* last)
    {
        DebugAssertMsg(position >= begin() && position <= end(), "insert position outside the dynamic_array");
        DebugAssertMsg(first <= last, "insert of a reversed range");
        const size_t index = static_cast<size_t>(position - begin());
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return begin() + index;
        if (Overlaps(first, last))
        {
            dynamic_array copy(first, last, m_Storage.label);
            return insert(begin() + index, copy.begin(), copy.end());
        }
        EnsureCapacity(size() + count);
        T* d = data();
        const size_t oldSize = size();
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (oldSize > index)
                std::memmove(static_cast<void*>(d + index + count), d + index, (oldSize - index) * sizeof(T));
            std::memcpy(static_cast<void*>(d + index), first, count * sizeof(T));
        }
        else
        {
            for (size_t i = oldSize; i-- > index;)
            {
                if (i + count >= oldSize)
                    ::new (static_cast<void*>(d + i + count)) T(std::move(d[i]));
                else
                    d[i + count] = std::move(d[i]);
            }
            for (size_t k = 0; k < count; ++k)
            {
                if (index + k < oldSize)
                    d[index + k] = first[k];
                else
                    ::new (static_cast<void*>(d + index + k)) T(first[k]);
            }
        }
        m_Storage.size = oldSize + count;
        return begin() + index;
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        DebugAssertMsg(first >= begin() && first <= last && last <= end(), "erase range outside the dynamic_array");
        const size_t index = static_cast<size_t>(first - begin());
        const size_t count = static_cast<size_t>(last - first);
        // An empty range touches nothing: the array may never have allocated.
        if (count == 0)
            return begin() + index;
        T* d = data();
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (size() > index + count)
                std::memmove(static_cast<void*>(d + index), d + index + count, (size() - index - count) * sizeof(T));
            m_Storage.size -= count;
        }
        else
        {
            for (size_t i = index; i + count < size(); ++i)
                d[i] = std::move(d[i + count]);
            Shrink(size() - count);
        }
        return begin() + index;
    }

    // Makes the array a copy of the range. The capacity never shrinks; when too
    // small it grows to exactly the count. The range may lie in this array.
    void assign(const T* first, const T* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (Overlaps(first, last))
        {
            T* d = data();
            if (d != first)
                for (size_t i = 0; i < count; ++i)
                    d[i] = std::move(const_cast<T&>(first[i]));
            return Shrink(count);
        }
        clear();
        reserve(count);
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (count != 0)
                std::memcpy(static_cast<void*>(data()), first, count * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
                ::new (static_cast<void*>(data() + i)) T(first[i]);
        }
        m_Storage.size = count;
    }

    // Keeps the storage.
    void clear() { Shrink(0); }
    // Frees owned storage; data, size and capacity become 0.
    void clear_dealloc()
    {
        Release();
        m_Storage.data = nullptr;
        m_Storage.size = 0;
        m_Storage.SetCapacity(0, true);
    }
    // Frees owned storage, then refers to [first, last) without copying; the
    // array neither frees nor grows that memory.
    void assign_external(T* first, T* last)
    {
        static_assert(std::is_trivially_destructible_v<T>, "external storage holds plain data only");
        Release();
        m_Storage.data = first;
        m_Storage.size = static_cast<size_t>(last - first);
        m_Storage.SetCapacity(m_Storage.size, false);
    }

private:
    dynamic_array(const T* first, const T* last, MemLabelId label) : dynamic_array(label) { assign(first, last); }

    bool Overlaps(const T* first, const T* last) const { return first != last && first < end() && last > begin(); }

    void EnsureCapacity(size_t count)
    {
        if (count > capacity())
            Relocate(dynamic_array_detail::GrowCapacity(capacity(), count));
    }

    void Shrink(size_t count)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (T* p = data() + count; p != end(); ++p)
                p->~T();
        m_Storage.size = count;
    }

    void Release()
    {
        Shrink(0);
        if (owns_data())
            dynamic_array_detail::FreeElements(m_Storage.data, m_Storage.label);
    }

    void Relocate(size_t newCapacity)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            dynamic_array_detail::RelocateTrivial(m_Storage, newCapacity, sizeof(T), kAlignment);
        }
        else
        {
            T* fresh = static_cast<T*>(dynamic_array_detail::AllocateElements(newCapacity, sizeof(T), kAlignment, m_Storage.label));
            T* old = data();
            for (size_t i = 0; i < size(); ++i)
            {
                ::new (static_cast<void*>(fresh + i)) T(std::move(old[i]));
                old[i].~T();
            }
            if (owns_data())
                dynamic_array_detail::FreeElements(old, m_Storage.label);
            m_Storage.data = fresh;
            m_Storage.SetCapacity(newCapacity, true);
        }
    }

    dynamic_array_detail::Storage m_Storage;
};
