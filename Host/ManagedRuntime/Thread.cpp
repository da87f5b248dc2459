#include "Host/ManagedRuntime/Thread.h"

#include <new>

#include "Host/ManagedRuntime/RuntimeInternal.h"

namespace managed
{

static thread_local bool t_Attached = false;

void AttachThread()
{
    t_Attached = true;
}

void DetachThread()
{
    t_Attached = false;
}

bool IsThreadAttached()
{
    return t_Attached;
}

RuntimeMutex& GetWorldMutex()
{
    alignas(RuntimeMutex) static unsigned char storage[sizeof(RuntimeMutex)];
    static RuntimeMutex* mutex = ::new (storage) RuntimeMutex();
    return *mutex;
}

WorldLock::WorldLock()
{
    GetWorldMutex().lock();
}

WorldLock::~WorldLock()
{
    GetWorldMutex().unlock();
}

ThreadAttachScope::ThreadAttachScope() : m_Attached(!IsThreadAttached())
{
    if (m_Attached)
        AttachThread();
}

ThreadAttachScope::~ThreadAttachScope()
{
    if (m_Attached)
        DetachThread();
}

} // namespace managed
