/*
 * Wraps the POSIX semaphore, with m_Created guarding each call so that a repeated Create or
 * Release has no effect. If sem_init fails, m_Created stays false and waits return at once.
 */
#include "Runtime/Threads/Semaphore.h"

#include <cerrno>

void PlatformSemaphore::Create()
{
    if (m_Created)
        return;
    m_Created = sem_init(&m_Semaphore, 0, 0) == 0;
}

void PlatformSemaphore::Release()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void PlatformSemaphore::Reset()
{
    // Pending signals are dropped; no thread may be blocked on the semaphore here.
    Release();
    Create();
}

void PlatformSemaphore::WaitForSignal()
{
    if (!m_Created)
        return;
    // A signal handler interrupting the wait is not a signal of ours.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void PlatformSemaphore::Signal(int count)
{
    if (!m_Created)
        return;
    for (int i = 0; i < count; ++i)
        sem_post(&m_Semaphore);
}
