/*
 * Creates an object once under a spin lock and later destroys it, working on raw memory and
 * function pointers so that the typed template supplies just the construct and destruct steps.
 * m_Pointer doubles as the created flag: null means there is no object.
 */
#include "Runtime/Utilities/RuntimeStatic.h"

#include <cstring>
#include <thread>

#include "Runtime/Utilities/Word.h"

RuntimeStaticBase::RuntimeStaticBase(MemLabelId label, size_t alignment, const char* areaName, const char* objectName,
                                     InitCleanupCallback create, InitCleanupCallback destroy, int32_t order)
    : m_Label(label), m_Alignment(alignment), m_AreaName(), m_Name(), m_Registration()
{
    SetNames(areaName, objectName);
    RegisterInitCleanupCallbacks(m_Registration, create, destroy, order, this);
}

RuntimeStaticBase::~RuntimeStaticBase()
{
    UnregisterInitCleanupCallbacks(m_Registration);
}

void RuntimeStaticBase::SetNames(const char* areaName, const char* objectName)
{
    CopyStringTruncated(m_AreaName, areaName ? areaName : "", kNameSize, areaName ? strlen(areaName) : 0);
    CopyStringTruncated(m_Name, objectName ? objectName : "", kNameSize, objectName ? strlen(objectName) : 0);
}

void RuntimeStaticBase::Lock()
{
    while (m_SpinLock.exchange(1, std::memory_order_acquire) != 0)
    {
        // Construction can take a while (it may allocate or create threads): do not burn the core.
        while (m_SpinLock.load(std::memory_order_relaxed) != 0)
            std::this_thread::yield();
    }
}

void RuntimeStaticBase::Unlock()
{
    m_SpinLock.store(0, std::memory_order_release);
}

void* RuntimeStaticBase::Initialize(size_t size, void (*constructor)(void*))
{
    void* object = m_Pointer.load(std::memory_order_acquire);
    if (object != nullptr)
        return object;

    // The lock is not recursive: a constructor that reaches Get on this same object would spin
    // here forever.
    Lock();
    // Another thread may have constructed the object during the wait. Taking the lock already
    // orders this read, so relaxed is enough.
    object = m_Pointer.load(std::memory_order_relaxed);
    if (object == nullptr)
    {
        object = AllocateMemory(size, m_Alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
        constructor(object);
        // Stored after the constructor has run, with release, so that a thread reading the pointer
        // without the lock sees a finished object.
        m_Pointer.store(object, std::memory_order_release);
    }
    Unlock();
    return object;
}

void RuntimeStaticBase::Destroy(void (*destructor)(void*))
{
    Lock();
    // Clearing the pointer first makes a second call, such as the destructor's after the clean-up
    // pass, find null and return.
    void* object = m_Pointer.exchange(nullptr, std::memory_order_acq_rel);
    Unlock();
    if (object == nullptr)
        return;
    destructor(object);
    FreeMemory(object, m_Label, __FILE__, __LINE__);
}
