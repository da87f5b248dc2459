#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/InitCleanup.h"

enum RuntimeStaticCreation
{
    kRuntimeStaticCreateOnFirstUse = 0,
    kRuntimeStaticCreateAtInitialize = 1, // by the initialise pass, or earlier on first use
};

// A global object allocated under its memory label and constructed once, on
// first use or by its initialise callback; its clean-up callback destroys and
// frees it. The object is also destroyed when the RuntimeStatic itself is
// (process exit) if the clean-up pass has not run.
//
// Threads: Get may race from any number of threads; exactly one constructs.
// Destroy must not race with users of the object.
class RuntimeStaticBase
{
public:
    static constexpr size_t kNameSize = 32;

    // Copies both names, cut to kNameSize - 1 bytes.
    void SetNames(const char* areaName, const char* objectName);
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetName() const { return m_Name; }
    MemLabelId GetLabel() const { return m_Label; }
    size_t GetAlignment() const { return m_Alignment; }
    bool IsCreated() const { return m_Pointer.load(std::memory_order_acquire) != nullptr; }

protected:
    RuntimeStaticBase(MemLabelId label, size_t alignment, const char* areaName, const char* objectName, InitCleanupCallback create,
                      InitCleanupCallback destroy, int32_t order);
    ~RuntimeStaticBase();
    RuntimeStaticBase(const RuntimeStaticBase&) = delete;
    RuntimeStaticBase& operator=(const RuntimeStaticBase&) = delete;

    void* GetPointer() const { return m_Pointer.load(std::memory_order_acquire); }
    // Allocates and constructs the object unless it exists; returns it.
    void* Initialize(size_t size, void (*constructor)(void*));
    void Destroy(void (*destructor)(void*));

private:
    void Lock();
    void Unlock();

    std::atomic<void*> m_Pointer{nullptr};
    MemLabelId m_Label;
    size_t m_Alignment;
    char m_AreaName[kNameSize];
    char m_Name[kNameSize];
    std::atomic<uint32_t> m_SpinLock{0};
    InitCleanupRegistration m_Registration;
};

// Declare at namespace scope in the unit that owns the object:
//   static RuntimeStatic<Registry> s_Registry(kMemManager, 16, "Managers", "Registry");
// Other units' static initialisers must reach it through a function of that
// unit, never before that unit's own initialisation.
template <typename T> class RuntimeStatic : public RuntimeStaticBase
{
public:
    explicit RuntimeStatic(MemLabelId label, size_t alignment = kDefaultMemoryAlignment, const char* areaName = "",
                           const char* objectName = "", RuntimeStaticCreation creation = kRuntimeStaticCreateOnFirstUse, int32_t order = 0)
        : RuntimeStaticBase(label, alignment < alignof(T) ? alignof(T) : alignment, areaName, objectName,
                            creation == kRuntimeStaticCreateAtInitialize ? &CreateCallback : nullptr, &DestroyCallback, order)
    {
    }
    ~RuntimeStatic() { Destroy(); }

    T* Get()
    {
        void* object = GetPointer();
        if (object == nullptr)
            object = Initialize(sizeof(T), &Construct);
        return static_cast<T*>(object);
    }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

    // The next Get constructs a fresh object.
    void Destroy() { RuntimeStaticBase::Destroy(&Destruct); }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
    static RuntimeStatic* FromUserData(void* userData) { return static_cast<RuntimeStatic*>(static_cast<RuntimeStaticBase*>(userData)); }
    static void CreateCallback(void* userData) { FromUserData(userData)->Get(); }
    static void DestroyCallback(void* userData) { FromUserData(userData)->Destroy(); }
};
