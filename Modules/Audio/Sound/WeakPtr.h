#pragma once

#include <new>
#include <utility>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/SharedObject.h"

// A weak reference through a shared block {label, count, target}: the
// target creates the block (its own reference is the count's 1), clears the
// target pointer when it goes and drops its reference; each handle holds one
// more. The block is freed under "Audio" by whoever drops the last one.
template <class T> class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        explicit SharedData(T* target) : WeakPtrSharedData(kMemAudio), m_Target(target) {}
        virtual T* GetTarget() const { return m_Target; }
        // The target is gone: handles read null from now on.
        void Detach() { m_Target = nullptr; }

    private:
        T* m_Target;
    };

    // A block for a new target, holding the target's own reference.
    static SharedData* CreateSharedData(T* target)
    {
        void* memory = VELTO_MALLOC(kMemAudio, sizeof(SharedData));
        return new (memory) SharedData(target);
    }
    // The target's clean-up: clears the pointer, drops its own reference.
    static void DetachSharedData(SharedData*& data)
    {
        if (data == nullptr)
            return;
        data->Detach();
        SharedData* dropped = data;
        data = nullptr;
        dropped->Release();
    }

    WeakPtr() = default;
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr(WeakPtr&& other) noexcept : m_Data(std::exchange(other.m_Data, nullptr)) {}
    ~WeakPtr() { Reset(); }
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (other.m_Data != m_Data)
        {
            SharedData* previous = m_Data;
            m_Data = other.m_Data;
            if (m_Data != nullptr)
                m_Data->AddRef();
            if (previous != nullptr)
                previous->Release();
        }
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_Data = std::exchange(other.m_Data, nullptr);
        }
        return *this;
    }

    void Reset()
    {
        if (SharedData* previous = std::exchange(m_Data, nullptr))
            previous->Release();
    }
    T* Get() const { return m_Data != nullptr ? m_Data->GetTarget() : nullptr; }
    SharedData* GetSharedData() const { return m_Data; }
    bool operator==(const WeakPtr& other) const { return m_Data == other.m_Data; }

private:
    SharedData* m_Data = nullptr;
};

// Objects of the sound layer live under "Audio": made and freed here.
template <class T, class... Arguments> T* NewAudioObject(Arguments&&... arguments)
{
    void* memory = VELTO_MALLOC(kMemAudio, sizeof(T));
    return new (memory) T(std::forward<Arguments>(arguments)...);
}

template <class T> void DeleteAudioObject(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeMemory(object, kMemAudio);
}
