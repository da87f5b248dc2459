#include "Runtime/Utilities/RuntimeStatic.h"

#include <thread>

// Cuts to capacity - 1 bytes and always terminates.
static void CopyNameTruncated(char* destination, const char* source, size_t capacity)
{
    size_t length = 0;
    if (source != nullptr)
    {
        while (length + 1 < capacity && source[length] != '\0')
        {
            destination[length] = source[length];
            ++length;
        }
    }
    destination[length] = '\0';
}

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
    CopyNameTruncated(m_AreaName, areaName, kNameSize);
    CopyNameTruncated(m_Name, objectName, kNameSize);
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

    Lock();
    object = m_Pointer.load(std::memory_order_relaxed);
    if (object == nullptr)
    {
        object = AllocateMemory(size, m_Alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
        constructor(object);
        m_Pointer.store(object, std::memory_order_release);
    }
    Unlock();
    return object;
}

void RuntimeStaticBase::Destroy(void (*destructor)(void*))
{
    Lock();
    void* object = m_Pointer.exchange(nullptr, std::memory_order_acq_rel);
    Unlock();
    if (object == nullptr)
        return;
    destructor(object);
    FreeMemory(object, m_Label, __FILE__, __LINE__);
}
