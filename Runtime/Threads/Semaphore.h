#pragma once

#include <semaphore.h>

// A counting semaphore over the system's. Create makes one with count 0;
// WaitForSignal blocks until the count is above 0 and takes one; Signal adds
// to the count and so releases as many waiters. Release gives the system
// semaphore back; Reset replaces it by a new one with count 0. Calls on a
// semaphore that is not created do nothing.
class PlatformSemaphore
{
public:
    PlatformSemaphore() = default;
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    void Create();
    void Release();
    void Reset();
    bool IsCreated() const { return m_Created; }

    void WaitForSignal();
    void Signal(int count = 1);

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};

// A PlatformSemaphore that exists for the lifetime of its owner.
class Semaphore
{
public:
    Semaphore() { m_Semaphore.Create(); }
    ~Semaphore() { m_Semaphore.Release(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void WaitForSignal() { m_Semaphore.WaitForSignal(); }
    void Signal(int count = 1) { m_Semaphore.Signal(count); }
    void Reset() { m_Semaphore.Reset(); }

private:
    PlatformSemaphore m_Semaphore;
};
